#pragma once
// The Disk Drive Substitution dialog: the chosen drive (mount point) replaces the
// start of every stored image path until the settings are read again.
#include <QDialog>

class OpenDriveList;
class QPushButton;

class diskform : public QDialog {
    Q_OBJECT
public:
    explicit diskform(QWidget* parent = nullptr);
    OpenDriveList* Drive1() const { return drive1_; }
    void Ok();
    void Delete();

private:
    OpenDriveList* drive1_ = nullptr;
};

// The main window's labels Diskdrivebox and Diskdrivealert show the substitution.
void ShowDriveSubstitution(const QString& drive, const QString& alert);
