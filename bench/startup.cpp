// Benchmarks of the program's start:
//   1. the program started as a whole process (bench_startup --child, which does what the
//      program's main does) with the demo archive (made by filomat-archive demo in its
//      folder) to the first paint of its main window, against barewindow (Qt
//      Widgets alone, a main window with an MDI area) started the same way; and against
//      that window with a menu bar (Qt's font set-up), also with the program's libraries;
//   2. within one process, start-up to the first painted frame against a bare window;
//   3. LoadSettings on a settings file of 200 keys against reading and parsing that file's
//      200 keys into a table.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "shell/startup.h"
#include "app/wiring.h"
#include "bench/benchutil.h"
#include "bench/process.h"
#include "widgets/classicfont.h"
#include "widgets/dialogs.h"
#include "shell/imagetoolbar.h"
#include "shell/appstate.h"
#include "shell/loadsettings.h"
#include "shell/mdiform1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <cstdlib>
#include <QMainWindow>
#include <QMdiArea>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// Notes the first paint of a window or of anything in it.
class PaintWatch : public QObject {
public:
    QWidget* window = nullptr;
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() &&
            (o == window || window->isAncestorOf(static_cast<QWidget*>(o))))
            painted = true;
        return false;
    }
};

// Milliseconds from creating a window to its first painted frame.
double firstFrame(const std::function<QWidget*()>& create) {
    QElapsedTimer t;
    t.start();
    QWidget* w = create();
    PaintWatch watch;
    watch.window = w;
    qApp->installEventFilter(&watch);
    w->showMaximized();
    while (!watch.painted && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    qApp->removeEventFilter(&watch);
    if (!watch.painted) std::printf("no frame shown\n");
    const double ms = t.nsecsElapsed() / 1e6;
    delete w;
    QCoreApplication::processEvents();
    return ms;
}

using bench::Middle;

void report(const char* what, double measured, const char* baseline, double base) {
    std::printf("%-34s %9.3f ms   %-30s %9.3f ms   ratio %.2f\n", what, measured, baseline, base,
                measured / base);
    bench::BenchRowMs(std::string(what) + " vs " + baseline, measured, base);
}

QByteArray settingsOf200Keys() {
    QByteArray s = "[Windows]\r\nWidth=75\r\nHeight=90\r\nState=2\r\nMagnification=48\r\n"
                   "Startup=0\r\nMagnificationList=25,32,48,64,96,150,200,300,400\r\n"
                   "Options=printall\r\nScaleMethod=3\r\nNewFrameMethod=0\r\n";
    int keys = 9;
    for (int section = 0; keys < 193; ++section) {
        s += "\r\n[Section" + QByteArray::number(section) + "]\r\n";
        for (int k = 0; k < 23 && keys < 193; ++k, ++keys)
            s += "Key" + QByteArray::number(k) + "=value number " + QByteArray::number(keys) +
                 "\r\n";
    }
    s += "\r\n[Print]\r\nLeftOffset=0.5\r\nTopOffset=0.5\r\n"
         "[Database]\r\nDatabase=/data/archive.db\r\nTable=Letters\r\nSubstitution=\r\n"
         "FixedPath=\r\n[Scanner]\r\nDevice=none\r\n";
    return s; // 193 + 2 + 5 = 200 keys
}
// The settings file parsed the plain way: every section's keys and values into a table.
qsizetype parseKeys(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    QHash<QString, QString> keys;
    QString section;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            section = line.mid(1, line.size() - 2).toLower();
        else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0)
            keys.insert(section + QLatin1Char('/') + line.left(eq).trimmed().toLower(),
                        line.mid(eq + 1).trimmed());
    }
    return keys.size();
}

