/*
 * Asks statfs about a path, or its folder, and turns the type number it reports into a file
 * system's name, with an empty string for a type not listed.
 */
#include "archive/networkfs.h"

#include <QFile>
#include <QFileInfo>
#include <sys/vfs.h>

namespace NetworkFs {
QString Name(long type) {
    // The mask drops sign extension: 0xFF534D42 read as a negative 32-bit number and widened to
    // long would match no case.
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFUL) {
    case 0x6969UL: return QStringLiteral("NFS");
    case 0x517BUL: return QStringLiteral("SMB");
    case 0xFF534D42UL: return QStringLiteral("CIFS");
    case 0xFE534D42UL: return QStringLiteral("SMB2");
    case 0x564C0000UL: return QStringLiteral("NCP");
    case 0x5346414FUL: return QStringLiteral("AFS");
    case 0x73757245UL: return QStringLiteral("Coda");
    case 0x47504653UL: return QStringLiteral("GPFS");
    case 0x0BD00BD0UL: return QStringLiteral("Lustre");
    case 0x00C36400UL: return QStringLiteral("CephFS");
    default: return QString();
    }
}

QString Of(const QString& path) {
    struct statfs fs {};
    QString at = path;
    if (!QFileInfo::exists(at)) at = QFileInfo(path).absolutePath();
    if (::statfs(QFile::encodeName(at).constData(), &fs) != 0) return QString();
    return Name(long(fs.f_type));
}
} // namespace NetworkFs
