/*
 * Checks a filter row, writes it as readable text and turns it into SQL with bound values.
 * FilterCheckMessage is meant to run first; CriterionText then gives the strings that
 * StatementText joins, while BindStatement takes the same rows through BindCriterion, where
 * ValueFor converts values by field type. Both forms split at commas and drop blanks by the same
 * rules, so a change in ComparisonText needs its counterpart in BindCriterion. The functions keep
 * no state between calls.
 */
#include "querystatement.h"

#include "archive/dao.h"
#include "archive/fulltext.h"
#include "archive/sqltext.h"
#include "archive/values.h"
#include "shownnumber.h"

#include <cmath>

namespace QueryStatement {
namespace {
bool IsTextual(int typeCode) {
    return typeCode == FieldType::Text || typeCode == FieldType::Memo;
}

// Fields whose stored REAL reads otherwise than the grid shows it ("7.0" for "7").
bool IsFractional(int typeCode) {
    return typeCode == FieldType::Single || typeCode == FieldType::Double ||
           typeCode == FieldType::Currency;
}

// A date or date and time as the archive stores it: midnight as the bare date.
QString StoredDate(const QDateTime& d, bool hasTime) {
    return Values::DateToIso(d, hasTime && d.time() != QTime(0, 0));
}

// The filter of IS IN without blanks, also inside its values.
QString WithoutBlanks(const QString& filter) {
    QString v = filter;
    v.remove(QLatin1Char(' '));
    return v;
}

// The values of an IS IN filter: split at each comma, except that a comma in the first
// place stays with the first value.
QStringList InValues(const QString& filter) {
    const QString v = WithoutBlanks(filter);
    QStringList values;
    qsizetype start = 0;
    // Starting at 1 is what keeps a leading comma: ",a,b" gives ",a" and "b". ComparisonText
    // starts its search at 1 for the same reason, so that the text shown and the values bound
    // agree.
    for (qsizetype i = 1; i < v.size(); ++i) {
        if (v[i] != QLatin1Char(',')) continue;
        values << v.mid(start, i - start);
        start = i + 1;
    }
    values << v.mid(start);
    return values;
}

// The value of a filter part bound for a field of the type; nothing when it does not
// convert (a text field takes any text).
std::optional<QVariant> ValueFor(int typeCode, const QString& text) {
    if (IsTextual(typeCode)) return QVariant(text);
    if (typeCode == FieldType::DateTime) {
        bool hasTime = false;
        const auto d = Values::ParseDate(text, &hasTime);
        if (!d) return std::nullopt;
        return QVariant(StoredDate(*d, hasTime));
    }
    const auto n = Values::ParseNumber(text);
    if (!n) return std::nullopt;
    // A whole number below 9.0e15 in size is bound as an integer, any other as a double: 12 goes
    // in as 12, 12.5 as 12.5. Under that limit a double still holds whole numbers exactly and the
    // cast to qint64 cannot overflow.
    if (std::trunc(*n) == *n && std::fabs(*n) < 9.0e15) return QVariant(qint64(*n));
    return QVariant(*n);
}

// The column a comparison is made on. The engine names the program's text comparison
// (without regard to case, Unicode letters too) for every field of a WHERE clause.
QString Compared(const Criterion& c) {
    return SqlText::QuoteName(c.field);
}

QString LikePattern(const Criterion& c) {
    QString core;
    if (c.typeCode == FieldType::DateTime) {
        // A date is matched in its stored form, from the date the check read.
        bool hasTime = false;
        const auto d = Values::ParseDate(c.filter, &hasTime);
        // A filter that does not read as a date is used as a wildcard pattern instead, so this
        // function has a result even where ValueFor would give nothing.
        core = d ? StoredDate(*d, hasTime) : SqlText::WildcardToLike(c.filter);
    } else {
        core = SqlText::WildcardToLike(c.filter);
    }
    // The filter "Mil" becomes "%Mil%" for INCLUDES and "Mil%" for STARTS WITH, the only two
    // operators that BindCriterion sends here.
    return c.op == Includes ? QStringLiteral("%") + core + QStringLiteral("%")
                            : core + QStringLiteral("%");
}
} // namespace

QStringList OperatorTexts() {
    // The order must follow the Operator enum, because ReadCriterion takes the position chosen in
    // the list as the operator code.
    return {QStringLiteral("IS EXACTLY"),        QStringLiteral("STARTS WITH"),
            QStringLiteral("INCLUDES"),          QStringLiteral("IS LESS/EQUALTHAN"),
            QStringLiteral("IS MORE/EQUALTHAN"), QStringLiteral("IS BETWEEN"),
            QStringLiteral("IS IN")};
}

QString QuoteMark(int typeCode) {
    if (typeCode == FieldType::DateTime) return QStringLiteral("#");
    if (typeCode == FieldType::Text) return QStringLiteral("'");
    return QString();
}

QString FilterCheckMessage(int typeCode, int op, const QString& filter) {
    // Only the presence of a comma is checked for IS BETWEEN and IS IN. Their single values are
    // not looked at here: one that is no date or number shows up later, when BindCriterion returns
    // nothing.
    if ((op == Between || op == In) && !filter.contains(QLatin1Char(',')))
        return QStringLiteral("Values must be separated by a comma.");
    if (typeCode == FieldType::DateTime && op < Between && !Values::IsDate(filter))
        return QStringLiteral("Not a valid date.");
    // Type codes below Text, apart from DateTime, are held to a number. This covers STARTS WITH
    // and INCLUDES as well, since they too lie before Between.
    if (typeCode < FieldType::Text && typeCode != FieldType::DateTime && op < Between &&
        !Values::IsNumber(filter))
        return QStringLiteral("Not a valid number.");
    return QString();
}

QString ComparisonText(const Criterion& c) {
    const QString q = QuoteMark(c.typeCode);
    const QString& v = c.filter;
    switch (c.op) {
    case IsExactly:
        return QStringLiteral(" = ") + q + v + q;
    case StartsWith:
        return QStringLiteral(" LIKE '") + v + QStringLiteral("*'");
    case Includes:
        return QStringLiteral(" LIKE '*") + v + QStringLiteral("*'");
    case AtMost:
        return QStringLiteral(" <= ") + q + v + q;
    case AtLeast:
        return QStringLiteral(" >= ") + q + v + q;
    case Between: {
        // The first comma divides the two limits and later ones stay in the upper limit: "a,b,c"
        // gives "a" and "b,c". BindCriterion splits the same way.
        const qsizetype comma = v.indexOf(QLatin1Char(','));
        const QString a = (comma < 0 ? v : v.left(comma)).trimmed();
        const QString b = (comma < 0 ? QString() : v.mid(comma + 1)).trimmed();
        return QStringLiteral(" BETWEEN ") + q + a + q + QStringLiteral(" AND ") + q + b + q;
    }
    case In: {
        QString list = WithoutBlanks(v);
        const QString separator = q + QLatin1Char(',') + q;
        // Closes and reopens the quotes around each separating comma. In "Miller,Smith" the comma
        // at 6 becomes ',' and now stands at 7, so the search goes on at 8 and does not find it
        // again. Without a quote mark the separator is a bare comma and the text stays as it was.
        qsizetype pos = list.indexOf(QLatin1Char(','), 1);
        while (pos >= 0) {
            list = list.left(pos) + separator + list.mid(pos + 1);
            pos = list.indexOf(QLatin1Char(','), pos + 2);
        }
        return QStringLiteral(" IN (") + q + list + q + QStringLiteral(")");
    }
    default:
        return QString();
    }
}

bool IsPageText(const QString& field) {
    return field == QLatin1String(PageTextField);
}

namespace {
// CriterionText writes these two marks and PageTextWords recognises a page-text criterion by them.
// ShowFirstMatchingPage gets its search words back that way, from the stored criterion text, so
// writer and reader must keep sharing them.
const char* const PageTextOpening = "[Imagefile] IN (PAGES WITH '";
const char* const PageTextClosing = "')";
} // namespace

QString PageTextWords(const QString& criterionText) {
    if (!criterionText.startsWith(QLatin1String(PageTextOpening)) ||
        !criterionText.endsWith(QLatin1String(PageTextClosing)))
        return QString();
    const qsizetype open = qsizetype(qstrlen(PageTextOpening));
    // The words are cut out by the lengths of the two marks and not by looking for a quote, so an
    // apostrophe inside the filter comes back unharmed.
    return criterionText.mid(open, criterionText.size() - open - qsizetype(qstrlen(PageTextClosing)));
}

QString CriterionText(const Criterion& c) {
    if (IsPageText(c.field))
        return QLatin1String(PageTextOpening) + c.filter + QLatin1String(PageTextClosing);
    return QLatin1Char('[') + c.field + QStringLiteral("] ") + ComparisonText(c);
}

QString SelectListText(const QStringList& shown) {
    QString list;
    // Each name brings its own comma and blank, and the image column adds another blank, hence the
    // two spaces before [Imagefile]. With no names only that column is left.
    for (const QString& name : shown)
        list += QLatin1Char('[') + name + QStringLiteral("], ");
    return list + QStringLiteral(" [Imagefile]");
}

QString StatementText(const QStringList& shown, const QString& table, const QString& criterion0,
                      const QString& criterion1, bool andJoin) {
    // The joining word appears only between two criteria that are both filled in; with one blank,
    // the other stands alone after WHERE.
    const bool both = !criterion0.trimmed().isEmpty() && !criterion1.trimmed().isEmpty();
    const QString join =
        both ? (andJoin ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) : QString();
    return QStringLiteral("SELECT ") + SelectListText(shown) + QStringLiteral(" FROM [") + table +
           QStringLiteral("] WHERE ") + criterion0 + join + criterion1;
}

std::optional<Bound> BindCriterion(const Criterion& c, bool onServer) {
    Bound b;
    // The operator plays no part for page text: the filter goes to the full-text condition as it
    // is, and a missing condition refuses the criterion.
    if (IsPageText(c.field)) {
        const auto condition = FullTextImageCondition(
            SqlText::QuoteName(QStringLiteral("Imagefile")), c.filter, onServer);
        if (!condition) return std::nullopt;
        b.sql = condition->sql;
        b.params = {condition->value};
        return b;
    }
    const QString column = Compared(c);
    // Serves the operators that take a single value: it fills b and returns a copy, or returns
    // nothing when the text does not convert to the field's type.
    auto one = [&](const char* comparison, const QString& text) -> std::optional<Bound> {
        const auto value = ValueFor(c.typeCode, text);
        if (!value) return std::nullopt;
        b.sql = column + QLatin1String(comparison);
        b.params = {*value};
        return b;
    };
    switch (c.op) {
    case IsExactly:
        return one(" = ?", c.filter);
    case AtMost:
        return one(" <= ?", c.filter);
    case AtLeast:
        return one(" >= ?", c.filter);
    case StartsWith:
    case Includes:
        // For fractional fields the SQL calls ShownNumberFunction, so it runs only on a connection
        // where that function is known; Fill registers it before opening the query. The parameter
        // must be set first, since the ESCAPE clause depends on its text.
        b.params = {LikePattern(c)};
        // The escape only where the pattern has one: the comparison then runs without it.
        // A number field's pattern matches the value as shown.
        b.sql = (IsFractional(c.typeCode)
                     ? QLatin1String(ShownNumberFunction) + QLatin1Char('(') +
                           SqlText::QuoteName(c.field) + QStringLiteral(", %1)").arg(c.typeCode)
                     : SqlText::QuoteName(c.field)) +
                QStringLiteral(" LIKE ?") +
                (b.params[0].toString().contains(QLatin1Char('\\')) ? QStringLiteral(" ESCAPE '\\'")
                                                                    : QString());
        return b;
    case Between: {
        const qsizetype comma = c.filter.indexOf(QLatin1Char(','));
        if (comma < 0) return std::nullopt;
        const auto lo = ValueFor(c.typeCode, c.filter.left(comma).trimmed());
        const auto hi = ValueFor(c.typeCode, c.filter.mid(comma + 1).trimmed());
        // One limit that does not convert refuses the criterion. The limits are not put in order:
        // "20,10" on a number field binds 20 and 10, and such a BETWEEN matches no row.
        if (!lo || !hi) return std::nullopt;
        b.sql = column + QStringLiteral(" BETWEEN ? AND ?");
        b.params = {*lo, *hi};
        return b;
    }
    case In: {
        QStringList marks;
        // Placeholders and values grow together, so their counts agree: "Miller, Smith" on a text
        // field gives IN (?, ?) with "Miller" and "Smith". A single value that does not convert
        // refuses the whole list.
        for (const QString& item : InValues(c.filter)) {
            const auto value = ValueFor(c.typeCode, item);
            if (!value) return std::nullopt;
            b.params << *value;
            marks << QStringLiteral("?");
        }
        b.sql = column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) +
                QLatin1Char(')');
        return b;
    }
    default:
        return std::nullopt;
    }
}

