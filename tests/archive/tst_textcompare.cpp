// The case-blind LIKE as SQLite runs it on a connection of the program: the in-place
// reading of ASCII texts and patterns, the folding of the others, and the folded pattern
// and escape kept from row to row of one statement.
#include "archive/sqlitestmt.h"
#include "archive/textcompare.h"
#include "tests/testmain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {
// A database file of its own in a temporary folder, with the program's comparison.
class Connection {
public:
    // QVERIFY leaves the enclosing function with a bare return when it fails, which a constructor
    // allows. SQLite functions belong to one connection, so each object registers the comparison
    // anew, and only after the open has given it a handle.
    Connection() {
        const QString path = QDir(dir_.path()).filePath(QStringLiteral("t.mdb"));
        QVERIFY(sqlite3_open(QFile::encodeName(path).constData(), &db_) == SQLITE_OK);
        QVERIFY(TextCompare::Register(db_));
    }
    // The close comes before dir_ is destroyed, so the folder is removed with the database already
    // shut. SQLite refuses to close a connection that still has unfinalized statements, so a
    // statement made on db() has to be declared after its Connection, as patternKeptOverRows()
    // does.
    ~Connection() { sqlite3_close(db_); }
    sqlite3* db() const { return db_; }
    void Exec(const QString& sql, const QVariantList& params = {}) {
        Sqlite::Statement s(db_, sql, QString());
        s.BindAll(params);
        s.Run();
    }
    // The first column of every row of a select.
    QStringList Column(const QString& sql, const QVariantList& params = {}) {
        Sqlite::Statement s(db_, sql, QString());
        s.BindAll(params);
        QStringList out;
        // SQL null becomes the word NULL so that it differs from an empty text. The column type is
        // asked for before the text is read, since SQLite leaves the type undefined once a value
        // has been converted.
        while (s.Step())
            out << (sqlite3_column_type(s.get(), 0) == SQLITE_NULL ? QStringLiteral("NULL")
                                                                   : s.Text(0));
        return out;
    }

private:
    QTemporaryDir dir_;
    sqlite3* db_ = nullptr;
};
} // namespace

