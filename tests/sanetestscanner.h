#pragma once
// SANE's own test backend as the only scanner: a private SANE_CONFIG_DIR whose dll.conf
// names "test" and whose test.conf asks for one device (test:0). For the tests of the
// scanning tool and of the Scan dialog.
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// Writes the configuration into dir and points SANE at it; false when it cannot.
inline bool UseSaneTestScanner(const QTemporaryDir& dir) {
    for (const auto& [name, text] :
         {std::pair{"dll.conf", "test\n"}, std::pair{"test.conf", "number_of_devices 1\n"}}) {
        QFile f(dir.filePath(QLatin1String(name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0) return false;
    }
    return qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir.path()));
}
