// Benchmarks of the Search Lite window on a 100,000-record archive, each against the bare
// work behind it measured in the same run:
//  1. a STARTS WITH search returning 10,000 rows, from F8 to the filled grid, against the
//     bare SQLite query with its values converted to the rows' texts;
//  2. a search returning all 100,000 rows: how soon Esc, pressed during the fill, gets
//     its question, and the grid's memory against the size of its texts;
//  3. stepping to the next result image against loading and showing that image alone.
// Usage: bench_query [records]   (default 100000; QT_QPA_PLATFORM=offscreen without a display)
#include "bench/benchutil.h"
#include "imaging/frmimage.h"
#include "imaging/port.h"
#include "imaging/registry.h"
#include "archive/dao.h"
#include "widgets/classicfont.h"
#include "widgets/dialogs.h"
#include "widgets/grid.h"
#include "image/imagecodec.h"
#include "widgets/imageman.h"
#include "query/litesearch.h"
#include "query/port.h"
#include "query/querynavigation.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/ports/queryport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>
#include <thread>
#include <utility>

namespace {
using bench::Middle;
using bench::TimeMs;

void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(2);
    }
}

// A letter-size page at 200 dpi with text-like strokes, as Group 4.
void WriteScan(const QString& path, int seed) {
    ImagePage page;
    page.image = QImage(1700, 2200, QImage::Format_Mono);
    page.image.fill(0);
    for (int y = 200; y < 2000; y += 40)
        for (int x = 150; x < 1550; x += 7)
            if ((x * 31 + y * 17 + seed) % 5 != 0)
                for (int dy = 0; dy < 18; ++dy)
                    page.image.setPixel(x, y + dy, 1);
    page.dpiX = page.dpiY = 200;
    page.colorCount = 2;
    page.bitsPerPixel = 1;
    Codecs::WritePage(path, page, false, QStringLiteral("tif"));
}

// n letters; every tenth sender starts with "Mil", and those alternate between two scans.
void Fill(const QString& path, int n, const QString& scanA, const QString& scanB) {
    auto db = DefaultWorkspace()->OpenDatabase(path);
    sqlite3* h = db->Handle();
    Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(h,
                             "INSERT INTO Letters (Sender, Received, Amount, Pages, Notes, "
                             "Imagefile) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                             -1, &st, nullptr),
          h);
    static const char* const others[] = {"Baker", "Jones", "Smith", "Green", "Adams",
                                         "Clark", "Young", "Brown", "Evans"};
    for (int i = 0; i < n; ++i) {
        const QByteArray sender = (i % 10 == 0 ? QStringLiteral("Miller & Sons %1").arg(i)
                                               : QStringLiteral("%1 Ltd %2").arg(others[i % 9]).arg(i))
                                      .toUtf8();
        const QByteArray date = QDate(1990, 1, 1).addDays(i % 9000).toString(Qt::ISODate).toUtf8();
        const QByteArray notes = QStringLiteral("Filed with the batch %1").arg(i / 500).toUtf8();
        const QByteArray file =
            (i % 10 == 0 ? ((i / 10) % 2 ? scanB : scanA)
                         : QStringLiteral("/scan/batch%1/IMG%2.TIF").arg(i / 1000).arg(i, 6, 10, QChar('0')))
                .toUtf8();
        sqlite3_bind_text(st, 1, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, (i % 1000) * 1.25);
        sqlite3_bind_int(st, 4, 1 + i % 12);
        sqlite3_bind_text(st, 5, notes.constData(), int(notes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, file.constData(), int(file.size()), SQLITE_TRANSIENT);
        Check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
}

// The bare work of the search on a connection of SQLite's own, opened once as the
// window's is: the select, every value converted to the text the grid shows (numbers
// without group separators in the regional form, whole ones without decimals; dates as
// stored; texts as they are) and the row texts joined by tabs.
class BareSearch {
public:
    explicit BareSearch(const QString& path) {
        Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &h_, SQLITE_OPEN_READONLY,
                              nullptr),
              h_);
        shown_.setNumberOptions(QLocale::OmitGroupSeparator);
        isC_ = shown_.language() == QLocale::C;
    }
    ~BareSearch() { sqlite3_close(h_); }

    int Run(QStringList* rows) {
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(h_,
                                 "SELECT Sender, Received, Amount, Pages, Notes, Imagefile FROM "
                                 "Letters WHERE Sender LIKE ?1",
                                 -1, &st, nullptr),
              h_);
        sqlite3_bind_text(st, 1, "Mil%", -1, SQLITE_STATIC);
        rows->clear();
        QString row;
        while (sqlite3_step(st) == SQLITE_ROW) {
            row.clear();
            for (int c = 0; c < 6; ++c) {
                if (c > 0) row += QLatin1Char('\t');
                row += Text(st, c);
            }
            rows->append(row);
        }
        sqlite3_finalize(st);
        return int(rows->size());
    }

