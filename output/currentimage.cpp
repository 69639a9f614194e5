#include "currentimage.h"

#include "imaging/frmimage.h"
#include "platform/error.h"
#include "shell/appstate.h"

namespace ShownImage {
namespace {
frmImage* Current() {
    frmImage* w = App().CurrentImage;
    if (!w) throw Error(91, QStringLiteral("Object variable or With block variable not set"));
    return w;
}
} // namespace

ImageMan* Component() {
    return Current()->ImageMan1();
}

QWidget* Window() {
    return App().CurrentImage;
}

QPrinter* Printer() {
    return Current()->Printer();
}

QPrintDialog* PrinterDialog() {
    return Current()->CD1();
}

void SetCaption(const QString& caption) {
    Current()->SetCaption(caption);
}

void UpdatePageStatus() {
    App().Run(QStringLiteral("UpdatePageStatus"));
}
} // namespace ShownImage
