// Writing PDF files through qpdf: each page one image XObject at the page's size (from
// the image's resolution), kept losslessly (bilevel pages as CCITT G4, JPEG pages as
// their own bytes, others Flate), with an optional invisible text layer in a glyphless
// font so that readers find and select the words; a new file carries the metadata and
// output intent of PDF/A-2b.
#include "image/pdf/g4.h"
#include "image/pdf/pdfmodule.h"

#include <QDateTime>
#include <QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <string>

namespace {

// The length is passed along so that zero bytes inside image or font data do not end the string.
std::string bytes(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }
// Fixed notation, because PDF numbers have no exponent form.
QByteArray num(double v) { return QByteArray::number(v, 'f', 3); }

// A file that cannot be read and an empty one both give an empty array, which is what the callers
// test for.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows of an image without their padding: `channels` bytes a pixel.
QByteArray packedRows(const QImage& image, int channels) {
    // QImage pads its rows to four bytes, PDF image data does not: 5 RGB pixels are 15 bytes here
    // and 16 in the image.
    const qsizetype row = qsizetype(image.width()) * channels;
    QByteArray out(row * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y)
        memcpy(out.data() + y * row, image.constScanLine(y), size_t(row));
    return out;
}

// Judges by format and colour table, not by pixels: one coloured table entry makes an Indexed8
// image colour even if no pixel uses it. Format_Mono gives false as well, so callers deal with
// bilevel images first.
bool isGrey(const QImage& image) {
    if (image.format() == QImage::Format_Grayscale8) return true;
    if (image.format() != QImage::Format_Indexed8) return false;
    for (QRgb c : image.colorTable())
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
    return true;
}

// The order of the cases matters: a bilevel image goes out as G4 even when the page also has a
// JPEG, and a JPEG goes before the uncompressed samples. Throws when G4 coding fails;
// WriteWithQpdf turns that into a Status.
QPDFObjectHandle imageObject(QPDF& pdf, const PdfModule::OutPage& page) {
    const QImage& im = page.image;
    const QByteArray w = QByteArray::number(im.width()), h = QByteArray::number(im.height());
    QPDFObjectHandle s = QPDFObjectHandle::newStream(&pdf);
    // Replaces the whole dictionary, so it has to run before replaceStreamData, which enters the
    // filter and its parameters there.
    auto dict = [&](const char* colourSpace, int bits) {
        s.replaceDict(QPDFObjectHandle::parse(
            ("<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + h + " /ColorSpace /" +
             colourSpace + " /BitsPerComponent " + QByteArray::number(bits) + " >>")
                .toStdString()));
    };
    if (im.format() == QImage::Format_Mono) {
        QByteArray g4 = page.g4.isEmpty() ? G4::Encode(im) : page.g4;
        if (g4.isEmpty()) throw std::runtime_error("the page could not be coded as CCITT G4");
        dict("DeviceGray", 1);
        // K -1 means pure G4. BlackIs1 is left at its default, false, so black pixels decode to 0,
        // which is black in DeviceGray; this fits data coded with 0 as white. ScannedImage in
        // pdfread.cpp accepts just this combination.
        s.replaceStreamData(bytes(g4), QPDFObjectHandle::newName("/CCITTFaxDecode"),
                            QPDFObjectHandle::parse(("<< /K -1 /Columns " + w + " /Rows " + h +
                                                     " >>")
                                                        .toStdString()));
        return s;
    }
    if (!page.jpeg.isEmpty()) {
        dict(im.isGrayscale() ? "DeviceGray" : "DeviceRGB", 8);
        // The JPEG bytes go in undecoded, so the page loses nothing to a second lossy coding.
        s.replaceStreamData(bytes(page.jpeg), QPDFObjectHandle::newName("/DCTDecode"),
                            QPDFObjectHandle::newNull());
        return s;
    }
    if (isGrey(im)) {
        dict("DeviceGray", 8);
        // No filter is named because these are raw samples; QPDFWriter compresses them with Flate
        // when it writes.
        s.replaceStreamData(bytes(packedRows(im.convertToFormat(QImage::Format_Grayscale8), 1)),
                            QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        return s;
    }
    dict("DeviceRGB", 8);
    s.replaceStreamData(bytes(packedRows(im.convertToFormat(QImage::Format_RGB888), 3)),
                        QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return s;
}

// The text layer's font: a Type 0 font over a one-glyph TrueType font, every character
// code (UTF-16) drawn with that glyph, half an em wide, mapped back to itself for search.
QPDFObjectHandle glyphlessFont(QPDF& pdf, const QByteArray& ttf) {
    // Built from the inside out: font program, descriptor, CID font, then the Type 0 font that
    // pages refer to. The result is an indirect object, so many pages can share one copy.
    QPDFObjectHandle file = QPDFObjectHandle::newStream(&pdf, bytes(ttf));
    file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(ttf.size()));
    QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 0 500 1000]"
        " /ItalicAngle 0 /Ascent 1000 /Descent 0 /CapHeight 1000 /StemV 80 >>"));
    descriptor.replaceKey("/FontFile2", file);
    // Two bytes for each character code, high byte first, giving the glyph number. Setting the
    // second byte to 1 sends each code to glyph 1: code 65 has bytes 130 and 131, which read 0 and
    // 1.
    QByteArray map(65536 * 2, '\0');
    for (int i = 0; i < 65536; ++i)
        map[2 * i + 1] = 1;
    QPDFObjectHandle cidToGid = QPDFObjectHandle::newStream(&pdf, bytes(map));
    // The default width DW 500 is the half em that textLayer divides by; the two must change
    // together.
    QPDFObjectHandle cid = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
        " /DW 500 >>"));
    cid.replaceKey("/FontDescriptor", descriptor);
    cid.replaceKey("/CIDToGIDMap", cidToGid);
    // Maps each code to the same UTF-16 value. As the glyphs carry no shape of a letter, this is
    // what lets a reader search and copy the words.
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n"
        "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    QPDFObjectHandle toUnicode = QPDFObjectHandle::newStream(&pdf, cmap);
    QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H >>"));
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    font.replaceKey("/ToUnicode", toUnicode);
    return font;
}

