// A 10-sheet feeder batch from SANE's test backend (a private SANE_CONFIG_DIR naming
// only it), scanned by filomat-image scan into a folder as G4 or LZW TIFFs, against
// scanimage (SANE's own front end) with the same options writing its plain TIFFs, both
// started as whole commands in the same run; the files of each run are counted.
// Each sheet is 200 x 200 mm (the most the backend offers, near A4), a grid picture.
//   1. 300 dpi grey and 300 dpi line art from a device that paces its data (the test
//      backend's read delay, 10 ms a buffer: about 8 sheets a second, faster than any
//      real office feeder at 300 dpi): the goal, scanning adds at most 10% to the
//      backend's time;
//   2. the same line art split at separator sheets (each page searched for the QR
//      code, the pages appended to one document): the same goal;
//   3. 300 dpi grey from the unpaced virtual device, where the backend's time is almost
//      nothing: what our encoding and checking cost, shown without a goal.
// Usage: bench_scan [runs]   (filomat-image is looked for beside this program)
#include "bench/benchutil.h"
#include "bench/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

void Empty(const QString& dir) {
    QDir d(dir);
    for (const QString& f : d.entryList(QDir::Files | QDir::Hidden))
        d.remove(f);
}

int Count(const QString& dir) {
    return int(QDir(dir).entryList(QDir::Files | QDir::Hidden).size());
}

// The test backend cancels its reader thread asynchronously at the end of every pass,
// which now and then leaves a loader lock taken and the front end stuck in its next
// sane_start: scanimage hangs so as often as we do. Such a run is killed and repeated,
// and only the time of the run that completed is counted. Milliseconds, or -1 when no
// run of the three gave `files` files.
int hangs = 0;
double TimedRun(const std::vector<std::string>& argv, const QString& dir, int files) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        Empty(dir);
        bool hung = false;
        QElapsedTimer t;
        t.start();
        const bool ok = bench::Run(argv, {10, true, &hung});
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (hung) {
            ++hangs;
            continue;
        }
        (void)ok; // scanimage's status on an emptied feeder varies; its files are counted
        return Count(dir) == files ? ms : -1;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 7;
    const std::string tool =
        QDir(QCoreApplication::applicationDirPath()).filePath("filomat-image").toStdString();
    const QString scanimage = QStandardPaths::findExecutable(QStringLiteral("scanimage"));
    if (scanimage.isEmpty()) {
        std::fprintf(stderr, "bench_scan: scanimage not found (package sane-utils)\n");
        return 1;
    }
    QTemporaryDir config, ours, bare;
    {
        QFile dll(config.filePath("dll.conf"));
        if (!dll.open(QIODevice::WriteOnly)) return 1;
        dll.write("test\n");
    }
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(config.path()));

    struct Case {
        const char* name;
        std::vector<std::string> options; // ours and scanimage's, in their own spelling
        std::vector<std::string> bareOptions;
        double goal;
        int ourFiles = 10; // one document when separating
    };
    const std::vector<std::string> paced = {"--read-delay=yes", "--read-delay-duration=10000"};
    const Case cases[] = {
        {"10 feeder sheets, 300 dpi grey, paced device",
         {"--mode", "Gray", "--option", "read-delay=yes", "--option", "read-delay-duration=10000"},
         {"--mode", "Gray", "--depth", "8", paced[0], paced[1]},
         1.10},
        {"10 feeder sheets, 300 dpi line art, paced device",
         {"--mode", "Lineart", "--option", "read-delay=yes", "--option",
          "read-delay-duration=10000"},
         {"--mode", "Gray", "--depth", "1", paced[0], paced[1]},
         1.10},
        {"10 feeder sheets, 300 dpi line art, paced device, separating documents",
         {"--mode", "Lineart", "--option", "read-delay=yes", "--option",
          "read-delay-duration=10000", "--separate"},
         {"--mode", "Gray", "--depth", "1", paced[0], paced[1]},
         1.10,
         1},
        {"10 feeder sheets, 300 dpi grey, unpaced virtual device (encoding cost)",
         {"--mode", "Gray"},
         {"--mode", "Gray", "--depth", "8"},
         0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> a = {tool,
                                      "scan",
                                      ours.path().toStdString(),
                                      "--device",
                                      "test:0",
                                      "--source",
                                      "ADF",
                                      "--resolution",
                                      "300",
                                      "--option",
                                      "test-picture=Grid",
                                      "--option",
                                      "br-x=200",
                                      "--option",
                                      "br-y=200"};
        a.insert(a.end(), c.options.begin(), c.options.end());
        std::vector<std::string> b = {scanimage.toStdString(),
                                      "-d",
                                      "test:0",
                                      "--source",
                                      "Automatic Document Feeder",
                                      "--resolution",
                                      "300",
                                      "--test-picture",
                                      "Grid",
                                      "-x",
                                      "200",
                                      "-y",
                                      "200",
                                      "--format=tiff",
                                      "--batch=" + bare.filePath("out%d.tif").toStdString()};
        b.insert(b.end(), c.bareOptions.begin(), c.bareOptions.end());
        std::vector<double> to, tb;
        for (int i = 0; i < runs + 1; ++i) {
            const double o = TimedRun(a, ours.path(), c.ourFiles), s = TimedRun(b, bare.path(), 10);
            if (o < 0 || s < 0) {
                std::fprintf(stderr, "bench_scan: a run did not give its files (%s)\n", c.name);
                return 1;
            }
            if (i > 0) { // the first of each is a warm-up
                to.push_back(o);
                tb.push_back(s);
            }
        }
        const double o = bench::Middle(to), s = bench::Middle(tb);
        bench::BenchRowMs(std::string("filomat-image scan, ") + c.name + " vs scanimage", o, s,
                          c.goal);
    }
    std::printf("runs killed and repeated after a hang of the test backend: %d\n", hangs);
    return 0;
}