private:
    QString Number(qint64 v) const { return isC_ ? QString::number(v) : shown_.toString(v); }
    QString Text(sqlite3_stmt* st, int c) const {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_NULL:
            return QString();
        case SQLITE_INTEGER:
            return Number(sqlite3_column_int64(st, c));
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(st, c);
            if (std::fabs(v) < 1e15 && v == std::trunc(v)) return Number(qint64(v));
            return isC_ ? QString::number(v, 'g', QLocale::FloatingPointShortest)
                        : shown_.toString(v, 'g', QLocale::FloatingPointShortest);
        }
        default:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                     sqlite3_column_bytes(st, c));
        }
    }

    sqlite3* h_ = nullptr;
    QLocale shown_;
    bool isC_ = false;
};

// The grid's result rows as tab-joined texts, to hold against the bare ones.
QStringList GridRows(const Grid& g) {
    QStringList rows;
    for (int r = 1; r < g.Rows() - 1; ++r) {
        QString row;
        for (int c = 0; c < g.Cols(); ++c) {
            if (c > 0) row += QLatin1Char('\t');
            row += g.TextAt(r, c);
        }
        rows << row;
    }
    return rows;
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
    int count = 0;
};

qint64 HeapInUse() {
    return qint64(mallinfo2().uordblks);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own style and font, as the user sees the windows (both sides).
    ApplyClassicFont();
    const int records = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;

    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(QStringLiteral("letters.mdb"));
    const QString scanA = QDir(tmp.path()).filePath(QStringLiteral("A.tif"));
    const QString scanB = QDir(tmp.path()).filePath(QStringLiteral("B.tif"));
    WriteScan(scanA, 0);
    WriteScan(scanB, 3);
    CreateArchive(path, QStringLiteral("Letters"),
                  {{"Sender", "TEXT(40)"}, {"Received", "DATETIME"}, {"Amount", "CURRENCY"},
                   {"Pages", "SHORT"}, {"Notes", "TEXT(60)"}, {"Imagefile", "TEXT(255)"}});
    Fill(path, records, scanA, scanB);

    ScriptedDialogs dialogs;
    ScriptedDialogs::Scope scope(dialogs);
    InstallImagingPort();
    InstallQueryPort();
    MDIForm1 main;
    main.resize(1280, 960);
    main.show();
    AppState& a = App();
    a.DatabaseName = path;
    a.TableName = QStringLiteral("Letters");
    a.Magnification = 48;
    a.ZoomFactor = 1;
    a.ScaleMethod = 3;
    a.StartupWidth = 12000;
    a.StartupHeight = 10000;
    Query().ShowLitesearch();
    Litesearch* w = Litesearch::Instance();
    Grid* g = w->Thegrid();
    app.processEvents();

    // 1. F8 to the filled grid, against the bare query and text conversion; the two
    // alternate so that both see the same cache.
    auto search = [&](int field, int op, const QString& filter) {
        w->Fieldbox(0)->setCurrentIndex(field);
        w->Operatorbox(0)->setCurrentIndex(op);
        w->criteriabox(0)->setText(filter);
        w->criteriabox(1)->clear();
        w->RunQuery();
        app.processEvents(); // the rows reach the view
    };
    QStringList bareRows;
    BareSearch bareSearch(path);
    std::vector<double> ours, bare;
    for (int run = 0; run < 15; ++run) {
        ours.push_back(TimeMs([&] { search(0, 1, QStringLiteral("Mil")); }));
        bare.push_back(TimeMs([&] { bareSearch.Run(&bareRows); }));
    }
    const int found = g->Rows() - 2;
    // The two did the same work only when they end with the same texts.
    if (GridRows(*g) != bareRows) {
        std::fprintf(stderr, "the grid's rows differ from the bare query's texts\n");
        return 1;
    }
    // Where the time goes: the engine's cursor with the texts, and the grid's inserts.
    std::vector<double> engine, inserts;
    for (int run = 0; run < 5; ++run) {
        QStringList texts;
        engine.push_back(TimeMs([&] {
            auto c = a.QueryDatabase->OpenQuery(
                QStringLiteral("SELECT \"Sender\", \"Received\", \"Amount\", \"Pages\", "
                               "\"Notes\", \"Imagefile\" FROM \"Letters\" WHERE (\"Sender\" LIKE ?)"),
                {QStringLiteral("Mil%")});
            QString row;
            for (; !c->Eof(); c->MoveNext()) {
                row.clear();
                for (int j = 0; j < 6; ++j) {
                    if (j) row += QLatin1Char('\t');
                    row += c->Text(j);
                }
                texts << row;
            }
        }));
        Grid scratch;
        scratch.SetCols(7);
        inserts.push_back(TimeMs([&] {
            int i = 1;
            for (const QString& r : texts)
                scratch.AddItem(r, i++);
            app.processEvents();
        }));
    }
    std::printf("Search Lite on %d records\n", records);
    std::printf("1. STARTS WITH 'Mil' (%d rows, bare %d)\n", found, int(bareRows.size()));
    std::printf("   F8 to filled grid:                 %8.2f ms\n", Middle(ours));
    std::printf("   bare SQLite query + text:          %8.2f ms   ratio %.2f\n", Middle(bare),
                Middle(ours) / Middle(bare));
    std::printf("   of which engine cursor + text:     %8.2f ms; grid inserts %.2f ms\n",
                Middle(engine), Middle(inserts));
    bench::BenchRowMs("Search Lite F8 to filled grid vs bare SQLite query + text", Middle(ours),
                      Middle(bare), 1.5);

    // 3. Stepping to the next result image against loading and showing it alone.
    Litesearch::ShowForm();
    w->ShowCurrentImage();
    ImageMan* im = App().CurrentImage->ImageMan1();
    // Rounds of steps and of bare loads in turn; each round's mean per image, and the
    // middle round of each. Each step, as each bare load, is shown before the next: its
    // pending events (the image's and the caption's repaint) are its work.
    const int rounds = 11, perRound = 20;
    const int firstRow = g->Row();
    std::vector<double> steps, loads;
    for (int r = 0; r < rounds; ++r) {
        steps.push_back(TimeMs([&] {
                            for (int i = 0; i < perRound; ++i) {
                                OpenNextQueryImage();
                                app.processEvents();
                            }
                        }) /
                        perRound);
        loads.push_back(TimeMs([&] {
                            for (int i = 0; i < perRound; ++i) {
                                im->SetFileName(i % 2 ? scanA : scanB);
                                im->Refresh();
                                app.processEvents();
                            }
                        }) /
                        perRound);
    }
    // Both did the whole work only when ours ends on the row it stepped to (one more step
    // after the timed ones, as the bare loads came last), showing that row's image under
    // its caption, painted as the bare side paints the same file.
    OpenNextQueryImage();
    app.processEvents();
    const QString shownFile = im->FileName();
    const QImage shown = im->grab().toImage();
    const bool stepped = g->Row() == firstRow + rounds * perRound + 1 &&
                         shownFile == g->RowData(g->Row()) &&
                         App().CurrentImage->windowTitle().startsWith(g->Text());
    im->SetFileName(shownFile == scanA ? scanB : scanA);
    im->Refresh();
    app.processEvents();
    im->SetFileName(shownFile);
    im->Refresh();
    app.processEvents();
    const bool same = stepped && im->grab().toImage() == shown;
    // How often one step and one bare load paint the image: once each, when only what
    // changed is painted.
    PaintCounter painted(im);
    OpenNextQueryImage();
    app.processEvents();
    const int stepPaints = std::exchange(painted.count, 0);
    im->SetFileName(im->FileName() == scanA ? scanB : scanA);
    im->Refresh();
    app.processEvents();
    const int loadPaints = painted.count;
    const double stepMs = Middle(steps);
    const double loadMs = Middle(loads);
    std::printf("3. next result image (%d steps)\n", rounds * perRound);
    std::printf("   OpenNextQueryImage:                %8.3f ms\n", stepMs);
    std::printf("   load and show alone:               %8.3f ms   ratio %.2f\n", loadMs,
                stepMs / loadMs);
    std::printf("   image painted per step %d, per bare load %d\n", stepPaints, loadPaints);
    bench::BenchRowMs(std::string("Search Lite next result image vs load and show alone") +
                          (same ? "" : " (OUTPUT WRONG)"),
                      stepMs, loadMs, 1.1);

    // 2. Every record: Esc pressed from another thread 20 ms into the fill (well before its
    // end), answered Yes.
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> pressed{-1};
    qint64 asked = -1;
    dialogs.onCall = [&](const ScriptedDialogs::Call& c) {
        if (c.text == QLatin1String("Are you sure you want to stop?")) asked = clock.nsecsElapsed();
    };
    dialogs.answer(MsgResult::Yes);
    // The event is made here: a key event made on another thread would give Qt's
    // keyboard device a parent on the wrong thread.
    auto* esc = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    std::thread presser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pressed = clock.nsecsElapsed();
        QCoreApplication::postEvent(g, esc);
    });
    search(3, 4, QStringLiteral("0"));
    presser.join();
    std::printf("2. IS MORE/EQUALTHAN 0 (every record)\n");
    if (asked > 0 && pressed > 0)
        std::printf("   Esc to question:                   %8.2f ms   (%d rows filled)\n",
                    double(asked - pressed) / 1e6, g->Rows() - 2);
    else
        std::printf("   Esc to question: the fill ended before the key (%d rows)\n", g->Rows() - 2);
    dialogs.onCall = nullptr;

    // The grid's memory with every record in it.
    w->RunQuery(); // cut back
    search(0, 1, QStringLiteral("no such sender"));
    const qint64 before = HeapInUse();
    search(3, 4, QStringLiteral("0"));
    const qint64 after = HeapInUse();
    const double textMb = double(g->TextChars()) * 2 / 1e6;
    std::printf("   grid of %d rows: texts %.1f MB, row store %.1f MB (%.2f x), heap growth %.1f MB "
                "(%.2f x)\n",
                g->Rows() - 2, textMb, double(g->StoreBytes()) / 1e6,
                double(g->StoreBytes()) / 1e6 / textMb, double(after - before) / 1e6,
                double(after - before) / 1e6 / textMb);
    return 0;
}
