#include "filingcontext.h"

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
