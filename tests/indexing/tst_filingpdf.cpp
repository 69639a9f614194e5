/*
 * Drives the entry window and its filing panel through two commits onto one PDF. init starts the
 * fixture, opens the window before taking its panel, then picks folder, format and name, so the
 * test finds both pointers ready; cleanup stops the fixture again. The second commit relies on the
 * file the first one left, and the result is judged by reading the PDF's pages back.
 */
#include "filing_fixture.h"
#include "image/imagecodec.h"
#include "tests/testmain.h"

#include <QDir>
#include <QTest>

// Filing into a PDF document: Commit New writes the PDF, Commit New onto it adds a
// page after asking, each page read back as it was scanned, nothing left beside it.
class TestFilingPdf : public QObject, ScriptedFixture<FilingFixture> {
    Q_OBJECT
    Editform* form = nullptr;
    FilingFrame* panel = nullptr;
    static constexpr int pdfFormat = 5;
    QString Doc(const QString& name) const { return QDir(fx->docs).filePath(name); }
    // One size per page, in page order, so a single comparison covers both the number of pages and
    // their sequence.
    static QList<QSize> Sizes(const QString& path) {
        QList<QSize> sizes;
        for (const QImage& page : FilingFixture::Pixels(path))
            sizes << page.size();
        return sizes;
    }

private slots:
    void init() {
        Start();
        form = fx->OpenEntry();
        QVERIFY(form);
        panel = fx->Panel();
        fx->Choose(fx->docs + QLatin1Char('/'), pdfFormat);
        panel->Filenamebox()->setText("ABC00001");
    }
    void cleanup() { Stop(); }

    void filesAndAppendsPages() {
        const QString first = fx->Scan("IMG1.TIF", QSize(40, 30));
        fx->Show(first);
        panel->CommitNew();
        QCOMPARE(dialogs.messages().size(), 0);
        const QString pdf = Doc("ABC00001.PDF");
        QCOMPARE(form->ImagefileBox()->text(), pdf);
        QCOMPARE(Sizes(pdf), QList<QSize>{QSize(40, 30)});

        const QString second = fx->Scan("IMG2.TIF", QSize(24, 16));
        fx->Show(second);
        panel->Filenamebox()->setText("ABC00001");
        // The answer is set before the commit, because the question comes up inside that call.
        dialogs.answer(MsgResult::OK);
        panel->CommitNew();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].text, QString("File already exists.  OK to append as a NEW PAGE?"));
        QCOMPARE(App().RecordCommandFailed, int16_t(0));
        QCOMPARE(Sizes(pdf), (QList<QSize>{QSize(40, 30), QSize(24, 16)}));
        const QList<QImage> filed = FilingFixture::Pixels(pdf);
        // The two scans differ in size, so swapped pages could not pass for each other.
        QCOMPARE(filed[0], FilingFixture::Pixels(first)[0]);
        QCOMPARE(filed[1], FilingFixture::Pixels(second)[0]);
        QCOMPARE(QDir(fx->docs).entryList(QDir::Files | QDir::Hidden), QStringList{"ABC00001.PDF"});
    }
};

FILOMAT_TEST(TestFilingPdf)
#include "tst_filingpdf.moc"
