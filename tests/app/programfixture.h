#pragma once
// The whole program as main() starts it: the subsystems wired and start-up run on the
// settings file of a temporary folder, with scripted dialogs; and its windows opened as
// their users open them.
#include "app/wiring.h"
#include "imaging/openfile.h"
#include "imaging/opening.h"
#include "indexing/editform.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/ports/imagingport.h"
#include "shell/ports/indexingport.h"
#include "shell/ports/queryport.h"
#include "shell/ports/shellport.h"
#include "shell/startup.h"
#include "widgets/dialogs.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QTest>
#include <memory>

struct ProgramFixture {
    ScriptedDialogs dialogs;
    std::unique_ptr<ScriptedDialogs::Scope> scope;
    std::unique_ptr<MDIForm1> main;

    // programBase: the program's path without extension; programBase.ini is its settings.
    void Start(const QString& programBase) {
        ResetAppState();
        Editform::ResetWindowState();
        ResetPorts();
        dialogs = ScriptedDialogs();
        scope = std::make_unique<ScriptedDialogs::Scope>(dialogs);
        WireSubsystems();
        main.reset(RunStartup(programBase));
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        ClearPortDefaultsReached();
    }
    void Stop() {
        for (const char* form :
             {"Databaseform", "Litesearch", "Support", "HelpViewer", "Openfile", "Scanform"})
            App().Unload(QLatin1String(form));
        if (main) QObject::disconnect(main->MdiArea(), nullptr, main.get(), nullptr);
        main.reset();
        ResetAppState();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope.reset();
        ResetPorts();
    }

    // "MDIForm1", "Editform", "frmImage" (a new image window showing image), "Litesearch",
    // "Openfile" (shown without waiting for it), "Scanform" or "Databaseform".
    QWidget* Open(const QString& window, const QString& image = QString()) {
        if (window == QLatin1String("MDIForm1")) return main.get();
        if (window == QLatin1String("Editform")) {
            Indexing().ShowEditform();
            return Editform::Instance();
        }
        if (window == QLatin1String("frmImage")) {
            Imaging().NewImageWindow();
            Imaging().LoadImageFile(image);
            return App().CurrentImage;
        }
        if (window == QLatin1String("Litesearch")) {
            Query().ShowLitesearch();
            return App().Form(QStringLiteral("Litesearch"));
        }
        if (window == QLatin1String("Openfile")) {
            Openfile* d = OpenDialog();
            d->show();
            return d;
        }
        if (window == QLatin1String("Scanform")) {
            Imaging().ShowScanform();
            return App().Form(QStringLiteral("Scanform"));
        }
        Indexing().ShowDatabaseform();
        return App().Form(QStringLiteral("Databaseform"));
    }
};
