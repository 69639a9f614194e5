#pragma once
// A batch scan run by the tool `filomat-image scan` as a child process, so that a
// scanner driver that hangs or crashes never takes a window with it. The tool prints
// each sheet as it is read and each file as it is written; Cancel interrupts it as
// Ctrl-C would (the files completed are kept); a child that gives no sheet for the time
// limit is killed and its hidden half-written file removed.
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QTimer>

struct ScanRequest {
    QString folder;
    QString device; // empty: the first scanner found
    QString source; // Flatbed, ADF or Duplex
    QString mode;   // Lineart, Gray or Color
    int resolution = 0;
    QString options;       // further backend options, NAME=VALUE separated by spaces
    bool separate = false; // one file a document, split at separator sheets
};

// The tool's arguments for the request.
QStringList ScanToolArguments(const ScanRequest& request);

// What `filomat-image scan --list` says: the devices found and what the chosen one
// offers (sources and modes in the tool's words, resolutions in dpi).
struct ScannerOffer {
    QList<QPair<QString, QString>> devices; // name, vendor and model
    QStringList sources, modes;
    QList<int> resolutions;
};
ScannerOffer ParseScannerOffer(const QString& output);
// The scanning tool: beside the program, as other helpers are found; empty when missing.
QString ScanToolProgram();

class ScanJob : public QObject {
    Q_OBJECT
public:
    explicit ScanJob(QObject* parent = nullptr);
    ~ScanJob() override;

    // The longest wait for the next sheet before the tool is taken as hung.
    void SetTimeLimit(int ms) { timeLimitMs_ = ms; }
    int TimeLimit() const { return timeLimitMs_; }
    // Starts the tool; Finished follows, also when it cannot start.
    void Start(const ScanRequest& request);
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    // Asks the tool to stop after the sheet it is reading (as Ctrl-C).
    void Cancel();

    // After Finished: the files written, in order, the sheets read, and the failure text
    // ("" when the batch completed).
    QStringList Files() const { return files_; }
    int Sheets() const { return sheets_; }
    // The blank pages among them as the tool named them: "SCAN0012.TIF" for a sheet of
    // its own, "SCAN0013.TIF page 2" in a document.
    QStringList BlankPages() const { return blank_; }
    QString Failure() const { return failure_; }

signals:
    void SheetScanned(int sheet);
    // A file complete in the folder: a sheet, or with separation a document.
    void SheetWritten(int count, const QString& file);
    void Finished();

private:
    void ReadLines();
    void Ended(int exitCode, QProcess::ExitStatus status);
    void TimedOut();
    void RemoveHiddenLeftovers();

    QProcess process_;
    QTimer watchdog_;
    int timeLimitMs_ = 5 * 60 * 1000;
    QString folder_;
    QStringList before_;
    QByteArray pending_;
    QStringList files_, blank_;
    int sheets_ = 0;
    QString failure_;
    qint64 pid_ = 0;
    bool hung_ = false, cancelled_ = false, separate_ = false;
};
