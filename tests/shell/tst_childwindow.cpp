#include "shell/appstate.h"
#include "shell/childwindow.h"
#include "shell/mdiform1.h"
#include "shellfixture.h"
#include "system/twips.h"
#include "tests/testmain.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

namespace {
// A window made by the kit as a new window would be.
class KitWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit KitWindow(const QString& name) : name_(name) {
        setObjectName(name);
        setAttribute(Qt::WA_DeleteOnClose);
        frame = BuildChildFrame(this, name, this);
        SizeChildWindow(this, frame.menuBar, 6000, 4000, 120, 450);
        AddChildWindow(this);
    }
    ChildFrame frame;

protected:
    void closeEvent(QCloseEvent* event) override {
        UnregisterForm(name_, this);
        QMdiSubWindow::closeEvent(event);
    }

private:
    QString name_;
};
} // namespace

class TestChildWindow : public QObject {
    Q_OBJECT
    ProgramFolder folder;
    std::unique_ptr<MDIForm1> main;

private slots:
    void initTestCase() { folder.writeIni("[Database]\nDatabase=/data/archive.db\nTable=T\n"); }
    void init() {
        Twips::SetDpiForTests(96);
        main = StartIn(folder);
    }
    void cleanup() {
        main.reset();
        ResetAppState();
        Twips::SetDpiForTests(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Registered on first load, found again after, gone once closed; a window closed
    // after a newer one took its name leaves the newer one registered.
    void registrationFollowsTheWindow() {
        bool made = false;
        auto make = [] { return new KitWindow(QStringLiteral("Kit")); };
        QPointer<KitWindow> first = LoadForm<KitWindow>(QStringLiteral("Kit"), make, &made);
        QVERIFY(made);
        QCOMPARE(LoadForm<KitWindow>(QStringLiteral("Kit"), make, &made), first.data());
        QVERIFY(!made);
        QVERIFY(main->findChild<QMdiArea*>()->subWindowList().contains(first.data()));
        first->close();
        QVERIFY(!App().Form(QStringLiteral("Kit")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);

        auto* old = new KitWindow(QStringLiteral("Kit"));
        KitWindow* newer = LoadForm<KitWindow>(QStringLiteral("Kit"), make, &made);
        QVERIFY(made);
        old->close();
        QCOMPARE(App().Form(QStringLiteral("Kit")), newer);
        newer->close();
    }

    // The client area keeps its designed size in pixels whatever the platform's frame.
    void clientKeepsItsDesignedSize() {
        auto* w = new KitWindow(QStringLiteral("Sized"));
        w->show();
        QCOMPARE(w->frame.client->size(), Twips::Size(6000 - 120, 4000 - 450));
        w->close();
    }
};
FILOMAT_TEST(TestChildWindow)
#include "tst_childwindow.moc"
