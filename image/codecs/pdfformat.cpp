#include "image/codecs/pdfformat.h"

#include "image/codecs/codecutil.h"
#include "image/pdf/pdfmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#ifndef FILOMAT_MODULE_SUBDIR
#define FILOMAT_MODULE_SUBDIR "../lib/filomat"
#endif

namespace {

// The module, loaded once: beside the executable (a build or portable folder), or in the
// installed library folder relative to it.
PdfModule::Backend& backend(const QString& path) {
    static PdfModule::Backend* loaded = nullptr;
    static QString failure;
    if (!loaded && failure.isEmpty()) {
        const QString here = QCoreApplication::applicationDirPath();
        QStringList tried;
        for (const QString& dir : {here, QDir(here).filePath(QStringLiteral(FILOMAT_MODULE_SUBDIR))}) {
            QLibrary lib(QDir(dir).filePath(QStringLiteral("filomat_pdf")));
            tried << lib.fileName();
            if (!lib.load()) continue;
            using Entry = PdfModule::Backend* (*)();
            auto entry = reinterpret_cast<Entry>(lib.resolve("filomat_pdf_backend"));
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

[[noreturn]] void fail(const QString& path, const PdfModule::Status& s) {
    if (s.number == CodecError::FileNotFound) CodecError::Missing(path);
    if (s.number == CodecError::Corrupt) CodecError::Corrupted(path, s.text);
    if (s.number == CodecError::WriteFailed) CodecError::WriteFailure(path, s.text);
    CodecError::Unsupported(path, s.text);
}

// A drawn page as the component holds pages, put on white paper in the same pass: black
// and white only as bilevel, greys as grey, anything else as colour.
ImagePage classify(const QImage& drawn, double dpi) {
    const int w = drawn.width(), h = drawn.height();
    const bool premultiplied = drawn.format() == QImage::Format_ARGB32_Premultiplied;
    const bool opaque = !drawn.hasAlphaChannel();
    auto onWhite = [&](QRgb c, int* r, int* g, int* b) {
        const int a = opaque ? 255 : qAlpha(c);
        // Most of a page is paper (nothing painted) or fully painted.
        if (a == 255) {
            *r = qRed(c), *g = qGreen(c), *b = qBlue(c);
        } else if (a == 0) {
            *r = *g = *b = 255;
        } else if (premultiplied) {
            *r = qRed(c) + 255 - a, *g = qGreen(c) + 255 - a, *b = qBlue(c) + 255 - a;
        } else {
            *r = (qRed(c) * a + 255 * (255 - a) + 127) / 255;
            *g = (qGreen(c) * a + 255 * (255 - a) + 127) / 255;
            *b = (qBlue(c) * a + 255 * (255 - a) + 127) / 255;
        }
    };
    ImagePage p;
    p.dpiX = p.dpiY = dpi;
    QImage grey(w, h, QImage::Format_Grayscale8);
    bool colour = false, bilevel = true;
    for (int y = 0; y < h && !colour; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            onWhite(in[x], &r, &g, &b);
            if (r != g || g != b) {
                colour = true;
                break;
            }
            out[x] = uchar(r);
            bilevel = bilevel && (r == 0 || r == 255);
        }
    }
    if (colour) {
        QImage rgb(w, h, QImage::Format_RGB888);
        for (int y = 0; y < h; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
            uchar* out = rgb.scanLine(y);
            for (int x = 0; x < w; ++x) {
                int r, g, b;
                onWhite(in[x], &r, &g, &b);
                out[3 * x] = uchar(r), out[3 * x + 1] = uchar(g), out[3 * x + 2] = uchar(b);
            }
        }
        p.image = std::move(rgb);
        p.colorCount = 16777216;
        p.bitsPerPixel = 24;
    } else if (bilevel) {
        QImage mono(w, h, QImage::Format_Mono);
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < h; ++y) {
            const uchar* in = grey.constScanLine(y);
            uchar* out = mono.scanLine(y);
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
        p.image = std::move(grey);
        p.colorCount = 256;
        p.bitsPerPixel = 8;
    }
    return p;
}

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
        const QSizeF pt = doc_->PageSizePoints(page);
        // Refused before anything is drawn: the page's size in points is the file's word.
        if (pt.width() * dpi_ / 72.0 > 1e6 || pt.height() * dpi_ / 72.0 > 1e6)
            CodecError::TooLarge(path_, qint64(pt.width() * dpi_ / 72.0), qint64(pt.height() * dpi_ / 72.0));
        const QSize px = PdfModule::PixelSize(pt, dpi_);
        CodecError::CheckSize(path_, px.width(), px.height());
        PdfModule::Status s;
        const QImage drawn = doc_->Render(page, dpi_, &s);
        if (drawn.isNull()) fail(path_, s);
        cached_ = classify(drawn, dpi_);
        cachedPage_ = page;
        return cached_;
    }

private:
    QString path_;
    std::unique_ptr<PdfModule::Document> doc_;
    double dpi_;
    int cachedPage_ = -1;
    ImagePage cached_;
};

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

bool LooksLikePdf(const QByteArray& head) {
    // The header may follow up to 1024 bytes of other data; the head read holds 128.
    return head.left(128).contains("%PDF-");
}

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
    if (onto) before = Open(path)->PageCount();
    PdfModule::WriteOptions options;
    options.fontFile = glyphlessFont();
    options.iccProfile = srgbProfile();
    options.iccGrayProfile = firstExisting({QStringLiteral("/usr/share/color/icc/ghostscript/sgray.icc")});
    options.title = QFileInfo(path).completeBaseName();
    QByteArray bytes;
    const PdfModule::Status s = backend(path).Write(&bytes, onto ? path : QString(), out, options);
    if (!s.ok()) fail(path, s);
    AtomicFile::Pending temp(path, CodecUtil::WriteFailureOf(path));
    {
        QFile f(temp.path());
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            CodecError::WriteFailure(path, f.errorString());
        f.close();
    }
    // Read back before it replaces anything: every page there, at its size.
    temp.Commit([&](const QString& written) {
        std::unique_ptr<ImageSource> back;
        const Error e = CatchError([&] { back = Open(written); });
        if (!back || back->PageCount() != before + pages.size())
            CodecError::WriteFailure(path, QStringLiteral("the written PDF did not read back"));
    });
}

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
    bool same = back && back->PageCount() == pages.size();
    for (int i = 0; same && i < pages.size(); ++i)
        same = back->PageSizePoints(i) == source->PageSizePoints(pages[i]);
    if (!same) CodecError::WriteFailure(file, QStringLiteral("the rewritten PDF did not read back as listed"));
}

} // namespace PdfFormat
