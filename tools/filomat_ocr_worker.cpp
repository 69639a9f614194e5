// filomat-ocr-worker: reads pages for the full-text index, one request a line on standard
// input, one JSON answer a line on standard output (FullTextReader starts and bounds it):
//   pages<TAB>PATH          -> {"pages": N}
//   read<TAB>PAGE<TAB>PATH  -> {"text": ..., "words": [[x, y, w, h, "word"], ...],
//                               "skew": degrees, "turn": degrees, "peakKb": resident}
// or {"error": "..."} for either. Each page is straightened (Leptonica's skew detection)
// and, when the first reading finds few words, turned upright (Tesseract's orientation
// detection), on a copy in memory: the file is only read. Word boxes are given in the
// stored page's pixels. Options: --lang eng+deu, --memory-mb N (the address-space limit),
// --idle (run only on otherwise idle processor time), --check (exit 0 when the languages
// load). The caller sets OMP_THREAD_LIMIT=1.
#include "image/imagecodec.h"
#include "system/error.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTransform>
#include <allheaders.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>
#include <sys/prctl.h>
#include <sched.h>
#include <sys/resource.h>
#include <csignal>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace {
struct PixFree {
    void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixFree>;

// The page as a Leptonica image: bilevel pages as 1 bit (1 black), others as 8-bit grey.
PixPtr ToPix(const ImagePage& page) {
    QImage img = page.image;
    const bool mono = img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB;
    if (mono) {
        img = img.convertToFormat(QImage::Format_Mono);
        if (img.colorCount() < 2 || qGray(img.color(1)) > qGray(img.color(0))) {
            // index 1 must be black
            QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
            img = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
            if (qGray(img.color(1)) > qGray(img.color(0))) {
                img.invertPixels();
                img.setColorTable({0xFFFFFFFF, 0xFF000000});
            }
        }
    } else {
        img = img.convertToFormat(QImage::Format_Grayscale8);
    }
    const int w = img.width(), h = img.height(), depth = mono ? 1 : 8;
    PixPtr pix(pixCreate(w, h, depth));
    if (!pix) throw Error(7, QStringLiteral("Out of memory for a page of %1 x %2.").arg(w).arg(h));
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    const size_t rowBytes = size_t(mono ? (w + 7) / 8 : w);
    for (int y = 0; y < h; ++y)
        memcpy(data + size_t(y) * wpl, img.constScanLine(y), rowBytes);
    pixEndianByteSwap(pix.get()); // bytes in memory order -> Leptonica's 32-bit words
    const int dpi = int(page.dpiX > 0 ? page.dpiX : 300);
    pixSetResolution(pix.get(), dpi, int(page.dpiY > 0 ? page.dpiY : dpi));
    return pix;
}

struct Word {
    QRectF box; // in the recognised copy's pixels
    QString text;
    float confidence;
};

struct Reading {
    QString text;
    std::vector<Word> words;
    int confident = 0; // words read with confidence 60 or more
    double meanConfidence = 0;
};

Reading Recognise(tesseract::TessBaseAPI& api, Pix* pix) {
    api.SetImage(pix);
    api.SetSourceResolution(std::max(70, pixGetXRes(pix)));
    Reading r;
    if (api.Recognize(nullptr) != 0) return r;
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    r.text = QString::fromUtf8(text.get());
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) do {
            std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!word) continue;
            int x0, y0, x1, y1;
            it->BoundingBox(tesseract::RIL_WORD, &x0, &y0, &x1, &y1);
            const float conf = it->Confidence(tesseract::RIL_WORD);
            r.words.push_back({QRectF(x0, y0, x1 - x0, y1 - y0), QString::fromUtf8(word.get()), conf});
            if (conf >= 60) ++r.confident;
        } while (it->Next(tesseract::RIL_WORD));
    for (const Word& w : r.words)
        r.meanConfidence += w.confidence / double(r.words.size());
    api.Clear();
    return r;
}

// A copy turned clockwise by `quads` quarter turns, then rotated by the angle that
// straightens its lines; `toStored` maps the copy's pixels back to the stored page's.
struct Prepared {
    PixPtr pix;
    float skew = 0;
    QTransform toStored;
};

