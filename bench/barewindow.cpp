// The bare baseline of the program's start as a whole process: Qt Widgets alone, a main
// window with an MDI area shown maximised; the process ends at its first paint.
//   barewindow [--menu]
// --menu gives the window a menu bar with one menu, so that Qt sets up its fonts (the
// font database and a font's first use), as any window showing a text does.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <cstring>
#include <QTimer>
#include <cstdlib>

namespace {
class FirstPaint : public QObject {
public:
    QWidget* window = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() &&
            (o == window || window->isAncestorOf(static_cast<QWidget*>(o))))
            QTimer::singleShot(0, [] { std::_Exit(0); });
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setCentralWidget(new QMdiArea);
    if (argc == 2 && std::strcmp(argv[1], "--menu") == 0) w.menuBar()->addMenu(QStringLiteral("&File"));
    FirstPaint watch;
    watch.window = &w;
    app.installEventFilter(&watch);
    w.showMaximized();
    QTimer::singleShot(10000, [] { std::_Exit(1); });
    return app.exec();
}
