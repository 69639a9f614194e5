// The chained record commands on a real archive, image window and scan folder: where
// each chain stops, and a batch of scans indexed one keystroke per document.
#include "filing_fixture.h"
#include "indexing/chains.h"
#include "shell/ports/indexingport.h"
#include "tests/testmain.h"

#include <QMdiArea>

class TestFilingChains : public QObject, ScriptedFixture<FilingFixture> {
    Q_OBJECT
    Editform* form = nullptr;

    QStringList Texts() const {
        QStringList t;
        for (const auto& c : dialogs.messages())
            t << c.text;
        return t;
    }
    QString Shown() const { return App().CurrentImage->ImageMan1()->FileName(); }
    QString Doc(const QString& name) const { return QDir(fx->docs).filePath(name); }
    // Scans IMG1.TIF.. of growing widths; the first is shown and the entry window is on it.
    QStringList Batch(int n) {
        QStringList paths;
        for (int i = 1; i <= n; ++i)
            paths << fx->Scan(QStringLiteral("IMG%1.TIF").arg(i), QSize(40 + i, 30));
        fx->Show(paths[0]);
        form = Editform::ShowForm();
        fx->Choose(fx->docs + QLatin1Char('/'), 0);
        return paths;
    }
    void Type(const QString& title, const QString& pages, const QString& name) {
        form->Entry(1)->setText(title);
        form->Entry(2)->setText(pages);
        fx->Panel()->Filenamebox()->setText(name);
    }
    bool EntryInFront() const { return fx->area->activeSubWindow() == form; }

private slots:
    void init() {
        Start();
        QVERIFY(fx->OpenEntry());
    }
    void cleanup() { Stop(); }

    void updateNextStopsOnABadNumber() {
        const QStringList scans = Batch(2);
        Type("letter", "abc", "ABC00001");
        Indexing().UpdateNext();
        QCOMPARE(Texts(), QStringList{"Incorrect format."});
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
        QCOMPARE(Shown(), scans[0]);
        QCOMPARE(fx->Count("Docs"), 0);
    }

    void updateNextSavesAndOpensTheNextScan() {
        const QStringList scans = Batch(2);
        Type("first", "1", "");
        Indexing().UpdateNext();
        QVERIFY(Texts().isEmpty());
        QCOMPARE(fx->Count("Docs"), 1);
        QCOMPARE(fx->Scalar("SELECT Imagefile FROM Docs"), scans[0]);
        QCOMPARE(Shown(), scans[1]);
        QVERIFY(EntryInFront());
        QCOMPARE(form->ImagefileBox()->text(), scans[1]);
    }

