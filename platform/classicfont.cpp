/*
 * Gives the whole application one classic look. A list of preferred families is matched against
 * the installed ones, the first match stands in for the classic family name, and the current style
 * is then wrapped in one that sets icon sizes. It needs a running QApplication.
 */
#include "classicfont.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QProxyStyle>

namespace {
const QString ClassicFamily = QStringLiteral("MS Sans Serif");
constexpr double ClassicPointSize = 8.25;

// The application's style with the classic controls' proportions: list boxes show
// their icons at the small-icon size (folder lists keep one text line per entry).
class ClassicStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // The base style goes first; a view that already has a valid icon size keeps it.
    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            if (!view->iconSize().isValid()) {
                const int small = pixelMetric(PM_SmallIconSize, nullptr, view);
                view->setIconSize(QSize(small, small));
            }
        }
    }
    using QProxyStyle::polish;
};
} // namespace

QStringList ClassicFontFamilies() {
    return {QStringLiteral("Microsoft Sans Serif"),
            QStringLiteral("Liberation Sans"),
            QStringLiteral("Arimo"),
            QStringLiteral("Arial"),
            QStringLiteral("Nimbus Sans"),
            QStringLiteral("Nimbus Sans L"),
            QStringLiteral("Helvetica"),
            QStringLiteral("DejaVu Sans")};
}

QString ClassicFontFamily() {
    // Installed names may carry their foundry ("Nimbus Sans [urw]").
    QStringList installed;
    for (const QString& name : QFontDatabase::families()) {
        const qsizetype foundry = name.indexOf(QLatin1String(" ["));
        installed << (foundry < 0 ? name : name.left(foundry));
    }
    // The outer loop runs over the preferences, so their order decides, not the order of
    // installation.
    for (const QString& family : ClassicFontFamilies())
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    // Empty means no substitution is made, and Qt's own matching falls back on the sans-serif
    // hint.
    return QString();
}

void ApplyClassicFont() {
    const QString family = ClassicFontFamily();
    if (!family.isEmpty()) QFont::insertSubstitution(ClassicFamily, family);
    QFont font(ClassicFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(ClassicPointSize);
    QApplication::setFont(font);
    // The proxy is built from the style's name and so gets a base instance of its own; setStyle
    // takes ownership of it and may delete the old style.
    QApplication::setStyle(new ClassicStyle(QApplication::style()->name()));
}
