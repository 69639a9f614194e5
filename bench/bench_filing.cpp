// The indexing loop's one keystroke, Update+Commit+Next (Ctrl+Shift+F12), measured on
// A4 300-dpi bilevel scans filed as Group 4 TIFF into an archive of 100,000 records,
// against the sum of its parts measured bare in the same run:
//   libtiff G4 encode and write of the page, one SQLite insert into the archive, and
//   the decode of the next scan.
// The scans are uncompressed bilevel BMP files (filing encodes them to G4), or with
// --g4-scans G4 TIFF files (filing copies the compressed page as it is). With --auto-del
// "Auto-Del" is ticked: each filed page leaves its scan, and G4 scans hold two pages, so
// that every other cycle rewrites a scan without its filed page.
// Usage: bench_filing [--g4-scans] [--auto-del] [G4 TIFF page]
//        (default page: the fixtures' tiff/G4.TIF)
#include "app/wiring.h"
#include "bench/baretiff.h"
#include "bench/benchutil.h"
#include "imaging/browsing.h"
#include "imaging/frmimage.h"
#include "imaging/opening.h"
#include "indexing/chains.h"
#include "indexing/editform.h"
#include "indexing/filingframe.h"
#include "archive/dao.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "image/imagecodec.h"
#include "widgets/imageman.h"
#include "image/scaletogrey.h"
#include "system/system.h"
#include "shell/appstate.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <tiffio.h>
#include <vector>

namespace {
constexpr int Records = 100000;
constexpr int Cycles = 15;

using bench::BareG4Write;
using bench::Middle;
using bench::TimeMs;

// The page's packed 1-bit rows (min-is-white) as libtiff decodes them.
std::vector<uint8_t> DecodeBits(const QString& path, uint32_t* w, uint32_t* h) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return {};
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, h);
    const tmsize_t line = TIFFScanlineSize(tif);
    std::vector<uint8_t> bits(size_t(line) * *h);
    for (uint32_t y = 0; y < *h; ++y)
        TIFFReadScanline(tif, bits.data() + size_t(y) * line, y, 0);
    TIFFClose(tif);
    return bits;
}

uint16_t Compression(const QString& path) {
    uint16_t c = 0;
    if (TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r")) {
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &c);
        TIFFClose(tif);
    }
    return c;
}

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        std::exit(1);
    }
}

// The archive opened through the engine, whose connection knows the archive's collation.
std::shared_ptr<Database> Open(const QString& archive) {
    return DefaultWorkspace()->OpenDatabase(archive);
}

void Fill(const QString& archive) {
    const auto handle = Open(archive);
    sqlite3* db = handle->Handle();
    Exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Docs (Imagefile, Title, Pages) VALUES (?, ?, ?)", -1, &st,
                       nullptr);
    for (int i = 0; i < Records; ++i) {
        const QByteArray path =
            QStringLiteral("/archive/old/D%1.tif").arg(i, 7, 10, QChar('0')).toUtf8();
        const QByteArray title = QStringLiteral("Document %1").arg(i).toUtf8();
        sqlite3_bind_text(st, 1, path.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, title.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, i % 9 + 1);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
}

