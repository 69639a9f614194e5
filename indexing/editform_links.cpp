#include "editform_links.h"

#include "imaging/frmimage.h"
#include "platform/imageman.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"

#include <QMainWindow>
#include <QMdiArea>

namespace EditformLinks {

QMdiArea* MainArea() {
    if (QMdiArea* area = MainMdiArea()) return area;
    auto* main = qobject_cast<QMainWindow*>(App().MainWindow);
    return main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
}

QString CurrentImageFileName() {
    frmImage* w = App().CurrentImage;
    return w && w->ImageMan1() ? w->ImageMan1()->FileName() : QString();
}

QString CurrentImageTag() {
    frmImage* w = App().CurrentImage;
    return w && w->ImageMan1() ? w->ImageMan1()->Tag() : QString();
}

} // namespace EditformLinks
