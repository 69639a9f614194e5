#include "filingcommit.h"

#include "indexing/filing.h"
#include "indexing/filingverify.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/imagecodec.h"
#include "platform/imageman.h"
#include "shell/appstate.h"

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

ImageMan& RequireImage(const FilingRequest& r) {
    if (!r.image)
        throw Error(ObjectNotSet, QStringLiteral("There is no image to file: open one first."));
    return *r.image;
}

// Format "COPY": the source file unchanged, moved when Auto-Del is ticked.
void CopySteps(const FilingRequest& r, const QString& name) {
    const QString source = RequireImage(r).FileName();
    const QString target =
        DirectoryWithSeparator(App().DestDirectory) + name + SourceExtension(source);
    if (QFileInfo::exists(target) &&
        Ask(target.toUpper() + QStringLiteral(" already exists.  OK to overwrite?"),
            MsgButtons::YesNoCancel) != MsgResult::Yes)
        return;
    if (source.isEmpty()) throw Error(ErrorNumber::FileNotFound, QStringLiteral("File not found"));
    // Filing a file onto itself leaves it where it is.
    if (!SameFile(source, target)) {
        if (r.autoDelete)
            MoveFileSafely(source, target);
        else
            CopyFileSafely(source, target);
    }
    if (r.filed) r.filed(target);
}

// The extension that decides the written format.
QString WrittenFormat(const FilingTarget& t) {
    if (!t.saveOptions.isEmpty()) return QStringLiteral("tif");
    return QFileInfo(t.path).suffix();
}

// Saves the whole image into a temporary file beside the target (holding a copy of
// the target's pages when a page is added), reads it back and only then puts it in
// the target's place, so a failure leaves the target as it was. Returns false when
// the component refused the save (its ErrString has been shown).
bool SaveImage(ImageMan& image, const FilingTarget& t, bool exists) {
    const bool addsPage = exists && Codecs::Features(WrittenFormat(t)).multiPage;
    const int pagesBefore = addsPage ? FiledPageCount(t.path) : 0;
    const QString temp = TemporaryNameBeside(t.path);
    const QSize pageSize(image.ImageWidth(), image.ImageHeight());
    try {
        if (addsPage) CopyFileSafely(t.path, temp);
        image.SetSelLeft(0);
        image.SetSelTop(0);
        image.SetSelRight(image.ImageWidth() - 1);
        image.SetSelBottom(image.ImageHeight() - 1);
        image.SetSaveSettingB(2);
        image.SetSaveSettingA(5);
        image.SetAppendPage(1);
        image.SetSaveOptions(t.saveOptions);
        image.ClearErrString();
        if (const Error e = CatchError([&] { image.SaveToFile(temp); }); e.number() != 0) {
            QFile::remove(temp);
            Warn(image.ErrString().isEmpty() ? e.text() : image.ErrString());
            return false;
        }
        // The file must be on the disk before it takes the target's place (and before a
        // source is deleted): a new file was flushed by the codec as it committed it; a
        // page appended in place to the copy is flushed here, once.
        if (addsPage) FlushToDisk(temp);
        VerifyFiledImage(temp, pagesBefore + 1, pageSize);
        ReplaceFile(temp, t.path);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    return true;
}

void FilingSteps(int index, const FilingRequest& r) {
    const QString name = r.fileName.trimmed();
    if (name.isEmpty()) {
        Warn(QStringLiteral("Please enter file name."));
        if (r.focusFileName) r.focusFileName();
        return;
    }
    if (App().DestDirectory.trimmed().isEmpty()) {
        Warn(QStringLiteral("Please specify directory."));
        return;
    }
    const QString type = App().DestFileType;
    if (IsCopyFormat(type)) return CopySteps(r, name);

    ImageMan& image = RequireImage(r);
    const QString source = image.FileName();
    const FilingTarget t = TargetPath(App().DestDirectory, name, type, source);
    if (t.showPath) Dialogs().MsgBox(t.path, MsgButtons::OK, MsgIcon::None);
    const bool exists = TargetExists(t.path);
    if (index == 1) {
        if (!IsMultiPageFormat(type) && Ask(QStringLiteral("Pages not supported for ") +
                                                type.toUpper() + QStringLiteral(" format."),
                                            MsgButtons::OKCancel) == MsgResult::Cancel)
            return;
        if (!exists && Ask(QStringLiteral("File does not exist.  OK to create new file?"),
                           MsgButtons::OKCancel) == MsgResult::Cancel)
            return;
    } else if (exists && IsMultiPageFormat(type) &&
               Ask(QStringLiteral("File already exists.  OK to append as a NEW PAGE?"),
                   MsgButtons::OKCancel) == MsgResult::Cancel) {
        App().RecordCommandFailed = 1;
        return;
    }
    if (!SaveImage(image, t, exists)) return;
    if (r.filed) r.filed(t.path);
    // The filed file has been read back; a source that is the target itself stays.
    if (r.autoDelete && !source.isEmpty() && !SameFile(source, t.path)) {
        FlushToDisk(QFileInfo(t.path).absolutePath());
        DeleteSource(source);
    }
}
} // namespace

void CommitImage(int index, const FilingRequest& request) {
    const Error e = CatchError([&] { FilingSteps(index, request); });
    if (e.number() == 0) return;
    App().RecordCommandFailed = 1;
    Warn(e.text());
}
