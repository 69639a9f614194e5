#pragma once
// The entry window's filing panel, the frame "Image File (optional)": the document
// directory label, the file-name box, Auto-Del, Auto-Dub, Commit New, Commit Append,
// Dub and Increment. The entry window places it at 60,360 (4515 x 1245 twips).
#include "indexing/filingcommit.h"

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
    QLabel* Fileboxlabel() const { return fileboxlabel_; }
    QPushButton* Browsebutton() const { return browsebutton_; }
    QCheckBox* Autodelete() const { return autoDel_; }
    QCheckBox* Autodub() const { return autoDub_; }
    QPushButton* Confirmbutton(int index) const { return confirm_[index ? 1 : 0]; }
    QPushButton* Nextnumberbox() const { return nextnumber_; }
    QPushButton* Dubbutton() const { return dubbutton_; }
    bool AutoDubChecked() const;
    bool AutoDelChecked() const;

    // Sets the panel up from the settings file when the entry window loads.
    void SetupFromSettings();
    // Commit New (0) or Commit Append (1): files the current image.
    void Commit(int index);
    void CommitNew() { Commit(0); }
    // What the last Commit New or Commit Append did.
    const FilingOutcome& LastFiling() const { return lastFiling_; }
    // "&Dub": the file-name box gets the base name of the record's image file.
    void Dub();
    // "&Increment": steps the serial number at the end of the file-name box.
    void Increment();
    // Shows a directory chosen in the document directory window: the label, the file-name
    // label and the buttons' captions follow DestDirectory and DestFileType.
    void ShowChosenDirectory();
    // Opens the document directory window.
    void OpenDocumentDirectory();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AutoDelClicked();
    void AutoDubClicked();
    void ShowFormat(bool appendFollowsFormat);
    void SetDirectoryLabel(const QString& directory);
    QString ImagefileText() const;

    QLabel* dirbox_ = nullptr;
    QLabel* fileboxlabel_ = nullptr;
    QPushButton* browsebutton_ = nullptr;
    QLineEdit* filenamebox_ = nullptr;
    QCheckBox* autoDel_ = nullptr;
    QCheckBox* autoDub_ = nullptr;
    QPushButton* confirm_[2] = {nullptr, nullptr};
    QPushButton* nextnumber_ = nullptr;
    QPushButton* dubbutton_ = nullptr;
    FilingOutcome lastFiling_;
};
