/*
 * Fills a folder with a sample archive: letters drawn as bilevel TIFF files, a database that
 * records half of them, and a settings file that points to both. Make drives it all; for each
 * letter LetterPage draws the pages and WriteBilevelTiff saves them as one file. The position in
 * kLetters is the document's number and decides its file name, date, page count and random seed,
 * so a repeated run gives the same wording. Whatever exists already is kept, so a second run only
 * fills gaps.
 */
#include "demoarchive.h"

#include "archive/dao.h"
#include "system/error.h"
#include "image/imagecodec.h"
#include "system/profile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace Demo {
namespace {
// The texts are UTF-8, since some hold umlauts, and have to be read with fromUtf8.
struct Letter {
    const char* sender;
    const char* street;
    const char* city;
    const char* subject;
};
// Make uses entries 0 to 19, so the table must hold at least kFiled + kWaiting letters. The first
// ten are filed and recorded, the rest only lie in the scans folder. Senders must differ, because
// LetterPage finds the street, city and subject by the sender's name.
constexpr Letter kLetters[] = {
    {"Miller & Sons Ltd.", "14 Harbour Road", "Portsmouth", "Invoice 4711 for office furniture"},
    {"First National Bank", "1 Market Square", "Boston", "Statement of account, first quarter"},
    {"Smith Insurance", "220 Elm Street", "Hartford", "Renewal of policy 88-2301"},
    {"City Water Works", "5 River Lane", "Springfield", "Annual water rates"},
    {"Dr. Helen Baker", "9 Chapel Row", "Oxford", "Medical report and account"},
    {"Northern Telecom", "300 Wire Avenue", "Ottawa", "Telephone bill for March"},
    {"Green Garden Supply", "77 Meadow Way", "Dover", "Delivery of 40 rose bushes"},
    {"Tax Office District 3", "2 Crown Street", "Leeds", "Assessment notice"},
    {"Atlas Office Machines", "18 Industrial Park", "Cleveland", "Service contract for copier"},
    {"Müller Übersetzungen", "Königstraße 12", "Stuttgart", "Translation of contract documents"},
    {"Oakwood Property Mgmt.", "41 Oak Drive", "Denver", "Rent increase notice"},
    {"Express Freight Co.", "3 Dockside", "Rotterdam", "Freight charges, shipment 5520"},
    {"Bright Electric", "60 Volt Street", "Phoenix", "Electricity account"},
    {"St. Mary's School", "12 Church Hill", "York", "School fees for the autumn term"},
    {"Pacific Legal LLP", "900 Bay Boulevard", "San Diego", "Engagement letter"},
    {"Royal Mail Order", "25 Catalogue Court", "Bristol", "Order confirmation 7781"},
    {"Harbor Dental Care", "8 Pier Street", "Seattle", "Treatment plan and costs"},
    {"Alpine Travel", "Bahnhofstrasse 4", "Zurich", "Booking confirmation"},
    {"Summit Auto Repair", "150 Motor Way", "Detroit", "Repair estimate"},
    {"Clearwater Accountants", "33 Ledger Lane", "Chicago", "Annual accounts"},
};
constexpr int kFiled = 10;
constexpr int kWaiting = 10;
constexpr int kDpi = 200;

const char* const kWords[] = {"the",        "account", "we",      "enclose",   "your",    "order",
                              "payment",    "kindly",  "request", "delivery",  "of",      "invoice",
                              "as",         "agreed",  "terms",   "with",      "regards", "to",
                              "please",     "note",    "that",    "balance",   "due",     "date",
                              "our",        "records", "show",    "amount",    "in",      "full",
                              "settlement", "and",     "for",     "reference", "contract"};

// Strings random words into sentences. The words come from the caller's generator, so the same
// seed and the same order of calls give the same text.
QString Paragraph(QRandomGenerator& rng, int words) {
    QString text;
    bool capital = true;
    for (int i = 0; i < words; ++i) {
        QString w = QString::fromLatin1(kWords[rng.bounded(int(std::size(kWords)))]);
        if (capital) w[0] = w[0].toUpper();
        capital = false;
        text += w;
        // A sentence ends after about one word in nine. The last word is left out because the
        // return adds its own full stop, which would otherwise be doubled.
        if (i + 1 < words && rng.bounded(9) == 0) {
            text += QLatin1Char('.');
            capital = true;
        }
        text += QLatin1Char(' ');
    }
    return text.trimmed() + QLatin1Char('.');
}

QString Received(int i) {
    // Documents lie nine days apart: number 0 falls on 6 January, number 3 on 2 February, 27 days
    // later. Make both stores this form and parses it again for the date printed on the letter.
    return QDate(1997, 1, 6).addDays(i * 9).toString(QStringLiteral("yyyy-MM-dd"));
}

QString SettingsPath(const QString& dir, const QString& name) {
    // QDir::filePath returns an absolute name unchanged, so the settings file may also lie outside
    // dir.
    return QDir(dir).filePath(name);
}

void MakeLetterFile(const QString& path, const Letter& l, const QString& date, int pages,
                    int seed) {
    QList<QImage> images;
    for (int p = 0; p < pages; ++p)
        images << LetterPage(QString::fromUtf8(l.sender), date, p, pages, seed, kDpi);
    WriteBilevelTiff(path, images, kDpi);
}
} // namespace

