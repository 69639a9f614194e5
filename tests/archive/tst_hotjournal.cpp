// An archive whose save was interrupted keeps a journal of the pages as they were. Opened
// for reading (filomat-archive describe, Search Lite), it is rolled back first, as the
// sqlite3 tool does; when the file may not be written, the open says what is needed and
// leaves file and journal as they were.
#include "archive/dao.h"
#include "system/error.h"
#include "tests/archive/archivefixture.h"
#include "tests/testmain.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of the archive taken while a save of 200 rows was under way: the file holds
// part of the save, the journal the pages as they were.
QString InterruptedCopy(const ArchiveFixture& a) {
    const QString crash = a.dir.filePath("CRASH.MDB");
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(a.path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < 200; ++i)
        sqlite3_exec(db,
                     QString("INSERT INTO Letters (Sender, Imagefile) VALUES ('Unfinished', "
                             "'/u/%1/%2.tif')")
                         .arg(QString(200, 'x'))
                         .arg(i)
                         .toUtf8()
                         .constData(),
                     nullptr, nullptr, nullptr);
    QFile::copy(a.path, crash);
    QFile::copy(a.path + "-journal", crash + "-journal");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return crash;
}
} // namespace

class TestHotJournal : public QObject {
    Q_OBJECT
    std::unique_ptr<ArchiveFixture> a;
    QString crash;

private slots:
    void init() {
        a = std::make_unique<ArchiveFixture>();
        QList<QVariantList> committed;
        for (int i = 0; i < 40; ++i)
            committed.append({QString("Committed %1").arg(i), QDate(1997, 1, 2), 1.0, 1,
                              QString("/s/%1.tif").arg(i)});
        a->AddLetters(committed);
        crash = InterruptedCopy(*a);
        QVERIFY(QFileInfo(crash + "-journal").size() > 0);
    }
    void cleanup() {
        ::chmod(QFile::encodeName(crash).constData(), 0644);
        a.reset();
    }

    void readOnlyOpenRollsTheSaveBack() {
        std::shared_ptr<Database> db;
        const Error e = CatchError([&] { db = DefaultWorkspace()->OpenDatabase(crash, false, true); });
        QVERIFY2(db, qPrintable(e.text()));
        QVERIFY(db->ReadOnly());
        auto q = db->OpenQuery("SELECT count(*) FROM Letters WHERE Sender LIKE 'Committed*'");
        QCOMPARE(q->Value(0).toInt(), 40);
        q = db->OpenQuery("SELECT count(*) FROM Letters WHERE Sender = 'Unfinished'");
        QCOMPARE(q->Value(0).toInt(), 0);
        q = db->OpenQuery("PRAGMA integrity_check");
        QCOMPARE(q->Value(0).toString(), QString("ok"));
        QVERIFY(!QFileInfo::exists(crash + "-journal"));
    }

    void describeOfAnInterruptedArchive() {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + "/filomat-archive", {"describe", crash});
        if (!p.waitForStarted()) QSKIP("filomat-archive is not built beside the tests");
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(out.contains("Letters"), out.constData());
        QVERIFY2(out.contains("Imagefile"), out.constData());
        QVERIFY(!QFileInfo::exists(crash + "-journal"));
    }

    // A file that may not be written: the open says what the archive needs, and neither
    // the file nor its journal changes.
    void readOnlyFileNeedsRecovery() {
        QVERIFY(::chmod(QFile::encodeName(crash).constData(), 0444) == 0);
        const QByteArray file = Bytes(crash), journal = Bytes(crash + "-journal");
        const Error e = CatchError([&] { DefaultWorkspace()->OpenDatabase(crash, false, true); });
        QCOMPARE(e.number(), int(ErrorNumber::ReadOnlyDatabase));
        QVERIFY2(e.text().startsWith("The archive '" + crash + "' needs recovery: a save into it "
                                     "was interrupted"),
                 qPrintable(e.text()));
        QVERIFY2(e.text().contains("PRAGMA integrity_check"), qPrintable(e.text()));
        QCOMPARE(Bytes(crash), file);
        QCOMPARE(Bytes(crash + "-journal"), journal);
        // Once it may be written, it opens with every committed record.
        QVERIFY(::chmod(QFile::encodeName(crash).constData(), 0644) == 0);
        auto db = DefaultWorkspace()->OpenDatabase(crash, false, true);
        auto q = db->OpenQuery("SELECT count(*) FROM Letters");
        QCOMPARE(q->Value(0).toInt(), 40);
    }
};

FILOMAT_TEST(TestHotJournal)
#include "tst_hotjournal.moc"