Prepared Prepare(Pix* stored, int quads) {
    Prepared p;
    const int w0 = pixGetWidth(stored), h0 = pixGetHeight(stored);
    PixPtr turned(quads ? pixRotateOrth(stored, quads) : pixClone(stored));
    // The copy's point (x, y) on the stored page, for a clockwise turn of quads quarters.
    QTransform unturn;
    switch (quads) {
    case 1: unturn = QTransform(0, -1, 1, 0, 0, h0); break;  // x = y1, y = h0 - x1
    case 2: unturn = QTransform(-1, 0, 0, -1, w0, h0); break;
    case 3: unturn = QTransform(0, 1, -1, 0, w0, 0); break;  // x = w0 - y1, y = x1
    default: break;
    }
    PixPtr binary(pixGetDepth(turned.get()) == 1 ? pixClone(turned.get())
                                                 : pixConvertTo1(turned.get(), 130));
    float angle = 0, conf = 0;
    if (binary && pixFindSkew(binary.get(), &angle, &conf) == 0 && conf >= 2.5f &&
        std::fabs(angle) >= 0.1f) {
        // Leptonica turns clockwise by a positive angle about the centre, keeping the size.
        PixPtr straight(pixRotate(turned.get(), float(angle * M_PI / 180.0),
                                  pixGetDepth(turned.get()) == 1 ? L_ROTATE_SAMPLING
                                                                 : L_ROTATE_AREA_MAP,
                                  L_BRING_IN_WHITE, 0, 0));
        if (straight) {
            const double cx = pixGetWidth(turned.get()) / 2.0, cy = pixGetHeight(turned.get()) / 2.0;
            QTransform unrotate;
            unrotate.translate(cx, cy);
            unrotate.rotate(-angle); // QTransform::rotate is clockwise on y-down pixels too
            unrotate.translate(-cx, -cy);
            p.toStored = unrotate * unturn;
            p.skew = angle;
            p.pix = std::move(straight);
            return p;
        }
    }
    p.toStored = unturn;
    p.pix = std::move(turned);
    return p;
}

// The worker's peak resident set so far, in kilobytes.
qint64 PeakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

class Reader {
public:
    explicit Reader(const std::string& languages) : languages_(languages) {
        // Tesseract goes on with the languages it found: each one asked for must be there.
        if (api_.Init(nullptr, languages.c_str()) != 0 || !AllLoaded(languages))
            throw Error(321, Missing(languages));
        api_.SetVariable("debug_file", "/dev/null");
    }

    QJsonObject Read(const QString& path, int page) {
        auto source = Codecs::Open(path);
        const ImagePage image = source->ReadPage(page);
        PixPtr stored = ToPix(image);
        Prepared prepared = Prepare(stored.get(), 0);
        Reading reading = Recognise(api_, prepared.pix.get());
        int turn = 0;
        if (FewWords(reading)) {
            const int quads = Orientation(stored.get());
            if (quads != 0) {
                Prepared turned = Prepare(stored.get(), quads);
                Reading second = Recognise(api_, turned.pix.get());
                if (second.meanConfidence > reading.meanConfidence) {
                    reading = std::move(second);
                    prepared = std::move(turned);
                    turn = quads * 90;
                }
            }
        }
        QJsonArray words;
        for (const Word& w : reading.words) {
            const QRect box = prepared.toStored.mapRect(w.box).toAlignedRect();
            words.append(QJsonArray{box.x(), box.y(), box.width(), box.height(), w.text});
        }
        return QJsonObject{{QStringLiteral("text"), reading.text},
                           {QStringLiteral("words"), words},
                           {QStringLiteral("skew"), prepared.skew},
                           {QStringLiteral("turn"), turn},
                           {QStringLiteral("peakKb"), PeakKb()}};
    }

private:
    bool AllLoaded(const std::string& languages) {
        std::vector<std::string> loaded;
        api_.GetLoadedLanguagesAsVector(&loaded);
        for (const QString& l : QString::fromStdString(languages).split(QLatin1Char('+')))
            if (std::find(loaded.begin(), loaded.end(), l.toStdString()) == loaded.end())
                return false;
        return true;
    }

