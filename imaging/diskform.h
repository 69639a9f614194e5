#pragma once
// The Disk Drive Substitution dialog: the chosen drive (mount point) replaces the
// start of every stored image path until the settings are read again.
#include <QDialog>

class DriveListBox;
class QPushButton;

class diskform : public QDialog {
    Q_OBJECT
public:
    explicit diskform(QWidget* parent = nullptr);
    DriveListBox* Drive1() const { return drive1_; }
    void Ok();
    void Delete();

private:
    DriveListBox* drive1_ = nullptr;
};
