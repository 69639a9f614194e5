// Benchmarks of the entry window on a 100,000-record archive, each against the bare
// SQLite work behind it measured in the same run:
//  1. showing the window as the user waits for it (ShowForm: table definition, binder on
//     the whole table, new record, shown and painted) vs opening the file, reading the
//     table's columns and its first row with bare SQLite into a window of a label and a
//     box per field built by hand, also a child window of the main frame's area, shown
//     and painted (and, printed only, the same hand-built window on its own);
//  2. the activation lookup of one image (the last row whose Imagefile equals the image,
//     its values in the boxes) vs a kept bare prepared select of those rows on the same
//     index, the last row's values into the same boxes; both after the same untimed load
//     of the image into the image window, and both sides' values checked;
// Each figure is followed by the part of it spent in the engine and the record binder.
//  3. a Confirm (save plus new record), against the 20 ms the clerk may wait.
// Usage: bench_editform [records]   (default 100000)
#include "bench/benchutil.h"
#include "imaging/frmimage.h"
#include "imaging/port.h"
#include "imaging/registry.h"
#include "indexing/editform.h"
#include "indexing/port.h"
#include "archive/dao.h"
#include "widgets/imageman.h"
#include "archive/sqltext.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/ports/indexingport.h"
#include "widgets/classicfont.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

using bench::WarmMedianMs;

void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(2);
    }
}

// Fills Docs with n rows; the rows at two places name the two real images.
void Fill(const QString& path, int n, const QString& imageA, const QString& imageB) {
    auto db = DefaultWorkspace()->OpenDatabase(path);
    sqlite3* h = db->Handle();
    Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(h,
                             "INSERT INTO Docs (Imagefile, Title, Author, Pages, Filed, Notes) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                             -1, &st, nullptr),
          h);
    for (int i = 0; i < n; ++i) {
        QByteArray file = QStringLiteral("/scan/batch%1/IMG%2.TIF")
                              .arg(i / 1000)
                              .arg(i, 5, 10, QChar('0'))
                              .toUtf8();
        if (i == n / 3) file = imageA.toUtf8();
        if (i == n / 3 + 1 || i == 2 * n / 3) file = imageB.toUtf8();
        const QByteArray title = QStringLiteral("Letter number %1").arg(i).toUtf8();
        sqlite3_bind_text(st, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, "A. Clerk", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 4, 1 + i % 7);
        sqlite3_bind_text(st, 5, "1997-02-15", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, "Filed without remarks.", -1, SQLITE_STATIC);
        Check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
}

// Notes a paint of a window or of anything in it.
class PaintWatch : public QObject {
public:
    QWidget* window = nullptr;
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && window &&
            (o == window || window->isAncestorOf(static_cast<QWidget*>(o))))
            painted = true;
        return false;
    }
};

// Processes events until window (found by find once it exists) has painted, at most 5 s.
void UntilPainted(const std::function<QWidget*()>& find) {
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    while (!watch.painted && t.elapsed() < 5000) {
        if (!watch.window) watch.window = find();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    qApp->removeEventFilter(&watch);
    if (!watch.painted) std::printf("a window was never painted\n");
}

// Opening the file, reading the table's columns and its first row with bare SQLite, and
// building by hand a window of a label and a box per field, the boxes filled with it,
// shown and painted. The window is a child of the main frame's area, captioned as ours,
// when inArea (as the user sees ours: framed, inside the main window); otherwise a
// window of its own (how this row was measured first, for comparison).
void BareLoad(const QString& path, bool inArea) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    QStringList names;
    sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info('Docs')", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    std::vector<QLineEdit*> boxes;
    for (int i = 0; i < names.size(); ++i) {
        grid->addWidget(new QLabel(names[i]), i, 0);
        boxes.push_back(new QLineEdit);
        grid->addWidget(boxes.back(), i, 1);
    }
    sqlite3_prepare_v2(db, "SELECT * FROM Docs ORDER BY rowid LIMIT 1", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st) && c < int(boxes.size()); ++c)
            boxes[size_t(c)]->setText(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    QWidget* window = body;
    if (inArea) {
        window = MainMdiArea()->addSubWindow(body);
        window->setWindowTitle(QStringLiteral("Data Edit and Indexing"));
    }
    PaintWatch watch;
    watch.window = window;
    qApp->installEventFilter(&watch);
    window->show();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    qApp->removeEventFilter(&watch);
    delete window;
}