    // Which of the languages ("eng+xyz") have no data, each with the Debian package that
    // brings it (tesseract-ocr-xyz; chi_sim in tesseract-ocr-chi-sim).
    static QString Missing(const std::string& languages) {
        QStringList missing, packages;
        for (const QString& l : QString::fromStdString(languages).split(QLatin1Char('+'))) {
            tesseract::TessBaseAPI probe;
            if (!l.isEmpty() && probe.Init(nullptr, l.toUtf8().constData()) == 0) continue;
            missing.append(QStringLiteral("'%1'").arg(l));
            packages.append(QStringLiteral("tesseract-ocr-") +
                            l.toLower().replace(QLatin1Char('_'), QLatin1Char('-'))
                                .replace(QLatin1Char('/'), QLatin1Char('-')));
        }
        if (missing.isEmpty()) // each loads alone: the combination itself is refused
            return QStringLiteral("The language data '%1' could not be loaded together.")
                .arg(QString::fromStdString(languages));
        return QStringLiteral("The language data %1 is not installed (package %2).")
            .arg(missing.join(QStringLiteral(", ")), packages.join(QStringLiteral(", ")));
    }

    // A page read upright gives mostly confident words; a turned one gives few.
    static bool FewWords(const Reading& r) {
        return r.confident < 20 || r.confident * 2 < int(r.words.size());
    }

    // Clockwise quarter turns that set the page upright, 0 when unsure.
    int Orientation(Pix* stored) {
        if (!osdReady_) {
            osdReady_ = true;
            osdOk_ = osd_.Init(nullptr, "osd") == 0;
            if (osdOk_) {
                osd_.SetVariable("debug_file", "/dev/null");
                osd_.SetPageSegMode(tesseract::PSM_OSD_ONLY);
            }
        }
        if (!osdOk_) return 0;
        osd_.SetImage(stored);
        osd_.SetSourceResolution(std::max(70, pixGetXRes(stored)));
        int degrees = 0;
        float conf = 0, scriptConf = 0;
        const char* script = nullptr;
        const bool found = osd_.DetectOrientationScript(&degrees, &conf, &script, &scriptConf);
        osd_.Clear();
        if (!found || conf < 1.0f) return 0;
        return ((360 - degrees) % 360) / 90; // the page is turned clockwise by `degrees`
    }

    std::string languages_;
    tesseract::TessBaseAPI api_, osd_;
    bool osdReady_ = false, osdOk_ = false;
};

void Answer(const QJsonObject& o) {
    const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QJsonObject Failure(const QString& text) {
    return QJsonObject{{QStringLiteral("error"), text}};
}
} // namespace

int main(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive the program that reads through us
    std::string languages = "eng";
    long memoryMb = 0;
    bool check = false, idle = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--lang" && i + 1 < argc) languages = argv[++i];
        else if (a == "--memory-mb" && i + 1 < argc) memoryMb = std::atol(argv[++i]);
        else if (a == "--check") check = true;
        else if (a == "--idle") idle = true;
        else {
            std::fprintf(stderr, "usage: filomat-ocr-worker [--lang LANGS] [--memory-mb N] [--idle] "
                                 "[--check]\n");
            return 2;
        }
    }
    if (idle) {
        // Reading in the background: only the time no one else wants.
        const sched_param none{};
        if (sched_setscheduler(0, SCHED_IDLE, &none) != 0) setpriority(PRIO_PROCESS, 0, 19);
    }
    if (memoryMb > 0) {
        const rlimit limit{rlim_t(memoryMb) << 20, rlim_t(memoryMb) << 20};
        setrlimit(RLIMIT_AS, &limit);
    }
    QCoreApplication app(argc, argv);
    setMsgSeverity(L_SEVERITY_ERROR); // Leptonica's notes are no answer
    std::unique_ptr<Reader> reader;
    QString startFailure;
    try {
        reader = std::make_unique<Reader>(languages);
    } catch (const Error& e) {
        startFailure = e.text();
    }
    if (check) {
        if (!reader) std::fprintf(stderr, "%s\n", startFailure.toLocal8Bit().constData());
        return reader ? 0 : 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList f = QString::fromStdString(line).split(QLatin1Char('\t'));
        try {
            if (f.size() == 2 && f[0] == QLatin1String("pages")) {
                Answer({{QStringLiteral("pages"), Codecs::Open(f[1])->PageCount()}});
            } else if (f.size() == 3 && f[0] == QLatin1String("read")) {
                if (!reader) throw Error(321, startFailure);
                Answer(reader->Read(f[2], f[1].toInt()));
            } else {
                Answer(Failure(QStringLiteral("Not a request: %1").arg(f.join(QLatin1Char(' ')))));
            }
        } catch (const Error& e) {
            Answer(Failure(e.text()));
        } catch (const std::bad_alloc&) {
            Answer(Failure(QStringLiteral("The page needs more memory than a reader may take.")));
        }
    }
    return 0;
}
