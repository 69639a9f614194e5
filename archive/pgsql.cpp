/*
 * Translates between the program's SQL and column types and those of PostgreSQL. Rewrite walks
 * once over the tokens of a statement and changes parameters, names and a few operators, copying
 * the rest. ColumnType and DeclaredFromServer map field types to the server's and back. Both
 * Rewrite and ColumnType can produce text naming the collations of SetupStatements, so those must
 * exist before such SQL runs.
 */
#include "archive/pgsql.h"

#include "archive/dao.h"
#include "archive/fieldtypes.h"
#include "archive/sqltext.h"

#include <QList>
#include <QRegularExpression>

namespace PgSql {
// filomat_unicase compares at the second level: "a" equals "A" but differs from "á". It is
// nondeterministic, which ILIKE does not accept, so filomat_fold exists beside it for patterns and
// for lower(). The statements can be run again without harm to existing collations.
QStringList SetupStatements() {
    return {QStringLiteral("CREATE COLLATION IF NOT EXISTS filomat_unicase (provider = icu, "
                           "locale = 'und-u-ks-level2', deterministic = false)"),
            QStringLiteral(
                "CREATE COLLATION IF NOT EXISTS filomat_fold (provider = icu, locale = 'und')")};
}

namespace {
using SqlText::Token;

bool IsWord(const QString& text, const char* word) {
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The name inside a quoted or bracketed name token, its doubled quotes undone.
QString Unquoted(const QString& t) {
    // The closing sign is the opening one except for brackets, and only the closing sign is
    // doubled inside: [a]]b] gives a]b. The token must have both its delimiters.
    const QChar open = t[0];
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    QString inner = t.mid(1, t.size() - 2);
    inner.replace(QString(2, close), QString(close));
    return inner;
}
} // namespace

// The keys of names are lower-cased and the values hold the real spelling, which has to be quoted
// because PostgreSQL folds unquoted names to lower case. If parameters is not null, it receives
// the highest parameter number used, 0 for none.
QString Rewrite(const QString& s, const Names& names, int* parameters) {
    const QList<Token> tokens = SqlText::Tokens(s);
    auto text = [&](qsizetype k) { return s.mid(tokens[k].begin, tokens[k].end - tokens[k].begin); };
    // The index of the next token that is not space, or -1 at the end of the statement.
    auto nextSolid = [&](qsizetype k) {
        for (++k; k < tokens.size(); ++k)
            if (tokens[k].kind != Token::Space) return k;
        return qsizetype(-1);
    };
    QString out;
    out.reserve(s.size() + 32);
    int next = 0;       // the number of the next bare '?'
    int highest = 0;
    QString lastWord;       // the solid token before, when a word
    bool afterAs = false;   // the word after AS names a type or an alias, no field
    qsizetype foldAfter = -1; // the token after which the LIKE pattern's collation goes
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        const QString tx = text(k);
        if (t.kind == Token::Space) {
            out += tx;
            continue;
        }
        // The mark set by AS holds for one solid token only, so it is taken over and cleared
        // before that token is handled.
        const bool wasAs = afterAs;
        afterAs = false;
        const QString previous = lastWord;
        lastWord = t.kind == Token::Word ? tx : QString();
        if (t.kind == Token::Other && tx == QLatin1String("?")) {
            const qsizetype n = k + 1;
            int number = 0;
            // A number belongs to the "?" only when it touches it. "?, ?3, ?" becomes "$1, $3,
            // $4": a bare "?" takes the number after the highest so far.
            if (n < tokens.size() && tokens[n].kind == Token::Number && tokens[n].begin == t.end) {
                number = text(n).toInt();
                ++k;
            } else {
                number = ++next;
            }
            next = qMax(next, number);
            highest = qMax(highest, number);
            out += QLatin1Char('$') + QString::number(number);
        } else if (t.kind == Token::Name) {
            const QString name = Unquoted(tx);
            // A name after AS is an alias and keeps its own spelling even when a field has the
            // same name. Elsewhere a name not found in names is quoted as it stands.
            out += SqlText::QuoteName(wasAs ? name : names.value(name.toLower(), name));
        } else if (t.kind == Token::Word) {
            const qsizetype n = nextSolid(k);
            const QString following = n >= 0 ? text(n) : QString();
            // BINARY becomes the "C" collation, which compares bytes. NOCASE and UNICASE are
            // dropped, as text columns made with ColumnType already ignore case through their own
            // collation. Other collations are copied.
            if (IsWord(tx, "COLLATE") && n >= 0) {
                const QString which = tokens[n].kind == Token::Name ? Unquoted(following) : following;
                if (IsWord(which, "BINARY")) out += QLatin1String("COLLATE \"C\"");
                else if (!IsWord(which, "NOCASE") && !IsWord(which, "UNICASE"))
                    out += tx + QLatin1Char(' ') + following;
                k = n;
                continue;
            }
            // ILIKE keeps the match independent of case. The token after it is remembered so that
            // the collation can follow the pattern: "a LIKE ?" becomes "a ILIKE $1 COLLATE
            // filomat_fold".
            if (IsWord(tx, "LIKE")) {
                out += QLatin1String("ILIKE");
                foldAfter = n;
                continue;
            }
            // PostgreSQL's IS takes only keywords such as NULL or TRUE, so a comparison with
            // another operand needs the form that treats two nulls as equal. "a IS ?" becomes "a
            // IS NOT DISTINCT FROM $1", and "a IS NOT ?" becomes "a IS DISTINCT FROM $1".
            if (IsWord(tx, "IS") && n >= 0) {
                qsizetype operand = n;
                const bool negated = IsWord(following, "NOT");
                if (negated) operand = nextSolid(n);
                const QString o = operand >= 0 ? text(operand) : QString();
                if (operand >= 0 && !IsWord(o, "NULL") && !IsWord(o, "TRUE") &&
                    !IsWord(o, "FALSE") && !IsWord(o, "UNKNOWN") && !IsWord(o, "DISTINCT")) {
                    out += negated ? QLatin1String("IS DISTINCT FROM")
                                   : QLatin1String("IS NOT DISTINCT FROM");
                    // The NOT is already expressed by the new operator, so it is skipped.
                    if (negated) k = n;
                    continue;
                }
            }
            if (IsWord(tx, "AS")) afterAs = true;
            // A name followed by '(' calls a function, except the table of INSERT INTO
            // t (...), CREATE TABLE t (...) and CREATE INDEX i ON t (...).
            const bool call = n >= 0 && following == QLatin1String("(") &&
                              !IsWord(previous, "INTO") && !IsWord(previous, "TABLE") &&
                              !IsWord(previous, "ON") && !IsWord(previous, "INDEX");
            // A word is replaced by a field's or table's real name only when it is neither called
            // as a function nor follows AS. After AS, type words as in CAST(a AS BIGINT) must stay
            // unquoted, or the server would look for a type of exactly that spelling.
            const auto real = names.constFind(tx.toLower());
            if (!wasAs && !call && real != names.constEnd())
                out += SqlText::QuoteName(*real);
            else if (wasAs && !call && !SqlText::IsKeyword(tx) && !IsWord(tx, "BIGINT") &&
                     !IsWord(tx, "NUMERIC") &&
                     FieldTypes::FromDeclared(tx).code == FieldType::Other)
                out += SqlText::QuoteName(tx); // an alias keeps its spelling
            else
                out += tx;
        } else {
            out += tx;
        }
        // The explicit collation overrides the column's nondeterministic one, which ILIKE would
        // reject.
        if (k == foldAfter) {
            out += QLatin1String(" COLLATE filomat_fold");
            foldAfter = -1;
        }
    }
    if (parameters) *parameters = highest;
    return out;
}

// Several field types share one server type, Byte and Integer as smallint or Guid, Decimal and
// unknown ones as text, so the server type alone cannot give the declaration back. A Text field of
// size 50 becomes varchar(50) with the collation that ignores case.
QString ColumnType(const QString& declared) {
    const FieldTypes::Mapping m = FieldTypes::FromDeclared(declared);
    switch (m.code) {
    case FieldType::YesNo: return QStringLiteral("boolean");
    case FieldType::Byte:
    case FieldType::Integer: return QStringLiteral("smallint");
    case FieldType::Long: return QStringLiteral("integer");
    case FieldType::Currency: return QStringLiteral("numeric(19,4)");
    case FieldType::Single: return QStringLiteral("real");
    case FieldType::Double: return QStringLiteral("double precision");
    case FieldType::DateTime: return QStringLiteral("timestamp(0) without time zone");
    case FieldType::Text:
        return QStringLiteral("varchar(%1) COLLATE filomat_unicase").arg(m.size);
    case FieldType::Memo: return QStringLiteral("text COLLATE filomat_unicase");
    case FieldType::Binary:
    case FieldType::LongBinary: return QStringLiteral("bytea");
    case FieldType::Guid:
    case FieldType::Decimal: return QStringLiteral("text");
    default: return QStringLiteral("text");
    }
}

// Expects the type as the server spells it in full: "character varying(50)" is declared as
// TEXT(50). For shared types it picks one answer, so smallint gives SHORT even if the field was a
// Byte.
QString DeclaredFromServer(const QString& f) {
    static const QRegularExpression varchar(QStringLiteral(R"(^character varying\((\d+)\)$)"));
    if (auto m = varchar.match(f); m.hasMatch())
        return FieldTypes::ColumnDeclaration(QStringLiteral("TEXT(%1)").arg(m.captured(1)));
    static const QHash<QString, QString> types{
        {"boolean", "YESNO"},      {"smallint", "SHORT"},       {"integer", "LONG"},
        {"numeric(19,4)", "CURRENCY"}, {"real", "SINGLE"},      {"double precision", "DOUBLE"},
        {"text", "LONGTEXT"},      {"character varying", "LONGTEXT"}, {"bytea", "LONGBINARY"},
        {"date", "DATETIME"}};
    // Tested by its beginning because the precision and time zone are part of the name, as in
    // "timestamp(0) without time zone".
    if (f.startsWith(QLatin1String("timestamp"))) return QStringLiteral("DATETIME");
    // A type not in the table is returned unchanged.
    return types.value(f, f);
}
} // namespace PgSql