// Draws one page from top to bottom, with y as the running position and sizes derived from dpi.
// Pages count from 0: page 0 gets the letterhead, later ones a short heading, and the last one the
// closing and signature. A one-page letter gets both letterhead and signature.
QImage LetterPage(const QString& sender, const QString& date, int page, int pages, int seed,
                  int dpi) {
    // Letter size, 8.5 by 11 inches: 1700 by 2200 pixels at 200 dpi.
    const int w = int(8.5 * dpi), h = 11 * dpi;
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(255);
    QPainter p(&img);
    // Without smoothing, edges stay black or white and survive the later reduction to one bit per
    // pixel.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setPen(Qt::black);
    const int margin = dpi;
    auto font = [&](const char* family, double points, bool bold) {
        QFont f(QString::fromLatin1(family));
        // A point is 1/72 inch, so 11 points at 200 dpi become 30 pixels.
        f.setPixelSize(int(points * dpi / 72));
        f.setBold(bold);
        p.setFont(f);
    };
    // Letter and page both enter the seed, so every page gets its own text and gets it again on
    // each run.
    QRandomGenerator rng(quint32(seed * 7919 + page));
    int y = margin / 2;
    // Stays null for a sender not in the table; the street line is then left out and a general
    // subject is used.
    const Letter* l = nullptr;
    for (const Letter& c : kLetters)
        if (QString::fromUtf8(c.sender) == sender) l = &c;
    if (page == 0) {
        font("DejaVu Serif", 22, true);
        p.drawText(QRect(margin, y, w - 2 * margin, dpi / 2), Qt::AlignLeft | Qt::AlignVCenter,
                   sender);
        y += dpi / 2;
        font("DejaVu Sans", 9, false);
        if (l)
            p.drawText(QRect(margin, y, w - 2 * margin, dpi / 5), Qt::AlignLeft,
                       QString::fromUtf8(l->street) + QStringLiteral("  ·  ") +
                           QString::fromUtf8(l->city));
        y += dpi / 4;
        p.fillRect(QRect(margin, y, w - 2 * margin, qMax(2, dpi / 100)), Qt::black);
        y += dpi / 2;
        font("DejaVu Serif", 11, false);
        // One and a half times the letter height. The division is done in whole numbers first: at
        // 200 dpi 2200 / 72 gives 30, and the line is 45 pixels.
        const int line = int(11 * dpi / 72 * 1.5);
        for (const char* a : {"Filomat Records Department", "12 Archive Street", "Springfield"}) {
            // With a point, drawText takes y as the baseline of the text; in the calls with a
            // rectangle y is the top edge.
            p.drawText(margin, y, QString::fromLatin1(a));
            y += line;
        }
        p.drawText(QRect(margin, y, w - 2 * margin, line), Qt::AlignRight, date);
        y += 2 * line;
        font("DejaVu Serif", 11, true);
        p.drawText(margin, y,
                   QStringLiteral("Re: ") +
                       (l ? QString::fromUtf8(l->subject) : QStringLiteral("Your letter")));
        y += 2 * line;
        font("DejaVu Serif", 11, false);
        p.drawText(margin, y, QStringLiteral("Dear Sir or Madam,"));
        y += line;
    } else {
        font("DejaVu Sans", 9, false);
        p.drawText(QRect(margin, y, w - 2 * margin, dpi / 5), Qt::AlignLeft,
                   sender + QStringLiteral(", ") + date);
        y += dpi / 2;
        font("DejaVu Serif", 11, false);
    }
    // The last page gets fewer paragraphs to leave room for the closing and the signature.
    const int paragraphs = page + 1 == pages ? 3 : 5;
    // No paragraph starts within two margins of the bottom edge: at 200 dpi, not from 1800 down.
    // One begun above that is drawn whole.
    for (int i = 0; i < paragraphs && y < h - 2 * margin; ++i) {
        // Between 40 and 89 words. An extra draw from rng before this point would change all the
        // text after it.
        const QString text = Paragraph(rng, 40 + rng.bounded(50));
        // The wrapped height is measured first, so the next paragraph can start a sixth of an inch
        // below this one.
        const QRect bounds =
            p.boundingRect(QRect(margin, y, w - 2 * margin, h), Qt::TextWordWrap, text);
        p.drawText(bounds, Qt::TextWordWrap, text);
        y = bounds.bottom() + dpi / 6;
    }
    if (page + 1 == pages) {
        y += dpi / 4;
        p.drawText(margin, y, QStringLiteral("Yours faithfully,"));
        // A scribbled signature.
        QPen pen(Qt::black, qMax(2, dpi / 70));
        p.setPen(pen);
        QPainterPath sig;
        sig.moveTo(margin, y + dpi / 2);
        // Eight arcs, each an eighth of an inch wide, make a scribble one inch long. They all end
        // at the same height, and only the control points between them move at random.
        for (int i = 1; i <= 8; ++i)
            sig.quadTo(margin + i * dpi / 8 - dpi / 16, y + dpi / 4 + rng.bounded(dpi / 3),
                       margin + i * dpi / 8, y + dpi / 2);
        p.drawPath(sig);
        p.setPen(Qt::black);
        p.drawText(margin, y + dpi, sender);
    }
    font("DejaVu Sans", 8, false);
    p.drawText(QRect(0, h - margin / 2 - dpi / 8, w, dpi / 5), Qt::AlignHCenter,
               QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    // Painting ends here, so the image is not handed out with a painter still active on it.
    p.end();
    return img;
}

void WriteBilevelTiff(const QString& path, const QList<QImage>& pages, int dpi) {
    // All pages go to a file beside the target, which replaces it only when complete.
    const QString tmp = path + QStringLiteral(".part");
    // What a stopped run left behind is removed, so the pages start from an empty place.
    QFile::remove(tmp);
    try {
        for (int n = 0; n < pages.size(); ++n) {
            ImagePage page;
            page.image = pages[n].convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
            page.dpiX = page.dpiY = dpi;
            // These two values have to agree with the one-bit format chosen above.
            page.colorCount = 2;
            page.bitsPerPixel = 1;
            // The flag is false for the first page and true for the later ones, which are added to
            // the same file. The format is named because the name ends in .part and does not tell
            // it.
            Codecs::WritePage(tmp, page, n > 0, QStringLiteral("tif"));
        }
    } catch (const Error&) {
        // The partial file is removed and the error names the target, not the temporary file the
        // user never asked for.
        QFile::remove(tmp);
        throw Error(ErrorNumber::PermissionDenied, QStringLiteral("Cannot write '%1'.").arg(path));
    }
    // QFile::rename does not replace an existing file, so the old one has to go first.
    QFile::remove(path);
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        throw Error(ErrorNumber::PermissionDenied, QStringLiteral("Cannot write '%1'.").arg(path));
    }
}

