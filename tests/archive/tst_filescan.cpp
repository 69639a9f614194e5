#include "tests/archive/archivefixture.h"
#include "tests/archive/pgserver.h"
#include "image/imagecodec.h"
#include "indexing/filingjournal.h"
#include "system/error.h"
#include "tests/testmain.h"
#include "tools/filescan.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <csignal>

// filomat-archive file: one scan filed as a new record from the command line, by several
// programs at once into one folder and one archive (a file, or a server's).
class TestFileScan : public QObject {
    Q_OBJECT
    static QString Tool() { return QCoreApplication::applicationDirPath() + "/filomat-archive"; }
    // A scan of pages pages, each w x 40 pixels with a black bar of its page's width.
    static QString Scan(const QString& path, int pages = 1, int w = 64) {
        for (int p = 0; p < pages; ++p) {
            ImagePage page;
            page.image = QImage(w, 40, QImage::Format_Mono);
            page.image.setColor(0, qRgb(255, 255, 255));
            page.image.setColor(1, qRgb(0, 0, 0));
            page.image.fill(0);
            for (int x = 0; x < 8 * (p + 1); ++x)
                page.image.setPixel(x, 5, 1);
            page.dpiX = page.dpiY = 200;
            Codecs::WritePage(path, page, p > 0, "tif");
        }
        return path;
    }
    struct Run {
        int status;
        QString out, err;
    };
    static Run File(const QStringList& args) {
        QProcess p;
        p.start(Tool(), QStringList{"file"} + args);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
    static QStringList Files(const QString& dir) {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    static QStringList Imagefiles(const QString& archive) {
        auto q = DefaultWorkspace()->OpenDatabase(archive, false, true)
                     ->OpenQuery("SELECT Imagefile FROM Letters ORDER BY Imagefile");
        QStringList out;
        for (; !q->Eof(); q->MoveNext())
            out << q->Value(0).toString();
        return out;
    }

private slots:
    // The kill test's child: files as the command does, and kills itself at the step named.
    void child() {
        if (qEnvironmentVariableIsEmpty("FILESCAN_CHILD")) QSKIP("runs only as the kill test's child");
        FileScan::Request r;
        QString why;
        QVERIFY(FileScan::Parse(qEnvironmentVariable("FILESCAN_CHILD").split('\n'), &r, &why));
        const QByteArray step = qgetenv("FILESCAN_KILL_AT");
        SetFilingStepHook([step](const char* at) {
            if (step == at) ::raise(SIGKILL);
        });
        FileScan::File(r);
    }
    // A filing killed once its file was written, before its record: the next filing into
    // the folder removes that file (no record names it, the scan still holds the page),
    // tells so, and files under the same name.
    void killedFilingIsUndone() {
        ArchiveFixture a;
        QTemporaryDir work;
        const QString docs = work.filePath("docs");
        QDir().mkpath(docs);
        const QString scan = Scan(work.filePath("scan.tif"));
        const QStringList args{a.path, "--table", "Letters", "--image", scan, "--dir", docs,
                               "--name", "DOC00001", "--format", "TIF", "--set", "Sender=killed"};
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FILESCAN_CHILD", args.join('\n'));
        env.insert("FILESCAN_KILL_AT", "written");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {"-class", "TestFileScan", "child"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(Files(docs), QStringList({"DOC00001.TIF"}));
        QCOMPARE(Imagefiles(a.path), QStringList());
        const Run r = File(args.mid(0, args.size() - 2) + QStringList{"--set", "Sender=again"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("cut short") && r.err.contains("removed"), qPrintable(r.err));
        QCOMPARE(r.out, QDir(docs).filePath("DOC00001.TIF"));
        QCOMPARE(Files(docs), QStringList({"DOC00001.TIF"}));
        QCOMPARE(Imagefiles(a.path), QStringList({r.out}));
        auto db = a.Open();
        QCOMPARE(db->OpenQuery("SELECT count(*) FROM " + FilingJournal::TableName())->Value(0).toInt(), 0);
        QCOMPARE(db->OpenQuery("SELECT Sender FROM Letters")->Value(0).toString(), QString("again"));
    }

    void atOnce_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("sqlite file") << false;
        QTest::newRow("postgresql") << true;
    }
    // Programs filing at once under one first name: every filing takes a name of its own,
    // every record names its own file, and each file holds the scan.
    void atOnce() {
        QFETCH(bool, server);
        QString uri;
        if (server) {
            FILOMAT_PGSERVER(pg);
            uri = pg->NewArchive();
        }
        ArchiveFixture a("TEST.MDB", uri);
        QTemporaryDir work;
        const QString docs = work.filePath("docs");
        QDir().mkpath(docs);
        const QString scan = Scan(work.filePath("scan.tif"));
        constexpr int programs = 4, each = 5;
        QList<QProcess*> running;
        for (int w = 0; w < programs; ++w) {
            auto* p = new QProcess(this);
            // Each program files its scans one after another, as a script would.
            p->start("sh", {"-c",
                            "i=0; while [ $i -lt $1 ]; do i=$((i+1)); \"$0\" file \"$2\" --table "
                            "Letters --image \"$3\" --dir \"$4\" --name DOC00001 --format TIF "
                            "--set Sender=w$5-$i --set Pages=$i || exit 1; done",
                            Tool(), QString::number(each), a.path, scan, docs, QString::number(w)});
            running << p;
        }
        for (QProcess* p : running) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        const QStringList files = Files(docs);
        QCOMPARE(files.size(), programs * each);
        QCOMPARE(files.first(), QString("DOC00001.TIF"));
        QCOMPARE(files.last(), QString("DOC%1.TIF").arg(programs * each, 5, 10, QChar('0')));
        QStringList named = Imagefiles(a.path);
        QStringList expected;
        for (const QString& f : files)
            expected << QDir(docs).filePath(f);
        QCOMPARE(named, expected);
        for (const QString& f : expected) {
            auto img = Codecs::Open(f);
            QCOMPARE(img->PageCount(), 1);
            QCOMPARE(img->ReadPage(0).image.size(), QSize(64, 40));
        }
        auto db = a.Open();
        QCOMPARE(db->OpenQuery("SELECT count(*) FROM Letters WHERE Sender LIKE 'w*'")->Value(0).toInt(),
                 programs * each);
        // Every filing's journal row went with its record.
        QCOMPARE(db->OpenQuery("SELECT count(*) FROM " + FilingJournal::TableName())->Value(0).toInt(), 0);
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("words");
        QTest::newRow("value does not convert") << QStringList{"--set", "Pages=two"} << "Pages";
        QTest::newRow("text too long") << QStringList{"--set", "Sender=" + QString(41, 'x')} << "Sender";
        QTest::newRow("no such field") << QStringList{"--set", "Colour=red"} << "Colour";
        QTest::newRow("no such table") << QStringList{"--table", "Parcels"} << "";
        QTest::newRow("scan missing") << QStringList{"--image", "/nonexistent/scan.tif"} << "";
        QTest::newRow("folder missing") << QStringList{"--dir", "/nonexistent/docs"} << "Path not found";
        QTest::newRow("no name") << QStringList{"--name", " "} << "Please enter file name.";
        QTest::newRow("format not written") << QStringList{"--format", "WMF"} << "WMF";
    }
    // Refused before anything is written: no file, no record, the scan as it was.
    void refusals() {
        QFETCH(QStringList, options);
        QFETCH(QString, words);
        ArchiveFixture a;
        QTemporaryDir work;
        const QString docs = work.filePath("docs");
        QDir().mkpath(docs);
        const QString scan = Scan(work.filePath("scan.tif"));
        const QByteArray before = ArchiveFixture::Contents(scan);
        QStringList args{a.path, "--table", "Letters", "--image", scan, "--dir", docs,
                         "--name", "DOC00001", "--format", "TIF", "--auto-del"};
        for (int i = 0; i + 1 < options.size(); i += 2) {
            const int at = args.indexOf(options[i]);
            if (at > 0) args[at + 1] = options[i + 1];
            else args << options[i] << options[i + 1];
        }
        const Run r = File(args);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(words), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(Files(docs), QStringList());
        QCOMPARE(Imagefiles(a.path), QStringList());
        QCOMPARE(ArchiveFixture::Contents(scan), before);
    }

    // Auto-Del: the filed page leaves a scan of two pages once the record is saved; a name
    // whose file is there already is passed over, and that file kept as it was.
    void autoDelAndTakenNames() {
        ArchiveFixture a;
        QTemporaryDir work;
        const QString docs = work.filePath("docs");
        QDir().mkpath(docs);
        const QString taken = Scan(QDir(docs).filePath("DOC00007.TIF"), 1, 32);
        const QByteArray takenBefore = ArchiveFixture::Contents(taken);
        const QString scan = Scan(work.filePath("scan.tif"), 2);
        const Run r = File({a.path, "--table", "Letters", "--image", scan, "--dir", docs, "--name",
                            "DOC00007", "--format", "TIF", "--set", "Sender=Müller", "--auto-del"});
        QCOMPARE(r.status, 0);
        const QString filed = QDir(docs).filePath("DOC00008.TIF");
        QCOMPARE(r.out, filed);
        QCOMPARE(ArchiveFixture::Contents(taken), takenBefore);
        QCOMPARE(Imagefiles(a.path), QStringList({filed}));
        auto left = Codecs::Open(scan);
        QCOMPARE(left->PageCount(), 1);
        auto filedImage = Codecs::Open(filed)->ReadPage(0).image;
        QCOMPARE(filedImage.pixelIndex(7, 5), 1); // page 1's bar, 8 pixels long
        QCOMPARE(filedImage.pixelIndex(8, 5), 0);
        QCOMPARE(left->ReadPage(0).image.pixelIndex(15, 5), 1); // page 2 is what is left
        // The last page goes with the file itself.
        QCOMPARE(File({a.path, "--table", "Letters", "--image", scan, "--dir", docs, "--name",
                       "DOC00007", "--format", "TIF", "--auto-del"})
                     .status,
                 0);
        QVERIFY(!QFileInfo::exists(scan));
        QCOMPARE(Files(docs), QStringList({"DOC00007.TIF", "DOC00008.TIF", "DOC00009.TIF"}));
    }
};
FILOMAT_TEST(TestFileScan)
#include "tst_filescan.moc"
