#pragma once
// A drawing program run as a child process in a sandbox of its own: a private
// folder, empty when the child starts, that is its working folder, its HOME and
// its only temporary folder (TMPDIR, TEMP, TMP), with nothing else of the
// environment passed on; under limits on time, memory and the size of what it
// writes; killed when it reaches one. The folder and all in it are removed when
// the sandbox goes, or, when the program was killed meanwhile, when the next sandbox
// is made.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ChildProcess {

struct Limits {
    int timeMs = 4000;
    qint64 memoryBytes = qint64(512) << 20;
    qint64 outputBytes = qint64(64) << 20; // the largest file it may write
};

struct Outcome {
    bool inTime = true;     // false: killed at the time limit
    bool normalExit = true; // false: ended by a signal (a limit reached, or a crash)
    int exitCode = 0;
    QString messages; // what it wrote on standard output and error (the first 4 KB)
};

class Sandbox {
public:
    // Throws Error 321 naming `source` when the folders cannot be made.
    explicit Sandbox(const QString& source);
    // Where the caller puts the child's input and finds its output: beside the
    // private folder, not in it.
    QString FilePath(const QString& name) const;
    // The child's private folder.
    QString Folder() const;
    // Runs program (an absolute path) with args; waits at most limits.timeMs.
    Outcome Run(const QString& program, const QStringList& args, const Limits& limits) const;

private:
    QString source_;
    QTemporaryDir dir_;
};

// The executable of a helper program of ours: beside the running program, in
// ../libexec/filomat/ from it (as installed), or on PATH; empty when there is none.
QString OurProgram(const QString& name);

} // namespace ChildProcess