// One decimal, and none for whole numbers, keeps the text layer short: 7.96 becomes "8.0" and then
// "8".
QByteArray short1(double v) {
    QByteArray n = QByteArray::number(v, 'f', 1);
    if (n.endsWith(".0")) n.chop(2);
    return n;
}

// Invisible text (rendering mode 3) in a font of size 1: each word's text matrix
// stretches it over its box (the glyphs are half an em wide).
QByteArray textLayer(const PdfModule::OutPage& page, double sx, double sy, double heightPt) {
    QByteArray t = "BT\n3 Tr\n/F1 1 Tf\n";
    for (const PdfModule::Word& w : page.words) {
        QByteArray hex;
        // The added bit forces five hex digits, of which the first is dropped, so leading zeros
        // survive: A is 0x41, becomes 10041 and then 0041. A character beyond 16 bits goes out as
        // its two surrogates, and text.size() below counts it as two glyphs too.
        for (QChar c : w.text)
            hex += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
        // An empty word would divide by zero below, and an empty box has nothing to stretch the
        // text over.
        if (hex.isEmpty() || w.box.width() <= 0 || w.box.height() <= 0) continue;
        const double height = w.box.height() * sy;
        // The horizontal scale that makes the glyphs fill the box: 200 pixels at 300 dpi are 48
        // points, so a word of 4 characters gets 48 / (4 * 0.5) = 24 and each glyph is 12 points
        // wide.
        const double width = w.box.width() * sx / (w.text.size() * 0.5);
        // The text starts at the lower left corner of the box: on a page 792 points high, a bottom
        // edge at pixel 300 with sy 0.24 gives y = 792 - 72 = 720.
        const double x = w.box.left() * sx, y = heightPt - w.box.bottom() * sy;
        // Tm sets the matrix afresh and does not add to the one before, so each word is placed
        // independently of its neighbours.
        t += short1(width) + " 0 0 " + short1(height) + " " + short1(x) + " " + short1(y) + " Tm<" +
             hex + ">Tj\n";
    }
    return t + "ET\n";
}

// The time is converted to UTC first, since the closing Z claims it.
QByteArray pdfDate(const QDateTime& when) {
    return "D:" + when.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z";
}

