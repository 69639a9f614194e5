/*
 * Looks up the loaded entry window afresh on every request for one of its parts, so callers need
 * not track its lifetime, and reloads an image source after a page has left it.
 */
#include "filingcontext.h"

#include "system/error.h"
#include "widgets/imageman.h"
#include "shell/ports/imagingport.h"
#include "indexing/editform.h"
#include "shell/appstate.h"

#include <QLineEdit>

QLineEdit* RecordImagefileBox() {
    Editform* entry = Editform::Instance();
    return entry ? entry->ImagefileBox() : nullptr;
}

QWidget* EntryWindow() {
    return Editform::Instance();
}

Datacontrol* EntryBinder() {
    Editform* entry = Editform::Instance();
    return entry ? &entry->Binder() : nullptr;
}

FilingFrame* EntryFilingPanel() {
    Editform* entry = Editform::Instance();
    return entry ? entry->Filing() : nullptr;
}

bool RecordConverts(const QString& imagefile) {
    Editform* entry = Editform::Instance();
    // With no entry window there is no record to fail the check, so filing may go ahead.
    return !entry || entry->RecordConverts(imagefile);
}

void ShowSourceAgain(const QString& source, int page) {
    if (!Imaging().CurrentImageComponent()) return;
    Imaging().LoadImageFile(source);
    if (page <= 0) return;
    // The component is asked for again after the load, since the pointer tested above was not
    // kept.
    ImageMan* shown = Imaging().CurrentImageComponent();
    if (shown) IgnoreErrors([&] { shown->SetPage(page); });
    Imaging().RedisplayPage();
}
