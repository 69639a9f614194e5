#include "filingcommit.h"

#include "image/imagecodec.h"
#include "image/pagerewrite.h"
#include "indexing/filing.h"
#include "indexing/filingjournal.h"
#include "indexing/filingverify.h"
#include "shell/appstate.h"
#include "system/error.h"
#include "system/staletemp.h"
#include "widgets/dialogs.h"
#include "widgets/imageman.h"

#include <QFile>
#include <QFileInfo>
#include <QSize>

namespace {
constexpr int ObjectNotSet = 91;

MsgResult Ask(const QString& text, MsgButtons buttons) {
    return Dialogs().MsgBox(text, buttons, MsgIcon::Question);
}

void Warn(const QString& text) {
    Dialogs().MsgBox(text, MsgButtons::OK, MsgIcon::Exclamation);
}

// The filing did not happen: a chained command must not save the record or move on.
void StopChain() {
    App().RecordCommandFailed = 1;
}

// Nothing is filed for a record that cannot then be saved with the target as its
// Imagefile (the check reports why).
bool RecordSavable(const FilingRequest& r, const QString& target) {
    if (!r.recordConverts || r.recordConverts(target)) return true;
    StopChain();
    return false;
}

// The filing is written into the journal before its file is touched (nothing when there
// is no archive to write it into).
void Journal(const FilingRequest& r, FilingOutcome& out, int pagesBefore) {
    RemoveStaleTemporaries(out.target);
    if (!r.archive) return;
    PendingFiling f;
    f.target = out.target;
    f.pagesBefore = pagesBefore;
    f.source = out.source;
    f.sourcePage = out.page;
    f.table = r.table;
    f.field = r.imagefileField;
    try {
        FilingJournal::Begin(*r.archive, f);
    } catch (const Error& e) {
        throw Error(e.number(), QStringLiteral("%1 was not filed, since the archive could not "
                                               "note the filing first: %2")
                                    .arg(out.target, e.text()));
    }
    out.journalId = f.id;
    FilingStep("journaled");
}

// Nothing was filed: the journal's row goes.
void Unjournal(const FilingRequest& r, FilingOutcome& out) {
    if (r.archive && out.journalId)
        IgnoreErrors([&] { FilingJournal::Finish(*r.archive, out.journalId); });
    out.journalId = 0;
}

// Auto-Del is about to change the source: from here the filed page may be its only copy.
void SourceChanging(const FilingRequest& r, const FilingOutcome& out) {
    if (r.archive && out.journalId) FilingJournal::SourceChanging(*r.archive, out.journalId);
    RemoveStaleTemporaries(out.source); // what a writer killed while rewriting it left
    FilingStep("source");
}

ImageMan& RequireImage(const FilingRequest& r) {
    if (!r.image)
        throw Error(ObjectNotSet, QStringLiteral("There is no image to file: open one first."));
    return *r.image;
}

// This page was filed into target by an earlier press for this record: that filing took
// the same page of the same source, the component still carries the target as its Tag
// (a new load clears it), the record names the target, and the file is there.
bool AlreadyFiled(const FilingRequest& r, const FilingOutcome& now) {
    const FilingOutcome& was = r.previous;
    return was.filed && was.target == now.target && was.source == now.source &&
           was.page == now.page && r.image && r.image->Tag() == now.target &&
           r.recordImagefile == now.target && QFileInfo(now.target).isFile();
}

// A document directory that is gone is reported by its own name, before anything is written.
void RequireDirectory(const QString& target) {
    const QString dir = QFileInfo(target).absolutePath();
    if (!QFileInfo(dir).isDir())
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("Path not found: ") + dir);
}

void TellSourceKept(const QString& target, const QString& source, const QString& why) {
    Warn(QStringLiteral("The image was filed as %1, but its source %2 was kept: %3")
             .arg(target, source, why));
}

// Auto-Del after the filed file has been read back: a source of one page is deleted; from
// a source of more pages only the filed one is taken out, and the source is shown again.
// A source that cannot be changed stays and the clerk is told why: the filing itself has
// happened, so the record may still be saved.
void RemoveFiledPage(const FilingRequest& r, FilingOutcome& out) {
    const int page = out.page;
    const QString& source = out.source;
    if (source.isEmpty() || SameFile(source, out.target)) return;
    const Error e = CatchError([&] {
        SourceChanging(r, out);
        FlushToDisk(QFileInfo(out.target).absolutePath());
        const int pages = Codecs::Open(source)->PageCount();
        if (pages > 1) {
            RemovePage(source, page);
            out.sourcePages = pages - 1;
        } else {
            DeleteSource(source);
        }
    });
    FilingStep("source changed");
    if (e.number() != 0)
        TellSourceKept(out.target, source, e.text());
    else if (out.sourcePages > 0 && r.sourceShrunk)
        r.sourceShrunk(source, qMin(page, out.sourcePages - 1));
}

// Format "COPY": the source file unchanged, moved when Auto-Del is ticked.
void CopySteps(const FilingRequest& r, const QString& name, FilingOutcome& out) {
    out.source = RequireImage(r).FileName();
    out.page = r.image->Page();
    out.target = DirectoryWithSeparator(App().DestDirectory) + name + SourceExtension(out.source);
    const QString &source = out.source, &target = out.target;
    if (AlreadyFiled(r, out)) {
        out.filed = true;
        return;
    }
    if (!RecordSavable(r, target)) return;
    if (QFileInfo::exists(target) &&
        Ask(target.toUpper() + QStringLiteral(" already exists.  OK to overwrite?"),
            MsgButtons::YesNoCancel) != MsgResult::Yes)
        return StopChain();
    if (source.isEmpty()) throw Error(ErrorNumber::FileNotFound, QStringLiteral("File not found"));
    RequireDirectory(target);
    QString kept;
    // Filing a file onto itself leaves it where it is.
    if (!SameFile(source, target)) {
        Journal(r, out, -1);
        try {
            if (r.autoDelete) {
                SourceChanging(r, out);
                // A source that cannot leave its folder is copied and kept.
                if (const Error moved = CatchError([&] { MoveFileSafely(source, target); });
                    moved.number() != 0) {
                    CopyFileSafely(source, target);
                    kept = moved.text();
                }
            } else {
                CopyFileSafely(source, target);
            }
        } catch (...) {
            Unjournal(r, out);
            throw;
        }
        FilingStep("replaced");
    }
    out.filed = true;
    if (r.filed) r.filed(target);
    if (!kept.isEmpty()) TellSourceKept(target, source, kept);
}