// Needs a document that already has a catalog, so it runs after emptyPDF. The XMP packet and the
// Info dictionary state the same facts twice and have to agree; a change to one belongs in the
// other.
void addPdfaMetadata(QPDF& pdf, const PdfModule::WriteOptions& options, bool colour) {
    // Read once, so that the dates in the XMP packet and in Info are the same second.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray iso = now.toString(Qt::ISODate).toLatin1();
    // Escaped because it is put into XML: a title "A & B" would otherwise break the packet. Info
    // below takes the title unescaped.
    QByteArray title = options.title.toHtmlEscaped().toUtf8();
    QByteArray xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
        "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance></rdf:Description>\n"
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
        "<xmp:CreateDate>" + iso + "</xmp:CreateDate><xmp:ModifyDate>" + iso +
        "</xmp:ModifyDate><xmp:CreatorTool>Filomat</xmp:CreatorTool></rdf:Description>\n"
        "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">"
        "<pdf:Producer>Filomat</pdf:Producer></rdf:Description>\n";
    if (!title.isEmpty())
        xmp += "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
               "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + title +
               "</rdf:li></rdf:Alt></dc:title></rdf:Description>\n";
    xmp += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    QPDFObjectHandle meta = QPDFObjectHandle::newStream(&pdf, bytes(xmp));
    meta.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    meta.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    QPDFObjectHandle root = pdf.getRoot();
    root.replaceKey("/Metadata", meta);
    // Grey and bilevel pages need only a grey output intent, a sixth of the sRGB one.
    const bool grey = !colour && !readAll(options.iccGrayProfile).isEmpty();
    const QByteArray icc = readAll(grey ? options.iccGrayProfile : options.iccProfile);
    if (!icc.isEmpty()) {
        QPDFObjectHandle profile = QPDFObjectHandle::newStream(&pdf, bytes(icc));
        // The number of components has to match the profile: 1 for grey, 3 for RGB.
        profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(grey ? 1 : 3));
        QPDFObjectHandle intent = QPDFObjectHandle::parse(
            grey ? "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sGray)"
                   " /Info (sGray) >>"
                 : "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB)"
                   " /Info (sRGB IEC61966-2.1) >>");
        intent.replaceKey("/DestOutputProfile", profile);
        root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({intent}));
    }
    QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    info.replaceKey("/Producer", QPDFObjectHandle::newString("Filomat"));
    info.replaceKey("/Creator", QPDFObjectHandle::newString("Filomat"));
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(pdfDate(now).toStdString()));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(pdfDate(now).toStdString()));
    if (!options.title.isEmpty())
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(options.title.toStdString()));
    // Info hangs on the trailer, not on the catalog, and has to be an indirect object.
    pdf.getTrailer().replaceKey("/Info", info);
}

} // namespace

