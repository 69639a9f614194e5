#pragma once
// The entry window's filing panel, the frame "Image File (optional)": the document
// directory label, the file-name box, Auto-Del, Auto-Dub, Commit New, Commit Append,
// Dub and Increment. The entry window places it at 60,360 (4515 x 1245 twips).
#include <QGroupBox>

class QLabel;
class QLineEdit;
class QCheckBox;
class QPushButton;

class FilingFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit FilingFrame(QWidget* entryWindow);
    QLineEdit* Filenamebox() const { return filenamebox_; }
    QLabel* Dirbox() const { return dirbox_; }
    bool AutoDubChecked() const;
    // Sets the panel up from the settings file when the entry window loads.
    void SetupFromSettings();

private:
    QLabel* dirbox_ = nullptr;
    QLineEdit* filenamebox_ = nullptr;
    QCheckBox* autoDub_ = nullptr;
};