// The rows of one image with bare SQLite: one kept prepared statement on the archive's
// NOCASE index of Imagefile, bound and read to the end, the last row's values into the
// boxes of a shown window as text (the entry window's lookup does the same and then checks each row's
// Unicode case-blind equality).
struct BareLookup {
    sqlite3_stmt* st = nullptr;
    QWidget window; // shown, as the entry window's boxes are
    std::vector<QLineEdit*> boxes;
    explicit BareLookup(sqlite3* db) {
        sqlite3_prepare_v2(db,
                           "SELECT rowid, * FROM Docs WHERE Imagefile = ?1 COLLATE NOCASE "
                           "ORDER BY rowid DESC",
                           -1, &st, nullptr);
        auto* grid = new QGridLayout(&window);
        for (int c = 1; c < sqlite3_column_count(st); ++c) {
            boxes.push_back(new QLineEdit);
            grid->addWidget(boxes.back(), c, 0);
        }
        window.show();
    }
    ~BareLookup() { sqlite3_finalize(st); }
    int operator()(const QString& image) {
        sqlite3_reset(st);
        const QByteArray v = image.toUtf8();
        sqlite3_bind_text(st, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (rows == 0) // the last row
                for (int c = 1; c < sqlite3_column_count(st); ++c)
                    boxes[size_t(c - 1)]->setText(QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                        sqlite3_column_bytes(st, c)));
            ++rows;
        }
        return rows;
    }
};

int Records = 0; // as run

