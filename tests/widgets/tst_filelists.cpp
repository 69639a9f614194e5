/*
 * Checks the file, folder and drive lists against a temporary folder and a fixed list of drives.
 * The static functions of FileLists are tested first for matching, sorting and drive lookup, then
 * the three boxes that show such lists. The box tests set a path or drive, then watch signal
 * counts, indexes and contents through clicks, refreshes and refused paths. Paths are compared in
 * the form CleanPath gives them.
 */
#include "system/error.h"
#include "widgets/filelists.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
void Touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// A folder with database files in mixed case, other files, sub-folders and hidden entries.
struct Folder {
    QTemporaryDir tmp;
    // Declared after tmp because members are initialised in order and this one reads tmp.
    QString path = FileLists::CleanPath(tmp.path());
    Folder() {
        for (const char* f :
             {"b.MDB", "A.mdb", "c.txt", "a2.MDB", ".hidden.mdb", "scan.TIFF", "scan.tif"})
            Touch(tmp.filePath(f));
        // folder.mdb would match *.MDB, so it shows that file lists leave folders out. The names
        // with a leading dot must appear in neither list.
        for (const char* d : {"zeta", "Alpha", "beta", "folder.mdb", ".git"})
            QDir(path).mkdir(d);
    }
};
} // namespace