// With existing empty a new PDF/A document is started; otherwise the pages are appended to that
// file's own and its metadata is left alone. out is assigned only after the writing has succeeded,
// so a failure leaves it untouched.
PdfModule::Status WriteWithQpdf(QByteArray* out, const QString& existing,
                                const QVector<PdfModule::OutPage>& pages,
                                const PdfModule::WriteOptions& options) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        if (existing.isEmpty()) {
            pdf.emptyPDF();
            // Found out before any page is added, because the output intent covers the whole
            // document: one colour page is enough for sRGB. Format_Mono is tested apart since
            // isGrey gives false for it.
            bool colour = false;
            for (const PdfModule::OutPage& page : pages)
                colour = colour || (page.image.format() != QImage::Format_Mono && !isGrey(page.image));
            addPdfaMetadata(pdf, options, colour);
        } else {
            // qpdf reads objects from the file as it needs them, up to w.write(), so existing must
            // stay in place until then. The result goes to memory, not over the file being read.
            pdf.processFile(existing.toLocal8Bit().constData());
        }
        QPDFPageDocumentHelper doc(pdf);
        // Made for the first page that has words and then shared; without words the font file is
        // not even opened.
        QPDFObjectHandle font;
        for (const PdfModule::OutPage& page : pages) {
            if (page.image.isNull()) return {75, QStringLiteral("a page has no image")};
            // An unknown resolution counts as 72 dpi, which makes one pixel one point.
            const double dpiX = page.dpiX > 0 ? page.dpiX : 72, dpiY = page.dpiY > 0 ? page.dpiY : 72;
            const double sx = 72.0 / dpiX, sy = 72.0 / dpiY;
            // The page size follows from the resolution: 2480 x 3508 pixels at 300 dpi give 595.2
            // x 841.92 points.
            const double wPt = page.image.width() * sx, hPt = page.image.height() * sy;
            // ScannedImage in pdfread.cpp recognises a page by this exact sequence, filling the
            // media box and followed at most by one invisible text block. Another order or an
            // extra operator here would stop it from handing back the stored image.
            QByteArray content = "q " + num(wPt) + " 0 0 " + num(hPt) + " 0 0 cm /Im0 Do Q\n";
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/Im0", imageObject(pdf, page));
            resources.replaceKey("/XObject", xobjects);
            if (!page.words.isEmpty()) {
                if (!font.isInitialized()) {
                    const QByteArray ttf = readAll(options.fontFile);
                    if (ttf.isEmpty())
                        return {75, QStringLiteral("the font of the text layer (%1) cannot be read")
                                        .arg(options.fontFile)};
                    font = glyphlessFont(pdf, ttf);
                }
                QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
                fonts.replaceKey("/F1", font);
                resources.replaceKey("/Font", fonts);
                content += textLayer(page, sx, sy, hPt);
            }
            QPDFObjectHandle dict = QPDFObjectHandle::parse(
                ("<< /Type /Page /MediaBox [0 0 " + num(wPt) + " " + num(hPt) + "] >>")
                    .toStdString());
            dict.replaceKey("/Resources", resources);
            dict.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, bytes(content)));
            // false appends the page at the end, so the pages keep the order of the list.
            doc.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(dict)), false);
        }
        QPDFWriter w(pdf);
        w.setOutputMemory();
        // Only a lower bound: an existing file of a later version keeps its own.
        w.setMinimumPDFVersion("1.7");
        // Packs small objects together into compressed streams, which makes the file smaller.
        w.setObjectStreamMode(qpdf_o_generate);
        w.write();
        // getBuffer may be called only after write and hands the buffer over; the shared_ptr frees
        // it once the bytes are copied.
        std::shared_ptr<Buffer> buffer(w.getBuffer());
        *out = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          qsizetype(buffer->getSize()));
        return {};
    } catch (const std::exception& e) {
        // qpdf's exceptions and the one from imageObject end here, as none may leave the module.
        return {existing.isEmpty() ? 75 : 31036, QString::fromLocal8Bit(e.what())};
    }
}

// Works on the loaded source document itself and not on a new one, so what hangs on its catalog,
// such as the metadata, stays. The source file is only read; the result is built in memory.
PdfModule::Status RearrangeWithQpdf(QByteArray* out, const QString& source, const QVector<int>& pages) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(source.toLocal8Bit().constData());
        QPDFPageDocumentHelper doc(pdf);
        const std::vector<QPDFPageObjectHelper> all = doc.getAllPages();
        // The whole list is checked before the first page is removed. The message counts from 1:
        // index 4 in a file of 4 pages is reported as page 5.
        for (int p : pages)
            if (p < 0 || size_t(p) >= all.size())
                return {380, QStringLiteral("page %1 is not in the file").arg(p + 1)};
        // This only takes the pages out of the page tree; the handles in all keep them usable for
        // adding again. The writer leaves out a page that nothing refers to any more.
        for (const QPDFPageObjectHelper& page : all)
            doc.removePage(page);
        // Marks the pages already back in the tree, where one page object may stand only once: for
        // the list 2, 0, 2 the first two go in as they are and the last as a copy.
        std::vector<bool> used(all.size(), false);
        for (int p : pages) {
            QPDFPageObjectHelper page = all[size_t(p)];
            // A page listed again is a copy sharing its contents.
            doc.addPage(used[size_t(p)] ? page.shallowCopyPage() : page, false);
            used[size_t(p)] = true;
        }
        // No version or object stream mode is set, so the writer follows the source in both.
        QPDFWriter w(pdf);
        w.setOutputMemory();
        w.write();
        std::shared_ptr<Buffer> buffer(w.getBuffer());
        *out = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          qsizetype(buffer->getSize()));
        return {};
    } catch (const std::exception& e) {
        return {31036, QString::fromLocal8Bit(e.what())};
    }
}
