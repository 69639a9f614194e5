#include "startup.h"

#include "archive/dao.h"
#include "system/error.h"
#include "system/numbers.h"
#include "system/profile.h"
#include "system/system.h"
#include "shell/appstate.h"
#include "shell/helpviewer.h"
#include "shell/imagetoolbar.h"
#include "shell/loadsettings.h"
#include "shell/mdiform1.h"
#include "shell/ports/imagingport.h"
#include "shell/ports/indexingport.h"
#include "shell/ports/queryport.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {
// The first reserved slot holds PDF, so that the numbers stored for the others stay theirs.
const char* const fileTypeNames[15] = {"tif",   "bmp",   "pcx",   "dcx",   "jpg",
                                       "PDF",   "(res)", "(res)", "(res)", "(res)",
                                       "gif",   "tga",   "img",   "COPY",  "TIFF"};

void openStartupWindow() {
    AppState& a = App();
    if (a.DatabaseName.isEmpty() || a.TableName.isEmpty()) {
        a.NoDatabaseWarning = 1;
        return;
    }
    switch (a.StartupWindow) {
    case 1:
        Imaging().ShowDefaultImageWindow();
        break;
    case 2:
        Query().ShowLitesearch();
        break;
    case 3:
        Indexing().ShowEditform();
        break;
    default:
        break;
    }
}
} // namespace

QString ProgramDirectory(const QString& executablePath) {
    QString dir = QFileInfo(executablePath).absolutePath();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

void ShowMainWindow(MDIForm1* form) {
    // Without a window manager a maximise request is not honoured, so the frame is also
    // given the screen's available area (the entry window stands at the screen's right edge).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form->setGeometry(screen->availableGeometry());
    form->showMaximized();
}

MDIForm1* RunStartup(const QString& executablePath) {
    AppState& a = App();
    a.AppTitle = QStringLiteral("Quarvia Filomat 5.0");
    a.AppDate = QStringLiteral(" (15-Feb-97)");
    a.DestFileType = QStringLiteral("TIF");
    a.ImageWindows = {nullptr, nullptr}; // slot 1 only; element 0 is unused
    a.ImageSlotFree = {0, -1};
    a.ZoomFactor = 1;
    for (int i = 0; i < 15; ++i)
        a.FileTypeNames[i] = QLatin1String(fileTypeNames[i]);

    a.AppPath = ProgramDirectory(executablePath);
    a.Locations = ResolveFileLocations(a.AppPath, QFileInfo(executablePath).completeBaseName());
    a.HelpFile = a.Locations.HelpFile;
    a.IniFile = a.Locations.SettingsFile;
    InstallHelpKey();

    LoadSettings();
    // The database path and table name are read whole: a buffer's cut would name another
    // file or table.
    a.DatabaseName = Profile::ReadWhole("Database", "Database", "", a.IniFile);
    a.TableName = Profile::ReadWhole("Database", "Table", "", a.IniFile);

    auto* form = new MDIForm1();
    if (!a.DriveSubstitution.isEmpty()) form->ShowDriveSubstitution(a.DriveSubstitution);

    // From here on a failing step is passed over and the next one runs.
    IgnoreErrors([&] { a.DefaultWorkspace = DefaultWorkspace(); });
    IgnoreErrors([&] {
        a.Magnification = RoundToInt16OrZero(a.MagnificationSetting);
        if (a.Magnification == 0) a.Magnification = 48;
    });
    IgnoreErrors([&] { form->setWindowTitle(a.AppTitle); });
    IgnoreErrors([&] { form->Toolbar()->LayOutButtons(); });
    IgnoreErrors([&] { a.DisplayColorBits = int16_t(System::DisplayColorBits()); });
    // The start-up window and any message it gives open over the main window.
    IgnoreErrors([&] { ShowMainWindow(form); });
    IgnoreErrors(openStartupWindow);
    return form;
}
