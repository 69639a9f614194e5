#include "editform_links.h"

#include "shell/appstate.h"

#include <QMainWindow>
#include <QMdiArea>

namespace EditformLinks {

QMdiArea* MainArea() {
    auto* main = qobject_cast<QMainWindow*>(App().MainWindow);
    return main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
}

QString CurrentImageFileName() {
    return App().CurrentImage ? App().CurrentImageFile : QString();
}

QString CurrentImageTag() {
    return QString();
}

void ShowRecordImage(const QString& path) {
    Q_UNUSED(path);
}

QString DubName(const QString& path, const QString& current) {
    Q_UNUSED(path);
    return current;
}

} // namespace EditformLinks