double BareInsert(const QString& archive, int n) {
    const auto handle = Open(archive);
    sqlite3* db = handle->Handle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Docs (Imagefile, Title, Pages) VALUES (?, ?, ?)", -1, &st,
                       nullptr);
    std::vector<double> t;
    for (int i = 0; i < n; ++i) {
        const QByteArray path = QStringLiteral("/bare/B%1.tif").arg(i).toUtf8();
        t.push_back(TimeMs([&] {
            sqlite3_bind_text(st, 1, path.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, "bare", -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 3, 1);
            sqlite3_step(st);
            sqlite3_reset(st);
        }));
    }
    sqlite3_finalize(st);
    Exec(db, "DELETE FROM Docs WHERE Title = 'bare'");
    return Middle(t);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TIFFSetWarningHandler(nullptr);
    QStringList args = app.arguments().mid(1);
    const bool g4Scans = args.removeAll(QStringLiteral("--g4-scans")) > 0;
    const bool autoDel = args.removeAll(QStringLiteral("--auto-del")) > 0;
    const QString page =
        !args.isEmpty() ? args.first() : QStringLiteral(FILOMAT_TESTDATA "/tiff/G4.TIF");
    QTemporaryDir dir;
    const QString scans = dir.filePath("scans"), docs = dir.filePath("docs");
    QDir().mkpath(scans);
    QDir().mkpath(docs);

    // The scans, as a scanner leaves them.
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> bits = DecodeBits(page, &w, &h);
    if (bits.empty()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(page));
        return 1;
    }
    const ImagePage scan = Codecs::Open(page)->ReadPage(0);
    QStringList scanPaths;
    for (int i = 0; i <= Cycles + 6; ++i) {
        scanPaths << QDir(scans).filePath(
            QStringLiteral("SCAN%1.%2").arg(i, 4, 10, QChar('0')).arg(g4Scans ? "TIF" : "BMP"));
        if (g4Scans) {
            BareG4Write(scanPaths.last(), "w", bits.data(), w, h);
            if (autoDel) BareG4Write(scanPaths.last(), "a", bits.data(), w, h);
        } else
            Codecs::WritePage(scanPaths.last(), scan, false);
    }

    const QString archive = dir.filePath("archive.mdb");
    CreateArchive(archive, "Docs",
                  {{"Imagefile", "TEXT(255)"}, {"Title", "TEXT(50)"}, {"Pages", "LONG"}});
    Fill(archive);

    // The bare parts.
    std::vector<double> enc, dec;
    for (int i = 0; i < Cycles; ++i) {
        const QString out = dir.filePath(QStringLiteral("bare%1.tif").arg(i));
        // The write flushed, as filing flushes the new file before it takes its place.
        enc.push_back(TimeMs([&] {
            BareG4Write(out, "w", bits.data(), w, h);
            bench::FlushFile(out);
        }));
        // The next scan decoded and its visible part painted at 48 % (scale-to-grey).
        dec.push_back(TimeMs([&] {
            QImage next;
            if (g4Scans) {
                uint32_t sw = 0, sh = 0;
                const std::vector<uint8_t> rows = DecodeBits(scanPaths[i], &sw, &sh);
                next = QImage(int(sw), int(sh), QImage::Format_Mono);
                const size_t line = (sw + 7) / 8;
                for (uint32_t y = 0; y < sh && !rows.empty(); ++y)
                    memcpy(next.scanLine(int(y)), rows.data() + y * line, line);
                next.setColorTable({0xFFFFFFFF, 0xFF000000});
            } else {
                next = QImageReader(scanPaths[i]).read().convertToFormat(QImage::Format_Mono);
            }
            if (next.isNull()) std::exit(2);
            const QRect visible(0, 0, std::min(1500, int(next.width() * 0.48)), 900);
            const QImage shown =
                ScaleMonoToGrey(next, 0.48, 0.48, visible, QImage::Format_RGB32);
            QImage canvas(visible.size(), QImage::Format_RGB32);
            QPainter(&canvas).drawImage(0, 0, shown);
        }));
    }
    const double bareEncode = Middle(enc), bareDecode = Middle(dec);
    const double bareInsert = BareInsert(archive, Cycles);

    // The program: main window, image window on the first scan, entry window on the archive.
    ScriptedDialogs dialogs; // answers every message with its first button, and records it
    ScriptedDialogs::Scope scope(dialogs);
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(1600, 1000);
    main.show();
    AppState& a = App();
    a.MainWindow = &main;
    const char* names[15] = {"tif",   "bmp",   "pcx", "dcx", "jpg", "(res)", "(res)", "(res)",
                             "(res)", "(res)", "gif", "tga", "img", "COPY",  "TIFF"};
    for (int i = 0; i < 15; ++i)
        a.FileTypeNames[i] = QString::fromLatin1(names[i]);
    a.DestFileType = "tif";
    a.ZoomFactor = 1;
    a.Magnification = 48;
    a.ScaleMethod = 3;
    a.IniFile = dir.filePath("filomat.ini");
    a.AppPath = dir.path() + '/';
    a.DatabaseName = archive;
    a.TableName = "Docs";
    WireSubsystems();
    EnsureImageWindow();
    LoadImageFile(scanPaths[0]);
    Editform* form = Editform::ShowForm();
    if (!form) return 3;
    a.DestDirectory = docs + '/';
    form->Filing()->ShowChosenDirectory();
    form->Filing()->Filenamebox()->setText("ABC00001");
    form->Filing()->Autodelete()->setChecked(autoDel);
    QApplication::processEvents();

    std::vector<double> cycle;
    for (int i = 0; i < Cycles; ++i) {
        form->Entry(1)->setText(QStringLiteral("scan %1").arg(i));
        form->Entry(2)->setText("1");
        cycle.push_back(TimeMs([&] {
            UpdateCommitNext();
            QApplication::processEvents(); // the repaint of the new page
        }));
        if (!dialogs.messages().isEmpty() || a.RecordCommandFailed) {
            std::fprintf(stderr, "cycle %d stopped: %s\n", i,
                         dialogs.messages().isEmpty() ? "failed"
                                                      : qPrintable(dialogs.messages()[0].text));
            return 4;
        }
        form->Filing()->Nextnumberbox()->click();
    }
    // Where the time goes: the chain's steps one by one on further scans.
    std::vector<double> tEvents, tSave, tCommit, tConfirm, tNext, tShow, tPaint;
    for (int i = 0; i < 5 && a.RecordCommandFailed == 0; ++i) {
        form->Entry(1)->setText(QStringLiteral("step %1").arg(i));
        tCommit.push_back(TimeMs([&] { form->Filing()->CommitNew(); }));
        tEvents.push_back(TimeMs([&] { System::DoEvents(); }));
        // (A G4 page is saved by copying it from its scan, which Auto-Del may have deleted.)
        if (!autoDel)
            tSave.push_back(TimeMs([&] {
                ImageMan* im = a.CurrentImage->ImageMan1();
                im->SetAppendPage(1);
                im->SaveToFile(dir.filePath(QStringLiteral("direct%1.tif").arg(i)));
            }));
        tConfirm.push_back(TimeMs([&] { form->Confirm(); }));
        tEvents.push_back(TimeMs([&] { System::DoEvents(); }));
        tNext.push_back(TimeMs([&] { OpenNextFile(); }));
        tEvents.push_back(TimeMs([&] { System::DoEvents(); }));
        tShow.push_back(TimeMs([&] { Editform::ShowForm(); }));
        tPaint.push_back(TimeMs([&] { QApplication::processEvents(); }));
        form->Filing()->Nextnumberbox()->click();
    }
    const QString filed = QDir(docs).filePath("ABC00001.tif");
    const double whole = Middle(cycle), parts = bareEncode + bareInsert + bareDecode;
    std::printf("page %ux%u from %s scans%s, archive %d records, %d cycles (medians)\n", w, h,
                g4Scans ? "G4 TIFF" : "bilevel BMP",
                autoDel ? (g4Scans ? " of two pages, Auto-Del" : ", Auto-Del") : "", Records,
                Cycles);
    std::printf("  bare G4 encode+write+flush %8.2f ms\n", bareEncode);
    std::printf("  bare SQLite insert     %8.2f ms\n", bareInsert);
    std::printf("  bare next scan decode+paint %8.2f ms\n", bareDecode);
    std::printf("  sum of the parts       %8.2f ms\n", parts);
    std::printf("  Ctrl+Shift+F12 cycle   %8.2f ms   ratio %.2f (limit 1.5), filed as %s\n", whole,
                whole / parts, Compression(filed) == COMPRESSION_CCITTFAX4 ? "G4" : "NOT G4");
    if (!tCommit.empty())
        std::printf("  steps: commit %.2f, confirm %.2f, next file %.2f, entry window %.2f, "
                    "repaint %.2f ms; the component's own save %.2f ms\n"
                    "  pending events between steps:",
                    Middle(tCommit), Middle(tConfirm), Middle(tNext), Middle(tShow), Middle(tPaint),
                    tSave.empty() ? 0.0 : Middle(tSave));
    for (double t : tEvents)
        std::printf(" %.2f", t);
    std::printf(" ms\n");
    bench::BenchRowMs(std::string("Ctrl+Shift+F12 cycle, ") + (g4Scans ? "G4 TIFF" : "bilevel BMP") +
                          (autoDel ? " Auto-Del" : "") +
                          " scans to G4, " + std::to_string(Records) + " records, vs bare parts" +
                          (Compression(filed) == COMPRESSION_CCITTFAX4 ? "" : " (OUTPUT WRONG: not G4)"),
                      whole, parts, 1.5);
    return 0;
}