    void updateCommitNeedsAFileName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("directory");
        QTest::newRow("blank name") << "  " << true;
        QTest::newRow("no directory") << "ABC00001" << false;
    }
    void updateCommitNeedsAFileName() {
        QFETCH(QString, name);
        QFETCH(bool, directory);
        Batch(1);
        if (!directory) fx->Panel()->Dirbox()->clear();
        Type("first", "1", name);
        Indexing().UpdateCommit();
        QCOMPARE(Texts(), QStringList{"Filename is missing"});
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QVERIFY(QDir(fx->docs).isEmpty());
        QCOMPARE(fx->Count("Docs"), 0);
    }

    void updateCommitFilesThenSaves() {
        const QStringList scans = Batch(2);
        Type("first", "1", "ABC00001");
        Indexing().UpdateCommit();
        QVERIFY(Texts().isEmpty());
        QCOMPARE(fx->Scalar("SELECT Imagefile FROM Docs"), Doc("ABC00001.tif"));
        QCOMPARE(Shown(), scans[0]);
    }

    void cancelledAppendStopsBeforeConfirm() {
        const QStringList scans = Batch(2);
        FilingFixture::WriteScan(Doc("ABC00001.tif"), QSize(8, 8));
        Type("first", "1", "ABC00001");
        dialogs.answer(MsgResult::Cancel);
        Indexing().UpdateCommitNext();
        QCOMPARE(Texts(), QStringList{"File already exists.  OK to append as a NEW PAGE?"});
        QCOMPARE(fx->Count("Docs"), 0);
        QCOMPARE(Shown(), scans[0]);
        QCOMPARE(FilingFixture::Pages(Doc("ABC00001.tif")).size(), 1);
    }

    void lastScanFilesSavesAndSaysEndOfFile() {
        const QStringList scans = Batch(1);
        Type("only", "1", "ABC00001");
        Indexing().UpdateCommitNext();
        QCOMPARE(Texts(), QStringList{"End of File."});
        QCOMPARE(fx->Scalar("SELECT Imagefile FROM Docs"), Doc("ABC00001.tif"));
        QCOMPARE(FilingFixture::Pages(Doc("ABC00001.tif")).size(), 1);
        QCOMPARE(Shown(), scans[0]);
        QVERIFY(EntryInFront());
    }

    // Five scans, one Ctrl+Shift+F12 each: five records naming five filed files.
    void batchOfFiveScans() {
        const QStringList scans = Batch(5);
        Type("doc 1", "1", "ABC00001");
        const QAction* chain = nullptr;
        for (QAction* a : form->findChildren<QAction*>())
            if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12)) chain = a;
        QVERIFY(chain);
        for (int i = 1; i <= 5; ++i) {
            QCOMPARE(Shown(), scans[i - 1]);
            QCOMPARE(form->ImagefileBox()->text(), scans[i - 1]);
            const_cast<QAction*>(chain)->trigger();
            QCOMPARE(dialogs.messages().size(), i == 5 ? 1 : 0);
            QVERIFY(EntryInFront());
            if (i < 5) {
                fx->Panel()->Nextnumberbox()->click();
                form->Entry(1)->setText(QStringLiteral("doc %1").arg(i + 1));
                form->Entry(2)->setText(QString::number(i + 1));
            }
        }
        QCOMPARE(Texts(), QStringList{"End of File."});
        QCOMPARE(fx->Count("Docs"), 5);
        for (int i = 1; i <= 5; ++i) {
            const QString filed = Doc(QStringLiteral("ABC0000%1.tif").arg(i));
            QCOMPARE(
                fx->Scalar(QStringLiteral("SELECT Imagefile FROM Docs WHERE Pages = %1").arg(i)),
                filed);
            QCOMPARE(fx->Scalar(QStringLiteral("SELECT Title FROM Docs WHERE Pages = %1").arg(i)),
                     QStringLiteral("doc %1").arg(i));
            QCOMPARE(FilingFixture::Pages(filed), QList<QSize>{QSize(40 + i, 30)});
            QVERIFY(QFile::exists(scans[i - 1]));
        }
    }

    // With Auto-Dub each scan is filed under its own name; with Auto-Del the scans
    // folder empties as the batch goes.
    void batchWithAutoDubAndAutoDel() {
        const QStringList scans = Batch(3);
        fx->Panel()->Autodub()->click();
        fx->Panel()->Autodelete()->click();
        dialogs.calls.clear();
        QCOMPARE(fx->Panel()->Filenamebox()->text(), QStringLiteral("IMG1"));
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(Shown(), scans[i - 1]);
            form->Entry(2)->setText(QString::number(i));
            Indexing().UpdateCommitNext();
            if (i < 3)
                QCOMPARE(fx->Panel()->Filenamebox()->text(), QStringLiteral("IMG%1").arg(i + 1));
        }
        QCOMPARE(Texts(), QStringList{"End of File."});
        QVERIFY(QDir(fx->scans).isEmpty());
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(
                fx->Scalar(QStringLiteral("SELECT Imagefile FROM Docs WHERE Pages = %1").arg(i)),
                Doc(QStringLiteral("IMG%1.tif").arg(i)));
    }
};

FILOMAT_TEST(TestFilingChains)
#include "tst_filingchains.moc"
