#pragma once
// The options of one open SANE device, looked up by name each time (a backend may
// rebuild its descriptors after any setting) and set by their declared type and unit.
#include <sane/sane.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace SaneOptions {

// The option's index, or -1 when the backend has none by that name.
int Find(SANE_Handle h, const QString& name);
const SANE_Option_Descriptor* Descriptor(SANE_Handle h, int index);

// The texts a string option's list offers (empty when it has no list or no option).
QStringList StringChoices(SANE_Handle h, const QString& name);
// The current value of a string option, or of a number option's first element.
std::optional<QString> StringValue(SANE_Handle h, const QString& name);
std::optional<double> NumberValue(SANE_Handle h, const QString& name);

// The values a number option's word list offers, or for a range the values of `usual`
// within it on its step. Empty when the option is missing.
QList<double> NumberChoices(SANE_Handle h, const QString& name, const QList<double>& usual);

// Sets the option from its text, checked against its type, unit and constraint; throws
// Error ScanErrors::BadSetting naming the option and what it accepts.
void Set(SANE_Handle h, const QString& name, const QString& value);
// Sets a string option to the backend's own text.
void SetString(SANE_Handle h, const QString& name, const QString& value);
// Sets a number option (an integer or fixed-point one) whose unit must be `unit`.
void SetNumber(SANE_Handle h, const QString& name, double value, SANE_Unit unit);

} // namespace SaneOptions
