#include "image/codecs/pdfformat.h"
#include "image/pagerewrite.h"
#include "image/imagecodec.h"
#include "system/error.h"
#include "tests/image/codecfixtures.h"
#include "tests/testmain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString run(const QString& program, const QStringList& args, int* status = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}
QByteArray sha(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// A page of text as a scanner gives it: bilevel, 300 dpi, the words known.
ImagePage textPage(const QString& words, int lines = 3) {
    QImage grey(1240, 600, QImage::Format_Grayscale8);
    grey.fill(255);
    QPainter p(&grey);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(48);
    p.setFont(font);
    for (int i = 0; i < lines; ++i)
        p.drawText(60, 120 + 120 * i, words);
    p.end();
    ImagePage page;
    page.image = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    page.image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Threshold conversion puts black at index 0 or 1 depending on the table: redraw.
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            page.image.setPixel(x, y, qGray(grey.pixel(x, y)) < 128 ? 1 : 0);
    page.dpiX = page.dpiY = 300;
    page.colorCount = 2;
    page.bitsPerPixel = 1;
    return page;
}
bool havePoppler() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }
} // namespace

// PDF pages written losslessly and read back exactly, a searchable text layer, vector
// pages drawn as poppler draws them, and damaged or hostile files refused.
class TestPdf : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString at(const QString& name) const { return dir.filePath(name); }