// goal: the ratio to meet; -1 a row without one; 0 no row.
void Report(const char* what, double ours, double bare, double goal = 0) {
    std::printf("%-34s %9.3f ms   bare %9.3f ms   ratio %6.2f\n", what, ours, bare,
                bare > 0 ? ours / bare : 0.0);
    if (goal != 0)
        bench::BenchRowMs(std::string("entry window: ") + what + " (" + std::to_string(Records) +
                              " records)",
                          ours, bare, std::max(goal, 0.0));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own style and font, as the user sees the window (both sides).
    ApplyClassicFont();
    const int records = argc > 1 ? std::max(10, atoi(argv[1])) : 100000;
    Records = records;
    const QString fixtures = QStringLiteral(FILOMAT_TESTDATA);
    const QString imageA = fixtures + QStringLiteral("/tiff/group4_6x4.tif");
    const QString imageB = fixtures + QStringLiteral("/tiff/group3_1d.tif");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.mdb"));
    CreateArchive(path, QStringLiteral("Docs"),
                  {{"Imagefile", "TEXT(255)"},
                   {"Title", "TEXT(50)"},
                   {"Author", "TEXT(30)"},
                   {"Pages", "LONG"},
                   {"Filed", "DATETIME"},
                   {"Notes", "MEMO"}});
    Fill(path, records, imageA, imageB);

    MDIForm1 main;
    App().DatabaseName = path;
    App().TableName = QStringLiteral("Docs");
    App().IniFile = dir.filePath(QStringLiteral("filomat.ini"));
    InstallIndexingPort();
    InstallImagingPort();
    main.show();
    std::printf("Entry window on %d records\n", records);

    // 1. Showing the window, to its first paint.
    const auto showOurs = [] {
        Indexing().ShowEditform();
        UntilPainted([]() -> QWidget* { return Editform::Instance(); });
    };
    const auto unload = [] {
        App().Unload(QStringLiteral("Editform"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    const auto [load, bareLoad] =
        bench::PairedMs(20, showOurs, [&] { BareLoad(path, true); }, unload);
    Report("window shown and painted", load, bareLoad, 2.0);
    // The same against the hand-built window shown on its own, outside the main window.
    const auto [loadAgain, bareAlone] =
        bench::PairedMs(20, showOurs, [&] { BareLoad(path, false); }, unload);
    Report("  against a window of its own", loadAgain, bareAlone);
    // Of which the database work: open, table definition, binder on the table, new record.
    const double loadData = WarmMedianMs(20, [&] {
        auto db = DefaultWorkspace()->OpenDatabase(path);
        auto def = db->TableDefByName(QStringLiteral("Docs"));
        Datacontrol binder;
        std::vector<std::unique_ptr<QLineEdit>> boxes;
        for (const FieldInfo& f : def->Fields()) {
            boxes.push_back(std::make_unique<QLineEdit>());
            binder.Bind(boxes.back().get(), f.Name);
        }
        binder.SetDatabaseName(path);
        binder.SetRecordSource(QStringLiteral("Docs"));
        binder.Refresh();
        binder.Recordset().AddNew();
    });
    Report("  of which the database work", loadData, bareLoad);

    // 2. Activation lookup: the image on screen alternates, so every activation looks up.
    Indexing().ShowEditform();
    Editform* form = Editform::Instance();
    NewImageWindow();
    frmImage* window = App().CurrentImage;
    bool toA = true;
    auto nextImage = [&] {
        const QString image = toA ? imageA : imageB;
        toA = !toA;
        window->ImageMan1()->SetFileName(image);
        App().CurrentImageFile = image;
    };
    sqlite3* bareDb = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &bareDb, SQLITE_OPEN_READWRITE, nullptr);
    int rows = 0;
    BareLookup bare(bareDb);
    // Both sides after the same untimed image load; each step looks up the image loaded,
    // the two of a pair the same image, one pair's the other of the next.
    int loads = 0;
    auto pairImage = [&] {
        if (loads++ % 2 == 0) nextImage();
        else window->ImageMan1()->SetFileName(App().CurrentImageFile);
    };
    const auto [lookup, bareLookup] = bench::PairedMs(
        50, [&] { form->Activate(); }, [&] { rows += bare(App().CurrentImageFile); }, pairImage);
    // The last row of each image: its title on both sides.
    bool same = true;
    for (int k = 0; k < 2; ++k) {
        nextImage();
        form->Activate();
        const int last = App().CurrentImageFile == imageA ? records / 3 : 2 * records / 3;
        const QString title = QStringLiteral("Letter number %1").arg(last);
        bool ours = false;
        for (int i = 0; i < Editform::EntryCount; ++i)
            if (form->Entry(i) && form->Entry(i)->text() == title) ours = true;
        bare(App().CurrentImageFile);
        same = same && ours && bare.boxes[1]->text() == title;
    }
    Report(same ? "activation lookup" : "activation lookup (OUTPUT WRONG)", lookup, bareLookup, 1.5);
    // Of which the binder's own part: the new source run and the move to its last row.
    Datacontrol& binder = form->Binder();
    const double refresh = WarmMedianMs(
        50,
        [&] {
            const auto l = SqlText::EqualsLookup(QStringLiteral("Docs"),
                                                 QStringLiteral("Imagefile"), toA ? imageA : imageB);
            binder.SetRecordSource(l.statement, l.params);
            binder.RefreshAtLast();
        },
        [&] { toA = !toA; });
    Report("  of which the binder", refresh, bareLookup);
    if (rows == 0) std::printf("(the bare lookup found no rows)\n");

    // 3. Confirm: save plus new record.
    int n = 0;
    const double confirm = WarmMedianMs(
        50, [&] { form->Confirm(); },
        [&] {
            for (int i = 0; i < 3; ++i)
                form->Entry(i)->setText(QStringLiteral("bench %1 %2").arg(i).arg(++n));
            form->Entry(3)->setText(QStringLiteral("4"));
            form->Entry(4)->setText(QStringLiteral("1997-02-15"));
        });
    std::printf("%-34s %9.3f ms   (limit 20 ms)\n", "confirm (save + new record)", confirm);
    std::printf("records now %d, RecordCommandFailed %d\n",
                form->Binder().Recordset().RecordCount(), int(App().RecordCommandFailed));
    App().Unload(QStringLiteral("Editform"));
    sqlite3_close_v2(bareDb);
    return 0;
}
