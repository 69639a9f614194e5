// The settings the filing panel and the document directory window write, when the
// settings file cannot be written: the failure is said, and nothing passes as saved.
#include "filing_fixture.h"
#include "indexing/savedirform.h"
#include "system/profile.h"
#include "widgets/filelists.h"
#include "tests/testmain.h"

#include <QComboBox>
#include <QDir>

class TestSettingsWrites : public QObject, ScriptedFixture<FilingFixture> {
    Q_OBJECT

    // The settings file made a folder: every write of it fails.
    QString BlockSettings() {
        const QString ini = App().IniFile;
        QFile::remove(ini);
        if (!QDir().mkdir(ini)) return QString();
        return ini;
    }
    QStringList Messages() const {
        QStringList texts;
        for (const auto& m : dialogs.messages())
            texts << m.text;
        return texts;
    }

private slots:
    void init() { Start(); }
    void cleanup() {
        QDir(App().IniFile).removeRecursively();
        Stop();
    }

    void autoDubThatCannotBeStoredIsSaid() {
        fx->OpenEntry();
        const QString ini = BlockSettings();
        QVERIFY(!ini.isEmpty());
        fx->Panel()->Autodub()->click();
        QCOMPARE(Messages(), QStringList("Cannot save the settings to " + ini + ": it is a folder"));
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
    }

    void directoryWindowOkThatCannotBeStoredStaysOpen() {
        fx->OpenEntry();
        Savedirform* w = Savedirform::ShowWindow();
        w->Dir1()->SetPath(fx->docs);
        w->Formatlist()->setCurrentIndex(3);
        const QString ini = BlockSettings();
        QVERIFY(!ini.isEmpty());
        w->OKbutton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Messages(), QStringList("Cannot save the settings to " + ini + ": it is a folder"));
        QVERIFY(App().Form("Savedirform"));
        QVERIFY(QFileInfo(ini).isDir());
        // Once the file can be written, OK stores the choice and closes the window.
        QVERIFY(QDir(ini).removeRecursively());
        w->OKbutton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!App().Form("Savedirform"));
        QCOMPARE(Profile::ReadNumber("EditSetup", "FileType", "0", 5, ini), 3.0);
        QCOMPARE(dialogs.messages().size(), 1);
    }
};

FILOMAT_TEST(TestSettingsWrites)
#include "tst_settingswrites.moc"
