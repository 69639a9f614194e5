#include "scan/scanassembly.h"
#include "scan/blankpage.h"
#include "scan/scanbatch.h"
#include "system/atomicfile.h"
#include "system/error.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {
struct NameTaken {}; // another writer took the name between our look and our rename

std::unique_ptr<AtomicFile::Pending> NewFile(const QString& target) {
    return std::make_unique<AtomicFile::Pending>(
        target,
        [](int err, const QString&) {
            if (err == EEXIST) throw NameTaken{};
        },
        AtomicFile::Mode::CreateNew);
}
} // namespace

struct ScanAssembly::Document {
    std::unique_ptr<AtomicFile::Pending> file;
    ScannedFile facts;
    QList<QSize> sizes; // each page's, for the check on reading back
};

ScanAssembly::ScanAssembly(const QString& dir, const Separation& separation, bool duplex)
    : dir_(dir), separation_(separation), duplex_(duplex), serial_(NextScanSerial(dir)) {}

ScanAssembly::~ScanAssembly() = default;

ScanAssembly::Side ScanAssembly::Look(const ImagePage& page, int sheet) const {
    Side s{page, sheet, IsBlankPage(page.image), false};
    // A blank page carries no code: the search is spared. A page the reader fails on
    // is a page like any other.
    if (separation_.on && !s.blank) {
        try {
            s.separator = IsSeparatorPage(page.image, separation_.text);
        } catch (const std::exception&) {
        }
    }
    return s;
}

void ScanAssembly::Append(const Side& side) {
    if (!open_) {
        open_ = std::make_unique<Document>();
        open_->facts.firstSheet = side.sheet;
    }
    // A failure leaves the document open for Abandon, which says where it began.
    Document& d = *open_;
    if (!d.file) {
        while (QFileInfo::exists(ScanFileName(dir_, serial_)))
            ++serial_;
        d.file = NewFile(ScanFileName(dir_, serial_));
    }
    Codecs::WritePage(d.file->path(), side.page, d.facts.pages > 0, QStringLiteral("tif"));
    ++d.facts.pages;
    d.sizes << side.page.image.size();
    if (side.blank) d.facts.blankPages << d.facts.pages;
}

void ScanAssembly::Close(QList<ScannedFile>& done) {
    if (!open_) return;
    // Until it is in place the document stays open: a failure leaves it for Abandon.
    Document* d = open_.get();
    if (!d->file) {
        open_.reset();
        return;
    }
    auto check = [&](const QString& written) {
        std::unique_ptr<ImageSource> back = Codecs::Open(written);
        bool same = back->PageCount() == d->sizes.size();
        for (int p = 0; same && p < d->sizes.size(); ++p) {
            const PageFacts f = back->Facts(p);
            same = QSize(f.width, f.height) == d->sizes[p];
        }
        if (!same)
            throw Error(ErrorNumber::PermissionDenied,
                        QStringLiteral("%1 did not read back as written.").arg(d->file->target()));
    };
    for (;;) {
        try {
            d->file->Commit(check);
            break;
        } catch (const NameTaken&) {
        }
        // The name was taken meanwhile: the pages move to the next free one.
        std::unique_ptr<AtomicFile::Pending> moved;
        for (;;) {
            ++serial_;
            if (QFileInfo::exists(ScanFileName(dir_, serial_))) continue;
            try {
                moved = NewFile(ScanFileName(dir_, serial_));
                break;
            } catch (const NameTaken&) {
            }
        }
        if (std::rename(QFile::encodeName(d->file->path()).constData(),
                        QFile::encodeName(moved->path()).constData()) != 0)
            AtomicFile::Fail(moved->target(), errno, QString::fromLocal8Bit(strerror(errno)), {});
        d->file->Discard();
        d->file = std::move(moved);
    }
    d->facts.file = d->file->target();
    ++serial_;
    done << d->facts;
    open_.reset();
}

QList<ScannedFile> ScanAssembly::Add(const ImagePage& page, int sheet) {
    QList<ScannedFile> done;
    Side side = Look(page, sheet);
    if (!separation_.on) {
        Append(side);
        Close(done);
        return done;
    }
    if (!duplex_) {
        if (side.separator) {
            ++separators_;
            Close(done);
        } else {
            Append(side);
        }
        return done;
    }
    // Through the duplexer both sides of a sheet are decided together.
    if (!front_) {
        front_ = std::move(side);
        return done;
    }
    Side front = std::move(*front_);
    front_.reset();
    if (!front.separator && !side.separator) {
        Append(front);
        Append(side);
        return done;
    }
    ++separators_;
    if (front.separator) {
        Close(done);
        if (!side.blank && !side.separator) Append(side); // the next document's first page
    } else {
        if (!front.blank) Append(front); // the last page of the document before
        Close(done);
    }
    return done;
}

QList<ScannedFile> ScanAssembly::Finish() {
    QList<ScannedFile> done;
    if (front_) { // an odd side at the end: a page as any other
        const Side front = std::move(*front_);
        front_.reset();
        if (front.separator)
            ++separators_;
        else
            Append(front);
    }
    Close(done);
    return done;
}

ScanAssembly::Dropped ScanAssembly::Abandon() {
    Dropped dropped;
    if (open_) {
        dropped.firstSheet = open_->facts.firstSheet;
        dropped.sheets = open_->facts.pages;
    }
    if (front_) {
        if (!dropped.firstSheet) dropped.firstSheet = front_->sheet;
        ++dropped.sheets;
    }
    open_.reset();
    front_.reset();
    return dropped;
}
