#include "scan/separatorsheet.h"
#include "scan/pagegrey.h"
#include "system/error.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <exception>

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

namespace {
// Pages are searched at no more than about 100 dpi (the longer side of A4 in this many
// pixels): a separator's module is some 11 pixels there, and the search takes a few
// milliseconds instead of the 150 a 300-dpi page of line art costs.
constexpr int SearchSide = 1200;
} // namespace

bool IsSeparatorPage(const QImage& page, const QString& text) {
    if (page.isNull() || text.isEmpty()) return false;
    // Grey by luminance reads every format, either polarity of a bilevel page included.
    const QImage grey = GreyAtMost(page, SearchSide);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // Harder: small modules (a code printed small, a sheet scanned at low resolution)
    // are found too. A QR code is found in any orientation as it is.
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    const std::string wanted = text.toStdString();
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints))
        if (r.isValid() && r.text() == wanted) return true;
    return false;
}

QImage MakeSeparatorSheet(const QString& text, int dpi) {
    ZXing::BitMatrix code;
    try {
        code = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                   .setMargin(0)
                   .encode(text.toStdString(), 0, 0);
    } catch (const std::exception& e) {
        throw Error(ErrorNumber::InvalidProperty,
                    QStringLiteral("No separator sheet can carry the text \"%1\": %2")
                        .arg(text, QString::fromUtf8(e.what())));
    }
    const double dotsPerMm = dpi / 25.4;
    QImage sheet(int(210 * dotsPerMm + 0.5), int(297 * dotsPerMm + 0.5), QImage::Format_Mono);
    sheet.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    sheet.fill(0);
    const int dpm = int(dpi / 0.0254 + 0.5);
    sheet.setDotsPerMeterX(dpm);
    sheet.setDotsPerMeterY(dpm);
    const int module = std::max(1, int(60 * dotsPerMm / code.width()));
    const int side = module * code.width();
    const int left = (sheet.width() - side) / 2, top = (sheet.height() - side) / 2;
    for (int y = 0; y < code.height(); ++y)
        for (int x = 0; x < code.width(); ++x)
            if (code.get(x, y))
                for (int dy = 0; dy < module; ++dy)
                    for (int dx = 0; dx < module; ++dx)
                        sheet.setPixel(left + x * module + dx, top + y * module + dy, 1);
    // The words are drawn on a grey copy (painting on a bilevel image is not supported)
    // well apart from the code: a quiet zone of more than four modules stays white.
    QImage drawn = sheet.convertToFormat(QImage::Format_Grayscale8);
    {
        QPainter p(&drawn);
        QFont font(QStringLiteral("Sans"));
        font.setPixelSize(int(8 * dotsPerMm));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        const QString words = QStringLiteral("SEPARATOR SHEET");
        const int gap = int(25 * dotsPerMm);
        p.drawText(QRect(0, top - gap - int(12 * dotsPerMm), drawn.width(), int(12 * dotsPerMm)),
                   Qt::AlignCenter, words);
        p.drawText(QRect(0, top + side + gap, drawn.width(), int(12 * dotsPerMm)), Qt::AlignCenter,
                   words);
        font.setBold(false);
        font.setPixelSize(int(4 * dotsPerMm));
        p.setFont(font);
        p.drawText(
            QRect(0, top + side + gap + int(14 * dotsPerMm), drawn.width(), int(8 * dotsPerMm)),
            Qt::AlignCenter, QStringLiteral("Lay this sheet between two documents in the feeder."));
    }
    // White as colour 0, as the scanner's bilevel pages have it.
    QImage out = drawn.convertToFormat(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(0, 0, 0)},
                                       Qt::ThresholdDither);
    out.setDotsPerMeterX(dpm);
    out.setDotsPerMeterY(dpm);
    return out;
}
