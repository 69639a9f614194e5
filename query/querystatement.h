#pragma once
// The Search Lite statement: one select of the shown fields and the image path from the
// selected table, filtered by up to two criteria (field, operator, filter) joined by AND
// or OR. It has two forms built from the same parts:
//  - the text form, in the classic dialect exactly as the user is shown it ("SELECT
//    [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  LIKE 'Mil*'");
//  - the form that runs: every name quoted by the engine's quoting, every value bound,
//    text compared without regard to case, '*' and '?' of a pattern filter as wildcards
//    and SQLite's own '%' and '_' matching themselves.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace QueryStatement {
// Operator codes: the positions of the operator lists.
enum Operator { IsExactly = 0, StartsWith, Includes, AtMost, AtLeast, Between, In };
inline constexpr int OperatorCount = 7;
// The texts of the operator lists, by code.
QStringList OperatorTexts();

// The field entry of the pages' text (the archive's full-text index): any operator, the
// filter taken as words (FullTextMatch), a record matching when a page of its image does.
inline constexpr char PageTextField[] = "(Page text)";
bool IsPageText(const QString& field);
// The words of a page-text criterion's text (CriterionText), "" for any other criterion.
QString PageTextWords(const QString& criterionText);

// "#" for date fields, "'" for text fields, "" (the value stands bare) for the others.
QString QuoteMark(int typeCode);

// The message of the first check the filter of a row fails ("Values must be separated by
// a comma.", "Not a valid date.", "Not a valid number."), "" when it passes.
QString FilterCheckMessage(int typeCode, int op, const QString& filter);

// One filter row with its field's type.
struct Criterion {
    QString field;
    int typeCode = 0;
    int op = 0;
    QString filter; // as it stands in the box
};

// " LIKE 'Mil*'", " IN ('Miller','Smith')", ...: the comparison of a criterion's text.
QString ComparisonText(const Criterion& c);
// "[Sender]  LIKE 'Mil*'".
QString CriterionText(const Criterion& c);
// "[Sender], [Received],  [Imagefile]".
QString SelectListText(const QStringList& shown);
// The whole text form; an empty criterion text leaves its row out of the join.
QString StatementText(const QStringList& shown, const QString& table, const QString& criterion0,
                      const QString& criterion1, bool andJoin);

// The form that runs: SQL with ? placeholders and the values in order.
struct Bound {
    QString sql;
    QVariantList params;
};
// The running form of a criterion; nothing when a value does not convert to the field's
// type (the text form would have been rejected by the engine). onServer: for an archive
// on a server (Database::OnServer), whose page-text condition is its own.
std::optional<Bound> BindCriterion(const Criterion& c, bool onServer = false);
// The running form of the whole statement (criteria: the rows that have one, in order);
// nothing when a criterion's value does not convert.
std::optional<Bound> BindStatement(const QStringList& shown, const QString& table,
                                   const QList<Criterion>& criteria, bool andJoin,
                                   bool onServer = false);

// Width (twips) and alignment code of a result column for a field of the type and size.
struct ColumnLayout {
    int width = 900;
    int alignment = 0;
};
ColumnLayout LayoutFor(int typeCode, int size);
inline constexpr int ImagefileColumnWidth = 4800;
} // namespace QueryStatement
