// The abbreviation database as filomat-archive makes and maintains it.
#include "archive/dao.h"
#include "system/error.h"
#include "tests/testmain.h"
#include "tools/autotextarchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using AutoTextArchive::Entries;

// All tests work on the same AUTOTEXT.MDB, and most go through Command in this process, so errors
// arrive as exceptions and not as exit codes.
class TestAutoTextArchive : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString file() const { return dir.filePath("AUTOTEXT.MDB"); }
    // A file that cannot be opened gives an empty array.
    QByteArray bytes() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Returns the command's code and hands over its output if asked. An Error passes through to
    // the caller, and output is then left untouched.
    int run(const QStringList& args, QString* output = nullptr) {
        QString text;
        QTextStream out(&text);
        const int code = AutoTextArchive::Command(args, out);
        out.flush();
        if (output) *output = text;
        return code;
    }

private slots:
    // Qt Test calls this before each test and each of its data rows, so each starts without a
    // file.
    void init() { QFile::remove(file()); }

    // The shipped file: the table, its index and field 1 as the entry window reads them.
    void createdAsTheEntryWindowReadsIt() {
        QCOMPARE(run({"create", file()}), 0);
        auto db = DefaultWorkspace()->OpenDatabase(file(), false, true);
        auto def = db->TableDefByName("AUTOTEXT");
        QCOMPARE(def->FieldCount(), 2);
        auto table = db->OpenTable("AUTOTEXT");
        table->SetIndex("index1");
        table->Seek("=", "NY");
        QVERIFY(!table->NoMatch());
        QCOMPARE(table->Value(1).toString(), QString("New York"));
        const Entries listed = AutoTextArchive::List(file());
        // Without this lower limit, an empty standard list would satisfy the next comparison as
        // well.
        QVERIFY(listed.size() >= 30);
        QCOMPARE(listed.size(), AutoTextArchive::StandardEntries().size());
        QStringList order;
        for (const auto& e : listed)
            order << e.first;
        QStringList sorted = order;
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(order, sorted);
        // The whole directory is listed, hidden entries included, so a journal or temporary file
        // left behind would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"AUTOTEXT.MDB"});

        // A file that is there already is the user's: create leaves it as it is.
        AutoTextArchive::Add(file(), "zz", "sleeping");
        // The added zz makes the file differ from a new one; if create wrote the standard list
        // again, the bytes would show it.
        const QByteArray before = bytes();
        QCOMPARE(run({"create", file()}), 0);
        QCOMPARE(bytes(), before);
        // Only the command takes an existing file quietly. The function beneath it throws.
        QVERIFY_THROWS_EXCEPTION(Error, AutoTextArchive::Create(file(), {}));
    }

    void maintain() {
        AutoTextArchive::Create(file(), {{"ny", "New York"}, {"re", "regarding"}});
        QCOMPARE(run({"add", "asap", "as soon as possible", file()}), 0);
        // An abbreviation of another case is the same one: its expansion is replaced.
        QCOMPARE(run({"add", "NY", "new york", file()}), 0);
        QCOMPARE(run({"remove", "RE", file()}), 0);
        QString listed;
        QCOMPARE(run({"list", file()}, &listed), 0);
        // The new spelling NY is kept along with the new expansion, and re is gone although it was
        // removed as RE. The order ignores case: by character codes NY would come before asap.
        QCOMPARE(listed, QString("asap\tas soon as possible\nNY\tnew york\n"));
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The abbreviation has 13 letters, one more than allowed.
        QTest::newRow("too long")
            << QStringList{"add", "abcdefghijklm", "x"}
            << "The abbreviation 'abcdefghijklm' is longer than 12 characters.";
        QTest::newRow("blank inside")
            << QStringList{"add", "n y", "x"} << "The abbreviation 'n y' holds a blank.";
        // An expansion of nothing but a blank counts as empty.
        QTest::newRow("no expansion") << QStringList{"add", "ny", " "} << "The expansion is empty.";
        QTest::newRow("unknown") << QStringList{"remove", "qq"}
                                 << "There is no abbreviation 'qq' in %1.";
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        AutoTextArchive::Create(file(), {{"ny", "New York"}});
        const QByteArray before = bytes();
        // The file is the last argument of each command, so it is appended here and not in the
        // data rows.
        const Error e = CatchError([&] { run(args << file()); });
        QCOMPARE(e.text(), message.contains("%1") ? message.arg(file()) : message);
        QCOMPARE(bytes(), before);
        QCOMPARE(AutoTextArchive::List(file()), (Entries{{"ny", "New York"}}));
    }

    // A database that is not an abbreviation database is refused and left alone.
    void otherDatabaseRefused() {
        // This is a sound archive without the abbreviation table, so the refusal has to come from
        // its content and not from an unreadable file.
        CreateArchive(file(), "Letters", {{"Imagefile", "TEXT(255)"}});
        const QByteArray before = bytes();
        QVERIFY(CatchError([&] { AutoTextArchive::Add(file(), "ny", "New York"); }).number() != 0);
        QCOMPARE(bytes(), before);
        // An unknown command word is answered with code 2 and does not throw, unlike the refusals
        // above.
        QCOMPARE(run({"bogus", file()}), 2);
    }
};
FILOMAT_TEST(TestAutoTextArchive)
#include "tst_autotextarchive.moc"
