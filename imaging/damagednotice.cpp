/*
 * Listens to an image document and collects a message for each newly shown damaged page. Document
 * signals lead to PageShown, which compares the file and page with the last ones shown; Tell later
 * empties the collected messages into one box.
 */
#include "imaging/damagednotice.h"

#include "image/imagedocument.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QMetaObject>
#include <utility>

DamagedPageNotice::DamagedPageNotice(ImageDocument* document, QObject* parent)
    : QObject(parent), document_(document) {
    connect(document_, &ImageDocument::Cleared, this, [this] { shown_.clear(); });
    connect(document_, &ImageDocument::Changed, this, [this] { PageShown(); });
}

QString DamagedPageNotice::Text(const QString& file, int page, const QString& damage) {
    // The page number is counted from 0 inside and from 1 for the reader. File and damage go into
    // one arg call, so a "%3" within a file name is not taken for a placeholder.
    return QStringLiteral("Page %1 of %2 is damaged: %3.")
        .arg(page + 1)
        .arg(QDir::toNativeSeparators(file), damage);
}

void DamagedPageNotice::PageShown() {
    if (!document_->HasImage()) {
        shown_.clear();
        return;
    }
    // Edits, a new aspect and reading the same page again are no new showing.
    const QString key =
        document_->SourcePath() + QLatin1Char('\n') + QString::number(document_->Page());
    if (key == shown_) return;
    // Sound pages are remembered too, so returning to a damaged page after one of them tells of it
    // again.
    shown_ = key;
    const QString damage = document_->Current().damage;
    if (damage.isEmpty()) return;
    pending_.append(Text(document_->SourcePath(), document_->Page(), damage));
    // The first message queues the call; later ones join it while it waits.
    if (pending_.size() == 1)
        QMetaObject::invokeMethod(
            this, [this] { Tell(); }, Qt::QueuedConnection);
}

void DamagedPageNotice::Tell() {
    // The list is emptied before the box opens, so that pages shown meanwhile start a new list and
    // queue their own call.
    const QStringList told = std::exchange(pending_, {});
    if (told.isEmpty()) return;
    Dialogs().MsgBox(told.join(QLatin1Char('\n')), MsgButtons::OK, MsgIcon::Exclamation);
}