private slots:
    void initTestCase() {
        if (!havePoppler() || QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
            QSKIP("poppler-utils or qpdf not installed");
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("depth");
        QTest::addColumn<QString>("encoding"); // as pdfimages -list names it
        QTest::newRow("bilevel") << "mono" << "ccitt";
        QTest::newRow("grey") << "grey8" << "image";
        QTest::newRow("colour") << "rgb24" << "image";
        QTest::newRow("palette") << "indexed8" << "image";
    }
    // Every page comes back pixel for pixel, at its resolution, and the file passes qpdf.
    void roundTrip() {
        QFETCH(QString, depth);
        QFETCH(QString, encoding);
        const ImagePage page = CodecFixtures::Page(depth);
        const QString pdf = at(depth + ".pdf");
        Codecs::WritePage(pdf, page, false);
        int status = 0;
        run("qpdf", {"--check", pdf}, &status);
        QCOMPARE(status, 0);
        QVERIFY(run("pdfimages", {"-list", pdf}).contains(encoding));
        auto source = Codecs::Open(pdf);
        QCOMPARE(source->Format(), QString("PDF"));
        QCOMPARE(source->PageCount(), 1);
        const ImagePage back = source->ReadPage(0);
        QCOMPARE(back.image.size(), page.image.size());
        QCOMPARE(qRound(back.dpiX), 300);
        QCOMPARE(qRound(back.dpiY), 200);
        QCOMPARE(CodecFixtures::MaxDifference(back.image, page.image), 0);
    }

    // Appending adds distinct pages in order; the earlier pages stay as they were.
    void appendKeepsOrder() {
        const QString pdf = at("three.pdf");
        const QStringList words{"first", "second", "third"};
        for (int i = 0; i < 3; ++i)
            Codecs::WritePage(pdf, textPage(words[i]), i > 0);
        auto source = Codecs::Open(pdf);
        QCOMPARE(source->PageCount(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(CodecFixtures::MaxDifference(source->ReadPage(i).image, textPage(words[i]).image), 0);
    }

    // Page arrangement moves PDF pages as they are: order, repeats and removal, and a bad
    // list leaves the file byte for byte.
    void rearrangePages() {
        const QString pdf = at("arrange.pdf");
        const QStringList words{"alpha", "beta", "gamma"};
        for (int i = 0; i < 3; ++i)
            Codecs::WritePage(pdf, textPage(words[i]), i > 0);
        QCOMPARE(MultiPageCount(pdf), 3);
        RewritePages(pdf, {2, 0, 0});
        auto source = Codecs::Open(pdf);
        QCOMPARE(source->PageCount(), 3);
        const int expect[] = {2, 0, 0};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(CodecFixtures::MaxDifference(source->ReadPage(i).image,
                                                  textPage(words[expect[i]]).image), 0);
        RemovePage(pdf, 1);
        QCOMPARE(Codecs::Open(pdf)->PageCount(), 2);
        const QByteArray before = sha(pdf);
        QVERIFY(CatchError([&] { RewritePages(pdf, {0, 5}); }).number() != 0);
        QCOMPARE(sha(pdf), before);
        QCOMPARE(QDir(dir.path()).entryList({".arrange*"}, QDir::Hidden | QDir::Files), QStringList());
    }

    // The invisible words are found and selected by any reader; the image is unchanged.
    void searchableTextLayer() {
        const QString pdf = at("searchable.pdf");
        const ImagePage page = textPage("Invoice 4711");
        PdfFormat::Write(pdf, {{page, {{"Invoice", QRectF(60, 80, 200, 50)}, {"4711", QRectF(280, 80, 110, 50)},
                                       {"Hängeschränke", QRectF(60, 200, 400, 50)}}}},
                         false);
        const QString text = run("pdftotext", {pdf, "-"});
        QVERIFY2(text.contains("Invoice") && text.contains("4711") && text.contains("Hängeschränke"),
                 qPrintable(text));
        // pdffonts: name, type, encoding, then whether embedded, subset, with ToUnicode.
        const QString fonts = run("pdffonts", {pdf});
        static const QRegularExpression row(R"(^(\S+)\s.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+$)",
                                            QRegularExpression::MultilineOption);
        int seen = 0;
        for (auto it = row.globalMatch(fonts); it.hasNext(); ++seen) {
            const auto m = it.next();
            QVERIFY2(m.captured(2) == "yes", qPrintable("not embedded: " + m.captured(1)));
        }
        QVERIFY2(seen > 0 && fonts.contains("GlyphLessFont"), qPrintable(fonts));
        int status = 0;
        run("qpdf", {"--check", pdf}, &status);
        QCOMPARE(status, 0);
        QCOMPARE(CodecFixtures::MaxDifference(Codecs::Open(pdf)->ReadPage(0).image, page.image), 0);
    }

    // A page of vector text is drawn at 300 dpi as poppler draws it.
    void vectorPageAsPoppler() {
        const QString pdf = at("vector.pdf");
        {
            QPdfWriter w(pdf);
            w.setResolution(300);
            w.setPageSize(QPageSize(QPageSize::A5));
            QPainter p(&w);
            QFont font(QStringLiteral("Liberation Serif"));
            font.setPointSize(14);
            p.setFont(font);
            for (int i = 0; i < 20; ++i)
                p.drawText(100, 150 + i * 90, QStringLiteral("Line %1 of the letter, with some words.").arg(i));
            p.drawRect(80, 80, 1500, 1900);
        }
        const ImagePage ours = Codecs::Open(pdf)->ReadPage(0);
        run("pdftoppm", {"-r", "300", "-gray", "-singlefile", pdf, at("vector")});
        QImage theirs(at("vector.pgm"));
        QVERIFY(!theirs.isNull());
        QCOMPARE(ours.image.size(), theirs.size());
        const QImage a = ours.image.convertToFormat(QImage::Format_Grayscale8);
        const QImage b = theirs.convertToFormat(QImage::Format_Grayscale8);
        // Ink is a pixel darker than middle grey. Two rasterisers place glyph edges a
        // fraction of a pixel apart: a pixel differs when its ink differs from that of
        // poppler's pixel there and of its neighbours within one pixel; the strict count
        // must stay small too.
        auto ink = [](const QImage& im, int x, int y) { return im.constScanLine(y)[x] < 128; };
        qint64 strict = 0, differ = 0;
        for (int y = 1; y + 1 < a.height(); ++y)
            for (int x = 1; x + 1 < a.width(); ++x) {
                const bool mine = ink(a, x, y);
                if (mine == ink(b, x, y)) continue;
                ++strict;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = ink(b, x + dx, y + dy) == mine;
                differ += !near;
            }
        const double all = double(qint64(a.width()) * a.height());
        qInfo("pixels differing from pdftoppm -r 300: %.3f%% strictly, %.3f%% beyond one pixel",
              100 * strict / all, 100 * differ / all);
        QVERIFY2(differ / all < 0.005 && strict / all < 0.015, "the page is not drawn as poppler draws it");
    }

    // A drawn page is held in the depth its pixels need, sorted in one pass: black and
    // white only as bilevel, greys as grey, and as colour once a colour appears, however
    // far down (the grey rows above it kept).
    void drawnPageDepths_data() {
        QTest::addColumn<QColor>("lower"); // the colour of a bar in the page's lower half
        QTest::addColumn<int>("format");
        QTest::newRow("black: bilevel") << QColor(Qt::black) << int(QImage::Format_Mono);
        QTest::newRow("grey") << QColor(128, 128, 128) << int(QImage::Format_Grayscale8);
        QTest::newRow("red low on the page: colour") << QColor(200, 0, 0) << int(QImage::Format_RGB888);
    }
    void drawnPageDepths() {
        QFETCH(QColor, lower);
        QFETCH(int, format);
        const QString pdf = at("depths.pdf");
        {
            QPdfWriter w(pdf);
            w.setResolution(300);
            w.setPageSize(QPageSize(QSizeF(144, 144), QPageSize::Point)); // 600 x 600 pixels
            w.setPageMargins(QMarginsF());
            QPainter p(&w);
            p.fillRect(QRect(100, 100, 400, 50), Qt::black);
            p.fillRect(QRect(100, 500, 400, 50), lower);
        }
        const ImagePage page = Codecs::Open(pdf)->ReadPage(0);
        QCOMPARE(int(page.image.format()), format);
        QCOMPARE(page.image.size(), QSize(600, 600));
        QCOMPARE(page.dpiX, 300.0);
        const QImage rgb = page.image.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(QColor(rgb.pixel(300, 20)), QColor(Qt::white));
        QCOMPARE(QColor(rgb.pixel(300, 120)), QColor(Qt::black));
        QCOMPARE(QColor(rgb.pixel(300, 300)), QColor(Qt::white));
        const QColor low(rgb.pixel(300, 520));
        QVERIFY2(std::abs(low.red() - lower.red()) <= 2 && std::abs(low.green() - lower.green()) <= 2 &&
                     std::abs(low.blue() - lower.blue()) <= 2,
                 qPrintable(low.name()));
    }

    void badFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("readable"); // a valid PDF whose page is refused takes pages
        QTest::newRow("truncated") << "truncated.pdf" << "truncated.pdf" << false;
        QTest::newRow("garbage after the header") << "garbage.pdf" << "garbage.pdf" << false;
        QTest::newRow("encrypted") << "encrypted.pdf" << "password" << false;
        QTest::newRow("huge page") << "huge.pdf" << "too large" << true;
    }
    // Refused with a message naming the file, and the file itself left as it was; an
    // append onto it changes nothing either.
    void badFiles() {
        QFETCH(QString, name);
        QFETCH(QString, says);
        QFETCH(bool, readable);
        const QString good = at("good.pdf");
        Codecs::WritePage(good, textPage("good"), false);
        QFile g(good);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QByteArray bytes = g.readAll();
        const QString path = at(name);
        if (name == "truncated.pdf") writeBytes(path, bytes.left(bytes.size() / 2));
        if (name == "garbage.pdf") writeBytes(path, "%PDF-1.7\n" + QByteArray(4000, 'x'));
        if (name == "encrypted.pdf")
            run("qpdf", {"--encrypt", "secret", "owner", "256", "--", good, path});
        if (name == "huge.pdf")
            writeBytes(path, "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                             "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                             "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] >> endobj\n"
                             "trailer << /Root 1 0 R >>\n%%EOF\n");
        const QByteArray before = sha(path);
        const Error e = CatchError([&] { Codecs::Open(path)->ReadPage(0); });
        QVERIFY2(e.number() != 0, "the file was read");
        QVERIFY2(e.text().contains(says), qPrintable(e.text()));
        QCOMPARE(sha(path), before);
        if (!readable) {
            const Error append = CatchError([&] { Codecs::WritePage(path, textPage("more"), true); });
            QVERIFY(append.number() != 0);
            QCOMPARE(sha(path), before);
        }
        const QStringList left = QDir(dir.path()).entryList({"." + name + "*"}, QDir::Hidden | QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }
};

FILOMAT_TEST(TestPdf)
#include "tst_pdf.moc"
