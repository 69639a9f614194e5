/*
 * Reads PDF pages as images and writes images back as PDF, leaving the PDF work itself to a
 * separately loaded module. Open wraps the module's document in a source whose ReadPage returns a
 * scan as stored where the module finds one, and otherwise draws the page and reduces it to
 * bilevel, grey or colour. Pages drawn this way are remembered, and Redraw serves just those.
 * Write and Rearrange receive the new PDF as bytes, save them to a temporary file and open that
 * again to check it. Module failures become CodecError exceptions through fail.
 */
#include "image/codecs/pdfformat.h"

#include "image/codecs/codecutil.h"
#include "image/pdf/pdfmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSet>

#include <algorithm>
#include <new>
#include <thread>
#include <vector>

#ifndef FILOMAT_MODULE_SUBDIR
#define FILOMAT_MODULE_SUBDIR "../lib/filomat"
#endif

namespace {

// The module, loaded once: beside the executable (a build or portable folder), or in the
// installed library folder relative to it.
PdfModule::Backend& backend(const QString& path) {
    // Both statics keep the outcome of the first search. A failed search leaves its message in
    // failure, so later calls raise the same error without looking at the disk again.
    static PdfModule::Backend* loaded = nullptr;
    static QString failure;
    if (!loaded && failure.isEmpty()) {
        const QString here = QCoreApplication::applicationDirPath();
        QStringList tried;
        for (const QString& dir : {here, QDir(here).filePath(QStringLiteral(FILOMAT_MODULE_SUBDIR))}) {
            QLibrary lib(QDir(dir).filePath(QStringLiteral("filomat_pdf")));
            tried << lib.fileName();
            // A folder without a loadable library is no error yet; the next one is tried, and the
            // message names both paths when neither serves.
            if (!lib.load()) continue;
            using Entry = PdfModule::Backend* (*)();
            auto entry = reinterpret_cast<Entry>(lib.resolve("filomat_pdf_backend"));
            // The version is compared before the pointer is kept, because calls through an
            // interface laid out differently would go wrong. The library stays loaded after lib
            // goes out of scope, since QLibrary unloads only on an explicit unload().
            if (entry && entry() && entry()->Version() == PdfModule::InterfaceVersion) {
                loaded = entry();
                break;
            }
        }
        if (!loaded) failure = QStringLiteral("the PDF module is not installed (%1)").arg(tried.join(", "));
    }
    if (!loaded) CodecError::Unsupported(path, failure);
    return *loaded;
}

// Turns the module's status number into the matching exception; a number not listed here ends as
// Unsupported with the module's text. Callers rely on it not returning, as they use the result
// right after the check.
[[noreturn]] void fail(const QString& path, const PdfModule::Status& s) {
    if (s.number == CodecError::FileNotFound) CodecError::Missing(path);
    if (s.number == CodecError::Corrupt) CodecError::Corrupted(path, s.text);
    if (s.number == CodecError::WriteFailed) CodecError::WriteFailure(path, s.text);
    CodecError::Unsupported(path, s.text);
}

// A drawn pixel put on white paper (QtPdf leaves what the page does not paint transparent).
inline QRgb OnWhite(QRgb c, bool premultiplied) {
    const int a = qAlpha(c);
    // Most of a page is paper (nothing painted) or fully painted.
    if (a == 255) return c;
    if (a == 0) return 0xffffffffu;
    // Premultiplied channels already carry their share of alpha, so only the white share, 255 - a,
    // is added: black at alpha 128 gives 0 + 127 = 127. The plain form below weighs both colours,
    // and its + 127 rounds to nearest: (0 + 255 * 127 + 127) / 255 = 127 as well.
    if (premultiplied)
        return qRgb(qRed(c) + 255 - a, qGreen(c) + 255 - a, qBlue(c) + 255 - a);
    return qRgb((qRed(c) * a + 255 * (255 - a) + 127) / 255,
                (qGreen(c) * a + 255 * (255 - a) + 127) / 255,
                (qBlue(c) * a + 255 * (255 - a) + 127) / 255);
}

// A drawn page as the component holds pages, put on white paper on the way: black and
// white only as bilevel, greys as grey, anything else as colour.
class DrawnPage {
public:
    // Expects 32-bit pixels, since the rows are read as QRgb. The constructor does all the
    // classifying; Finish only packs the result.
    explicit DrawnPage(const QImage& drawn)
        : width_(drawn.width()), height_(drawn.height()), grey_(width_, height_, QImage::Format_Grayscale8) {
        if (grey_.isNull()) throw std::bad_alloc();
        // The grey pass over parts of the rows side by side; each part stops at its first
        // colour pixel. Rows above the first of those are grey; from it on, colour.
        const int parts = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
        // An entry left at height_ means that part met no colour, so the minimum taken later
        // equals height_ for a page without any.
        std::vector<int> colourAt(size_t(parts), height_);
        // Held as char, not bool: vector<bool> packs its flags into shared words, and the threads
        // writing neighbouring flags would then race.
        std::vector<char> bilevel(size_t(parts), 1);
        auto run = [&](int k) {
            // The end of one part is the start of the next, so no row is lost or done twice: 10
            // rows in 4 parts give 0-2, 2-5, 5-7 and 7-10, ends excluded. The product is taken in
            // 64 bits so that it cannot overflow.
            const int from = int(qint64(height_) * k / parts), to = int(qint64(height_) * (k + 1) / parts);
            for (int y = from; y < to; ++y)
                if (!GreyRow(drawn, y, &bilevel[size_t(k)])) {
                    colourAt[size_t(k)] = y;
                    return;
                }
        };
        std::vector<std::thread> helpers;
        for (int k = 1; k < parts; ++k)
            helpers.emplace_back(run, k);
        // The calling thread takes part 0 itself, so a page done in one part starts no thread. The
        // joins must come before colourAt and bilevel are read.
        run(0);
        for (std::thread& t : helpers)
            t.join();
        // With 100 rows in 4 parts, colour first met at rows 30 and 80 gives 30. Rows 0 to 29 are
        // then complete in grey_, while rows 30 to 99 are made afresh from the drawing, even those
        // already found grey.
        const int colourFrom = *std::min_element(colourAt.begin(), colourAt.end());
        bilevel_ = std::all_of(bilevel.begin(), bilevel.end(), [](char b) { return b != 0; });
        if (colourFrom < height_) {
            ToColour(colourFrom);
            for (int y = colourFrom; y < height_; ++y)
                ColourRow(drawn, y);
        }
    }
    // Moves the image out of the object, so it can be called once. Colour is tested first because
    // bilevel_ may still be true on a page whose parts stopped at a colour pixel.
    ImagePage Finish(double dpi) {
        ImagePage p;
        p.dpiX = p.dpiY = dpi;
        if (colour_) {
            p.image = std::move(rgb_);
            p.colorCount = 16777216;
            p.bitsPerPixel = 24;
        } else if (bilevel_) {
            const int w = grey_.width(), h = grey_.height();
            QImage mono(w, h, QImage::Format_Mono);
            if (mono.isNull()) throw std::bad_alloc();
            // Index 0 is white and 1 is black, so a set bit below stands for a black pixel.
            mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            for (int y = 0; y < h; ++y) {
                const uchar* in = grey_.constScanLine(y);
                uchar* out = mono.scanLine(y);
                // Packs eight pixels to a byte, leftmost in the highest bit. In a row 10 pixels
                // wide, a black pixel at x = 9 sets 0x40 in the second byte, whose six lowest bits
                // stay 0.
                for (int x = 0; x < w; x += 8) {
                    uchar bits = 0;
                    for (int k = 0; k < 8 && x + k < w; ++k)
                        bits |= uchar(in[x + k] == 0) << (7 - k);
                    out[x / 8] = bits;
                }
            }
            p.image = std::move(mono);
            p.colorCount = 2;
            p.bitsPerPixel = 1;
        } else {
            p.image = std::move(grey_);
            p.colorCount = 256;
            p.bitsPerPixel = 8;
        }
        return p;
    }

private:
    // Row y as grey; false when it holds a colour. Clears *bilevel on a grey between.
    bool GreyRow(const QImage& drawn, int y, char* bilevel) {
        const bool premultiplied = drawn.format() == QImage::Format_ARGB32_Premultiplied;
        const bool opaque = !drawn.hasAlphaChannel();
        const QRgb* in = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        uchar* out = grey_.scanLine(y);
        // Locals, so that the stores to `out` need not reload them.
        unsigned mid = 0;
        for (int x = 0; x < width_; ++x) {
            const QRgb c = in[x];
            // The test for opaque matters: without an alpha channel, a pixel value of 0 is black,
            // not unpainted paper.
            if (c == 0 && !opaque) { // paper: most of a page
                out[x] = 255;
                continue;
            }
            const QRgb v = opaque ? c | 0xff000000u : OnWhite(c, premultiplied);
            const unsigned grey = qRed(v);
            // Leaves the row half done, which does no harm: ColourRow writes this row again from
            // the drawing.
            if (grey != unsigned(qGreen(v)) || grey != unsigned(qBlue(v))) return false;
            out[x] = uchar(grey);
            // The subtraction is unsigned, so one comparison covers both ends: 0 wraps to a huge
            // number and 255 gives 254, both failing, while 1 to 254 give 0 to 253 and pass.
            mid |= grey - 1u < 254u; // neither black nor white
        }
        if (mid) *bilevel = 0;
        return true;
    }
    // Needs ToColour to have run, as it writes into rgb_. The top byte of an opaque pixel may hold
    // anything, but only the three colour bytes are used.
    void ColourRow(const QImage& drawn, int y) {
        const bool premultiplied = drawn.format() == QImage::Format_ARGB32_Premultiplied;
        const bool opaque = !drawn.hasAlphaChannel();
        const QRgb* in = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        uchar* out = rgb_.scanLine(y);
        for (int x = 0; x < width_; ++x) {
            const QRgb c = opaque ? in[x] : OnWhite(in[x], premultiplied);
            out[3 * x] = uchar(qRed(c)), out[3 * x + 1] = uchar(qGreen(c)), out[3 * x + 2] = uchar(qBlue(c));
        }
    }
    // A colour pixel met in row y: the grey rows above become colour rows.
    void ToColour(int y) {
        // Fills only the rows above y; the new image is otherwise uninitialised, so the caller
        // must follow with ColourRow for y and all rows below.
        rgb_ = QImage(width_, height_, QImage::Format_RGB888);
        if (rgb_.isNull()) throw std::bad_alloc();
        for (int r = 0; r < y; ++r) {
            const uchar* in = grey_.constScanLine(r);
            uchar* out = rgb_.scanLine(r);
            for (int x = 0; x < width_; ++x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
        }
        grey_ = QImage();
        colour_ = true;
    }

    // Declared ahead of grey_ because members are initialised in this order and grey_ is created
    // from these two.
    int width_, height_;
    QImage grey_, rgb_; // grey until a colour is met, then colour only
    bool colour_ = false, bilevel_ = true;
};

// The largest part of a page drawn again for a view, in pixels.
constexpr qint64 MaxRedrawPixels = 8192LL * 8192;

// Owns the open document and caches the last page read. Reading another page replaces the cache,
// but drawnPages_ keeps growing, so a page stays redrawable after it has left the cache.
class PdfSource : public ImageSource {
public:
    PdfSource(const QString& path, std::unique_ptr<PdfModule::Document> doc, double dpi)
        : path_(path), doc_(std::move(doc)), dpi_(dpi) {}
    QString Format() const override { return QStringLiteral("PDF"); }
    int PageCount() const override { return doc_->PageCount(); }
    ImagePage ReadPage(int page) override {
        if (page < 0 || page >= PageCount()) CodecError::BadPage(path_, page, PageCount());
        if (cachedPage_ == page) return cached_;
        double dpiX = 0, dpiY = 0;
        QImage scanned = doc_->ScannedImage(page, &dpiX, &dpiY);
        // A null image means there is no stored scan to hand over, and the page is drawn instead.
        // A stored scan keeps its own resolution; dpi_ applies to drawn pages.
        if (!scanned.isNull()) {
            CodecError::CheckSize(path_, scanned.width(), scanned.height());
            cached_ = ImagePage{};
            cached_.dpiX = dpiX;
            cached_.dpiY = dpiY;
            if (scanned.format() == QImage::Format_Mono) {
                cached_.colorCount = 2;
                cached_.bitsPerPixel = 1;
            } else if (scanned.format() == QImage::Format_Grayscale8) {
                cached_.colorCount = 256;
                cached_.bitsPerPixel = 8;
            } else {
                cached_.colorCount = 16777216;
                cached_.bitsPerPixel = 24;
            }
            cached_.image = std::move(scanned);
            cachedPage_ = page;
            return cached_;
        }
        // There are 72 points to the inch, so a width of 612 points at 300 dpi comes to 2550
        // pixels. The limit of 1e6 that follows also keeps both sides well within the int that
        // QSize holds.
        const QSizeF pt = doc_->PageSizePoints(page);
        // Refused before anything is drawn: the page's size in points is the file's word.
        if (pt.width() * dpi_ / 72.0 > 1e6 || pt.height() * dpi_ / 72.0 > 1e6)
            CodecError::TooLarge(path_, qint64(pt.width() * dpi_ / 72.0), qint64(pt.height() * dpi_ / 72.0));
        const QSize px = PdfModule::PixelSize(pt, dpi_);
        CodecError::CheckSize(path_, px.width(), px.height());
        PdfModule::Status s;
        const QImage whole = doc_->Render(page, px, QRect(QPoint(), px), &s);
        if (whole.isNull()) fail(path_, s);
        cached_ = DrawnPage(whole).Finish(dpi_);
        cachedPage_ = page;
        drawnPages_.insert(page);
        return cached_;
    }

