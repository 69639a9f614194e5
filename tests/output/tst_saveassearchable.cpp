// Save As into a searchable PDF: the page's text read by the real OCR workers lies
// under the page where any reader finds it, the page's pixels are kept, and a cancelled
// or failed save leaves the target as it was.
#include "output/saveasform.h"
#include "outputfixture.h"
#include "tests/archive/textpage.h"
#include "tests/testmain.h"
#include "widgets/filelists.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <csignal>

class TestSaveasSearchable : public QObject {
    Q_OBJECT
    std::unique_ptr<OutputFixture> f;
    TextPages::Page letter = {};

    // The dialog over the shown text page, a PDF name typed and the option ticked.
    Saveasform* Open(const QString& name) {
        const QString source = f->Path("letter.tif");
        Codecs::WritePage(source, letter.image, false, "tif");
        f->Shown(source);
        Saveasform* d = Saveasform::ShowWindow();
        d->Dir1()->SetPath(f->Dir());
        d->Filenamebox()->setText(name);
        d->Searchable()->setChecked(true);
        return d;
    }
    static QString Run(const QString& program, const QStringList& args, int* status = nullptr) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(120000);
        if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The file names of the folder, hidden temporaries too.
    QStringList Files() const {
        QStringList names = QDir(f->Dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeAll("letter.tif");
        return names;
    }

private slots:
    void initTestCase() {
        QProcess check;
        check.start(QCoreApplication::applicationDirPath() + "/filomat-ocr-worker",
                    {"--check", "--lang", "eng"});
        if (!check.waitForFinished(60000) || check.exitCode() != 0) {
            if (TestMain::FixturesRequired()) QFAIL("Tesseract's eng data is missing");
            QSKIP("Tesseract's eng language data is not installed");
        }
        letter = TextPages::Make(11, 0, 0, 6, 6);
    }
    void init() { f = std::make_unique<OutputFixture>(); }
    void cleanup() {
        App().Unload("Saveasform");
        f.reset();
    }

    // A new file, then a page appended: each page's own words, the pixels as shown.
    void thePdfCarriesThePagesText() {
        Saveasform* d = Open("letter.pdf");
        QVERIFY(d->Searchable()->isVisibleTo(d));
        QStringList seen;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!d->Progress()->text().isEmpty() && !seen.contains(d->Progress()->text()))
                seen.append(d->Progress()->text());
        });
        watch.start(5);
        d->Thebutton(0)->click(); // returns when the text is read and the file written
        QCOMPARE(f->dialogs.messages().size(), 0);
        QCOMPARE(seen, QStringList{"Recognising page 1 of 1..."});
        QVERIFY(!d->isVisible());
        QCOMPARE(Files(), QStringList{"letter.pdf"});
        const QString pdf = f->Path("letter.pdf");
        Saveasform::ShowWindow();
        d->Thebutton(1)->click(); // "&Append", searchable still
        QCOMPARE(f->dialogs.messages().size(), 0);
        QCOMPARE(OutputFixture::PdfPageCount(pdf), 2);

        int status = -1;
        Run("qpdf", {"--check", pdf}, &status);
        QCOMPARE(status, 0);
        for (const QString page : {"1", "2"}) {
            const QString text = Run("pdftotext", {"-f", page, "-l", page, pdf, "-"});
            int found = 0;
            for (const TextPages::Placed& w : letter.words)
                found += text.contains(w.word);
            QVERIFY2(found * 10 >= letter.words.size() * 9, qPrintable(text));
        }
        // Bilevel pages stay CCITT images of exactly the pixels shown.
        QVERIFY(Run("pdfimages", {"-list", pdf}).count(" ccitt ") == 2);
        std::unique_ptr<ImageSource> saved = Codecs::Open(pdf);
        const QImage shown = letter.image.image.convertToFormat(QImage::Format_RGB32);
        for (int p = 0; p < 2; ++p)
            QCOMPARE(saved->ReadPage(p).image.convertToFormat(QImage::Format_RGB32), shown);
    }

    // Cancel while the text is read: no file, or the one there unchanged; nothing beside.
    void cancelLeavesTheTargetAsItWas_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("escape"); // Esc closes the dialog instead of Cancel
        QTest::newRow("new file") << false << false;
        QTest::newRow("replacing one") << true << false;
        QTest::newRow("closed by Esc") << true << true;
    }
    void cancelLeavesTheTargetAsItWas() {
        QFETCH(bool, existing);
        QFETCH(bool, escape);
        Saveasform* d = Open("letter.pdf");
        const QString pdf = f->Path("letter.pdf");
        if (existing) {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("kept");
            f->dialogs.answer(MsgResult::Yes);
        }
        bool cancelled = false, lockedWhileReading = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (cancelled || !d->Progress()->text().startsWith("Recognising")) return;
            // One save at a time, its options as they were chosen.
            lockedWhileReading = !d->Thebutton(0)->isEnabled() && !d->Searchable()->isEnabled() &&
                                 !d->Languagebox()->isEnabled();
            cancelled = true;
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->Thebutton(2)->click();
        });
        watch.start(5);
        d->Thebutton(0)->click();
        QVERIFY(cancelled);
        QVERIFY(lockedWhileReading);
        QCOMPARE(f->dialogs.messages().size(), existing ? 1 : 0); // only the replace question
        QCOMPARE(d->isVisible(), !escape);
        QCOMPARE(d->Progress()->text(), escape ? QString() : QString("Cancelled: nothing was written."));
        QVERIFY(d->Thebutton(0)->isEnabled() && d->Searchable()->isEnabled());
        if (existing) {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("kept"));
        }
        QCOMPARE(Files(), existing ? QStringList{"letter.pdf"} : QStringList{});
    }

    // A writer killed while reading leaves its private folder in the temporary folder;
    // the next searchable save removes it, and leaves a running process's alone.
    void aKilledWritersFolderGoesAtTheNextSave() {
        const QString temp = f->Path("tmp");
        QVERIFY(QDir().mkpath(temp));
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        const auto restore = qScopeGuard([&] {
            if (savedTemp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", savedTemp);
        });
        const auto folders = [&] { // ours: others (Qt's runtime folder) may be there
            return QDir(temp).entryList({".filomat-*"}, QDir::Dirs | QDir::Hidden);
        };
        const QString source = f->Path("letter.tif");
        Codecs::WritePage(source, letter.image, false, "tif");

        // filomat-image writing a searchable PDF, killed once its folder holds the pages.
        QProcess killed;
        killed.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        killed.setStandardOutputFile(QProcess::nullDevice());
        killed.setStandardErrorFile(QProcess::nullDevice());
        killed.start(QCoreApplication::applicationDirPath() + "/filomat-image",
                     {"convert", source, f->Path("killed.pdf"), "--ocr"});
        QVERIFY(killed.waitForStarted());
        const qint64 killedPid = killed.processId();
        QString folder;
        for (QDeadlineTimer limit(60000);
             folder.isEmpty() && !limit.hasExpired() && killed.state() == QProcess::Running;) {
            for (const QString& name : folders())
                if (QFileInfo::exists(temp + "/" + name + "/pages.mdb")) folder = name;
            QThread::msleep(1);
        }
        ::kill(pid_t(killedPid), SIGKILL);
        QVERIFY(killed.waitForFinished());
        QVERIFY2(!folder.isEmpty(), "the writer's folder was never seen");
        QVERIFY2(folder.contains(QString("-%1-").arg(killedPid)), qPrintable(folder));
        QCOMPARE(folders(), QStringList{folder}); // left behind
        QVERIFY(!QFileInfo::exists(f->Path("killed.pdf")));

        // A running process's folder, made after it started.
        QProcess live;
        live.start("sleep", {"120"});
        QVERIFY(live.waitForStarted());
        const auto stop = qScopeGuard([&] {
            live.kill();
            live.waitForFinished();
        });
        const QString running = QString(".filomat-ocr-%1-Ab12Cd").arg(live.processId());
        QVERIFY(QDir(temp).mkpath(running + "/inside"));

        Saveasform* d = Open("letter.pdf");
        d->Thebutton(0)->click();
        QCOMPARE(f->dialogs.messages().size(), 0);
        QCOMPARE(OutputFixture::PdfPageCount(f->Path("letter.pdf")), 1);
        QCOMPARE(folders(), QStringList{running}); // the killed one's gone, and our own
        QVERIFY(QFileInfo::exists(temp + "/" + running + "/inside"));
    }

    // Languages that cannot be read: a clear message (naming the package to install), no file.
    void badLanguagesAreRefused_data() {
        QTest::addColumn<QString>("languages");
        QTest::addColumn<QString>("message");
        QTest::newRow("not installed") << "eng+qqq" << "(package tesseract-ocr-qqq)";
        QTest::newRow("not a name") << "eng; deu" << "names no recognition language";
    }
    void badLanguagesAreRefused() {
        QFETCH(QString, languages);
        QFETCH(QString, message);
        Saveasform* d = Open("letter.pdf");
        d->Languagebox()->setText(languages);
        d->Thebutton(0)->click();
        QCOMPARE(f->dialogs.messages().size(), 1);
        QVERIFY2(f->dialogs.messages()[0].text.contains(message),
                 qPrintable(f->dialogs.messages()[0].text));
        QVERIFY(d->isVisible());
        QCOMPARE(Files(), QStringList{});
    }
};

FILOMAT_TEST(TestSaveasSearchable)
#include "tst_saveassearchable.moc"
