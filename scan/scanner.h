#pragma once
// One scanner through SANE (libsane): its devices, its options as the backend
// describes them, and sheets read as pages in their native depth. Every option is set
// by the type and unit the backend declares for it (an integer or fixed-point number,
// a text from the backend's own list, a yes/no), so that a setting one backend keeps
// as an integer and another as a fixed-point number is given the same way. Every
// failure throws Error (number ScanErrors::*), its text saying what the scanner said.
#include "image/imagecodec.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ScanErrors {
constexpr int NoScanner = 31200;   // no device found, or the one named cannot be opened
constexpr int BadSetting = 31201;  // an option, value or choice the backend does not offer
constexpr int Stopped = 31202;     // the device stopped: jam, cover open, device lost, ...
constexpr int Cancelled = 31203;   // the user cancelled
constexpr int FeederEmpty = 31204; // no paper in the feeder at the first sheet
} // namespace ScanErrors

// What to scan with. Empty texts and 0 keep the backend's own current setting.
struct ScanSettings {
    QString device;     // a SANE device name ("test:0"); empty: the first one found
    QString source;     // "Flatbed", "ADF" or "Duplex", mapped to the backend's own text
    int resolution = 0; // dots per inch, one of the backend's own values
    QString mode;       // "Lineart", "Gray" or "Color", mapped to the backend's own text
    QList<QPair<QString, QString>> options; // further backend options by name, in order
};

struct ScannerDevice {
    QString name;        // "test:0"
    QString description; // vendor and model
};

class Scanner {
public:
    // The devices SANE finds (local ones and, through the net backend, remote ones).
    static QList<ScannerDevice> Devices();

    // Opens the device (the first found when name is empty).
    explicit Scanner(const QString& device = QString());
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    QString DeviceName() const;

    // Sets source, mode, resolution and then the named options, each checked against
    // what the backend offers.
    void Apply(const ScanSettings& settings);
    // Sets one backend option by name from its text, as scanimage's --name=value: a
    // number (a list separated by commas for an array), yes/no for a switch, "auto"
    // where the backend offers it, a text from its list.
    void SetOption(const QString& name, const QString& value);

    // The backend's own choices, for a dialog: the sources and modes in our words
    // (those that map), the resolutions from its list (or the usual ones in its range).
    QStringList Sources() const;
    QStringList Modes() const;
    QList<int> Resolutions() const;

    // True when the current source feeds sheets (a feeder or duplex): a batch then runs
    // until the feeder is empty; otherwise one sheet is scanned.
    bool FeedsSheets() const;

    // Scans one sheet (or side). Returns false when the feeder has no more paper.
    // keepGoing is asked between reads; when it says no, the scan is cancelled and
    // Error ScanErrors::Cancelled thrown. A device failure (jam, cover open, ...) throws
    // Error ScanErrors::Stopped whose text names it; no page is returned then.
    bool ScanSheet(ImagePage& page, const std::function<bool()>& keepGoing = {});

    // The SANE status text in our words ("the paper jammed", ...).
    static QString StatusText(int saneStatus);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
