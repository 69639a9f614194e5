#pragma once
// A temporary archive, the main window and a clean application state
// for the tests of the entry window.
#include "imaging/port.h"
#include "indexing/editform.h"
#include "indexing/port.h"
#include "archive/dao.h"
#include "widgets/dialogs.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/ports/shellport.h"

#include <QApplication>
#include <QMdiArea>
#include "image/imagecodec.h"
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// n text fields F0.. with Imagefile at ordinal imagefileAt (-1: none).
inline FieldList TextFields(int n, int imagefileAt,
                            const QString& imagefileName = QStringLiteral("Imagefile")) {
    FieldList f;
    for (int i = 0; i < n; ++i)
        f.append({i == imagefileAt ? imagefileName : QStringLiteral("F%1").arg(i),
                  QStringLiteral("TEXT(20)")});
    return f;
}

struct EditformFixture {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<MDIForm1> main;
    QMdiArea* area = nullptr;

    EditformFixture() {
        ResetAppState();
        Editform::ResetWindowState();
        // The entry window's own subsystem and the image windows it works with; the other
        // ports stay at their defaults.
        ResetPorts();
        InstallIndexingPort();
        InstallImagingPort();
        Twips::SetDpiForTests(96);
        path = dir.filePath(QStringLiteral("archive.mdb"));
        App().IniFile = dir.filePath(QStringLiteral("filomat.ini"));
        main = std::make_unique<MDIForm1>();
        area = main->MdiArea();
        main->show();
        QApplication::setActiveWindow(main.get());
        (void)QTest::qWaitForWindowActive(main.get());
    }
    ~EditformFixture() {
        if (Editform* f = Editform::Instance()) App().Unload(QStringLiteral("Editform"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        Twips::SetDpiForTests(0);
    }

    // A small bilevel scan of its own in the fixture's folder.
    QString Scan(const QString& name, int width) {
        ImagePage page;
        page.image = QImage(width, 4, QImage::Format_Mono);
        page.image.fill(1);
        page.colorCount = 2;
        page.bitsPerPixel = 1;
        const QString path = dir.filePath(name);
        Codecs::WritePage(path, page, false);
        return path;
    }

    void Create(const QString& table, const FieldList& fields) {
        CreateArchive(path, table, fields);
        App().DatabaseName = path;
        App().TableName = table;
    }
    // Runs a statement on the archive through a connection of its own; ? take the values.
    void Exec(const QString& sql, const QVariantList& values = {}) const {
        DefaultWorkspace()->OpenDatabase(path)->Execute(sql, values);
    }
    QString Scalar(const QString& sql, const QVariantList& values = {}) const {
        auto cursor = DefaultWorkspace()->OpenDatabase(path)->OpenQuery(sql, values);
        return cursor->Eof() ? QString() : cursor->Value(0).toString();
    }
    int Count(const QString& table) const {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
};

// A fresh fixture and scripted dialogs for each test function of a test class that derives
// from this: Start() in its init(), Stop() in its cleanup().
template <class Fixture> struct ScriptedFixture {
    std::unique_ptr<Fixture> fx;
    ScriptedDialogs dialogs;
    std::unique_ptr<ScriptedDialogs::Scope> scope;

    void Start() {
        fx = std::make_unique<Fixture>();
        dialogs = ScriptedDialogs();
        scope = std::make_unique<ScriptedDialogs::Scope>(dialogs);
    }
    void Stop() {
        scope.reset();
        fx.reset();
    }
};
