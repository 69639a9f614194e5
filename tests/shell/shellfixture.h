#pragma once
// Shared set-up of the shell tests: a temporary program folder with an optional settings
// file, and commands that only record that they ran (standing in for the windows that
// other subsystems open).
#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class MDIForm1;

void RegisterShellCommands();

struct ProgramFolder {
    QTemporaryDir dir;
    QString exe() const { return dir.filePath("filomat"); }
    QString ini() const { return dir.filePath("filomat.ini"); }
    void writeIni(const QByteArray& contents) const;
};

// Registers a command for each name that appends the name to ran.
struct CommandLog {
    QStringList ran;
    QList<bool> overMainWindow; // per command run: the main window was already shown
    void record(const QStringList& names);
};

// Every command the main window's menus and toolbar may run.
QStringList FrameCommands();

// Fresh AppState, the shell's commands (and, with a log, recording stand-ins for all
// FrameCommands()), then start-up on the folder, which shows the main window.
std::unique_ptr<MDIForm1> StartIn(const ProgramFolder& folder, CommandLog* log = nullptr);