class TestFileLists : public QObject {
    Q_OBJECT
private slots:
    void matchesPattern_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same case") << "LETTERS.MDB"
                                   << "*.MDB" << true;
        QTest::newRow("other case") << "letters.mdb"
                                    << "*.MDB" << true;
        QTest::newRow("second glob") << "a.TiFf"
                                     << "*.tif; *.tiff" << true;
        QTest::newRow("first glob") << "a.tif"
                                    << "*.tif;*.tiff" << true;
        // The glob has to cover the whole name; a match on its beginning is not enough.
        QTest::newRow("longer extension") << "a.tifx"
                                          << "*.tif" << false;
        QTest::newRow("question mark") << "abc"
                                       << "a?c" << true;
        QTest::newRow("question mark needs one") << "ac"
                                                 << "a?c" << false;
        // *.* takes names without a dot too, so it means every file, as the empty pattern does.
        QTest::newRow("all") << "README"
                             << "*.*" << true;
        QTest::newRow("empty pattern") << "x.y"
                                       << "" << true;
    }
    void matchesPattern() {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(FileLists::MatchesPattern(name, pattern), matches);
    }

    void listsSortWithoutCase() {
        Folder f;
        QCOMPARE(FileLists::ListFiles(f.path, "*.MDB"), QStringList({"A.mdb", "a2.MDB", "b.MDB"}));
        // This pair proves the order: compared by case, TIFF would come before tif, but without
        // case the shorter name comes first.
        QCOMPARE(FileLists::ListFiles(f.path, "*.tif;*.tiff"),
                 QStringList({"scan.tif", "scan.TIFF"}));
        QCOMPARE(FileLists::ListFolders(f.path),
                 QStringList({"Alpha", "beta", "folder.mdb", "zeta"}));
        // A.mdb exists but is a file, so listing it as a folder fails like a missing path.
        QCOMPARE(CatchError([&] { FileLists::ListFiles(f.tmp.filePath("A.mdb"), "*"); }).number(),
                 int(ErrorNumber::PathNotFound));
    }

    void drives() {
        const QStringList d = {"/", "/home", "/home/u", "/media/usb"};
        // Three entries contain this path, /, /home and /home/u; the longest wins.
        QCOMPARE(FileLists::DriveOf("/home/u/scans", d), QString("/home/u"));
        // Entries match by whole path parts: /homework starts with the letters of /home but does
        // not lie in it.
        QCOMPARE(FileLists::DriveOf("/homework", d), QString("/"));
        QCOMPARE(FileLists::DriveOf("/media/usb", d), QString("/media/usb"));
        const QStringList all = FileLists::Drives();
        QVERIFY(all.contains("/"));
        QVERIFY(all.contains(FileLists::CleanPath(QDir::homePath())));
        DriveListBox box;
        QCOMPARE(box.ListCount(), all.size());
        QSignalSpy change(&box, &DriveListBox::Change);
        box.SetDrive(QDir::homePath() + "/x");
        QCOMPARE(box.Drive(), FileLists::DriveOf(QDir::homePath(), all));
        box.SetDrive(QDir::homePath());
        // Both calls name the same drive, so the second adds no signal. The first may add none
        // either, if the box already stood there.
        QVERIFY(change.count() <= 1);
    }

    void fileList() {
        Folder f;
        FileListBox list;
        list.SetPattern("*.MDB");
        QSignalSpy click(&list, &FileListBox::Click);
        QSignalSpy dbl(&list, &FileListBox::DblClick);
        list.SetPath(f.path + "/");
        QCOMPARE(list.Path(), f.path);
        QCOMPARE(list.ListCount(), 3);
        QCOMPARE(list.List(1), QString("a2.MDB"));
        QCOMPARE(list.ListIndex(), -1);
        QCOMPARE(list.FileName(), QString());
        QCOMPARE(list.IndexOf("B.mdb"), 2);
        // Selecting from code emits Click just as the mouse does, which is why the real click
        // below brings the count to 2.
        list.SetListIndex(2);
        QCOMPARE(click.count(), 1);
        QCOMPARE(list.FileName(), QString("b.MDB"));

        list.show();
        const QRect r = list.visualItemRect(list.item(0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(click.count(), 2);
        QCOMPARE(list.ListIndex(), 0);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(dbl.count(), 1);

        Touch(f.tmp.filePath("AA.MDB"));
        // Refilling drops the selection: index 0 was current before, and -1 is afterwards.
        list.Refresh();
        QCOMPARE(list.ListCount(), 4);
        QCOMPARE(list.ListIndex(), -1);
        list.SetPattern("*.txt;*.tif");
        // c.txt and scan.tif; scan.TIFF has one letter too many for *.tif.
        QCOMPARE(list.ListCount(), 2);
        // A refused path must leave both the old path and the old entries in place.
        QCOMPARE(CatchError([&] { list.SetPath(f.tmp.filePath("missing")); }).number(),
                 int(ErrorNumber::PathNotFound));
        QCOMPARE(list.Path(), f.path);
        QCOMPARE(list.ListCount(), 2);
    }

    void dirList() {
        Folder f;
        DirListBox list;
        QSignalSpy change(&list, &DirListBox::Change);
        QSignalSpy click(&list, &DirListBox::Click);
        list.SetPath(f.path);
        QCOMPARE(change.count(), 1);
        QCOMPARE(list.Path(), f.path);
        // Negative indexes climb from the open folder at -1 to its parents; from 0 on they are its
        // sub-folders.
        QCOMPARE(list.List(-1), f.path);
        QCOMPARE(list.List(-2), FileLists::CleanPath(f.path + "/.."));
        QCOMPARE(list.ListCount(), 4);
        QCOMPARE(list.List(0), f.path + "/Alpha");
        QCOMPARE(list.ListIndex(), -1);
        int depth = 0;
        // Counts the steps up to the root. For /tmp/x depth is 2, so the root is List(-3) and the
        // widget has 2 + 1 + 4 = 7 rows.
        for (QString p = f.path; p != "/"; p = FileLists::CleanPath(p + "/.."))
            ++depth;
        QCOMPARE(list.List(-depth - 1), QString("/"));
        QCOMPARE(list.count(), depth + 1 + 4);

        list.SetPath(f.path + "/");
        QCOMPARE(change.count(), 1);
        QCOMPARE(CatchError([&] { list.SetPath(f.path + "/nope"); }).number(),
                 int(ErrorNumber::PathNotFound));
        QCOMPARE(list.Path(), f.path);

        list.show();
        // Widget rows include the parents, so the last row is ListIndex 3, not count() - 1.
        const QRect r = list.visualItemRect(list.item(list.count() - 1)); // zeta
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(click.count(), 1);
        QCOMPARE(list.ListIndex(), 3);
        QCOMPARE(list.Path(), f.path);
        // One click only selects; the double click opens the folder and emits Change.
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(list.Path(), f.path + "/zeta");
        QCOMPARE(change.count(), 2);
        QCOMPARE(list.ListCount(), 0);
    }
};
FILOMAT_TEST(TestFileLists)
#include "tst_filelists.moc"
