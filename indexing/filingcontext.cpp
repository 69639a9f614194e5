#include "filingcontext.h"

#include "shell/appstate.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>

#if __has_include("indexing/editform.h")
#include "indexing/editform.h"
#define FILOMAT_HAVE_EDITFORM 1
#endif
#if __has_include("imaging/frmimage.h")
#include "imaging/frmimage.h"
#define FILOMAT_HAVE_FRMIMAGE 1
#endif

QLineEdit* RecordImagefileBox() {
#ifdef FILOMAT_HAVE_EDITFORM
    if (App().Form(QStringLiteral("Editform"))) return Editform::Instance()->ImagefileBox();
#endif
    return nullptr;
}

QWidget* EntryWindow() {
    return App().Form(QStringLiteral("Editform"));
}

ImageMan* CurrentImageComponent() {
#ifdef FILOMAT_HAVE_FRMIMAGE
    if (App().CurrentImage) return App().CurrentImage->ImageMan1();
#endif
    return nullptr;
}

void SetCurrentImageCaption(const QString& caption) {
#ifdef FILOMAT_HAVE_FRMIMAGE
    if (App().CurrentImage) App().CurrentImage->setWindowTitle(caption);
#else
    Q_UNUSED(caption);
#endif
}

QWidget* ChildWindowArea() {
    auto* main = qobject_cast<QMainWindow*>(App().MainWindow);
    return main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
}
