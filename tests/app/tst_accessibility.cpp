// What a screen reader sees of the program's windows, read through Qt's accessibility
// interface (the tree the desktop accessibility bus carries): every box a user can type
// into and every button is named, picture buttons are buttons named by their hover text
// and can be pressed, and the Tab key goes through each window's controls as they are laid
// out.
#include "archive/dao.h"
#include "imaging/frmimage.h"
#include "imaging/openfile.h"
#include "indexing/editform.h"
#include "indexing/filingframe.h"
#include "shell/appstate.h"
#include "shell/imagetoolbar.h"
#include "shell/mdiform1.h"
#include "shell/picturebutton.h"
#include "tests/app/programfixture.h"
#include "tests/testmain.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
// One control of the accessible tree.
struct Node {
    QAccessible::Role role;
    QString name;
    QObject* object;
};

QString Describe(const Node& n) {
    return QStringLiteral("%1 (role %2, object %3)")
        .arg(n.name)
        .arg(int(n.role))
        .arg(n.object ? n.object->objectName() : QStringLiteral("-"));
}

QAccessibleInterface* Of(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

// The name a screen reader speaks for a control. A drop-down list's accessible name is its
// chosen entry on this platform; its name comes from the label tied to it.
QString SpokenName(QAccessibleInterface* iface) {
    if (iface->role() == QAccessible::ComboBox) {
        const auto labels = iface->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    return iface->text(QAccessible::Name);
}
// The shown controls of a window, depth first: hidden ones (and what they hold) are left
// out, and so are controls that lie wholly outside the window, which no one can see or
// reach (the entry window's Utility box, a focus holder placed beyond its right edge).
void Collect(QAccessibleInterface* iface, const QRect& window, QList<Node>* out) {
    if (!iface || !iface->isValid() || iface->state().invisible) return;
    const QRect r = iface->rect();
    if (!r.isEmpty() && !r.intersects(window)) return;
    out->append({iface->role(), SpokenName(iface), iface->object()});
    for (int i = 0; i < iface->childCount(); ++i)
        Collect(iface->child(i), window, out);
}

QList<Node> ShownControls(QWidget* window) {
    QList<Node> nodes;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    Collect(root, root ? root->rect() : QRect(), &nodes);
    return nodes;
}

// Roles that a user types into or presses, each of which must carry a name.
bool NeedsName(QAccessible::Role role) {
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::List:
        return true;
    default:
        return false;
    }
}
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString scan;
    ProgramFixture program;
    std::unique_ptr<MDIForm1>& main = program.main;

    QWidget* Open(const QString& window) { return program.Open(window, scan); }

    static void Activate(QWidget* w) {
        QWidget* top = w->window();
        top->activateWindow();
        QApplication::setActiveWindow(top);
        QVERIFY(QTest::qWaitForWindowActive(top));
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        const QString archive = dir.filePath(QStringLiteral("archive.mdb"));
        CreateArchive(archive, QStringLiteral("Docs"),
                      {{"Imagefile", "TEXT(255)"}, {"Title", "TEXT(50)"}, {"R&D", "INTEGER"}});
        const QString docs = dir.filePath(QStringLiteral("docs"));
        QVERIFY(QDir().mkpath(docs));
        QFile ini(dir.filePath(QStringLiteral("filomat.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Database]\nDatabase=" + archive.toUtf8() +
                  "\nTable=Docs\n[EditSetup]\nDestFile=" + docs.toUtf8() + "\n");
        ini.close();
        scan = dir.filePath(QStringLiteral("scan.png"));
        QImage page(200, 100, QImage::Format_RGB32);
        page.fill(Qt::white);
        QVERIFY(page.save(scan));
    }
    void init() {
        program.Start(dir.filePath(QStringLiteral("filomat")));
        Activate(main.get());
    }
    void cleanup() { program.Stop(); }

    void everyControlIsNamed_data() {
        QTest::addColumn<QString>("window");
        for (const char* w :
             {"MDIForm1", "Editform", "frmImage", "Databaseform", "Openfile", "Scanform"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    // No shown box, button, tick box, drop-down or list without a name.
    void everyControlIsNamed() {
        QFETCH(QString, window);
        QWidget* w = Open(window);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w->window()));
        const QList<Node> nodes = ShownControls(w);
        QVERIFY(nodes.size() > 3);
        QStringList unnamed;
        for (const Node& n : nodes)
            if (NeedsName(n.role) && n.name.trimmed().isEmpty()) unnamed.append(Describe(n));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
    }

    // Each box of the entry window is named after its field and labelled by its label,
    // which shows the name as it is spelt ("R&D" is no access key).
    void entryBoxesCarryTheirFieldNames() {
        auto* form = qobject_cast<Editform*>(Open(QStringLiteral("Editform")));
        QVERIFY(form);
        const QStringList fields = {"Imagefile", "Title", "R&D"};
        for (int i = 0; i < Editform::EntryCount; ++i) {
            QAccessibleInterface* box = Of(form->Entry(i));
            QVERIFY(box);
            if (i >= fields.size()) {
                QVERIFY(box->state().invisible);
                continue;
            }
            QCOMPARE(box->role(), QAccessible::EditableText);
            QCOMPARE(box->text(QAccessible::Name), fields[i]);
            QCOMPARE(Of(form->Thelabel(i))->text(QAccessible::Name), fields[i]);
            if (fields[i].contains(QLatin1Char('&'))) continue;
            QCOMPARE(form->Thelabel(i)->buddy(), form->Entry(i));
            const auto labels = box->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first().first->object(), form->Thelabel(i));
        }
    }

    void controlNames_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control"); // object name
        QTest::addColumn<QString>("name");
        const struct {
            const char *window, *control, *name;
        } rows[] = {
            // named by its label, which shows the chosen format; not by the panel's frame
            {"Editform", "Filenamebox", "File Name (TIF)"},
            {"Editform", "Browsebutton", "Document Directory"},
            {"Databaseform", "Drivelist", "Drives:"},
            {"Databaseform", "Dirlist", "Directories"},
            {"Databaseform", "Filelist", "Databases"},
            {"Databaseform", "Tablelist", "Tables"},
            {"Openfile", "Filebox", "File Name"},
            {"Openfile", "File1", "Files"},
            {"Openfile", "Dir1", "Directories"},
            {"Openfile", "Typebox", "List Files of Types:"},
            {"Openfile", "Drive1", "Drives:"},
            {"frmImage", "ImageMan1", "Image"},
        };
        for (const auto& r : rows)
            QTest::addRow("%s %s", r.window, r.control)
                << QString::fromLatin1(r.window) << QString::fromLatin1(r.control)
                << QString::fromLatin1(r.name);
    }
    void controlNames() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QWidget* w = Open(window);
        QVERIFY(w);
        auto* c = w->findChild<QWidget*>(control);
        QVERIFY(c);
        QCOMPARE(SpokenName(Of(c)), name);
    }

    void pictureButtonsAreButtons_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("buttons"); // object names of the shown row
        QTest::addColumn<QStringList>("names");
        QStringList toolbar, hover;
        for (int i = 0; i < Imagetoolbar::ButtonCount; ++i) {
            toolbar << QStringLiteral("Thebutton_%1").arg(i);
            hover << Imagetoolbar::HoverText(i);
        }
        QTest::newRow("main toolbar") << QStringLiteral("MDIForm1") << toolbar << hover;
        QTest::newRow("entry window")
            << QStringLiteral("Editform")
            << QStringList{"Thebutton_0", "Thebutton_1", "Thebutton_2", "Thebutton_3"}
            << QStringList{"Clear screen", "Confirm transaction", "Next record", "Prior record"};
    }
    // Picture buttons are buttons named by their hover text, with a press action.
    void pictureButtonsAreButtons() {
        QFETCH(QString, window);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, names);
        QWidget* w = Open(window);
        QVERIFY(w);
        for (int i = 0; i < buttons.size(); ++i) {
            auto* b = w->findChild<PictureButton*>(buttons[i]);
            QVERIFY2(b, qPrintable(buttons[i]));
            QAccessibleInterface* iface = Of(b);
            QVERIFY(iface);
            QCOMPARE(iface->role(), QAccessible::Button);
            QCOMPARE(iface->text(QAccessible::Name), names[i]);
            QVERIFY(iface->actionInterface());
            QVERIFY(iface->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::pressAction()));
        }
    }

    // Pressing a picture button through the accessibility interface does what a click does.
    void pressingAPictureButtonClicksIt() {
        auto* form = qobject_cast<Editform*>(Open(QStringLiteral("Editform")));
        QVERIFY(form);
        form->Entry(1)->setText(QStringLiteral("Invoice 17"));
        QAccessibleInterface* clear = Of(form->Thebutton(0));
        clear->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(form->Entry(1)->text(), QString()); // "Clear screen"

        // The toolbar's first button, "Select Database", opens the database selection.
        QVERIFY(!App().Form(QStringLiteral("Databaseform")));
        Of(main->Thebutton(0))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(App().Form(QStringLiteral("Databaseform")));
    }

    void tabFollowsTheLayout_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order"); // object names, from the first control on
        QTest::newRow("entry window")
            << QStringLiteral("Editform")
            << QStringList{"Autodelete",      "Autodub",         "Browsebutton",  "Filenamebox",
                           "Confirmbutton_0", "Confirmbutton_1", "Nextnumberbox", "Dubbutton",
                           "Entry_0",         "Entry_1",         "Entry_2"};
        QTest::newRow("database selection")
            << QStringLiteral("Databaseform")
            << QStringList{"Drivelist", "Serverbox", "Dirlist", "Filelist", "Tablelist", "OKButton"};
        QTest::newRow("Open dialog")
            << QStringLiteral("Openfile")
            << QStringList{"Filebox", "File1", "Typebox", "Dir1", "Drive1", "OK", "Cancel"};
        QTest::newRow("Scan dialog")
            << QStringLiteral("Scanform")
            << QStringList{"Device", "Source", "Mode", "Resolution", "Options", "Separate", "OK", "Cancel"};
        QTest::newRow("image window with its page list")
            << QStringLiteral("frmImage") << QStringList{"ImageMan1", "Pagelist"};
    }
    // Tab from the first control goes through the others as they are laid out, and back.
    void tabFollowsTheLayout() {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        QWidget* w = Open(window);
        QVERIFY(w);
        if (auto* image = qobject_cast<frmImage*>(w)) image->Pagelist()->show();
        QVERIFY(QTest::qWaitForWindowExposed(w->window()));
        Activate(w);
        auto* first = w->findChild<QWidget*>(order.first());
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QStringList visited = {order.first()};
        for (int i = 1; i <= order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            visited << (f ? f->objectName() : QStringLiteral("(none)"));
        }
        QCOMPARE(visited, order + QStringList{order.first()});
    }
};
FILOMAT_TEST(TestAccessibility)
#include "tst_accessibility.moc"