// The child: what the program's main does, up to the first paint of the main window.
int child(int argc, char** argv) {
    QApplication app(argc, argv);
    ApplyClassicFont();
    SetDefaultDialogTitle(QStringLiteral("Quarvia Filomat 5.0"));
    WireSubsystems();
    QApplication::setWindowIcon(Imagetoolbar::ProgramIcon());
    // The main window is made and shown inside RunStartup: any paint inside it ends the run.
    class MainWindowPaint : public QObject {
    public:
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && o->isWidgetType()) {
                auto* w = static_cast<QWidget*>(o)->window();
                if (qobject_cast<MDIForm1*>(w)) QTimer::singleShot(0, [] { std::_Exit(0); });
            }
            return false;
        }
    } paint;
    app.installEventFilter(&paint);
    QTimer::singleShot(10000, [] { std::_Exit(1); });
    std::unique_ptr<MDIForm1> mainWindow(RunStartup(QString::fromLocal8Bit(argv[2])));
    return app.exec();
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::string(argv[1]) == "--child") return child(argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("filomat.ini"));
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(settingsOf200Keys());
    }
    const QString exe = dir.filePath("filomat");
    {
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        const std::string bare =
            QDir(QCoreApplication::applicationDirPath()).filePath("barewindow").toStdString();
        // The program's folder holds the demo archive and the settings file naming it.
        const QString demo = dir.filePath(QStringLiteral("demo"));
        QDir().mkpath(demo);
        const std::string archiveTool =
            QDir(QCoreApplication::applicationDirPath()).filePath("filomat-archive").toStdString();
        if (!bench::Run({archiveTool, "demo", demo.toStdString()}) ||
            !QFileInfo::exists(demo + QStringLiteral("/filomat.ini"))) {
            std::printf("filomat-archive demo did not make the demo archive\n");
            return 1;
        }
        const std::vector<std::string> ours{self, "--child",
                                            (demo + QStringLiteral("/filomat")).toStdString()};
        if (!bench::Run(ours) || !bench::Run({bare})) {
            std::printf("the start-up child or barewindow did not reach its first paint\n");
            return 1;
        }
        const auto [a, b] = bench::PairedMs(15, [&] { bench::Run(ours); }, [&] { bench::Run({bare}); });
        bench::BenchRowMs("start-up with the demo archive, as a process, to the main window's "
                          "first paint vs a bare Qt main window process",
                          a, b, 1.3);
        // What of it is Qt's own: the same bare window with a menu bar of one menu (Qt
        // sets up the font database and loads a font to show any text), and that window
        // also loading the libraries the program loads at start beyond Qt Widgets.
        const std::string linked = QDir(QCoreApplication::applicationDirPath())
                                       .filePath("barewindow_linked")
                                       .toStdString();
        if (!bench::Run({bare, "--menu"}) || !bench::Run({linked, "--menu"})) {
            std::printf("barewindow --menu or barewindow_linked --menu did not reach its first paint\n");
            return 1;
        }
        const auto [c, d] =
            bench::PairedMs(15, [&] { bench::Run(ours); }, [&] { bench::Run({bare, "--menu"}); });
        bench::BenchRowMs("  the same vs that window with a one-menu menu bar (Qt's font set-up)",
                          c, d);
        const auto [e, f] =
            bench::PairedMs(15, [&] { bench::Run(ours); }, [&] { bench::Run({linked, "--menu"}); });
        bench::BenchRowMs("  the same vs that, also loading the program's start-up libraries", e,
                          f);
    }
    WireSubsystems();

    constexpr int rounds = 21;
    std::vector<double> startup, bare;
    firstFrame([&] { return RunStartup(exe); }); // warm-up of fonts and styles
    for (int i = 0; i < rounds; ++i) {
        bare.push_back(firstFrame([] {
            auto* w = new QMainWindow;
            w->setCentralWidget(new QMdiArea);
            return w;
        }));
        startup.push_back(firstFrame([&] { return RunStartup(exe); }));
    }
    report("start-up in a running process to first frame", Middle(startup), "bare main window", Middle(bare));

    constexpr int reads = 2000;
    std::vector<double> load, plain;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        qsizetype keys = 0;
        for (int i = 0; i < reads; ++i)
            keys += parseKeys(App().IniFile);
        plain.push_back(t.nsecsElapsed() / 1e6 / reads);
        t.restart();
        for (int i = 0; i < reads; ++i)
            LoadSettings();
        load.push_back(t.nsecsElapsed() / 1e6 / reads);
        if (keys != qsizetype(reads) * 200) {
            std::printf("the settings file holds %lld keys, not 200\n", (long long)(keys / reads));
            return 1;
        }
    }
    report("LoadSettings, 200 keys", Middle(load), "parsing the file's 200 keys", Middle(plain));
    return 0;
}
