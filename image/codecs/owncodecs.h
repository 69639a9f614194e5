#pragma once
// Our own codecs for PCX, DCX, TGA and GEM IMG. They work on bytes in memory,
// check every read against the buffer, and refuse sizes beyond Codecs::MaxPixels.
// `name` is the file name the errors mention.
#include "image/imagecodec.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace PcxCodec {
bool LooksLikePcx(const QByteArray& head);
ImagePage Decode(const QByteArray& data, const QString& name);
// The facts of a page from its 128-byte header alone (as Decode would give them).
PageFacts Facts(const QByteArray& head, const QString& name);
QByteArray Encode(const ImagePage& page);
} // namespace PcxCodec

namespace DcxCodec {
constexpr quint32 Magic = 987654321;
constexpr int MaxPages = 1023;
// The page offsets of the table at the start of a DCX file; `head` holds at
// least the table (4 + 4 * 1024 bytes, or the whole file when shorter).
QList<quint32> PageOffsets(const QByteArray& head, qint64 fileSize, const QString& name);
// Byte range [offset, end) of page `index`: the next larger offset or the file's end.
qint64 PageEnd(const QList<quint32>& offsets, int index, qint64 fileSize);
// How many table entries the file has room for before its first page.
int TableCapacity(const QList<quint32>& offsets);
// A whole DCX file of the given PCX pages.
QByteArray Build(const QList<QByteArray>& pcxPages);
} // namespace DcxCodec

namespace TgaCodec {
bool LooksLikeTga(const QByteArray& head, const QByteArray& tail, qint64 fileSize);
ImagePage Decode(const QByteArray& data, const QString& name);
QByteArray Encode(const ImagePage& page);
} // namespace TgaCodec

namespace GemCodec {
bool LooksLikeGem(const QByteArray& head);
ImagePage Decode(const QByteArray& data, const QString& name);
QByteArray Encode(const ImagePage& page);
} // namespace GemCodec