// QTest runs the private slots as tests, except like_data(), whose rows it feeds one by one to
// like(). The other two slots build their own data, and every test opens its own Connection, so no
// pattern or table carries over between them.
class TestTextCompare : public QObject {
    Q_OBJECT
private slots:
    // Values go into a row in the order of the columns, and their types must fit them: pattern,
    // text, escape, match.
    void like_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escape"); // null: the two-argument form
        QTest::addColumn<bool>("match");
        // A null string, not merely an empty one: like() uses isNull() to choose the forms without
        // an escape.
        const QString none;
        QTest::newRow("prefix") << "mil%" << "Miller & Sons" << none << true;
        QTest::newRow("prefix, first letter differs") << "mil%" << "Baker" << none << false;
        QTest::newRow("% first") << "%SONS" << "Miller & Sons" << none << true;
        QTest::newRow("% both ends") << "%LL%" << "miller" << none << true;
        QTest::newRow("% alone, empty text") << "%" << "" << none << true;
        QTest::newRow("_ last") << "mille_" << "MILLER" << none << true;
        // The five letters of the text are used up by "mille", and the underscore still needs
        // exactly one more.
        QTest::newRow("_ last, text too short") << "mille_" << "Mille" << none << false;
        QTest::newRow("_ first") << "_ILLER" << "Miller" << none << true;
        QTest::newRow("_ against empty text") << "_" << "" << none << false;
        QTest::newRow("empty pattern") << "" << "a" << none << false;
        QTest::newRow("text longer than pattern") << "mill" << "Miller" << none << false;
        QTest::newRow("ASCII pattern, _ takes one letter") << "m_ller" << "MÜLLER" << none << true;
        // Ü is one character but two bytes in UTF-8. A match that counted bytes would wrongly
        // accept this row and refuse the one above.
        QTest::newRow("ASCII pattern, _ is not two") << "m__ller" << "Müller" << none << false;
        QTest::newRow("ASCII pattern, non-ASCII text after %") << "%er" << "MÜLLER" << none
                                                               << true;
        QTest::newRow("ASCII pattern, non-ASCII letter differs") << "mu%" << "Müller" << none
                                                                 << false;
        QTest::newRow("non-ASCII pattern, ASCII text") << "mü%" << "Muller" << none << false;
        QTest::newRow("non-ASCII both") << "MÜ%" << "müller" << none << true;
        // The percent sign takes "σί", then Σ has to equal both σ and the final ς. Plain
        // lower-casing gives only σ, so the last letter would fail.
        QTest::newRow("Greek final sigma") << "%ΣΥΦΟΣ" << "σίσυφος" << none << true;
        // Unicode case folding turns the Kelvin sign into k, but here the two must stay apart.
        // This row has the sign in the text, the next one has it in the pattern.
        QTest::newRow("Kelvin sign is not k") << "k%" << "\u212Aelvin" << none << false;
        QTest::newRow("k is not the Kelvin sign") << "\u212A%" << "kelvin" << none << false;
        // After C++ has read the literal the pattern is 5\%%: a 5, a literal percent sign, then a
        // wildcard that takes " off".
        QTest::newRow("escaped %") << "5\\%%" << "5% off" << "\\" << true;
        QTest::newRow("escaped % is no wildcard") << "5\\%%" << "50 off" << "\\" << false;
        QTest::newRow("escaped _ last") << "a\\_" << "A_" << "\\" << true;
        QTest::newRow("escaped _ is no wildcard") << "a\\_" << "ab" << "\\" << false;
        // The pattern is a\\% once C++ has read it: the first backslash makes the second literal,
        // which leaves the percent sign a wildcard for "b".
        QTest::newRow("escaped escape") << "a\\\\%" << "A\\b" << "\\" << true;
        QTest::newRow("escape given, none used") << "mil%" << "MILLER" << "\\" << true;
        // The escape is given as X but stands in the pattern as x, so it must be recognised after
        // folding. The pattern then means "a" and a literal percent sign.
        QTest::newRow("letter as escape, either case") << "ax%" << "A%" << "X" << true;
        QTest::newRow("letter as escape, % literal") << "ax%" << "Abc" << "X" << false;
        QTest::newRow("non-ASCII escape") << "100É%" << "100%" << "é" << true;
        QTest::newRow("non-ASCII escape, % literal") << "100é%" << "1000" << "É" << false;
        QTest::newRow("non-ASCII escape, non-ASCII text") << "ø¤%%" << "Ø% rabat" << "¤" << true;
    }

    // Each case through SQLite, in both argument forms where it has no escape, agrees
    // with the text function.
    void like() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QString, escape);
        QFETCH(bool, match);
        Connection c;
        const QString expected = match ? QStringLiteral("1") : QStringLiteral("0");
        if (escape.isNull()) {
            // The function takes the pattern first, while the operator has the text on its left,
            // hence the swapped parameters in the next check.
            QCOMPARE(c.Column("SELECT like(?, ?)", {pattern, text}), QStringList{expected});
            QCOMPARE(c.Column("SELECT ? LIKE ?", {text, pattern}), QStringList{expected});
            QCOMPARE(TextCompare::Like(pattern, text), match);
        } else {
            QCOMPARE(c.Column("SELECT like(?, ?, ?)", {pattern, text, escape}),
                     QStringList{expected});
            QCOMPARE(c.Column("SELECT ? LIKE ? ESCAPE ?", {text, pattern, escape}),
                     QStringList{expected});
            // The direct call takes the escape as one folded code point, not as a string. Going
            // through UCS-4 gives a whole character even where UTF-16 would need two units.
            QCOMPARE(TextCompare::Like(pattern, text, TextCompare::Fold(escape.toUcs4().value(0))),
                     match);
        }
    }

    // A null on either side gives null; an escape of other than one character is refused.
    void nullsAndBadEscape() {
        Connection c;
        QCOMPARE(c.Column("SELECT like(NULL, 'a')"), QStringList{"NULL"});
        QCOMPARE(c.Column("SELECT like('a', NULL, '\\')"), QStringList{"NULL"});
        // Two characters, none, and two non-ASCII characters: the length that counts is in
        // characters, not bytes.
        for (const QString& bad : {QStringLiteral("ab"), QStringLiteral(""), QStringLiteral("éé")}) {
            bool refused = false;
            try {
                c.Column("SELECT like('a', 'a', ?)", {bad});
            } catch (const Error& e) {
                // Only an error that speaks of the ESCAPE expression counts. A different Error, or
                // none at all, leaves refused false and fails the check below.
                refused = e.text().contains(QLatin1String("ESCAPE expression"));
            }
            QVERIFY2(refused, qPrintable(bad));
        }
    }

    // One statement over many rows: a bound pattern (kept folded from row to row) against
    // ASCII and non-ASCII texts, run again with another pattern; and patterns that change
    // with every row.
    void patternKeptOverRows() {
        Connection c;
        c.Exec("CREATE TABLE Letters (Sender TEXT, Pattern TEXT)");
        const QList<QStringList> rows = {{"Müller", "mü%"},     {"MULLER", "mu%"},
                                         {"müller & co", "%CO"}, {"Mueller", "m_eller"},
                                         {"MÜLLER", "mu%"},      {"50% Øl", "50¤% øl"},
                                         {"50x Øl", "50¤% øl"}};
        for (const QStringList& r : rows)
            c.Exec("INSERT INTO Letters VALUES (?, ?)", {r[0], r[1]});
        Sqlite::Statement s(c.db(), "SELECT Sender FROM Letters WHERE Sender LIKE ?", QString());
        // Reset comes before BindAll because SQLite does not accept new values on a statement that
        // has been stepped and not reset. There is no ORDER BY, so the expected lists follow the
        // order of insertion.
        auto senders = [&](const QString& pattern) {
            s.Reset();
            s.BindAll({pattern});
            QStringList out;
            while (s.Step())
                out << s.Text(0);
            return out;
        };
        QCOMPARE(senders("mü%"), QStringList({"Müller", "müller & co", "MÜLLER"}));
        // The same statement with a new pattern: a folded "mü%" left from the run before would
        // return the three ü rows again.
        QCOMPARE(senders("mu%"), QStringList({"MULLER", "Mueller"}));
        // Without a wildcard the whole text must match, so "müller & co" drops out.
        QCOMPARE(senders("MÜLLER"), QStringList({"Müller", "MÜLLER"}));
        QCOMPARE(c.Column("SELECT Sender FROM Letters WHERE Sender LIKE ? ESCAPE ?",
                          {"50¤% øl", "¤"}),
                 QStringList{"50% Øl"});
        // The pattern changes with each row while the escape stays. Row five fails because Ü is
        // not u, row seven because x stands where the literal percent sign is required.
        QCOMPARE(c.Column("SELECT Sender LIKE Pattern ESCAPE '¤' FROM Letters"),
                 QStringList({"1", "1", "1", "1", "0", "1", "0"}));
        // Without ESCAPE the ¤ is an ordinary character that "50% Øl" does not contain, so the
        // sixth row turns from 1 to 0.
        QCOMPARE(c.Column("SELECT Sender LIKE Pattern FROM Letters"),
                 QStringList({"1", "1", "1", "1", "0", "0", "0"}));
    }
};
FILOMAT_TEST(TestTextCompare)
#include "tst_textcompare.moc"
