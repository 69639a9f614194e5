#pragma once
// The Scan dialog: scanner, source, mode, resolution, further backend options and
// whether separator sheets split the batch into documents, remembered in the settings
// file's Scanner section. Its Scan button scans into the
// Open dialog's folder (the folder browsing walks) through the scanning tool in a
// child process, shows the sheets as they arrive, and then the first new scan in the
// current image window, where the indexing loop starts on it.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ScanJob;
class QProcess;
class QTimer;
struct ScannerOffer;

class Scanform : public QDialog {
    Q_OBJECT
public:
    explicit Scanform(QWidget* parent = nullptr);
    ~Scanform() override;

    QComboBox* DeviceBox() const { return device_; }
    QComboBox* SourceBox() const { return source_; }
    QComboBox* ModeBox() const { return mode_; }
    QComboBox* ResolutionBox() const { return resolution_; }
    QLineEdit* OptionsBox() const { return options_; }
    QCheckBox* SeparateBox() const { return separate_; }
    QLabel* FolderLabel() const { return folder_; }
    QLabel* ProgressLabel() const { return progress_; }
    QPushButton* ScanButton() const { return scan_; }
    QPushButton* CancelButton() const { return cancel_; }
    ScanJob* Job() const { return job_; }
    bool Scanning() const;
    // True while the scanner is asked what it offers (its choices then fill the boxes).
    bool Offering() const;

    // Reads the remembered settings into the boxes and the target folder into its label.
    void LoadValues();
    // Stores the settings (the dialog stays open when they cannot be written) and
    // starts scanning into the Open dialog's folder.
    void Scan();
    // While scanning: stops after the sheet under way. Otherwise closes the dialog.
    void Cancel();
    void reject() override;

private:
    void ShowProgress();
    void ScanFinished();
    void SetEditable(bool editable);
    void AskOffer();
    void StopAsking();
    void ApplyOffer(const ScannerOffer& offer);

    QComboBox* device_ = nullptr;
    QComboBox* source_ = nullptr;
    QComboBox* mode_ = nullptr;
    QComboBox* resolution_ = nullptr;
    QLineEdit* options_ = nullptr;
    QCheckBox* separate_ = nullptr;
    QLabel* folder_ = nullptr;
    QLabel* progress_ = nullptr;
    QPushButton* scan_ = nullptr;
    QPushButton* cancel_ = nullptr;
    ScanJob* job_ = nullptr;
    QProcess* lister_ = nullptr;
    QTimer* listTimer_ = nullptr;
};

// The Scan dialog, made on first use, shown and raised.
Scanform* ShowScanform();