    bool Redrawable(int page) override { return drawnPages_.contains(page); }

    // size is the whole page at the wanted scale and area the piece of it to draw. A page that
    // ReadPage has not drawn, or an area that is empty or reaches outside size, gives a null image
    // rather than an error.
    QImage Redraw(int page, const QSize& size, const QRect& area) override {
        if (!Redrawable(page) || size.isEmpty() || !QRect(QPoint(), size).contains(area) || area.isEmpty())
            return {};
        // Limits the piece, not the scale: a 1000 x 1000 area of a page scaled to 20000 x 28000 is
        // one million pixels and passes.
        if (qint64(area.width()) * area.height() > MaxRedrawPixels)
            CodecError::TooLarge(path_, area.width(), area.height());
        PdfModule::Status s;
        QImage part = doc_->Render(page, size, area, &s);
        if (part.isNull()) fail(path_, s);
        const bool premultiplied = part.format() == QImage::Format_ARGB32_Premultiplied;
        // Any other format is converted so that the loop can read each pixel as a QRgb with a
        // meaningful alpha.
        if (part.format() != QImage::Format_ARGB32 && !premultiplied)
            part = part.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < part.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                row[x] = OnWhite(row[x], premultiplied);
        }
        // Every pixel has alpha 255 after OnWhite, so the same bytes are valid RGB32 and only the
        // format label changes.
        part.reinterpretAsFormat(QImage::Format_RGB32);
        return part;
    }

private:
    QString path_;
    std::unique_ptr<PdfModule::Document> doc_;
    double dpi_;
    int cachedPage_ = -1;
    ImagePage cached_;
    QSet<int> drawnPages_; // pages drawn by pdfium rather than read as stored
};

// Falls back to the first candidate when no file is found, so a non-empty result does not prove
// that the file exists.
QString firstExisting(const QStringList& candidates) {
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile()) return c;
    return candidates.isEmpty() ? QString() : candidates.first();
}

