// Benchmarks of the program's start: start-up to the first painted frame of the main
// window against a bare main window with an MDI area, and LoadSettings on a settings
// file of 200 keys against reading that file whole. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
#include "shell/startup.h"
#include "app/wiring.h"
#include "bench/benchutil.h"
#include "shell/appstate.h"
#include "shell/loadsettings.h"
#include "shell/mdiform1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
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
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("filomat.ini"));
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(settingsOf200Keys());
    }
    WireSubsystems();
    const QString exe = dir.filePath("filomat");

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
    report("start-up to first frame", Middle(startup), "bare main window", Middle(bare));

    constexpr int reads = 2000;
    std::vector<double> load, plain;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        qsizetype bytes = 0;
        for (int i = 0; i < reads; ++i) {
            QFile f(App().IniFile);
            if (f.open(QIODevice::ReadOnly)) bytes += f.readAll().size();
        }
        plain.push_back(t.nsecsElapsed() / 1e6 / reads);
        t.restart();
        for (int i = 0; i < reads; ++i)
            LoadSettings();
        load.push_back(t.nsecsElapsed() / 1e6 / reads);
        if (bytes == 0) return 1;
    }
    report("LoadSettings, 200 keys", Middle(load), "reading the file once", Middle(plain));
    return 0;
}
