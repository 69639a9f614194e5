/*
 * Passes on the file name and tag held by the current image window's component, or an empty string
 * without window or component.
 */
#include "editform_links.h"

#include "imaging/frmimage.h"
#include "platform/imageman.h"
#include "shell/appstate.h"

namespace EditformLinks {

QString CurrentImageFileName() {
    frmImage* w = App().CurrentImage;
    return w && w->ImageMan1() ? w->ImageMan1()->FileName() : QString();
}

QString CurrentImageTag() {
    frmImage* w = App().CurrentImage;
    return w && w->ImageMan1() ? w->ImageMan1()->Tag() : QString();
}

} // namespace EditformLinks