std::optional<Bound> BindStatement(const QStringList& shown, const QString& table,
                                   const QList<Criterion>& criteria, bool andJoin,
                                   bool onServer) {
    Bound b;
    QStringList columns;
    for (const QString& name : shown)
        columns << SqlText::QuoteName(name);
    // The image path has to stay the last column: Fill takes the last field of a row as its image,
    // and RunQuery puts the Imagefile heading there.
    columns << SqlText::QuoteName(QStringLiteral("Imagefile"));
    QStringList where;
    for (const Criterion& c : criteria) {
        const auto part = BindCriterion(c, onServer);
        // A criterion that cannot be bound stops the whole statement. Leaving it out would run a
        // different search from the one the user is shown.
        if (!part) return std::nullopt;
        where << QLatin1Char('(') + part->sql + QLatin1Char(')');
        // The placeholders have no names, so the values must be appended in the order in which the
        // conditions enter the WHERE clause.
        b.params << part->params;
    }
    b.sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM ") + SqlText::QuoteName(table);
    if (!where.isEmpty())
        b.sql += QStringLiteral(" WHERE ") +
                 where.join(andJoin ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    return b;
}

ColumnLayout LayoutFor(int typeCode, int size) {
    // A text field of size 15 gets a width of 1500 and one of 19 gets 1900; from 20 on the width
    // is fixed at 2400.
    if (typeCode == FieldType::Text) return {size < 20 ? 100 * size : 2400, 0};
    return {900, size == 8 ? 0 : 1};
}
} // namespace QueryStatement
