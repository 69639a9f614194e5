/*
 * Finds a SANE option by name, checks values against the descriptor the backend gives for it, and
 * reads or writes it through sane_control_option. The functions that read values and choices
 * answer a missing or unsuitable option with an empty list or no value, while the setters throw
 * through Bad. A setter looks the option up, makes all its checks and calls Control last, so a
 * value that fails a check never reaches the device. Callers deal in doubles and the backend in
 * SANE words, with FromWord and ToWord converting between them.
 */
#include "scan/saneoptions.h"
#include "scan/scanner.h"
#include "system/error.h"

#include <cmath>
#include <vector>

namespace SaneOptions {
namespace {

[[noreturn]] void Bad(const QString& text) {
    throw Error(ScanErrors::BadSetting, text);
}

// Bad does not return, so callers can use the result without a null check. The index is handed
// back too, because Control addresses options by number.
const SANE_Option_Descriptor* Require(SANE_Handle h, const QString& name, int* index) {
    *index = Find(h, name);
    const SANE_Option_Descriptor* o = *index < 0 ? nullptr : Descriptor(h, *index);
    if (!o) Bad(QStringLiteral("The scanner has no option \"%1\".").arg(name));
    return o;
}

void RequireSettable(const SANE_Option_Descriptor* o, const QString& name) {
    if (!SANE_OPTION_IS_SETTABLE(o->cap))
        Bad(QStringLiteral("The scanner's option \"%1\" cannot be set from here.").arg(name));
    // Whether an option is active can depend on other options' values, so this message points to
    // the other settings.
    if (!SANE_OPTION_IS_ACTIVE(o->cap))
        Bad(QStringLiteral("The scanner's option \"%1\" is not available with the other "
                           "settings.")
                .arg(name));
}

// The info flags are not passed on. A setting may outdate the backend's descriptors, so each
// setter makes this its last step and uses no descriptor afterwards.
void Control(SANE_Handle h, int index, SANE_Action action, void* value, const QString& name) {
    SANE_Int info = 0;
    const SANE_Status s = sane_control_option(h, index, action, value, &info);
    if (s != SANE_STATUS_GOOD)
        Bad(QStringLiteral("The scanner refused the option \"%1\": %2.")
                .arg(name, QString::fromUtf8(sane_strstatus(s))));
}

QString Number(double v) {
    return QString::number(v, 'g', 10);
}

// Fixed-point words carry 16 fractional bits: the word 32768 is 0.5 in a fixed option but 32768 in
// an integer one.
double FromWord(const SANE_Option_Descriptor* o, SANE_Word w) {
    return o->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

SANE_Word ToWord(const SANE_Option_Descriptor* o, double v) {
    return o->type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(std::lround(v));
}

// What a number option accepts, for the message that refuses a value.
QString Accepted(const SANE_Option_Descriptor* o) {
    if (o->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range* r = o->constraint.range;
        QString t = QStringLiteral("%1 to %2")
                        .arg(Number(FromWord(o, r->min)), Number(FromWord(o, r->max)));
        if (r->quant) t += QStringLiteral(" in steps of %1").arg(Number(FromWord(o, r->quant)));
        return t;
    }
    if (o->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        QStringList values;
        // The list's first word is its length, so the values run from index 1 up to and including
        // that number.
        for (SANE_Word i = 1; i <= o->constraint.word_list[0]; ++i)
            values << Number(FromWord(o, o->constraint.word_list[i]));
        return values.join(QStringLiteral(", "));
    }
    return o->type == SANE_TYPE_FIXED ? QStringLiteral("a number")
                                      : QStringLiteral("a whole number");
}

// The word for v, checked against the option's constraint.
SANE_Word CheckedWord(const SANE_Option_Descriptor* o, double v, const QString& name) {
    const SANE_Word w = ToWord(o, v);
    // ToWord rounds 300.5 to 301, which could then pass the range or list, so an integer option
    // refuses fractions here. The tolerance forgives the tiny errors of double arithmetic.
    bool ok = o->type == SANE_TYPE_FIXED || std::abs(v - std::round(v)) < 1e-9;
    if (o->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range* r = o->constraint.range;
        // Limits and step are words of the option's own type, so the comparison is exact. For an
        // integer range of 50 to 600 in steps of 25, 75 leaves 25 % 25 = 0 and passes, while 60
        // leaves 10 and is refused. A quant of 0 means no step and must be tested before the
        // remainder.
        ok = ok && w >= r->min && w <= r->max && (r->quant == 0 || (w - r->min) % r->quant == 0);
    } else if (o->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        bool listed = false;
        for (SANE_Word i = 1; i <= o->constraint.word_list[0]; ++i)
            listed = listed || o->constraint.word_list[i] == w;
        ok = ok && listed;
    }
    if (!ok)
        Bad(QStringLiteral("The scanner's option \"%1\" takes %2, not %3.")
                .arg(name, Accepted(o), Number(v)));
    return w;
}

// The descriptor's size is in bytes, so 12 gives 3 words. The minimum of 1 keeps the word buffers
// from being empty.
int Elements(const SANE_Option_Descriptor* o) {
    return std::max<int>(1, o->size / int(sizeof(SANE_Word)));
}

} // namespace

int Find(SANE_Handle h, const QString& name) {
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, so the search runs from 1 to below
    // count. If it cannot be read, the caller sees the same -1 as for an unknown name.
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    const QByteArray wanted = name.toUtf8();
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* o = sane_get_option_descriptor(h, i);
        // A group is a heading without a value and is passed over. Names must match byte for byte,
        // case included.
        if (o && o->name && o->type != SANE_TYPE_GROUP && wanted == o->name) return i;
    }
    return -1;
}

const SANE_Option_Descriptor* Descriptor(SANE_Handle h, int index) {
    return sane_get_option_descriptor(h, index);
}

QStringList StringChoices(SANE_Handle h, const QString& name) {
    const int i = Find(h, name);
    const SANE_Option_Descriptor* o = i < 0 ? nullptr : Descriptor(h, i);
    QStringList list;
    // The constraint is a union, so string_list may be read only once constraint_type says so. The
    // list ends at a null pointer.
    if (o && o->type == SANE_TYPE_STRING && o->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* s = o->constraint.string_list; *s; ++s)
            list << QString::fromUtf8(*s);
    return list;
}

std::optional<QString> StringValue(SANE_Handle h, const QString& name) {
    const int i = Find(h, name);
    const SANE_Option_Descriptor* o = i < 0 ? nullptr : Descriptor(h, i);
    if (!o || o->type != SANE_TYPE_STRING || !SANE_OPTION_IS_ACTIVE(o->cap) || o->size <= 0)
        return std::nullopt;
    // One zero byte beyond what the backend may fill keeps the text terminated even when it uses
    // the whole size.
    std::vector<char> buffer(size_t(o->size) + 1, '\0');
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return std::nullopt;
    return QString::fromUtf8(buffer.data());
}

std::optional<double> NumberValue(SANE_Handle h, const QString& name) {
    const int i = Find(h, name);
    const SANE_Option_Descriptor* o = i < 0 ? nullptr : Descriptor(h, i);
    if (!o || (o->type != SANE_TYPE_INT && o->type != SANE_TYPE_FIXED) ||
        !SANE_OPTION_IS_ACTIVE(o->cap))
        return std::nullopt;
    // The backend writes every element, so the buffer must hold them all although only the first
    // is returned.
    std::vector<SANE_Word> words(size_t(Elements(o)), 0);
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    return FromWord(o, words[0]);
}

QList<double> NumberChoices(SANE_Handle h, const QString& name, const QList<double>& usual) {
    const int i = Find(h, name);
    const SANE_Option_Descriptor* o = i < 0 ? nullptr : Descriptor(h, i);
    QList<double> list;
    if (!o || (o->type != SANE_TYPE_INT && o->type != SANE_TYPE_FIXED)) return list;
    if (o->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        for (SANE_Word k = 1; k <= o->constraint.word_list[0]; ++k)
            list << FromWord(o, o->constraint.word_list[k]);
    } else if (o->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range* r = o->constraint.range;
        for (double v : usual) {
            // For an integer range of 75 to 600 in steps of 75, usual values 100, 150 and 300 give
            // 150 and 300, since 100 is 25 off the step.
            const SANE_Word w = ToWord(o, v);
            if (w >= r->min && w <= r->max && (r->quant == 0 || (w - r->min) % r->quant == 0))
                list << v;
        }
    } else {
        list = usual;
    }
    return list;
}

void SetString(SANE_Handle h, const QString& name, const QString& value) {
    int index = -1;
    const SANE_Option_Descriptor* o = Require(h, name, &index);
    if (o->type != SANE_TYPE_STRING)
        Bad(QStringLiteral("The scanner's option \"%1\" is not a text.").arg(name));
    RequireSettable(o, name);
    QString chosen = value;
    if (o->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
        const QStringList choices = StringChoices(h, name);
        // Stays null unless a choice matches. The backend's own spelling is what gets sent, so
        // "gray" selects a listed "Gray".
        chosen.clear();
        for (const QString& c : choices)
            if (c.compare(value, Qt::CaseInsensitive) == 0) chosen = c;
        if (chosen.isNull())
            Bad(QStringLiteral("The scanner's option \"%1\" takes %2, not \"%3\".")
                    .arg(name, choices.join(QStringLiteral(", ")), value));
    }
    QByteArray bytes = chosen.toUtf8();
    // The size includes the terminating zero: an option of size 8 takes at most 7 bytes of UTF-8,
    // not 7 characters.
    if (bytes.size() >= o->size)
        Bad(QStringLiteral("The value of the scanner's option \"%1\" is too long.").arg(name));
    // Padding to the full size means a backend that copies all of it stays inside this buffer.
    bytes.resize(o->size, '\0');
    Control(h, index, SANE_ACTION_SET_VALUE, bytes.data(), name);
}

void SetNumber(SANE_Handle h, const QString& name, double value, SANE_Unit unit) {
    int index = -1;
    const SANE_Option_Descriptor* o = Require(h, name, &index);
    // The unit is compared so that a length in millimetres, say, is never written to an option
    // counted in pixels.
    if ((o->type != SANE_TYPE_INT && o->type != SANE_TYPE_FIXED) || o->unit != unit)
        Bad(QStringLiteral("The scanner's option \"%1\" is not of the kind expected.").arg(name));
    RequireSettable(o, name);
    std::vector<SANE_Word> words(size_t(Elements(o)), CheckedWord(o, value, name));
    Control(h, index, SANE_ACTION_SET_VALUE, words.data(), name);
}

void Set(SANE_Handle h, const QString& name, const QString& value) {
    int index = -1;
    const SANE_Option_Descriptor* o = Require(h, name, &index);
    RequireSettable(o, name);
    const QString v = value.trimmed();
    // Tested before the type, so it works for text options too. Without the automatic capability,
    // "auto" is treated as an ordinary value.
    if (v.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0 && (o->cap & SANE_CAP_AUTOMATIC))
        return Control(h, index, SANE_ACTION_SET_AUTO, nullptr, name);
    switch (o->type) {
    case SANE_TYPE_BOOL: {
        static const QStringList yes = {"yes", "true", "1", "on"}, no = {"no", "false", "0", "off"};
        SANE_Bool b = SANE_FALSE;
        // An empty text counts as yes, so a switch can be turned on by its name alone.
        if (yes.contains(v, Qt::CaseInsensitive) || v.isEmpty())
            b = SANE_TRUE;
        else if (!no.contains(v, Qt::CaseInsensitive))
            Bad(QStringLiteral("The scanner's option \"%1\" takes yes or no, not \"%2\".")
                    .arg(name, value));
        return Control(h, index, SANE_ACTION_SET_VALUE, &b, name);
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        const QStringList parts = v.split(QLatin1Char(','));
        const int n = Elements(o);
        if (parts.size() != 1 && parts.size() != n)
            Bad(QStringLiteral("The scanner's option \"%1\" takes %2 values, not %3.")
                    .arg(name)
                    .arg(n)
                    .arg(parts.size()));
        std::vector<SANE_Word> words;
        for (const QString& part : parts) {
            bool ok = false;
            const double d = part.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(d))
                Bad(QStringLiteral("The scanner's option \"%1\" takes %2, not \"%3\".")
                        .arg(name, Accepted(o), part));
            words.push_back(CheckedWord(o, d, name));
        }
        // A single value fills the whole array: "5" for 3 elements becomes 5, 5, 5. With n parts
        // given this changes nothing. split yields at least one part, so back() is valid.
        words.resize(size_t(n), words.back());
        return Control(h, index, SANE_ACTION_SET_VALUE, words.data(), name);
    }
    case SANE_TYPE_STRING:
        // The untrimmed value is passed on, so spaces count when it is matched against the
        // choices.
        return SetString(h, name, value);
    case SANE_TYPE_BUTTON:
        // A button has no value, so whatever text was given is ignored and setting it just
        // triggers it.
        return Control(h, index, SANE_ACTION_SET_VALUE, nullptr, name);
    default:
        Bad(QStringLiteral("The scanner's option \"%1\" cannot be set.").arg(name));
    }
}

} // namespace SaneOptions
