// The menu bar of the Search Lite window.
#include "litesearch.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "shell/menuentry.h"
#include "shell/ports/shellport.h"

#include <QMenu>
#include <QMenuBar>

namespace {
// A menu entry whose shortcut works wherever the focus is inside the window.
QAction* AddEntry(QWidget* window, QMenu* menu, const char* name, const char* caption,
                  const QKeySequence& shortcut, std::function<void()> run) {
    return AddMenuEntry(menu, name, QString::fromUtf8(caption), shortcut, std::move(run), window);
}

QMenu* AddMenu(QMenuBar* bar, const char* name, const char* title) {
    // The menu bar owns the menu it returns, so nobody has to delete it.
    QMenu* m = bar->addMenu(QString::fromUtf8(title));
    m->setObjectName(QString::fromLatin1(name));
    return m;
}
} // namespace

// Needs menuBar_, which the constructor takes from the frame before calling this.
void Litesearch::BuildMenus() {
    QMenu* file = AddMenu(menuBar_, "mnuFile", "&File");
    // The same method as the search button runs here. ShowHoverText names F8 and F12 in its texts,
    // so a changed shortcut must be changed there as well.
    AddEntry(this, file, "mnuSearch", "&Search", QKeySequence(Qt::Key_F8), [this] { RunQuery(); });
    AddEntry(this, file, "mnuShowImage", "Show &Image", QKeySequence(Qt::Key_F12),
             [this] { ShowCurrentImage(); });
    // The empty braces stand for an empty key sequence: the entry has no shortcut.
    AddEntry(this, file, "mnuClear", "&Clear", {}, [this] { Clear(); });
    file->addSeparator();
    // Goes through closeEvent, after which the window is destroyed, so nothing that uses it may
    // follow close() in this lambda.
    AddEntry(this, file, "mnuExit", "E&xit", {}, [this] { close(); });

    QMenu* setup = AddMenu(menuBar_, "mnuSetup", "&Setup");
    AddEntry(this, setup, "mnuSaveSetting", "Save &Setting", {}, [this] { SaveSetting(); });
    setup->addSeparator();
    AddEntry(this, setup, "mnuSystemSetup", "System Setup, &Preferences", {},
             [] { ShellOps().ShowSetupForm(); });

    QMenu* help = AddMenu(menuBar_, "mnuHelp", "&Help");
    AddEntry(this, help, "mnuOnlineHelp", "Online &Help", {}, [] { Dialogs().SendKey(Qt::Key_F1); });
    AddEntry(this, help, "mnuTechInfo", "&TechInfo", {}, [] { ShellOps().ShowTechInfo(); });
    // Unlike the other entries, this one drops an error raised by its action.
    AddEntry(this, help, "mnuSupport", "Technical &Support", {}, [] { IgnoreErrors([] { ShellOps().ShowSupport(); }); });
}
