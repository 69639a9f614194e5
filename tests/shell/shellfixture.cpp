/*
 * Writes a test's settings file and starts the shell from a clean state. State and ports are reset
 * first, so whatever beforeStartup installs is still in place when RunStartup runs.
 */
#include "shellfixture.h"

#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/ports/shellport.h"
#include "shell/startup.h"

#include <QFile>
#include <QTest>

void ProgramFolder::writeIni(const QByteArray& contents) const {
    QFile f(ini());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

std::unique_ptr<MDIForm1> StartIn(const ProgramFolder& folder,
                                  const std::function<void()>& beforeStartup) {
    ResetAppState();
    ResetPorts();
    InstallShellPort();
    if (beforeStartup) beforeStartup();
    return std::unique_ptr<MDIForm1>(RunStartup(folder.exe()));
}
