#include "filingcontext.h"

#include "imaging/frmimage.h"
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
