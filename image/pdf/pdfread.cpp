// Reading PDF files through QtPdf (pdfium): the page count, page sizes, and pages drawn
// at a resolution on white.
#include "image/pdf/g4.h"
#include "image/pdf/pdfmodule.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QRegularExpression>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

QByteArray buffered(const std::shared_ptr<Buffer>& b) {
    return b ? QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()))
             : QByteArray();
}

// The image of a page whose whole content is "q W 0 0 H X Y cm /Name Do Q" over its media
// box (and invisible text after it), decoded as stored: CCITT G4 by libtiff, JPEG by Qt,
// anything qpdf can decode as raw samples.
QImage scannedImage(QPDFPageObjectHelper page, double* dpiX, double* dpiY) {
    Pl_Buffer contentPipe("content");
    page.pipeContents(&contentPipe);
    const QByteArray content = buffered(std::shared_ptr<Buffer>(contentPipe.getBuffer()));
    static const QRegularExpression drawn(QStringLiteral(
        R"(^\s*q\s+([0-9.]+)\s+0\s+0\s+([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)\s+cm\s+/(\S+)\s+Do\s+Q\s*(BT\s.*ET\s*)?$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = drawn.match(QString::fromLatin1(content));
    if (!m.hasMatch()) return {};
    // Any text must be invisible: rendering mode 3 throughout.
    if (!m.captured(6).isEmpty() && !m.captured(6).contains(QLatin1String("3 Tr"))) return {};
    const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
    const double w = m.captured(1).toDouble(), h = m.captured(2).toDouble();
    const double x = m.captured(3).toDouble(), y = m.captured(4).toDouble();
    if (std::abs(w - (box.urx - box.llx)) > 0.01 || std::abs(h - (box.ury - box.lly)) > 0.01 ||
        std::abs(x - box.llx) > 0.01 || std::abs(y - box.lly) > 0.01)
        return {};
    std::map<std::string, QPDFObjectHandle> images = page.getImages();
    const auto it = images.find("/" + m.captured(5).toStdString());
    if (it == images.end()) return {};
    QPDFObjectHandle image = it->second;
    QPDFObjectHandle dict = image.getDict();
    const int iw = dict.getKey("/Width").getIntValueAsInt();
    const int ih = dict.getKey("/Height").getIntValueAsInt();
    if (iw <= 0 || ih <= 0 || qint64(iw) * ih > 20000LL * 20000LL) return {};
    const int bits = dict.getKey("/BitsPerComponent").isInteger()
                         ? dict.getKey("/BitsPerComponent").getIntValueAsInt()
                         : 0;
    QPDFObjectHandle cs = dict.getKey("/ColorSpace");
    const std::string space = cs.isName() ? cs.getName() : std::string();
    if (dict.getKey("/Decode").isArray() || dict.getKey("/ImageMask").isBool() ||
        dict.getKey("/SMask").isStream() || dict.getKey("/Mask").isInitialized() &&
                                                !dict.getKey("/Mask").isNull())
        return {};
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
    const std::string f = filter.isName() ? filter.getName() : std::string();
    QImage out;
    if (f == "/CCITTFaxDecode") {
        QPDFObjectHandle parms = dict.getKey("/DecodeParms");
        if (parms.isArray() && parms.getArrayNItems() == 1) parms = parms.getArrayItem(0);
        const int k = parms.isDictionary() && parms.getKey("/K").isInteger()
                          ? parms.getKey("/K").getIntValueAsInt()
                          : 0;
        const bool blackIs1 = parms.isDictionary() && parms.getKey("/BlackIs1").isBool() &&
                              parms.getKey("/BlackIs1").getBoolValue();
        if (k >= 0 || blackIs1 || space != "/DeviceGray") return {};
        out = G4::Decode(buffered(image.getRawStreamData()), iw, ih);
    } else if (f == "/DCTDecode") {
        out = QImage::fromData(buffered(image.getRawStreamData()), "JPEG");
        if (out.width() != iw || out.height() != ih) return {};
        out = out.isGrayscale() ? out.convertToFormat(QImage::Format_Grayscale8)
                                : out.convertToFormat(QImage::Format_RGB888);
    } else if (bits == 8 && (space == "/DeviceGray" || space == "/DeviceRGB")) {
        const int channels = space == "/DeviceGray" ? 1 : 3;
        const QByteArray data = buffered(image.getStreamData(qpdf_dl_generalized));
        if (data.size() != qsizetype(iw) * ih * channels) return {};
        out = QImage(iw, ih, channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        for (int row = 0; row < ih; ++row)
            memcpy(out.scanLine(row), data.constData() + qsizetype(row) * iw * channels,
                   size_t(iw) * channels);
    } else {
        return {};
    }
    if (out.isNull()) return {};
    *dpiX = iw * 72.0 / w;
    *dpiY = ih * 72.0 / h;
    return out;
}

class QtPdfDocument : public PdfModule::Document {
public:
    QtPdfDocument(std::unique_ptr<QPdfDocument> doc, const QString& path)
        : doc_(std::move(doc)), path_(path) {}
    QImage ScannedImage(int page, double* dpiX, double* dpiY) override {
        try {
            if (!structure_) {
                structure_ = std::make_unique<QPDF>();
                structure_->setSuppressWarnings(true);
                structure_->processFile(path_.toLocal8Bit().constData());
            }
            std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*structure_).getAllPages();
            if (page < 0 || size_t(page) >= pages.size()) return {};
            return scannedImage(pages[size_t(page)], dpiX, dpiY);
        } catch (const std::exception&) {
            // Files qpdf cannot take apart are drawn by pdfium as any other page.
            return {};
        }
    }
    int PageCount() const override { return doc_->pageCount(); }
    QSizeF PageSizePoints(int page) const override { return doc_->pagePointSize(page); }
    QImage Render(int page, const QSize& size, const QRect& area, PdfModule::Status* status) override {
        // A whole page is drawn as it is (pdfium's own page drawing, which matches poppler
        // more closely than its drawing through a matrix); a part through a clip.
        QImage drawn;
        if (area == QRect(QPoint(), size)) {
            drawn = doc_->render(page, size);
        } else {
            // QtPdf scales a clipped drawing by (w - 1) / w of the clip's width w (and so for
            // the height): asked for a larger page to make up for it, and for a clip up to
            // 63 pixels wider (and higher) so that the larger page comes out whole.
            auto fit = [](int whole, int need, int* clip) {
                double best = 1;
                int scaled = whole;
                for (int w = std::max(2, need); w < std::max(2, need) + 64; ++w) {
                    const double exact = double(whole) * w / (w - 1);
                    const double off = std::abs(exact - std::round(exact));
                    if (off < best) best = off, *clip = w, scaled = int(std::lround(exact));
                }
                return scaled;
            };
            int w = area.width(), h = area.height();
            const QSize scaled(fit(size.width(), area.width(), &w), fit(size.height(), area.height(), &h));
            QPdfDocumentRenderOptions options;
            options.setScaledSize(scaled);
            options.setScaledClipRect(QRect(area.topLeft(), QSize(w, h)));
            drawn = doc_->render(page, QSize(w, h), options);
            if (drawn.size() != area.size()) drawn = drawn.copy(QRect(QPoint(), area.size()));
        }
        if (drawn.isNull()) {
            *status = {31036, QStringLiteral("page %1 could not be drawn").arg(page + 1)};
            return {};
        }
        // What the page does not paint is left transparent: the caller puts it on white.
        return drawn;
    }

private:
    std::unique_ptr<QPdfDocument> doc_;
    QString path_;
    std::unique_ptr<QPDF> structure_;
};

QString why(QPdfDocument::Error e) {
    switch (e) {
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("the file cannot be read");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("it is damaged or no PDF file");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("it is protected by a password");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("its encryption is not supported");
    default:
        return QStringLiteral("it cannot be read");
    }
}

} // namespace

std::unique_ptr<PdfModule::Document> OpenWithQtPdf(const QString& path, PdfModule::Status* status) {
    auto doc = std::make_unique<QPdfDocument>();
    const QPdfDocument::Error e = doc->load(path);
    if (e != QPdfDocument::Error::None || doc->status() != QPdfDocument::Status::Ready) {
        const int number = e == QPdfDocument::Error::FileNotFound ? 53
                           : e == QPdfDocument::Error::InvalidFileFormat ? 31036
                                                                         : 321;
        *status = {number, why(e)};
        return nullptr;
    }
    return std::make_unique<QtPdfDocument>(std::move(doc), path);
}
