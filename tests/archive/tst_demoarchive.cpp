#include "archive/dao.h"
#include "system/profile.h"
#include "tests/testmain.h"
#include "tools/demoarchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <tiffio.h>

class TestDemoArchive : public QObject {
    Q_OBJECT
private slots:
    void demoArchive() {
        QTemporaryDir dir;
        const QStringList report = Demo::Make(dir.path(), "filomat.ini");
        QVERIFY(!report.isEmpty());
        const QString ini = dir.filePath("filomat.ini");
        QCOMPARE(Profile::ReadText("Database", "Database", "", 255, ini), dir.filePath("DEMO.MDB"));
        QCOMPARE(Profile::ReadText("Database", "Table", "", 255, ini), QString("Letters"));

        auto db = DefaultWorkspace()->OpenDatabase(dir.filePath("DEMO.MDB"));
        auto def = db->TableDefByName("Letters");
        QCOMPARE(def->FieldCount(), 5);
        QCOMPARE(def->Field(0).Size, 40);
        QCOMPARE(def->Field(3).Type, int(FieldType::Integer));
        auto q = db->OpenQuery("SELECT Imagefile, Pages FROM Letters");
        int records = 0;
        for (; !q->Eof(); q->MoveNext(), ++records) {
            const QString image = q->Value(0).toString();
            TIFF* tif = TIFFOpen(QFile::encodeName(image).constData(), "r");
            QVERIFY2(tif, qPrintable(image));
            uint16_t compression = 0, bits = 0;
            TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
            TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
            QCOMPARE(int(compression), COMPRESSION_CCITTFAX4);
            QCOMPARE(int(bits), 1);
            QCOMPARE(int(TIFFNumberOfDirectories(tif)), q->Value(1).toInt());
            TIFFClose(tif);
        }
        QCOMPARE(records, 10);
        QCOMPARE(QDir(dir.filePath("demo/scans")).entryList(QDir::Files).size(), 10);

        // A second run keeps the settings file exactly as it is.
        QVERIFY(Profile::Write("Database", "Table", "Mine", ini));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        Demo::Make(dir.path(), "filomat.ini");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};
FILOMAT_TEST(TestDemoArchive)
#include "tst_demoarchive.moc"
