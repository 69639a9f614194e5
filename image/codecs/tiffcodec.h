#pragma once
// TIFF through libtiff: the IFD chain is walked once on open (with loop
// detection), pages are reached by their directory offsets, so any page costs
// what the first costs. libtiff's messages are collected into the error text.
#include "image/imagecodec.h"

#include <QList>
#include <QStringList>
#include <QPair>
#include <cstdint>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct tiff TIFF;

namespace TiffCodec {
// The directory chain of a TIFF file as found on disk.
struct IfdChain {
    QList<quint64> offsets;    // one per page, in file order
    quint64 lastNextField = 0; // where the last directory's next-offset field sits
    int nextFieldSize = 4;     // 4 classic, 8 BigTIFF
    bool loops = false;        // the chain points back into itself
    // The count and next-offset fields as read (offset, bytes), so that libtiff's own walk
    // of the chain when it appends need not read them again (Handle::KnowChain).
    QList<QPair<quint64, QByteArray>> fields;
};
// The most pages a TIFF file may have: a longer chain is refused, not cut.
constexpr int MaxTiffPages = 1'000'000;
// Throws 321 when the file is no TIFF or has more than MaxTiffPages pages, 31036 when
// the first directory is unreadable.
IfdChain WalkIfds(const QString& path);
bool IsTiffSignature(const QByteArray& head);

// libtiff handle with its messages captured; closes on destruction.
class Handle {
public:
    Handle(const QString& path, const char* mode);
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    TIFF* get() const { return tif_; }
    explicit operator bool() const { return tif_ != nullptr; }
    // Serves libtiff's reads of the chain's fields from what WalkIfds read, until anything
    // is written inside the file as it was.
    void KnowChain(const IfdChain& chain);
    // The messages libtiff gave since the last call, joined.
    QString TakeMessages();
    // The warnings libtiff gave since the last call (at most 8).
    QStringList TakeWarnings();
    // Closes now; returns false if libtiff reported an error while flushing.
    bool Close();

private:
    struct Messages;
    struct Io;
    std::unique_ptr<Messages> messages_;
    std::unique_ptr<Io> io_;
    TIFF* tif_ = nullptr;
};

std::unique_ptr<ImageSource> Open(const QString& path);
// The lossless compressions whose strips are copied as they are (and whose pages' facts
// their tags tell).
bool KnownLossless(uint16_t compression);
// Decodes the current directory of tif.
ImagePage DecodeDirectory(TIFF* tif, const QString& path, Handle& handle);

void WritePage(const QString& path, const ImagePage& page, bool append);
// Writes a decoded page as the next directory of an open file.
bool WriteImageDirectory(Handle& out, const ImagePage& page);
// The compressed strips (or tiles) of the current directory of tif, read without
// decoding them; false when its compression or sizes allow no raw copy (decode it then).
bool ReadRawPieces(TIFF* tif, const QString& src, std::vector<QByteArray>* pieces, Handle& in);
// A page's place in the file written: PageNumber (0-based index, page count).
struct PageNumber {
    uint16_t index = 0, count = 0;
};
// Writes the current directory of in, every tag it has with the given raw pieces, as the
// next directory of out; PageNumber is set to number when given, else copied as it is.
// The page's EXIF directory is copied with it, written just before it; the other tags
// that point at directories of the old file (GPS, SubIFDs) are left out.
bool WriteRawDirectory(TIFF* in, TIFF* out, const std::vector<QByteArray>& pieces,
                       std::optional<PageNumber> number = std::nullopt);
void CopyPage(const QString& src, int page, const QString& dst, bool append);
// Writes one or more directories into path: a new file (opened with newFileMode, which
// may choose the byte order) through a temporary file beside it, or appended in place
// with a roll-back when anything fails.
void WriteDirectories(const QString& path, bool append, const std::function<bool(Handle&)>& write,
                      const char* newFileMode = "w");
} // namespace TiffCodec
