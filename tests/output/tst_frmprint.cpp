#include "output/currentimage.h"
#include "output/frmprint.h"
#include "outputfixture.h"
#include "widgets/imageman.h"
#include "tests/testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <tiffio.h>

// The print dialog printing to PDF files: what lands on the paper, where, and how large.
class TestFrmPrint : public QObject {
    Q_OBJECT
    std::unique_ptr<OutputFixture> f;

    // The image shown in a new window, its printer writing `pdf` at `dpi` with margins in
    // twips, and the dialog opened over it.
    frmPrint* OpenOn(const QString& image, const QString& pdf, int dpi = 300,
                     double marginTwips = 0, QPageSize::PageSizeId paper = QPageSize::Letter) {
        f->Shown(image);
        QPrinter* printer = OutputPrinter();
        printer->setOutputFileName(pdf);
        printer->setResolution(dpi);
        printer->setPageSize(QPageSize(paper));
        const double pt = marginTwips / 20;
        printer->setPageMargins(QMarginsF(pt, pt, pt, pt), QPageLayout::Point);
        return frmPrint::ShowWindow();
    }
    static void SetOffsets(frmPrint* d, const QString& left, const QString& top, double unit) {
        d->OffsetX()->setText(left);
        d->OffsetY()->setText(top);
        d->OffsetUnitTwips = unit;
    }
    static void Range(frmPrint* d, const QString& from, const QString& to) {
        d->Pagebox(0)->setEditText(from);
        d->Pagebox(1)->setEditText(to);
    }
    static bool Near(const QRectF& a, const QRectF& b, double tol) {
        return qAbs(a.left() - b.left()) <= tol && qAbs(a.top() - b.top()) <= tol &&
               qAbs(a.right() - b.right()) <= tol && qAbs(a.bottom() - b.bottom()) <= tol;
    }
    static QString Str(const QRectF& r) {
        return QString("(%1, %2) to (%3, %4)")
            .arg(r.left())
            .arg(r.top())
            .arg(r.right())
            .arg(r.bottom());
    }

private slots:
    void initTestCase() {
        for (const char* tool : {"pdfinfo", "pdftoppm"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                     "poppler-utils is not installed: run tools/dev.sh deps");
    }
    void init() { f = std::make_unique<OutputFixture>(); }
    void cleanup() { f.reset(); }

    void workedExamplePlacesThePageOnThePaper_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("margin");
        QTest::newRow("300 dpi, whole sheet printable") << 300 << 0.0;
        QTest::newRow("1200 dpi, whole sheet printable") << 1200 << 0.0;
        QTest::newRow("600 dpi, quarter-inch margins") << 600 << 360.0;
    }
    void workedExamplePlacesThePageOnThePaper() {
        QFETCH(int, dpi);
        QFETCH(double, margin);
        const QString pdf = f->Path("worked.pdf");
        // A3: the page runs to 9.354 inches across, more than Letter's 8.5.
        frmPrint* d = OpenOn(f->WriteBlackTiff("worked.tif", 1700, 2200, 0, 0), pdf, dpi, margin,
                             QPageSize::A3);
        // The 15 twips per pixel of a 96-dpi screen, inches, scale 50, offsets 0.5 and 0.25.
        SetOffsets(d, "0.5", "0.25", 1440);
        d->Scaleval()->setEditText("50");
        QPointer<frmPrint> alive(d);
        d->PrintImage();
        QTRY_VERIFY(!alive); // printing closes the dialog
        QCOMPARE(f->dialogs.messages().size(), 0);
        QCOMPARE(OutputFixture::PdfPageCount(pdf), 1);
        // Offsets count from the printable area's corner; 144 dpi is 10 twips a pixel.
        const QRectF expected =
            QRectF(QPointF(720, 360), QPointF(13470, 16860)).translated(margin, margin);
        const QRectF got = f->DarkBoxTwips(pdf, 1, 144);
        QVERIFY2(Near(got, expected, 20), qPrintable(Str(got)));
    }

