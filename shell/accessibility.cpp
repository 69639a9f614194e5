/*
 * Ties labels to controls through Qt's buddy link and links the Tab order pair by pair, while
 * ControlName only works on text and touches no widget.
 */
#include "accessibility.h"

#include <QLabel>
#include <QWidget>

void LabelControl(QLabel* label, QWidget* control, const QString& name) {
    label->setBuddy(control);
    control->setAccessibleName(name);
}

QString ControlName(const QString& labelText) {
    QString s;
    s.reserve(labelText.size());
    for (qsizetype i = 0; i < labelText.size(); ++i) {
        // Skipping the marker and copying whatever follows turns "R&&D" into "R&D"; an '&' at the
        // very end is kept.
        if (labelText[i] == QLatin1Char('&') && i + 1 < labelText.size()) ++i; // "&&" is one '&'
        s += labelText[i];
    }
    s = s.trimmed();
    if (s.endsWith(QLatin1Char(':'))) s.chop(1);
    return s.trimmed();
}

void ChainTabOrder(const QList<QWidget*>& widgets) {
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (!w) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        // Not reached for a null entry, so the chain joins the widgets on either side of it.
        previous = w;
    }
}
