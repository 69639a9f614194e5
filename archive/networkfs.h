#pragma once
// Whether a file lies on a network file system, where SQLite's locks do not hold between
// machines: an archive file there is refused for writing, with the reason.
#include <QString>

namespace NetworkFs {
// The name of the network file system of a statfs f_type ("NFS", "SMB", "CIFS", ...), ""
// for a local one.
QString Name(long type);
// The network file system that holds path (its folder when it does not exist yet), "" for
// a local one or when it cannot be told.
QString Of(const QString& path);
} // namespace NetworkFs
