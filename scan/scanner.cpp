/*
 * Drives one SANE device from opening to decoded pages. Choices go through a small set of words
 * (Flatbed, ADF, Duplex; Lineart, Gray, Color) that are matched against the backend's own texts,
 * so that settings and lists use the same mapping. A scan pulls raw bytes frame by frame into up
 * to three planes and builds the QImage only once all frames are in. A started flag per device
 * decides whether sane_cancel is due, and a process-wide count keeps the library initialised while
 * anything uses it. Settings go in after opening and before the first sheet.
 */
#include "scan/scanner.h"
#include "scan/saneoptions.h"
#include "system/error.h"

#include <sane/saneopts.h>

#include <QByteArray>
#include <QMutex>
#include <cstring>

namespace {

// sane_init once for all the scanners open in the process, sane_exit after the last.
QMutex saneLock;
int saneUsers = 0;

// The count rises before sane_init and is taken back when that fails, so the next caller tries the
// initialisation again.
void Acquire() {
    QMutexLocker lock(&saneLock);
    if (saneUsers++ == 0) {
        SANE_Int version = 0;
        const SANE_Status s = sane_init(&version, nullptr);
        if (s != SANE_STATUS_GOOD) {
            --saneUsers;
            throw Error(ScanErrors::NoScanner, QStringLiteral("Scanning is not available: %1.")
                                                   .arg(QString::fromUtf8(sane_strstatus(s))));
        }
    }
}

void Release() {
    QMutexLocker lock(&saneLock);
    if (--saneUsers == 0) sane_exit();
}

// Ties one count to an object's lifetime. When Acquire throws in the constructor the destructor
// does not run, so the count stays balanced.
struct SaneUse {
    SaneUse() { Acquire(); }
    ~SaneUse() { Release(); }
};

const char* const Source = SANE_NAME_SCAN_SOURCE;
const char* const Mode = SANE_NAME_SCAN_MODE;
const char* const Depth = SANE_NAME_BIT_DEPTH;
const char* const Resolution = SANE_NAME_SCAN_RESOLUTION;

// Matches anywhere in the text and in any case, so "ADF Front" holds "adf".
bool Has(const QString& text, const char* word) {
    return text.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// Our word for a backend's source text, or "" when it is none of ours.
QString SourceWord(const QString& s) {
    // Duplex is tested first because a text such as "ADF Duplex" also holds "adf" and would
    // otherwise pass for the one-sided feeder.
    if (Has(s, "duplex")) return QStringLiteral("Duplex");
    // A source for the back side alone ("ADF Back") gets no word, so it is neither offered nor
    // chosen as "ADF".
    if (Has(s, "adf") || Has(s, "feeder"))
        return Has(s, "back") ? QString() : QStringLiteral("ADF");
    if (Has(s, "flatbed") || Has(s, "platen") ||
        s.compare(QLatin1String("Normal"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Flatbed");
    return {};
}

// Our word for a backend's mode text, or "".
QString ModeWord(const QString& m) {
    if (Has(m, "lineart") || Has(m, "binary") || Has(m, "black & white") || Has(m, "bilevel"))
        return QStringLiteral("Lineart");
    if (Has(m, "gray") || Has(m, "grey")) return QStringLiteral("Gray");
    if (Has(m, "color") || Has(m, "colour")) return QStringLiteral("Color");
    return {};
}

// The backend's text among choices that our word maps to: the first that does.
QString BackendText(const QStringList& choices, const QString& word,
                    QString (*map)(const QString&)) {
    // The word must not be empty: a choice without a word of ours maps to "" and would match it.
    // Both callers pass a word that is set.
    for (const QString& c : choices)
        if (map(c).compare(word, Qt::CaseInsensitive) == 0) return c;
    return {};
}

// Leaves the started flag as it is, unlike Impl::Fail. When ScanSheet throws through here, the
// scan under way is cancelled by the destructor.
[[noreturn]] void Bad(const QString& text) {
    throw Error(ScanErrors::BadSetting, text);
}

} // namespace

struct Scanner::Impl {
    // Taken before the device is opened and given back when Impl is destroyed, which comes after
    // ~Scanner has closed the handle.
    SaneUse use;
    SANE_Handle h = nullptr;
    QString name;
    bool started = false; // a frame sequence runs: cancelled on failure and at the end

    // Clearing the flag makes a second call do nothing, so the destructor may follow a Fail that
    // has already cancelled.
    void Cancel() {
        if (started) sane_cancel(h);
        started = false;
    }

    // Cancels first, then turns the status into an Error: a cancelled status becomes
    // ScanErrors::Cancelled, any other ScanErrors::Stopped with its text.
    [[noreturn]] void Fail(SANE_Status s) {
        Cancel();
        if (s == SANE_STATUS_CANCELLED)
            throw Error(ScanErrors::Cancelled, QStringLiteral("Scanning was cancelled."));
        throw Error(ScanErrors::Stopped,
                    QStringLiteral("The scanner stopped: %1.").arg(StatusText(int(s))));
    }

    // Some backends have a resolution for each axis, others one for both. The axis option wins,
    // then the common one; 0 means that neither gives a number.
    double Dpi(const char* axis) const {
        if (auto v = SaneOptions::NumberValue(h, QString::fromLatin1(axis))) return *v;
        if (auto v = SaneOptions::NumberValue(h, QString::fromLatin1(Resolution))) return *v;
        return 0;
    }
};

QList<ScannerDevice> Scanner::Devices() {
    // Makes the call work with no Scanner open. The list belongs to SANE, so its texts are copied
    // into QStrings before this use ends.
    SaneUse use;
    const SANE_Device** list = nullptr;
    QList<ScannerDevice> devices;
    // A failed search gives an empty list, which the constructor reports as no scanner found.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return devices;
    for (const SANE_Device** d = list; *d; ++d)
        devices.append({QString::fromUtf8((*d)->name),
                        QStringLiteral("%1 %2").arg(QString::fromUtf8((*d)->vendor),
                                                    QString::fromUtf8((*d)->model))});
    return devices;
}

// If this throws, ~Scanner does not run, but the Impl already made is destroyed and gives back its
// use of SANE.
Scanner::Scanner(const QString& device) : d(std::make_unique<Impl>()) {
    d->name = device;
    if (d->name.isEmpty()) {
        const QList<ScannerDevice> all = Devices();
        if (all.isEmpty())
            throw Error(ScanErrors::NoScanner, QStringLiteral("No scanner was found."));
        d->name = all.first().name;
    }
    const SANE_Status s = sane_open(d->name.toUtf8().constData(), &d->h);
    if (s != SANE_STATUS_GOOD || !d->h)
        throw Error(ScanErrors::NoScanner, QStringLiteral("Cannot open the scanner \"%1\": %2.")
                                               .arg(d->name, QString::fromUtf8(sane_strstatus(s))));
}

Scanner::~Scanner() {
    // The cancel needs the handle still open, so it comes before sane_close.
    d->Cancel();
    if (d->h) sane_close(d->h);
}

QString Scanner::DeviceName() const {
    return d->name;
}

// Takes an int so that the header needs no SANE types. The texts are fragments without a capital
// or full stop, because Fail sets them inside a sentence.
QString Scanner::StatusText(int status) {
    switch (SANE_Status(status)) {
    case SANE_STATUS_JAMMED:
        return QStringLiteral("the paper jammed in the feeder");
    case SANE_STATUS_COVER_OPEN:
        return QStringLiteral("the scanner's cover is open");
    case SANE_STATUS_IO_ERROR:
        return QStringLiteral("the scanner was lost (input/output error)");
    case SANE_STATUS_NO_DOCS:
        return QStringLiteral("the document feeder is out of paper");
    case SANE_STATUS_DEVICE_BUSY:
        return QStringLiteral("the scanner is busy");
    case SANE_STATUS_ACCESS_DENIED:
        return QStringLiteral("access to the scanner was denied");
    case SANE_STATUS_NO_MEM:
        return QStringLiteral("the scanner ran out of memory");
    case SANE_STATUS_CANCELLED:
        return QStringLiteral("scanning was cancelled");
    default:
        return QString::fromUtf8(sane_strstatus(SANE_Status(status)));
    }
}

// Works in a fixed order, source, mode with depth, then resolution, reading the choices anew at
// each step since one setting may change what the next offers. If a later step throws, the earlier
// ones stay set. The named options come last and can therefore override the rest.
void Scanner::Apply(const ScanSettings& s) {
    if (!s.source.isEmpty()) {
        const QStringList choices = SaneOptions::StringChoices(d->h, QString::fromLatin1(Source));
        const QString text = BackendText(choices, s.source, SourceWord);
        if (text.isEmpty())
            Bad(QStringLiteral("The scanner offers no source \"%1\" (it offers %2).")
                    .arg(s.source, choices.isEmpty() ? QStringLiteral("none to choose")
                                                     : choices.join(QStringLiteral(", "))));
        SaneOptions::SetString(d->h, QString::fromLatin1(Source), text);
    }
    if (!s.mode.isEmpty()) {
        const QStringList choices = SaneOptions::StringChoices(d->h, QString::fromLatin1(Mode));
        QString text = BackendText(choices, s.mode, ModeWord);
        // A backend without a line-art mode may give one bit a pixel in its grey mode.
        const bool bitDepth =
            SaneOptions::NumberChoices(d->h, QString::fromLatin1(Depth), {}).contains(1);
        // For example, with the choices "Gray" and "Color" and a depth list holding 1, "Lineart"
        // finds no text of its own, so "Gray" is set and the depth then put to 1.
        const bool greyAsLineart =
            text.isEmpty() && s.mode.compare(QLatin1String("Lineart"), Qt::CaseInsensitive) == 0 &&
            bitDepth;
        if (greyAsLineart) text = BackendText(choices, QStringLiteral("Gray"), ModeWord);
        if (text.isEmpty())
            Bad(QStringLiteral("The scanner offers no mode \"%1\" (it offers %2).")
                    .arg(s.mode, choices.join(QStringLiteral(", "))));
        SaneOptions::SetString(d->h, QString::fromLatin1(Mode), text);
        // Read after the mode is set, because the mode can change the depth. A depth of 1 left
        // from an earlier line-art scan in grey mode would make a Gray or Color scan bilevel, so
        // it goes back to 8 where that is offered.
        const auto depth = SaneOptions::NumberValue(d->h, QString::fromLatin1(Depth));
        if (greyAsLineart)
            SaneOptions::SetNumber(d->h, QString::fromLatin1(Depth), 1, SANE_UNIT_NONE);
        else if (depth && *depth == 1 && ModeWord(text) != QLatin1String("Lineart") &&
                 SaneOptions::NumberChoices(d->h, QString::fromLatin1(Depth), {}).contains(8))
            SaneOptions::SetNumber(d->h, QString::fromLatin1(Depth), 8, SANE_UNIT_NONE);
    }
    if (s.resolution > 0) {
        if (SaneOptions::Find(d->h, QString::fromLatin1(Resolution)) < 0)
            Bad(QStringLiteral("The scanner offers no choice of resolution."));
        SaneOptions::SetNumber(d->h, QString::fromLatin1(Resolution), s.resolution, SANE_UNIT_DPI);
    }
    for (const auto& [name, value] : s.options)
        SaneOptions::Set(d->h, name, value);
}

void Scanner::SetOption(const QString& name, const QString& value) {
    SaneOptions::Set(d->h, name, value);
}

QStringList Scanner::Sources() const {
    QStringList words;
    for (const QString& c : SaneOptions::StringChoices(d->h, QString::fromLatin1(Source))) {
        const QString w = SourceWord(c);
        // Several backend texts may share a word; it is listed once, and Apply then takes the
        // first text that maps to it.
        if (!w.isEmpty() && !words.contains(w)) words << w;
    }
    return words;
}

QStringList Scanner::Modes() const {
    QStringList words;
    const QStringList choices = SaneOptions::StringChoices(d->h, QString::fromLatin1(Mode));
    for (const QString& c : choices) {
        const QString w = ModeWord(c);
        if (!w.isEmpty() && !words.contains(w)) words << w;
    }
    // Mirrors the grey-mode fallback in Apply, so that Lineart is listed when Apply can reach it
    // that way. Change the two together.
    if (!words.contains(QLatin1String("Lineart")) && words.contains(QLatin1String("Gray")) &&
        SaneOptions::NumberChoices(d->h, QString::fromLatin1(Depth), {}).contains(1))
        words.prepend(QStringLiteral("Lineart"));
    return words;
}

QList<int> Scanner::Resolutions() const {
    QList<int> list;
    // Only whole values from 1 up are kept, since ScanSettings holds an int: 300.0 stays, 299.5 is
    // dropped.
    for (double v : SaneOptions::NumberChoices(d->h, QString::fromLatin1(Resolution),
                                               {75, 100, 150, 200, 240, 300, 400, 600, 1200}))
        if (v >= 1 && v == double(int(v)) && !list.contains(int(v))) list << int(v);
    return list;
}

bool Scanner::FeedsSheets() const {
    const auto source = SaneOptions::StringValue(d->h, QString::fromLatin1(Source));
    if (!source) return false;
    const QString w = SourceWord(*source);
    // The last test catches feeder sources that SourceWord leaves without a word, such as "ADF
    // Back".
    return w == QLatin1String("ADF") || w == QLatin1String("Duplex") || Has(*source, "adf");
}

// Reads the frames of one sheet: a single one for grey or interleaved RGB, one per colour when the
// device sends red, green and blue apart. The page is assigned only at the end, so it is untouched
// when this returns false or throws.
bool Scanner::ScanSheet(ImagePage& page, const std::function<bool()>& keepGoing) {
    QByteArray planes[3];
    SANE_Parameters p{};
    bool rgb = false, separate = false;
    for (int frame = 0;; ++frame) {
        SANE_Status s = sane_start(d->h);
        // Set before the status is looked at, so that a failed start is cancelled too.
        d->started = true;
        // Out of paper is the normal end of a batch only before the first frame; between colour
        // frames it is a failure.
        if (s == SANE_STATUS_NO_DOCS && frame == 0) {
            d->Cancel();
            return false;
        }
        if (s != SANE_STATUS_GOOD) d->Fail(s);
        s = sane_get_parameters(d->h, &p);
        if (s != SANE_STATUS_GOOD) d->Fail(s);
        if (p.depth != 1 && p.depth != 8 && p.depth != 16)
            Bad(QStringLiteral("The scanner sends %1 bits a sample, which cannot be kept.")
                    .arg(p.depth));
        if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB &&
            p.format != SANE_FRAME_RED && p.format != SANE_FRAME_GREEN &&
            p.format != SANE_FRAME_BLUE)
            Bad(QStringLiteral("The scanner sends a kind of image that cannot be kept (frame %1).")
                    .arg(int(p.format)));
        // A line length of 0 would also divide by zero where the height is worked out below.
        if (p.bytes_per_line <= 0 || p.pixels_per_line <= 0) d->Fail(SANE_STATUS_INVAL);
        rgb = p.format == SANE_FRAME_RGB;
        separate = p.format >= SANE_FRAME_RED && p.format <= SANE_FRAME_BLUE;
        if (rgb && p.depth == 1)
            Bad(QStringLiteral("The scanner sends one-bit colour, which cannot be kept."));
        // The red, green and blue frame codes follow one another, so a green frame lands in plane
        // 1 and a blue one in plane 2, in whatever order they arrive. Grey and interleaved RGB use
        // plane 0.
        QByteArray& data = planes[separate ? int(p.format) - SANE_FRAME_RED : 0];
        data.clear();
        // The most bytes one frame may bring: 16-bit RGB counts 3 * 2 = 6 bytes a pixel, a
        // separate 16-bit colour frame 2.
        const qint64 limit = Codecs::MaxPixels * (rgb ? 3 : 1) * (p.depth == 16 ? 2 : 1);
        // The line count can be unknown (-1) before the scan ends, so it serves only to reserve
        // memory and is capped by the limit.
        if (p.lines > 0)
            data.reserve(qsizetype(std::min<qint64>(qint64(p.lines) * p.bytes_per_line, limit)));
        char buffer[1 << 16];
        for (;;) {
            // Asked before each read, so a cancel takes effect once the read in progress returns.
            if (keepGoing && !keepGoing()) d->Fail(SANE_STATUS_CANCELLED);
            SANE_Int n = 0;
            s = sane_read(d->h, reinterpret_cast<SANE_Byte*>(buffer), sizeof buffer, &n);
            if (s == SANE_STATUS_EOF) break;
            if (s != SANE_STATUS_GOOD) d->Fail(s);
            data.append(buffer, n);
            // Checked after the append, so the data passes the limit by at most one buffer before
            // the scan is refused.
            if (data.size() > limit)
                Bad(QStringLiteral("The scanned page is larger than a page can be."));
        }
        if (p.last_frame || !separate) break;
    }
    // The device stays started: the next sane_start feeds the next sheet, and
    // sane_cancel (which may eject a feeder's batch) comes at the end or on a failure.
    const int bpl = p.bytes_per_line, w = p.pixels_per_line;
    // The height comes from the bytes received, not from the announced line count, and a partial
    // last line is dropped: 8,700,000 bytes at 2480 a line give 3508 lines.
    const int h = int(planes[0].size() / bpl);
    if (h <= 0) d->Fail(SANE_STATUS_IO_ERROR);
    // Red sets the height. A green or blue plane that is missing or shorter would be read past its
    // end below.
    if (separate &&
        (planes[1].size() < qsizetype(h) * bpl || planes[2].size() < qsizetype(h) * bpl))
        d->Fail(SANE_STATUS_IO_ERROR);
    const bool wide = p.depth == 16;
    QImage img;
    if (p.depth == 1) {
        img = QImage(w, h, QImage::Format_Mono);
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // SANE: 1 is black
    } else if (rgb || separate) {
        img = QImage(w, h, wide ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    } else {
        img = QImage(w, h, wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    }
    if (img.isNull()) Bad(QStringLiteral("The scanned page is too large to hold."));
    for (int y = 0; y < h; ++y) {
        uchar* out = img.scanLine(y);
        // Source rows advance by the device's line length, which may include padding.
        const char* row = planes[0].constData() + qsizetype(y) * bpl;
        if (p.depth == 1 || (!rgb && !separate)) {
            // Qt pads its lines to 4 bytes: 10 grey pixels arrive as 10 bytes but take 12 in the
            // image. The smaller length keeps the copy inside both.
            std::memcpy(out, row, size_t(std::min<qsizetype>(bpl, img.bytesPerLine())));
        } else if (!wide) {
            if (rgb) {
                std::memcpy(out, row, size_t(w) * 3);
            } else {
                // Interleaves the planes: the green sample of pixel 2 goes to byte 2 * 3 + 1 = 7.
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c)
                        out[x * 3 + c] = uchar(planes[c].constData()[qsizetype(y) * bpl + x]);
            }
        } else {
            auto* px = reinterpret_cast<quint16*>(out);
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // Offsets are in bytes, two a sample: green of pixel 2 is at (2 * 3 + 1) * 2 =
                    // 14 in an interleaved row, but at 4 in the row of its own plane.
                    const char* src = rgb ? row + (x * 3 + c) * 2
                                          : planes[c].constData() + qsizetype(y) * bpl + x * 2;
                    quint16 v;
                    // Copied rather than read through a cast pointer, as the byte buffer promises
                    // no alignment for 16-bit values.
                    std::memcpy(&v, src, 2);
                    px[x * 4 + c] = v;
                }
                // RGBX64 has a fourth channel, which Qt expects to be fully opaque.
                px[x * 4 + 3] = 0xFFFF;
            }
        }
    }
    // Starts from a fresh page so that nothing from an earlier sheet survives in one the caller
    // uses again.
    page = ImagePage{};
    page.image = img;
    page.dpiX = d->Dpi(SANE_NAME_SCAN_X_RESOLUTION);
    page.dpiY = d->Dpi(SANE_NAME_SCAN_Y_RESOLUTION);
    // Counts the samples of all colours: 8-bit colour gives 24 and 16-bit colour 48, whether it
    // came in one frame or three.
    page.bitsPerPixel = p.depth * (rgb || separate ? 3 : 1);
    // Colour pages give 16777216 at either depth; only grey tells 8 bits (256) from 16 (65536).
    page.colorCount = p.depth == 1 ? 2 : (rgb || separate) ? 16777216 : (wide ? 65536 : 256);
    return true;
}