// Saves the whole image into a temporary file beside the target (holding a copy of
// the target's pages when a page is added), reads it back and only then puts it in
// the target's place, so a failure leaves the target as it was. Returns false when
// the component refused the save (its ErrString has been shown). Messages name the
// target, never the temporary file.
bool SaveImage(ImageMan& image, const FilingTarget& t, bool addsPage, int pagesBefore) {
    const QString temp = TemporaryNameBeside(t.path);
    const QSize pageSize(image.ImageWidth(), image.ImageHeight());
    try {
        if (addsPage) CopyFileSafely(t.path, temp);
        ImageDocument& doc = image.Document();
        doc.ClearSelection(); // the whole page
        PageSaveSettings settings;
        settings.append = true;
        settings.forceTiff = ForcesTiff(t.saveOptions);
        image.ClearErrString();
        if (const Error e = CatchError([&] { doc.Save(temp, settings); }); e.number() != 0) {
            QFile::remove(temp);
            QString text = image.ErrString().isEmpty() ? e.text() : image.ErrString();
            Warn(text.replace(temp, t.path));
            return false;
        }
        // The file must be on the disk before it takes the target's place (and before a
        // source is changed): a new file was flushed by the codec as it committed it; a
        // page appended in place to the copy is flushed here, once.
        if (addsPage) FlushToDisk(temp);
        VerifyFiledImage(temp, pagesBefore + 1, pageSize);
        FilingStep("written");
        ReplaceFile(temp, t.path);
        FilingStep("replaced");
    } catch (const Error& e) {
        QFile::remove(temp);
        throw Error(e.number(), QString(e.text()).replace(temp, t.path));
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    return true;
}

FilingOutcome FilingSteps(int index, const FilingRequest& r) {
    FilingOutcome out;
    const QString name = r.fileName.trimmed();
    if (name.isEmpty()) {
        Warn(QStringLiteral("Please enter file name."));
        if (r.focusFileName) r.focusFileName();
        StopChain();
        return out;
    }
    if (App().DestDirectory.trimmed().isEmpty()) {
        Warn(QStringLiteral("Please specify directory."));
        StopChain();
        return out;
    }
    // A filing into this directory that was cut short is put right first.
    if (r.archive) FilingJournal::Tell(FilingJournal::Recover(*r.archive, App().DestDirectory));
    const QString type = App().DestFileType;
    if (IsCopyFormat(type)) {
        CopySteps(r, name, out);
        return out;
    }

    ImageMan& image = RequireImage(r);
    out.source = image.FileName();
    out.page = image.Page();
    const FilingTarget t = TargetPath(App().DestDirectory, name, type, out.source);
    out.target = t.path;
    if (AlreadyFiled(r, out)) {
        out.filed = true;
        return out;
    }
    if (!RecordSavable(r, t.path)) return out;
    if (t.showPath) Dialogs().MsgBox(t.path, MsgButtons::OK, MsgIcon::None);
    const bool exists = TargetExists(t.path);
    const bool multiPage = IsMultiPageFormat(type);
    if (index == 1) {
        if (!multiPage && Ask(QStringLiteral("Pages not supported for ") + type.toUpper() +
                                  QStringLiteral(" format."),
                              MsgButtons::OKCancel) == MsgResult::Cancel)
            return out;
        if (!exists && Ask(QStringLiteral("File does not exist.  OK to create new file?"),
                           MsgButtons::OKCancel) == MsgResult::Cancel)
            return out;
    } else if (exists && multiPage &&
               Ask(QStringLiteral("File already exists.  OK to append as a NEW PAGE?"),
                   MsgButtons::OKCancel) == MsgResult::Cancel) {
        StopChain();
        return out;
    }
    // A format of one page (and "TIFF") would replace the filed document.
    if (exists && !multiPage &&
        Ask(QStringLiteral("File already exists.  OK to replace it?"), MsgButtons::YesNo) !=
            MsgResult::Yes) {
        StopChain();
        return out;
    }
    RequireDirectory(t.path);
    const bool addsPage = exists && multiPage;
    const int pagesBefore = addsPage ? FiledPageCount(t.path) : exists ? 1 : 0;
    Journal(r, out, pagesBefore);
    bool saved = false;
    try {
        saved = SaveImage(image, t, addsPage, addsPage ? pagesBefore : 0);
    } catch (...) {
        Unjournal(r, out);
        throw;
    }
    if (!saved) {
        Unjournal(r, out);
        StopChain();
        return out;
    }
    out.filed = true;
    if (r.filed) r.filed(t.path);
    if (r.autoDelete) RemoveFiledPage(r, out);
    return out;
}
} // namespace

FilingOutcome CommitImage(int index, const FilingRequest& request) {
    FilingOutcome out;
    const Error e = CatchError([&] { out = FilingSteps(index, request); });
    if (e.number() == 0) return out;
    StopChain();
    Warn(e.text());
    return FilingOutcome{};
}
