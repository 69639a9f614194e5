#pragma once
// filomat-archive file ...: runs filomat-archive-file (beside filomat-archive, or in
// libexec/filomat when installed) in this process's place with the same arguments.
#include "system/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <unistd.h>
#include <vector>

namespace FileScan {
[[noreturn]] inline void RunFilingProgram(const QStringList& args) {
    const QDir here(QCoreApplication::applicationDirPath());
    QString program = here.filePath(QStringLiteral("filomat-archive-file"));
    if (!QFileInfo::exists(program))
        program = QDir::cleanPath(here.filePath(QStringLiteral("../libexec/filomat/filomat-archive-file")));
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    throw Error(ErrorNumber::FileNotFound, QStringLiteral("Cannot run '%1'.").arg(program));
}
} // namespace FileScan
