// Drawing programs as sandboxed child processes (see childprocess.h).
#include "image/codecs/childprocess.h"
#include "image/codecs/codecutil.h"
#include "system/staletemp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <sys/resource.h>

namespace ChildProcess {

namespace {
// The sandboxes' folders carry our process id: the next sandbox removes those of a
// program killed while its child drew.
const QString FolderTag = QStringLiteral("draw");

QString NewFolderTemplate() {
    // Runs while dir_ is being initialised, so leftover folders are cleared before this sandbox's
    // own folder exists.
    RemoveStalePrivateFolders(FolderTag);
    return PrivateFolderTemplate(FolderTag);
}
} // namespace

Sandbox::Sandbox(const QString& source) : source_(source), dir_(NewFolderTemplate()) {
    if (!dir_.isValid()) CodecError::Unsupported(source, dir_.errorString());
    // A subfolder, so that the input, output and messages.txt in the outer folder stay out of the
    // child's working and temporary folder.
    if (!QDir(dir_.path()).mkdir(QStringLiteral("private")))
        CodecError::Unsupported(source, QStringLiteral("no private folder for drawing"));
}

QString Sandbox::FilePath(const QString& name) const {
    return dir_.filePath(name);
}

QString Sandbox::Folder() const {
    return dir_.filePath(QStringLiteral("private"));
}

// The child's output goes to messages.txt beside the private folder, so a caller must not use that
// name with FilePath.
Outcome Sandbox::Run(const QString& program, const QStringList& args, const Limits& limits) const {
    const QString messages = dir_.filePath(QStringLiteral("messages.txt"));
    QProcess process;
    QProcessEnvironment env;
    const QString folder = Folder();
    // env starts empty rather than as a copy of ours, so the child sees just these four variables,
    // PATH and LC_ALL.
    for (const char* name : {"TMPDIR", "TEMP", "TMP", "HOME"})
        env.insert(QString::fromLatin1(name), folder);
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(messages);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec, so it may make only async-signal-safe calls: no
    // allocation, no Qt. The limits carry over into the program.
    process.setChildProcessModifier([limits] {
        const rlimit memory{rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
        const rlimit files{rlim_t(limits.outputBytes), rlim_t(limits.outputBytes)};
        // Whole seconds, rounded so as never to be 0: 4000 ms gives 5, 500 ms gives 1. A single
        // busy thread therefore meets the wall-clock limit below first.
        const rlim_t seconds = rlim_t(limits.timeMs / 1000 + 1);
        const rlimit cpu{seconds, seconds};
        const rlimit none{0, 0};
        setrlimit(RLIMIT_AS, &memory);
        // Applies to each file separately, messages.txt included.
        setrlimit(RLIMIT_FSIZE, &files);
        setrlimit(RLIMIT_CPU, &cpu);
        setrlimit(RLIMIT_CORE, &none);
    });
    process.start(program, args);
    if (!process.waitForStarted())
        CodecError::Unsupported(
            source_, QStringLiteral("%1 did not start").arg(QFileInfo(program).fileName()));
    Outcome out;
    if (!process.waitForFinished(limits.timeMs)) {
        process.kill();
        // Waits without limit so that the child is gone before its exit status is read and its
        // folder can be removed. A run killed here has normalExit false as well as inTime false.
        process.waitForFinished(-1);
        out.inTime = false;
    }
    out.normalExit = process.exitStatus() == QProcess::NormalExit;
    out.exitCode = process.exitCode();
    QFile f(messages);
    if (f.open(QIODevice::ReadOnly)) out.messages = QString::fromLocal8Bit(f.read(4096));
    return out;
}

QString OurProgram(const QString& name) {
    // applicationDirPath needs an application object; without one only PATH is searched.
    if (QCoreApplication::instance()) {
        // beside the program (a build), or where the package installs helpers
        const QDir dir(QCoreApplication::applicationDirPath());
        for (const QString& candidate :
             {dir.filePath(name), dir.filePath(QStringLiteral("../libexec/filomat/") + name)}) {
            if (QFileInfo(candidate).isExecutable())
                return QFileInfo(candidate).canonicalFilePath();
        }
    }
    return QStandardPaths::findExecutable(name);
}

} // namespace ChildProcess
