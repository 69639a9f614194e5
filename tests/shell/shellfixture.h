#pragma once
// Shared set-up of the shell tests: a temporary program folder with an optional settings
// file. The other subsystems' ports stay at their defaults, which record each operation
// asked of them (PortDefaultsReached()), standing in for the windows they open.
#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class MDIForm1;

struct ProgramFolder {
    QTemporaryDir dir;
    QString exe() const { return dir.filePath("filomat"); }
    QString ini() const { return dir.filePath("filomat.ini"); }
    void writeIni(const QByteArray& contents) const;
};

// Fresh AppState, every port at its default but the shell's own (then beforeStartup may
// install others), then start-up on the folder, which shows the main window.
std::unique_ptr<MDIForm1> StartIn(const ProgramFolder& folder,
                                  const std::function<void()>& beforeStartup = {});