    // The scale typed into the box, key by key, is the scale printed: the box offers its
    // list but completes nothing ("30" would otherwise become the listed "300").
    void typedScaleIsPrinted_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("30") << "30";
        QTest::newRow("3") << "3";
        QTest::newRow("4") << "4";
        QTest::newRow("1") << "1";
    }
    void typedScaleIsPrinted() {
        QFETCH(QString, typed);
        const QString pdf = f->Path("typed.pdf");
        // Listed values that begin as the typed ones do.
        App().MagnificationList = {300, 32, 48, 150, 100, 50, std::nullopt, 25, 200, 400};
        // 1700 x 2200 pixels without a resolution: 15 twips a pixel at 100%.
        QPointer<frmPrint> d = OpenOn(f->WriteBlackTiff("typed.tif", 1700, 2200, 0, 0), pdf);
        SetOffsets(d, "0", "0", 1440);
        QApplication::setActiveWindow(d);
        QLineEdit* box = d->Scaleval()->lineEdit();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        QCOMPARE(d->Scaleval()->currentText(), typed);
        d->PrintImage();
        QTRY_VERIFY(!d);
        QCOMPARE(f->dialogs.messages().size(), 0);
        const double scale = typed.toDouble() / 100;
        const QRectF got = f->DarkBoxTwips(pdf, 1, 144);
        QVERIFY2(Near(got, QRectF(0, 0, 1700 * 15 * scale, 2200 * 15 * scale), 20),
                 qPrintable(Str(got)));
    }

    void pageRangesPrintTheirPages_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("lastShown"); // page the image window ends on (from 1)
        QTest::newRow("5 to 3 prints nothing") << 5 << "5"
                                               << "3" << 0 << 1;
        QTest::newRow("2 to 4") << 5 << "2"
                                << "4" << 3 << 4;
        QTest::newRow("118 to 120 of 120") << 120 << "118"
                                           << "120" << 3 << 120;
        QTest::newRow("118 to 150 of 120") << 120 << "118"
                                           << "150" << 3 << 120;
        QTest::newRow("one page whatever the boxes say") << 1 << "4"
                                                         << "9" << 1 << 1;
    }
    void pageRangesPrintTheirPages() {
        QFETCH(int, count);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, pages);
        QFETCH(int, lastShown);
        const QString image = f->WriteBlackTiff("range.tif", 40, 30, 100, 100, count);
        const QString pdf = f->Path("range.pdf");
        QPointer<frmPrint> d = OpenOn(image, pdf);
        Range(d, from, to);
        d->PrintImage();
        QTRY_VERIFY(!d);
        QCOMPARE(f->dialogs.messages().size(), 0);
        if (pages == 0) {
            QVERIFY(!QFileInfo::exists(pdf));
        } else {
            QCOMPARE(OutputFixture::PdfPageCount(pdf), pages);
        }
        ImageMan* im = App().CurrentImage->ImageMan1();
        QCOMPARE(im->Page() + 1, lastShown);
        if (count > 1 && pages > 0)
            QCOMPARE(App().CurrentImage->Caption(), image + " Page " + QString::number(lastShown));
    }

    void pageListsFollowThePages() {
        // 120 pages: the lists offer 1 to 99 and open on the current page.
        f->Shown(f->WriteBlackTiff("long.tif", 8, 8, 100, 100, 120));
        App().CurrentImage->ImageMan1()->SetPage(6);
        frmPrint* d = frmPrint::ShowWindow();
        QCOMPARE(d->Pagebox(0)->count(), 99);
        QCOMPARE(d->Pagebox(1)->itemText(98), QString("99"));
        QCOMPARE(d->Pagebox(0)->currentText(), QString("7"));
        QCOMPARE(d->Pagebox(1)->currentText(), QString("7"));
        QVERIFY(d->Pageframe()->isVisibleTo(d));
        QCOMPARE(d->height(), Twips::ToPixels(4120));
        d->close();
        // "printall": first to last listed page.
        App().OptionsText = "printall";
        d = frmPrint::ShowWindow();
        QCOMPARE(d->Pagebox(0)->currentText(), QString("1"));
        QCOMPARE(d->Pagebox(1)->currentText(), QString("99"));
        d->close();
        // One page: the page frame is hidden and the dialog lower.
        f->Shown(f->WriteBlackTiff("one.tif", 8, 8, 100, 100));
        d = frmPrint::ShowWindow();
        QVERIFY(!d->Pageframe()->isVisibleTo(d));
        QCOMPARE(d->height(), Twips::ToPixels(3120));
        QCOMPARE(d->Pagebox(0)->currentText(), QString("1"));
        d->close();
    }

    void loadTakesOffsetsScaleAndUnit() {
        App().PrintOffsetLeft = 0.5f;
        App().PrintOffsetTop = 1.25f;
        App().MagnificationList[3] = std::nullopt;
        f->Shown(f->WriteBlackTiff("dpi.tif", 8, 8, 200, 200));
        frmPrint* d = frmPrint::ShowWindow();
        QCOMPARE(d->OffsetX()->text(), QString("0.5"));
        QCOMPARE(d->OffsetY()->text(), QString("1.25"));
        QCOMPARE(d->Scaleval()->count(), 10);
        QCOMPARE(d->Scaleval()->itemText(1), QString("75"));
        QCOMPARE(d->Scaleval()->itemText(3), QString());
        QCOMPARE(d->Scaleval()->currentText(), QString("50")); // 200 dpi
        QVERIFY(!d->Optbox()->isChecked());
        // The unit follows the locale's measurement system (tests run in C.UTF-8: metric).
        const QLocale::MeasurementSystem system = QLocale::system().measurementSystem();
        const bool inches = system == QLocale::ImperialUSSystem || system == QLocale::ImperialUKSystem;
        QCOMPARE(d->OffsetUnitTwips, inches ? 1440.0 : 576.0);
        QCOMPARE(d->Frame2()->title(),
                 inches ? QString("Offset Options (inches)") : QString("Offset Options (cm)"));
        d->Optbox()->click();
        QVERIFY(!d->Scaleval()->isEnabled());
        d->close();
        // No resolution: the window's magnification.
        f->Shown(f->WriteBlackTiff("nodpi.tif", 8, 8, 0, 0));
        d = frmPrint::ShowWindow();
        QCOMPARE(d->Scaleval()->currentText(), QString("48"));
        d->close();
    }

    void fitWithTopOffsetEndsAtThePrintableBottom() {
        // Letter paper with half-inch margins: printable 7.5 x 10 inches.
        const QString pdf = f->Path("fit.pdf");
        frmPrint* d = OpenOn(f->WriteBlackTiff("tall.tif", 200, 800, 0, 0), pdf, 300, 720);
        SetOffsets(d, "1", "2", 1440);
        d->Optbox()->click();
        d->PrintImage();
        QCOMPARE(f->dialogs.messages().size(), 0);
        const QRectF got = f->DarkBoxTwips(pdf, 1, 144);
        // Below a 2-inch offset, 8 inches are left; the width follows: 2 inches.
        const QRectF expected(720 + 1440, 720 + 2880, 2880, 11520);
        QVERIFY2(Near(got, expected, 20), qPrintable(Str(got)));
        QVERIFY(got.bottom() <= 720 + 14400 + 10);
    }

    void twoResolutionsPrintDownwardsInTrueProportions() {
        // 400 x 200 pixels at 200 x 100 dpi, a square of paper; scale 50 opens preset.
        const QString pdf = f->Path("fax.pdf");
        frmPrint* d = OpenOn(f->WriteBlackTiff("fax.tif", 400, 200, 200, 100), pdf);
        QCOMPARE(d->Scaleval()->currentText(), QString("50"));
        SetOffsets(d, "0.5", "0.25", 1440);
        d->PrintImage();
        const QRectF got = f->DarkBoxTwips(pdf, 1, 144);
        QVERIFY2(Near(got, QRectF(720, 360, 3000, 3000), 20), qPrintable(Str(got)));
    }

    void bilevelPagePrintsPixelForPixelInBlackAndWhite() {
        // Scale 100 at 96 dpi puts one page pixel on one printer pixel: the PDF holds the
        // page as a one-bit image (not a lossy colour one), dark where the page is black.
        ImagePage page = OutputFixture::WhitePage(300, 200, 0, 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                if ((x / 3 + y / 2) % 5 == 0 || (x ^ y) % 7 == 0) page.image.setPixel(x, y, 1);
        const QString image = f->Path("pattern.tif");
        Codecs::WritePage(image, page, false, QStringLiteral("tif"));
        const QString pdf = f->Path("pattern.pdf");
        frmPrint* d = OpenOn(image, pdf, 96);
        SetOffsets(d, "0", "0", 1440);
        d->Scaleval()->setEditText("100");
        d->PrintImage();
        QCOMPARE(f->dialogs.messages().size(), 0);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("/BitsPerComponent 1"));
        // Rasterised at four times the printer's resolution (so that poppler does not
        // smooth the image), each pixel read at its middle.
        const QImage printed = f->PdfPage(pdf, 1, 4 * 96);
        QCOMPARE(printed.size(), QSize(8.5 * 4 * 96, 11 * 4 * 96));
        int wrong = 0;
        for (int y = 0; y < printed.height() / 4; ++y)
            for (int x = 0; x < printed.width() / 4; ++x) {
                const bool black = x < 300 && y < 200 && page.image.pixelIndex(x, y) == 1;
                if ((qGray(printed.pixel(4 * x + 2, 4 * y + 2)) < 128) != black) ++wrong;
            }
        QCOMPARE(wrong, 0);
    }

    // A greyscale page stays grey and lossless in the PDF (pdfimages lists each image's
    // colour space, bits and encoding), every printed pixel as on the page.
    void greyPagePrintsAsLosslessGrey() {
        if (QStandardPaths::findExecutable("pdfimages").isEmpty())
            QSKIP("pdfimages (poppler-utils) is not installed");
        ImagePage page;
        page.image = QImage(256, 64, QImage::Format_Grayscale8);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 256; ++x)
                page.image.scanLine(y)[x] = uchar((x + 37 * (y / 8)) % 256);
        page.bitsPerPixel = 8;
        page.colorCount = 256;
        const QString image = f->Path("grey.tif");
        Codecs::WritePage(image, page, false, QStringLiteral("tif"));
        const QString pdf = f->Path("grey.pdf");
        frmPrint* d = OpenOn(image, pdf, 96);
        SetOffsets(d, "0", "0", 1440);
        d->Scaleval()->setEditText("100");
        d->PrintImage();
        QCOMPARE(f->dialogs.messages().size(), 0);
        QProcess list;
        list.start("pdfimages", {"-list", pdf});
        QVERIFY(list.waitForFinished(60000) && list.exitCode() == 0);
        // page num type width height color comp bpc enc ...
        const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
        const QStringList row = lines[2].simplified().split(' ');
        QVERIFY2(row.size() >= 9, qPrintable(lines[2]));
        QCOMPARE(row[5], QString("gray"));
        QCOMPARE(row[7], QString("8"));
        QCOMPARE(row[8], QString("image")); // Flate, not "jpeg"
        const QString out = f->Path("extracted");
        QProcess extract;
        extract.start("pdfimages", {"-png", pdf, out});
        QVERIFY(extract.waitForFinished(60000) && extract.exitCode() == 0);
        const QImage back = QImage(out + "-000.png").convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(back.size(), page.image.size());
        QCOMPARE(back, page.image);
    }

    void stopEndsAfterTheFirstPage() {
        const QString pdf = f->Path("stop.pdf");
        QPointer<frmPrint> d = OpenOn(f->WriteBlackTiff("three.tif", 40, 30, 100, 100, 3), pdf);
        Range(d, "1", "3");
        QList<int> printed;
        connect(d, &frmPrint::PagePrinted, d, [&](int page) {
            printed << page;
            // The click arrives with the window events let run before the next page.
            QMetaObject::invokeMethod(d->Stopbutton(), "click", Qt::QueuedConnection);
        });
        d->PrintImage();
        QCOMPARE(printed, QList<int>{0});
        QTRY_VERIFY(!d);
        QCOMPARE(OutputFixture::PdfPageCount(pdf), 1);
    }

    void failedRenderAbortsTheJob() {
        // An earlier print of the same name stays as it was; the dialog stays open.
        const QString pdf = f->Path("failed.pdf");
        {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        QPointer<frmPrint> d = OpenOn(f->WriteBlackTiff("zero.tif", 40, 30, 100, 100, 2), pdf);
        Range(d, "1", "2");
        d->Scaleval()->setEditText("0");
        d->PrintImage();
        QVERIFY(d);
        QCOMPARE(f->dialogs.messages().size(), 1);
        QCOMPARE(f->dialogs.messages()[0].text, QString("The output rectangle is empty."));
        QCOMPARE(f->dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier"));
        QCOMPARE(QDir(f->Dir()).entryList({"*.pdf"}, QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(App().CurrentImage->ImageMan1()->PointerShape(), 0);
        d->close();
    }

    void pageThatCannotBeReadAbortsThePagesBefore() {
        // Page 2's compressed data is damaged: page 1 was drawn, yet no file is written.
        const QString image = f->WriteBlackTiff("damaged.tif", 400, 300, 100, 100, 2);
        {
            TIFF* tif = TIFFOpen(QFile::encodeName(image).constData(), "r");
            QVERIFY(tif && TIFFSetDirectory(tif, 1));
            uint64_t* offsets = nullptr;
            QVERIFY(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
            const qint64 at = qint64(offsets[0]);
            TIFFClose(tif);
            QFile file(image);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(at));
            file.write(QByteArray(64, '\0'));
        }
        const QString pdf = f->Path("damaged.pdf");
        QPointer<frmPrint> d = OpenOn(image, pdf);
        Range(d, "1", "2");
        QList<int> printed;
        connect(d, &frmPrint::PagePrinted, d, [&](int page) { printed << page; });
        d->PrintImage();
        QCOMPARE(printed, QList<int>{0});
        QCOMPARE(f->dialogs.messages().size(), 1);
        QVERIFY(f->dialogs.messages()[0].text.startsWith("Cannot print.  "));
        QVERIFY(d);
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(QDir(f->Dir()).entryList({"*.pdf"}, QDir::Files | QDir::Hidden).size(), 0);
        d->close();
    }

    void errorsOutsideRenderingCannotPrint() {
        const QString pdf = f->Path("bad.pdf");
        QPointer<frmPrint> d = OpenOn(f->WriteBlackTiff("bad.tif", 40, 30, 100, 100, 2), pdf);
        d->Scaleval()->setEditText("fifty");
        d->PrintImage();
        QVERIFY(d);
        QCOMPARE(f->dialogs.messages().size(), 1);
        QCOMPARE(f->dialogs.messages()[0].text, QString("Cannot print.  Type mismatch"));
        QVERIFY(!QFileInfo::exists(pdf));
        d->close();
    }

    void offsetBoxesRefuseWhatIsNotANumber() {
        f->Shown(f->WriteBlackTiff("o.tif", 8, 8, 100, 100));
        frmPrint* d = frmPrint::ShowWindow();
        QApplication::setActiveWindow(d);
        d->OffsetX()->setFocus();
        QTRY_VERIFY(d->OffsetX()->hasFocus());
        QTRY_COMPARE(d->OffsetX()->selectedText(), d->OffsetX()->text());
        d->OffsetX()->setText("1,x");
        d->OffsetY()->setFocus(Qt::TabFocusReason);
        QCOMPARE(f->dialogs.messages().size(), 1);
        QCOMPARE(f->dialogs.messages()[0].text, QString("Invalid number"));
        QTRY_VERIFY(d->OffsetX()->hasFocus());
        // Blank is allowed (it prints as 0).
        d->OffsetX()->setText("  ");
        d->OffsetY()->setFocus(Qt::TabFocusReason);
        QCOMPARE(f->dialogs.messages().size(), 1);
        d->close();
    }
};

FILOMAT_TEST(TestFrmPrint)
#include "tst_frmprint.moc"
