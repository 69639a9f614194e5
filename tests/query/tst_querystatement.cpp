/*
 * Runs each search twice over: the readable statement text is compared word for word, then the
 * bound statement is run against a small archive and the letters it returns are compared. A table
 * row supplies up to two criteria. Make gives each its type code, and the same criteria feed both
 * forms, so a mismatch shows which side changed. The archive is filled once before the first test
 * and shared by the rows, which just read it. Filter checks and column layouts are tested on their
 * own, without a database.
 */
#include "archive/dao.h"
#include "archive/fieldtypes.h"
#include "query/querystatement.h"
#include "query/shownnumber.h"
#include "tests/archive/archivefixture.h"
#include "tests/testmain.h"

#include <QTest>

using namespace QueryStatement;
using Row = QStringList; // field, operator code, filter; empty for a blank row

namespace {
// The expected results name these letters by the number in their file path, so the order and the
// paths must stay as they are; add new letters at the end and recheck each expected list. Letter 8
// has nulls in three fields, letter 5 carries a time of day, and letters 6 and 7 start with or
// contain non-ASCII letters.
const QList<QVariantList> kLetters = {
    {"Miller", "1997-01-15", 150.0, 1, "/a/1.tif"},
    {"Mildred Bank", "1997-02-14", 50.0, 2, "/a/2.tif"},
    {"First Bank", "1997-03-31", 100.0, 3, "/a/3.tif"},
    {"Smith", "1997-04-01", 99.5, 5, "/a/4.tif"},
    {"O'Brien", "1997-02-14 10:00:00", 20.0, 7, "/a/5.tif"},
    {"Ärger 100% _x_", "1998-01-01", 1000.0, 11, "/a/6.tif"},
    {"müller", "1998-05-05", 1000.0, 12, "/a/7.tif"},
    {"Box ]7", QVariant(), QVariant(), QVariant(), "/a/8.tif"},
    {"Boston", "1998-06-06", 7.0, 3, "/a/9.tif"},
    {"axa 1000", "1998-07-07", 8.0, 4, "/a/10.tif"},
};

// Looks the type up in the fixture's own field list, so the tests follow the declared types
// instead of repeating them. An unknown name gives 0 rather than a failure, so a misspelt field
// shows up later as a wrong statement or message.
int TypeOf(const QString& field) {
    for (const auto& [name, declared] : ArchiveFixture::LettersFields())
        if (name == field) return FieldTypes::FromDeclared(declared).code;
    return 0;
}

// Needs all three entries, so a blank row must be kept away from it. The operator code is written
// as text in the tables, and toInt turns anything that isn't a number into 0, which is itself a
// valid operator.
Criterion Make(const Row& r) {
    return {r[0], TypeOf(r[0]), r[1].toInt(), r[2]};
}

// The numbers of the image files (/a/N.tif) a statement returns, in order.
QString Returned(const ArchiveFixture& archive, const Bound& b) {
    auto db = archive.Open();
    // Registration goes by connection handle and a new connection is opened for each call, so it
    // is repeated here, before the query is opened.
    RegisterShownNumber(db->Handle());
    auto cursor = db->OpenQuery(b.sql, b.params);
    QStringList files;
    for (; !cursor->Eof(); cursor->MoveNext()) {
        // The image file comes last in the statement, after however many fields are shown, so it
        // is found from the column count and not by a fixed index.
        const QString f = cursor->Text(cursor->FieldCount() - 1);
        // Drops the 3 characters of "/a/" and the 4 of ".tif": "/a/10.tif" has 9 characters, so
        // mid(3, 2) gives "10".
        files << f.mid(3, f.size() - 7);
    }
    return files.join(',');
}
} // namespace

class TestQueryStatement : public QObject {
    Q_OBJECT
    std::unique_ptr<ArchiveFixture> archive;

private slots:
    // Qt Test calls this once before the other test functions, so the letters are inserted a
    // single time for all rows.
    void initTestCase() {
        archive = std::make_unique<ArchiveFixture>();
        archive->AddLetters(kLetters);
    }

