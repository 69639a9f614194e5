#pragma once
// What the keyboard and assistive tools (a screen reader over the accessibility bus)
// need of a window's controls: each box tied to the label that names it, and a Tab
// order that follows the window's layout.
#include <QList>
#include <QString>

class QLabel;
class QWidget;

// Ties label to control: the label's access key moves the focus there, and assistive
// tools name the control `name`, or, when name is empty, the label's text as it reads
// at the time (a label whose text changes keeps naming its control).
void LabelControl(QLabel* label, QWidget* control, const QString& name = QString());
// A label's text as the name of its control: access-key markers, surrounding blanks and
// a closing colon left out (" &Tables: " gives "Tables").
QString ControlName(const QString& labelText);
// Chains the Tab order through the widgets in the order given; widgets that take no
// focus, or are hidden for the moment, are passed over by Tab as always.
void ChainTabOrder(const QList<QWidget*>& widgets);