// Works in the order of dependence: the images, the database that names them, then the settings
// that name the database. The returned list has one line for each thing written or created, and
// one when existing settings were kept.
QStringList Make(const QString& dirPath, const QString& settingsName) {
    QStringList report;
    const QDir dir(dirPath);
    if (!dir.exists())
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("Path not found: '%1'").arg(dirPath));
    // The paths are stored in the records and settings, so they are made absolute and hold from
    // any working directory.
    const QString base = QFileInfo(dirPath).absoluteFilePath();
    const QString filed = base + QStringLiteral("/demo/filed"),
                  scans = base + QStringLiteral("/demo/scans");
    QDir().mkpath(filed);
    QDir().mkpath(scans);
    // Number 0 becomes DOC00001.TIF. The drawing loop and the INSERT both use this function, so a
    // record always names the file that was drawn for it.
    auto filedName = [&](int i) {
        return filed + QStringLiteral("/DOC%1.TIF").arg(i + 1, 5, 10, QLatin1Char('0'));
    };
    // Numbers 0 to 9 go to the filed folder; number 10 is the first waiting scan, SCAN0001.TIF.
    for (int i = 0; i < kFiled + kWaiting; ++i) {
        const QString path =
            i < kFiled
                ? filedName(i)
                : scans +
                      QStringLiteral("/SCAN%1.TIF").arg(i - kFiled + 1, 4, 10, QLatin1Char('0'));
        if (QFileInfo::exists(path)) continue;
        // The C locale keeps the month names English whatever the user's language.
        const QString shown = QLocale::c().toString(QDate::fromString(Received(i), Qt::ISODate),
                                                    QStringLiteral("MMMM d, yyyy"));
        // Page counts run 1, 2, 3, 1 and so on. The INSERT below repeats 1 + i % 3 for the Pages
        // field, so the two must change together.
        MakeLetterFile(path, kLetters[i], shown, 1 + i % 3, i);
        report << QStringLiteral("wrote %1").arg(path);
    }
    const QString database = base + QStringLiteral("/DEMO.MDB");
    if (!QFileInfo::exists(database)) {
        // Built under another name, so a run that breaks off leaves no half-filled DEMO.MDB that
        // the next run would take for finished.
        const QString building = base + QStringLiteral("/DEMO.MDB.new");
        QFile::remove(building);
        CreateArchive(building, QStringLiteral("Letters"),
                      {{"Sender", "TEXT(40)"},
                       {"Received", "DATETIME"},
                       {"Amount", "CURRENCY"},
                       {"Pages", "SHORT"},
                       {"Imagefile", "TEXT(255)"}});
        {
            // The block lets go of the database before its file is renamed.
            auto db = DefaultWorkspace()->OpenDatabase(building);
            // Only the filed letters get records. The amounts are made up from the number: 25.50
            // for number 0, 76.50 + 0.50 = 77.00 for number 2.
            for (int i = 0; i < kFiled; ++i)
                db->Execute(QStringLiteral(
                                "INSERT INTO Letters (Sender, Received, Amount, Pages, Imagefile) "
                                "VALUES (?, ?, ?, ?, ?)"),
                            {QString::fromUtf8(kLetters[i].sender), Received(i),
                             25.5 * (i + 1) + 0.25 * i, 1 + i % 3, filedName(i)});
        }
        if (!QFile::rename(building, database))
            throw Error(ErrorNumber::PermissionDenied,
                        QStringLiteral("Cannot create '%1'.").arg(database));
        report
            << QStringLiteral("created %1 (table Letters, %2 records)").arg(database).arg(kFiled);
    }
    const QString settings = SettingsPath(base, settingsName);
    // Existing settings are left wholly untouched, even if the images or the database were made
    // anew in this run.
    if (QFileInfo::exists(settings)) {
        report << QStringLiteral("kept the existing settings file %1").arg(settings);
        return report;
    }
    // Each entry is a section, a key and its value, in the order Profile::Write takes them.
    const QStringList keys[] = {{"Database", "Database", database},
                                {"Database", "Table", "Letters"},
                                {"EditSetup", "DestFile", filed},
                                {"EditSetup", "FileType", " 0"}};
    for (const QStringList& k : keys)
        if (!Profile::Write(k[0], k[1], k[2], settings))
            throw Error(ErrorNumber::PermissionDenied,
                        QStringLiteral("Cannot write '%1'.").arg(settings));
    report << QStringLiteral("wrote %1").arg(settings);
    return report;
}
} // namespace Demo
