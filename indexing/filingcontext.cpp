#include "filingcontext.h"

#include "imaging/frmimage.h"
#include "imaging/opening.h"
#include "imaging/viewing.h"
#include "platform/error.h"
#include "platform/imageman.h"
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

FilingFrame* EntryFilingPanel() {
    Editform* entry = Editform::Instance();
    return entry ? entry->Filing() : nullptr;
}

ImageMan* CurrentImageComponent() {
    return App().CurrentImage ? App().CurrentImage->ImageMan1() : nullptr;
}

void SetCurrentImageCaption(const QString& caption) {
    if (App().CurrentImage) App().CurrentImage->SetCaption(caption);
}

bool RecordConverts() {
    Editform* entry = Editform::Instance();
    return !entry || entry->RecordConverts();
}

void ShowSourceAgain(const QString& source, int page) {
    frmImage* w = App().CurrentImage;
    if (!w) return;
    App().PendingImageFile = source;
    LoadImageFile();
    if (page <= 0) return;
    IgnoreErrors([&] { w->ImageMan1()->SetPage(page); });
    RedisplayPage(w);
}