    // Values must be streamed in the order the columns are added here: shown, row0, row1, andJoin,
    // text, returned.
    void statements_data() {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<Row>("row0");
        QTest::addColumn<Row>("row1");
        QTest::addColumn<bool>("andJoin");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("returned"); // "error": the engine rejects the text form
        const QStringList all = {"Sender", "Received", "Amount", "Pages"};
        const Row none;
        // The worked examples.
        QTest::newRow("starts with") << all << Row{"Sender", "1", "Mil"} << none << true
            << "SELECT [Sender], [Received], [Amount], [Pages],  [Imagefile] FROM [Letters] "
               "WHERE [Sender]  LIKE 'Mil*'"
            << "1,2";
        // Letters 1, 2, 3 and 5 fall within the dates; of those, 2 and 3 contain Bank. The blank
        // after the comma is dropped from the second date.
        QTest::newRow("between and includes")
            << QStringList{"Sender", "Received"} << Row{"Received", "5", "1/1/97, 3/31/97"}
            << Row{"Sender", "2", "Bank"} << true
            << "SELECT [Sender], [Received],  [Imagefile] FROM [Letters] WHERE [Received]  "
               "BETWEEN #1/1/97# AND #3/31/97# AND [Sender]  LIKE '*Bank*'"
            << "2,3";
        // With Or the two results are united: amounts of at least 100 give 1, 3, 6 and 7, and
        // pages 1 to 3 give 1, 2, 3 and 9. A letter that meets both criteria comes back once.
        QTest::newRow("at least or in") << QStringList{"Amount"} << Row{"Amount", "4", "100"}
            << Row{"Pages", "6", "1, 2,3"} << false
            << "SELECT [Amount],  [Imagefile] FROM [Letters] WHERE [Amount]  >= 100 OR "
               "[Pages]  IN (1,2,3)"
            << "1,2,3,6,7,9";
        // With the first row blank, the second criterion follows WHERE directly and the joining
        // word is left out.
        QTest::newRow("second row only") << QStringList{"Sender"} << none
            << Row{"Sender", "6", "Miller, Smith"} << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  IN ('Miller','Smith')"
            << "1,4";
        // Letter 5 has the same day with a time of 10:00, so an exact search for the bare date
        // leaves it out.
        QTest::newRow("date exactly") << QStringList{"Received"} << Row{"Received", "0", "2/14/97"}
            << none << false
            << "SELECT [Received],  [Imagefile] FROM [Letters] WHERE [Received]  = #2/14/97#"
            << "2";
        // The characters that mean something to the engine, searched for as typed.
        QTest::newRow("apostrophe exactly") << QStringList{"Sender"} << Row{"Sender", "0", "o'brien"}
            << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  = 'o'brien'"
            << "5";
        // Both ends belong to the range and case is ignored: O'Brien equals the upper end, Miller
        // sorts before N and Smith after O'Brien.
        QTest::newRow("apostrophe between") << QStringList{"Sender"}
            << Row{"Sender", "5", "N, O'Brien"} << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  BETWEEN 'N' AND "
               "'O'Brien'"
            << "5";
        QTest::newRow("apostrophe starts with") << QStringList{"Sender"}
            << Row{"Sender", "1", "o'b"} << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  LIKE 'o'b*'"
            << "5";
        QTest::newRow("apostrophe in a list") << QStringList{"Sender"}
            << Row{"Sender", "6", "O'Brien,Smith"} << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  IN ('O'Brien','Smith')"
            << "4,5";
        // As a wildcard, the percent sign would let "axa 1000" through as well, since it contains
        // 100. Letter 6 alone has the sign itself.
        QTest::newRow("percent matches itself") << QStringList{"Sender"}
            << Row{"Sender", "2", "100%"} << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  LIKE '*100%*'"
            << "6";
        // If the underscore stood for one arbitrary character, "Box ]7" and "axa 1000" would match
        // too, as both have an x between two other characters.
        QTest::newRow("underscore matches itself") << QStringList{"Sender"}
            << Row{"Sender", "2", "_x_"} << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  LIKE '*_x_*'"
            << "6";
        // The question mark takes exactly one character, which may be non-ASCII: it stands for i
        // in Miller and Mildred, and for ü in müller.
        QTest::newRow("star and question mark are wildcards") << QStringList{"Sender"}
            << Row{"Sender", "1", "m?l*r"} << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  LIKE 'm?l*r*'"
            << "1,2,7";
        QTest::newRow("bracket in a value") << QStringList{"Sender"} << Row{"Sender", "0", "box ]7"}
            << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  = 'box ]7'"
            << "8";
        // The first value matches müller across case. The second finds nothing, because the stored
        // sender has blanks between its parts and the value has none.
        QTest::newRow("non-ASCII letters regardless of case") << QStringList{"Sender"}
            << Row{"Sender", "6", "MÜLLER,ärger100%_x_"} << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  IN "
               "('MÜLLER','ärger100%_x_')"
            << "7";
        QTest::newRow("non-ASCII starts with") << QStringList{"Sender"} << Row{"Sender", "1", "ÄR"}
            << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  LIKE 'ÄR*'"
            << "6";
        // "Box ]7" is longer than BOX and so sorts after it, while Boston and axa 1000 sort
        // before. Ärger sorts after the ASCII letters and stays out.
        QTest::newRow("text at most, regardless of case") << QStringList{"Sender"}
            << Row{"Sender", "3", "BOX"} << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  <= 'BOX'"
            << "9,10";
        // The edge cases of the rules.
        QTest::newRow("in removes the blank inside a value") << QStringList{"Sender"}
            << Row{"Sender", "6", "New York,Boston"} << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  IN ('NewYork','Boston')"
            << "9";
        // Just the first comma splits the range, so the upper end becomes "10,15". The text is
        // still built as typed, but no bound statement comes of it.
        QTest::newRow("between with a third value") << QStringList{"Pages"}
            << Row{"Pages", "5", "5,10,15"} << none << true
            << "SELECT [Pages],  [Imagefile] FROM [Letters] WHERE [Pages]  BETWEEN 5 AND 10,15"
            << "error";
        QTest::newRow("number in with an empty value") << QStringList{"Pages"}
            << Row{"Pages", "6", "1,,2"} << none << true
            << "SELECT [Pages],  [Imagefile] FROM [Letters] WHERE [Pages]  IN (1,,2)"
            << "error";
        // A comma at the very start doesn't separate anything: it stays part of the first value,
        // which then matches no sender, and letter 4 is not found.
        QTest::newRow("text in with a leading comma") << QStringList{"Sender"}
            << Row{"Sender", "6", ",Smith,Boston"} << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  IN (',Smith','Boston')"
            << "9";
        // A pattern on a date works on the date as text, so the bare day also finds letter 5 with
        // its time, unlike the exact search.
        QTest::newRow("starts with on a date") << QStringList{"Received"}
            << Row{"Received", "1", "2/14/97"} << none << true
            << "SELECT [Received],  [Imagefile] FROM [Letters] WHERE [Received]  LIKE '2/14/97*'"
            << "2,5";
        QTest::newRow("date at least") << QStringList{"Received"} << Row{"Received", "4", "5/5/98"}
            << none << true
            << "SELECT [Received],  [Imagefile] FROM [Letters] WHERE [Received]  >= #5/5/98#"
            << "7,9,10";
        QTest::newRow("number at most, nulls left out") << QStringList{"Amount"}
            << Row{"Amount", "3", "50"} << none << true
            << "SELECT [Amount],  [Imagefile] FROM [Letters] WHERE [Amount]  <= 50"
            << "2,5,9,10";
        QTest::newRow("number includes") << QStringList{"Amount"} << Row{"Amount", "2", "100"}
            << none << true
            << "SELECT [Amount],  [Imagefile] FROM [Letters] WHERE [Amount]  LIKE '*100*'"
            << "3,6,7";
        // A pattern matches the number as shown (7, not the stored 7.0).
        QTest::newRow("number includes, as shown") << QStringList{"Amount"}
            << Row{"Amount", "2", "0"} << none << true
            << "SELECT [Amount],  [Imagefile] FROM [Letters] WHERE [Amount]  LIKE '*0*'"
            << "1,2,3,5,6,7";
        QTest::newRow("number starts with, as shown") << QStringList{"Amount"}
            << Row{"Amount", "1", "99.5"} << none << true
            << "SELECT [Amount],  [Imagefile] FROM [Letters] WHERE [Amount]  LIKE '99.5*'"
            << "4";
        // Midnight is stored as the bare date.
        QTest::newRow("date at midnight is exactly") << QStringList{"Received"}
            << Row{"Received", "0", "2/14/97 0:00"} << none << true
            << "SELECT [Received],  [Imagefile] FROM [Letters] WHERE [Received]  = #2/14/97 0:00#"
            << "2";
        // The midnight time is dropped before the pattern is made, so this finds the same letters
        // as "2/14/97" alone. Kept in, it would miss both: one has no time and the other has
        // 10:00.
        QTest::newRow("date at midnight starts with") << QStringList{"Received"}
            << Row{"Received", "1", "2/14/97 0:00"} << none << true
            << "SELECT [Received],  [Imagefile] FROM [Letters] WHERE [Received]  LIKE '2/14/97 0:00*'"
            << "2,5";
        QTest::newRow("date at midnight in a range") << QStringList{"Received"}
            << Row{"Received", "5", "2/14/97 0:00, 3/31/97 0:00"} << none << true
            << "SELECT [Received],  [Imagefile] FROM [Letters] WHERE [Received]  BETWEEN #2/14/97 0:00# AND #3/31/97 0:00#"
            << "2,3,5";
        QTest::newRow("date with a time") << QStringList{"Received"}
            << Row{"Received", "0", "2/14/97 10:00"} << none << true
            << "SELECT [Received],  [Imagefile] FROM [Letters] WHERE [Received]  = #2/14/97 10:00#"
            << "5";
        QTest::newRow("both rows, or") << QStringList{"Sender"} << Row{"Sender", "0", "Smith"}
            << Row{"Pages", "0", "12"} << false
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  = 'Smith' OR "
               "[Pages]  = 12"
            << "4,7";
        // Run as written, the text form would hold for every letter. The bound statement compares
        // the whole value as one string, and no sender equals it.
        QTest::newRow("a value that reads like SQL") << QStringList{"Sender"}
            << Row{"Sender", "0", "x' OR '1'='1"} << none << true
            << "SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  = 'x' OR '1'='1'"
            << "";
    }
    void statements() {
        QFETCH(QStringList, shown);
        QFETCH(Row, row0);
        QFETCH(Row, row1);
        QFETCH(bool, andJoin);
        QFETCH(QString, text);
        QFETCH(QString, returned);
        // A blank row adds nothing to this list, whereas its text stays as an empty string in c0
        // or c1. The two builders thus get the same rows in different shapes.
        QList<Criterion> criteria;
        QString c0, c1;
        if (!row0.isEmpty()) {
            criteria << Make(row0);
            c0 = CriterionText(criteria.last());
        }
        if (!row1.isEmpty()) {
            criteria << Make(row1);
            c1 = CriterionText(criteria.last());
        }
        QCOMPARE(StatementText(shown, "Letters", c0, c1, andJoin), text);
        const auto bound = BindStatement(shown, "Letters", criteria, andJoin);
        // The text was compared before this point, so rejected statements have their wording
        // tested as well. The return keeps the empty result from being dereferenced below.
        if (returned == "error") {
            QVERIFY(!bound);
            return;
        }
        QVERIFY(bound);
        QCOMPARE(Returned(*archive, *bound), returned);
    }

    void checks_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("message");
        QTest::newRow("between without comma") << "Sender" << 5 << "a b" << "Values must be separated by a comma.";
        QTest::newRow("in without comma") << "Pages" << 6 << "1" << "Values must be separated by a comma.";
        QTest::newRow("not a date") << "Received" << 0 << "soon" << "Not a valid date.";
        // The starts-with operator doesn't excuse a date from being a date: the filter must be one
        // in full, so a wildcard is refused.
        QTest::newRow("starts with on a date, not a date") << "Received" << 1 << "2/*" << "Not a valid date.";
        QTest::newRow("a date") << "Received" << 3 << "2/14/97" << "";
        QTest::newRow("not a number") << "Amount" << 4 << "lots" << "Not a valid number.";
        QTest::newRow("pattern on a number") << "Pages" << 1 << "1*" << "Not a valid number.";
        QTest::newRow("a number") << "Pages" << 0 << "12" << "";
        // For this operator the comma is the one thing looked for in a number filter; the two
        // values themselves pass unchecked.
        QTest::newRow("between on a number is not checked") << "Pages" << 5 << "a,b" << "";
        QTest::newRow("text takes anything") << "Sender" << 0 << "12*?" << "";
    }
    void checks() {
        QFETCH(QString, field);
        QFETCH(int, op);
        QFETCH(QString, filter);
        QFETCH(QString, message);
        QCOMPARE(FilterCheckMessage(TypeOf(field), op, filter), message);
    }

    // Text width grows with the declared size but not in step: size 12 gives 1200, size 40 gives
    // 2400. Dates and integers get 900, and of the types tested here the integer has alignment 1.
    void columnLayouts() {
        QCOMPARE(LayoutFor(FieldType::Text, 40).width, 2400);
        QCOMPARE(LayoutFor(FieldType::Text, 12).width, 1200);
        QCOMPARE(LayoutFor(FieldType::Text, 12).alignment, 0);
        QCOMPARE(LayoutFor(FieldType::DateTime, 8).width, 900);
        QCOMPARE(LayoutFor(FieldType::DateTime, 8).alignment, 0);
        QCOMPARE(LayoutFor(FieldType::Integer, 2).alignment, 1);
        QCOMPARE(LayoutFor(FieldType::Integer, 2).width, 900);
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc file has to be
// included after it.
FILOMAT_TEST(TestQueryStatement)
#include "tst_querystatement.moc"