// The glyphless font of Tesseract's own searchable PDFs, from its data folder.
QString glyphlessFont() {
    QStringList c;
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) c << QDir(prefix).filePath(QStringLiteral("pdf.ttf"));
    // Names are sorted in reverse as text, which puts a folder "5" before "4.00". The folder from
    // the environment, if set, still comes first.
    for (const QString& v : QDir(QStringLiteral("/usr/share/tesseract-ocr"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
        c << QStringLiteral("/usr/share/tesseract-ocr/%1/tessdata/pdf.ttf").arg(v);
    c << QStringLiteral("/usr/share/tessdata/pdf.ttf");
    return firstExisting(c);
}

QString srgbProfile() {
    return firstExisting({QStringLiteral("/usr/share/color/icc/ghostscript/srgb.icc"),
                          QStringLiteral("/usr/share/color/icc/sRGB.icc"),
                          QStringLiteral("/usr/share/color/icc/colord/sRGB.icc")});
}

} // namespace

namespace PdfFormat {

// The marker must lie wholly within the first 128 bytes: it is found at offset 123 but not at 124.
bool LooksLikePdf(const QByteArray& head) {
    // The header may follow up to 1024 bytes of other data; the head read holds 128.
    return head.left(128).contains("%PDF-");
}

// Draws nothing yet; dpi is kept for ReadPage. A document of exactly MaxPages pages is still
// accepted.
std::unique_ptr<ImageSource> Open(const QString& path, double dpi) {
    PdfModule::Status s;
    std::unique_ptr<PdfModule::Document> doc = backend(path).Open(path, &s);
    if (!doc) fail(path, s);
    if (doc->PageCount() <= 0) CodecError::Corrupted(path, QStringLiteral("the PDF has no pages"));
    if (doc->PageCount() > MaxPages)
        CodecError::Unsupported(path, QStringLiteral("the PDF has %1 pages; at most %2 are read")
                                          .arg(doc->PageCount())
                                          .arg(MaxPages));
    return std::make_unique<PdfSource>(path, std::move(doc), dpi);
}

void Write(const QString& path, const QVector<Page>& pages, bool append) {
    QVector<PdfModule::OutPage> out;
    for (const Page& p : pages) {
        // Images are checked while the list is built, before any file is created or changed.
        if (p.page.image.isNull()) CodecError::WriteFailure(path, QStringLiteral("no image"));
        PdfModule::OutPage o;
        o.image = p.page.image;
        if (o.image.format() == QImage::Format_MonoLSB || o.image.depth() == 1) {
            o.image = o.image.convertToFormat(QImage::Format_Mono);
            CodecUtil::NormaliseBilevel(o.image);
        }
        // A page without a resolution is taken as a 300-dpi scan.
        o.dpiX = p.page.dpiX > 0 ? p.page.dpiX : DefaultDpi;
        o.dpiY = p.page.dpiY > 0 ? p.page.dpiY : DefaultDpi;
        for (const Word& w : p.words)
            o.words.push_back({w.text, w.box});
        out.push_back(o);
    }
    const bool onto = append && QFileInfo::exists(path);
    int before = 0;
    // An existing file that cannot be opened throws here, so nothing is appended to it. The count
    // is needed for the check after writing.
    if (onto) before = Open(path)->PageCount();
    PdfModule::WriteOptions options;
    options.fontFile = glyphlessFont();
    options.iccProfile = srgbProfile();
    options.iccGrayProfile = firstExisting({QStringLiteral("/usr/share/color/icc/ghostscript/sgray.icc")});
    // Only the last suffix is dropped: "scan.v2.pdf" gets the title "scan.v2".
    options.title = QFileInfo(path).completeBaseName();
    QByteArray bytes;
    const PdfModule::Status s = backend(path).Write(&bytes, onto ? path : QString(), out, options);
    if (!s.ok()) fail(path, s);
    AtomicFile::Pending temp(path, CodecUtil::WriteFailureOf(path));
    {
        QFile f(temp.path());
        // The flush pushes out Qt's buffer while the result can still be tested; a full disk might
        // otherwise show only at close.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            CodecError::WriteFailure(path, f.errorString());
        f.close();
    }
    // Read back before it replaces anything: every page there, at its size.
    temp.Commit([&](const QString& written) {
        std::unique_ptr<ImageSource> back;
        // The exception is caught so that the failure is reported for path, not for the temporary
        // name; back then stays null. Appending 2 pages to a PDF of 3 must read back as 5.
        const Error e = CatchError([&] { back = Open(written); });
        if (!back || back->PageCount() != before + pages.size())
            CodecError::WriteFailure(path, QStringLiteral("the written PDF did not read back"));
    });
}

// Leaves file itself alone. The source stays open throughout, as its page sizes are what the
// result is compared with. When a check fails after temp is written, removing it is up to the
// caller.
void Rearrange(const QString& file, const QVector<int>& pages, const QString& temp) {
    PdfModule::Status st;
    std::unique_ptr<PdfModule::Document> source = backend(file).Open(file, &st);
    if (!source) fail(file, st);
    QByteArray bytes;
    st = backend(file).Rearrange(&bytes, file, pages);
    if (!st.ok()) {
        if (st.number == CodecError::InvalidPage) CodecError::BadPage(file, pages.isEmpty() ? 0 : pages.first(), source->PageCount());
        fail(file, st);
    }
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        CodecError::WriteFailure(file, f.errorString());
    f.close();
    std::unique_ptr<PdfModule::Document> back = backend(file).Open(temp, &st);
    // The count is compared first so that every index in the loop exists in both lists. For pages
    // {2, 0}, new page 0 is held against source page 2 and new page 1 against source page 0.
    bool same = back && back->PageCount() == pages.size();
    for (int i = 0; same && i < pages.size(); ++i)
        same = back->PageSizePoints(i) == source->PageSizePoints(pages[i]);
    if (!same) CodecError::WriteFailure(file, QStringLiteral("the rewritten PDF did not read back as listed"));
}

} // namespace PdfFormat
