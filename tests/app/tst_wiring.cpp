// The wiring of the whole program: after WireSubsystems() every entry of every menu of
// the main window, the entry window, the image window and the database selection
// window, and every toolbar button, reaches a real handler, not a port's default.
#include "app/wiring.h"
#include "imaging/frmimage.h"
#include "indexing/editform.h"
#include "archive/dao.h"
#include "widgets/dialogs.h"
#include "widgets/imageman.h"
#include "shell/appstate.h"
#include "shell/imagetoolbar.h"
#include "shell/mdiform1.h"
#include "shell/ports/imagingport.h"
#include "shell/ports/indexingport.h"
#include "shell/ports/queryport.h"
#include "shell/ports/shellport.h"
#include "shell/startup.h"
#include "tests/app/programfixture.h"
#include "tests/testmain.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// The operations whose windows are not built yet: reaching their port's default is
// expected of these and of nothing else. Empty the list as the windows arrive.
const QStringList NotBuiltYet = {};

// Every entry (not separators, not submenus) of a menu bar, submenus included.
void CollectEntries(const QList<QAction*>& actions, QStringList* names) {
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        if (a->menu())
            CollectEntries(a->menu()->actions(), names);
        else
            names->append(a->objectName());
    }
}

// The windows whose menus are checked.
const QStringList Windows = {"MDIForm1", "Editform", "frmImage", "Databaseform", "Litesearch"};

QString Scan() {
    return TestMain::TestData(QStringLiteral("tiff/g4-multi.tiff"));
}
} // namespace

class TestWiring : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    ProgramFixture program;
    ScriptedDialogs& dialogs = program.dialogs;
    std::unique_ptr<MDIForm1>& main = program.main;
    QTimer modalCloser;
    QSet<QString> reachedNotBuilt; // of NotBuiltYet, the operations some entry reached

    void Start() { program.Start(dir.filePath(QStringLiteral("filomat"))); }
    void Stop() { program.Stop(); }
    // Opens the window of that name as its users do and returns it.
    QWidget* Open(const QString& window) {
        return program.Open(window, Scan()); // a paged image when the fixtures are there
    }
    static QMenuBar* MenuBarOf(QWidget* window) {
        if (auto* m = qobject_cast<QMainWindow*>(window)) return m->menuBar();
        return window->findChild<QMenuBar*>();
    }

    // Fails unless every operation that reached a default is on the list of windows not
    // built yet.
    void VerifyRealHandlers() {
        const QStringList unexpected = UnexpectedDefaults();
        QVERIFY2(unexpected.isEmpty(),
                 qPrintable(QStringLiteral("reached a port's default: ") + unexpected.join(", ")));
    }
    QStringList UnexpectedDefaults() {
        QStringList unexpected;
        for (const QString& op : PortDefaultsReached()) {
            if (NotBuiltYet.contains(op))
                reachedNotBuilt.insert(op);
            else
                unexpected.append(op);
        }
        return unexpected;
    }

private slots:
    void initTestCase() {
        const QString archive = dir.filePath(QStringLiteral("archive.mdb"));
        CreateArchive(archive, QStringLiteral("Docs"),
                      {{"Imagefile", "TEXT(255)"}, {"Title", "TEXT(50)"}});
        QFile ini(dir.filePath(QStringLiteral("filomat.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Database]\nDatabase=" + archive.toUtf8() + "\nTable=Docs\n");
        ini.close();
        // Modal dialogs an entry opens (the Open dialog) are cancelled at once.
        modalCloser.setInterval(20);
        connect(&modalCloser, &QTimer::timeout, this, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        });
        modalCloser.start();
    }
    void cleanupTestCase() {
        modalCloser.stop();
        // The list holds only windows that are really missing: each of them was reached.
        QStringList stale;
        for (const QString& op : NotBuiltYet)
            if (!reachedNotBuilt.contains(op)) stale.append(op);
        QCOMPARE(stale, QStringList());
    }
    void cleanup() { Stop(); }

    void menuEntries_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("entry");
        for (const QString& window : Windows) {
            Start();
            QWidget* w = Open(window);
            QVERIFY2(w, qPrintable(window));
            QStringList names;
            CollectEntries(MenuBarOf(w)->actions(), &names);
            QVERIFY(names.size() > 5);
            for (const QString& n : names)
                QTest::addRow("%s %s", qPrintable(window), qPrintable(n)) << window << n;
            Stop();
        }
    }
    void menuEntries() {
        QFETCH(QString, window);
        QFETCH(QString, entry);
        Start();
        QWidget* w = Open(window);
        QVERIFY(w);
        QList<QAction*> found;
        for (QAction* a : MenuBarOf(w)->findChildren<QAction*>(entry))
            if (!a->menu()) found.append(a);
        if (found.isEmpty()) found = w->findChildren<QAction*>(entry);
        QVERIFY(!found.isEmpty());
        QAction* a = found.first();
        ClearPortDefaultsReached();
        a->setEnabled(true); // an entry disabled for the moment still has its handler
        a->trigger();
        VerifyRealHandlers();
    }

    void toolbarButtons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("active"); // the active child window: "", "Edit", "SQL2", "1"
        for (int i = 0; i < Imagetoolbar::ButtonCount; ++i)
            QTest::addRow("%d", i) << i << QString();
        for (const char* tag : {"Edit", "SQL2", "1"})
            QTest::addRow("3 over %s", tag) << 3 << QString::fromLatin1(tag);
        QTest::addRow("10 over an image") << 10 << QStringLiteral("1");
        QTest::addRow("14 over an image") << 14 << QStringLiteral("1");
    }
    void toolbarButtons() {
        QFETCH(int, button);
        QFETCH(QString, active);
        Start();
        if (active == QLatin1String("Edit")) {
            QVERIFY(Open(QStringLiteral("Editform")));
        } else if (active == QLatin1String("1")) {
            QVERIFY(Open(QStringLiteral("frmImage")));
        } else if (active == QLatin1String("SQL2")) {
            // The Search Lite window is not built: a child with its tag stands in for it.
            auto* child = new QWidget;
            child->setProperty("Tag", active);
            QMdiSubWindow* sub = main->MdiArea()->addSubWindow(child);
            sub->show();
            main->MdiArea()->setActiveSubWindow(sub);
        }
        QCOMPARE(ActiveChildTag(), active);
        ClearPortDefaultsReached();
        main->Toolbar()->Thebutton_Click(button);
        VerifyRealHandlers();
    }

    // Button 3 with the entry window active shows the image of its record.
    void imagingButtonShowsTheRecordsImage() {
        FILOMAT_REQUIRE_FIXTURES();
        Start();
        auto* entry = qobject_cast<Editform*>(Open(QStringLiteral("Editform")));
        QVERIFY(entry);
        entry->ImagefileBox()->setText(Scan());
        QCOMPARE(ActiveChildTag(), QStringLiteral("Edit"));
        main->Toolbar()->Thebutton_Click(3);
        frmImage* w = App().CurrentImage;
        QVERIFY(w);
        QCOMPARE(w->ImageMan1()->FileName(), Scan());
        QCOMPARE(w->ImageMan1()->PageCount(), 3);
        QCOMPARE(w->Caption(), Scan() + QStringLiteral(" Page 1 of 3"));
        QVERIFY(dialogs.messages().isEmpty());
    }
};
FILOMAT_TEST(TestWiring)
#include "tst_wiring.moc"
