/*
 * Sets up and takes down everything a Search Lite test needs: clean application state, installed
 * ports, a fixed screen resolution, a visible main window and scripted dialogs. A test calls
 * Create() first, which makes the archive and names it in App(), then AddLetters() or WriteIni()
 * if needed, and Show() last, since the window reads table and settings as it loads. The remaining
 * helpers turn grids and message boxes into string lists that compare in one line.
 */
#pragma once
// A Letters archive in a temporary folder (or, given a server database's URI, on that
// server: tests/archive/pgserver.h), the main window, a clean application state and
// scripted dialogs, for the tests of the Search Lite window and its navigation.
#include "archive/dao.h"
#include "widgets/dialogs.h"
#include "widgets/grid.h"
#include "image/imagecodec.h"
#include "archive/sqlitestmt.h"
#include "system/twips.h"
#include "query/litesearch.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "imaging/port.h"
#include "query/port.h"
#include "shell/ports/shellport.h"

struct LitesearchFixture {
    // Members are destroyed in reverse order, so the folder declared first outlives the window and
    // the dialogs.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<MDIForm1> main;
    ScriptedDialogs dialogs;
    std::unique_ptr<ScriptedDialogs::Scope> scope;

    LitesearchFixture() {
        // State and ports are cleared before the new ports are installed; the other way round
        // would remove them again.
        ResetAppState();
        ResetPorts();
        InstallQueryPort();
        InstallImagingPort();
        // At 96 dots per inch a pixel is 1440 / 96 = 15 twips, so geometry checks do not depend on
        // the machine's screen.
        Twips::SetDpiForTests(96);
        path = dir.filePath(QStringLiteral("letters.mdb"));
        AppState& a = App();
        a.IniFile = dir.filePath(QStringLiteral("filomat.ini"));
        a.Magnification = 48;
        a.ZoomFactor = 1;
        a.StartupWidth = 9000;
        a.StartupHeight = 7500;
        main = std::make_unique<MDIForm1>();
        main->resize(1400, 1000);
        main->show();
        // Tests check hasFocus(), which is true only in the active window.
        QApplication::setActiveWindow(main.get());
        (void)QTest::qWaitForWindowActive(main.get());
        scope = std::make_unique<ScriptedDialogs::Scope>(dialogs);
    }
    // The order matters: the search window is unloaded while the main window still exists, and its
    // deferred deletion is delivered by hand because no event loop runs here.
    ~LitesearchFixture() {
        if (Litesearch::Instance()) App().Unload(QStringLiteral("Litesearch"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope.reset();
        // The MDI area can still emit signals while the main window is being destroyed; cutting
        // them keeps them from reaching a half-destroyed object.
        QObject::disconnect(main->MdiArea(), nullptr, main.get(), nullptr);
        main.reset();
        ResetAppState();
        ResetPorts();
        Twips::SetDpiForTests(0);
    }

    // Tests pick fields by position, Sender being 0 and Imagefile 4, so a change of order here
    // changes their meaning.
    static FieldList Letters() {
        return {{"Sender", "TEXT(40)"},
                {"Received", "DATETIME"},
                {"Amount", "CURRENCY"},
                {"Pages", "SHORT"},
                {"Imagefile", "TEXT(255)"}};
    }
    void Create(const QString& table = QStringLiteral("Letters"),
                const FieldList& fields = Letters(), const QString& serverUri = QString()) {
        // Later calls such as AddLetters() open the archive through path, so it has to follow the
        // server's URI.
        if (!serverUri.isEmpty()) path = serverUri;
        CreateArchive(path, table, fields);
        App().DatabaseName = path;
        App().TableName = table;
    }
    // Adds rows of (Sender, Received, Amount, Pages, Imagefile).
    void AddLetters(const QList<QVariantList>& rows) const {
        // The table name is fixed: this works only after Create() with the default table and
        // fields, and each row needs five values.
        auto db = DefaultWorkspace()->OpenDatabase(path);
        db->InTransaction([&] {
            for (const auto& r : rows)
                db->Execute(QStringLiteral("INSERT INTO Letters (Sender, Received, Amount, Pages, "
                                           "Imagefile) VALUES (?, ?, ?, ?, ?)"),
                            r);
        });
    }
    void WriteIni(const QByteArray& contents) const {
        QFile f(App().IniFile);
        // QVERIFY returns from this helper only; the calling test runs on after a failure.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    // A one-page bilevel TIFF in the folder.
    QString WriteTiff(const QString& name, int pages = 1) const {
        const QString file = dir.filePath(name);
        for (int p = 0; p < pages; ++p) {
            ImagePage page;
            page.image = QImage(32, 24, QImage::Format_Mono);
            // The fill alternates between 0 and 1, so neighbouring pages can be told apart.
            page.image.fill(p % 2);
            page.dpiX = page.dpiY = 200;
            page.colorCount = 2;
            page.bitsPerPixel = 1;
            // The first page starts the file and later ones are appended to it.
            Codecs::WritePage(file, page, p > 0, QStringLiteral("tif"));
        }
        return file;
    }

    Litesearch* Show() { return Litesearch::ShowForm(); }
    // Fills a filter row (field and operator by list position) and searches.
    static void SetRow(Litesearch* w, int i, int field, int op, const QString& filter) {
        // Sets the three widgets and leaves it to the caller to start the search. An index of -1
        // leaves a box without a selection.
        w->Fieldbox(i)->setCurrentIndex(field);
        w->Operatorbox(i)->setCurrentIndex(op);
        w->criteriabox(i)->setText(filter);
    }
    // The texts of a grid column, rows 1 to the last.
    static QStringList Column(const Grid* g, int col) {
        QStringList texts;
        for (int r = 1; r < g->Rows(); ++r)
            texts << g->TextAt(r, col);
        return texts;
    }
    static QStringList HeaderRow(const Grid* g) {
        QStringList texts;
        for (int c = 0; c < g->Cols(); ++c)
            texts << g->TextAt(0, c);
        return texts;
    }
    QStringList Messages() const {
        // The list grows over the whole test, so a later check has to skip what earlier steps
        // brought up.
        QStringList texts;
        for (const auto& m : dialogs.messages())
            texts << m.text;
        return texts;
    }
};
