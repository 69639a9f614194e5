// The target path rules, the name taken from a source, and the safe file operations.
#include "indexing/filing.h"
#include "system/error.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
// Opening write-only truncates, so a file that already exists is replaced by the given bytes. The
// data is flushed when f goes out of scope, so it is on disk before the caller's next statement
// runs.
void WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}
// A file that cannot be opened reads as an empty array, the same as an empty file. Tests that care
// about absence therefore ask QFile::exists instead of comparing contents.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The naming rules are pure functions and run from data tables without touching the disk. The file
// operations each get their own QTemporaryDir, which removes its folder when the test ends, so no
// test sees another's files.
class TestFilingPaths : public QObject {
    Q_OBJECT
private slots:
    void targetPath_data() {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("shown");
        // The settings give the directory without its separator, the document directory
        // window with one; either way one separator stands before the name.
        QTest::newRow("tif from settings") << "/docs"
                                           << "tif"
                                           << "/scan/IMG7.TIF"
                                           << "/docs/ABC00001.tif"
                                           << "" << false;
        QTest::newRow("tif from window") << "/docs/"
                                         << "tif"
                                         << "/scan/IMG7.TIF"
                                         << "/docs/ABC00001.tif"
                                         << "" << false;
        // A run of trailing separators shrinks to one, and the type becomes the extension:
        // "/docs//" with "bmp" gives "/docs/ABC00001.bmp".
        QTest::newRow("doubled separator") << "/docs//"
                                           << "bmp"
                                           << "/scan/IMG7.TIF"
                                           << "/docs/ABC00001.bmp"
                                           << "" << false;
        // Here the separator is the whole directory. Trimming it must still leave one before the
        // name, or the path would turn relative.
        QTest::newRow("root") << "/"
                              << "dcx"
                              << "/scan/IMG7.TIF"
                              << "/ABC00001.dcx"
                              << "" << false;
        // The type TIFF is not used as an extension itself. The extension comes from the source in
        // the source's own case, while the save options name the TIF extension and the path is
        // marked to be shown.
        QTest::newRow("TIFF keeps extension") << "/docs/"
                                              << "TIFF"
                                              << "/scan/IMG7.TIF"
                                              << "/docs/ABC00001.TIF"
                                              << "EXTENSION = TIF" << true;
        // The type is matched in any case, and the extension starts at the first dot of the file
        // name, not the last: "a.b.tiff" loses only "a", which leaves "ABC00001.b.tiff".
        QTest::newRow("tiff any case") << "/docs/"
                                       << "Tiff"
                                       << "/scan/a.b.tiff"
                                       << "/docs/ABC00001.b.tiff"
                                       << "EXTENSION = TIF" << true;
        // The search for the dot has to begin after the last separator. Counted from the start of
        // the path, the first dot would be the one in "scan.d" and part of the directory would end
        // up in the name.
        QTest::newRow("dot in directory") << "/docs/"
                                          << "TIFF"
                                          << "/scan.d/IMG7.TIF"
                                          << "/docs/ABC00001.TIF"
                                          << "EXTENSION = TIF" << true;
        // COPY also keeps the source's extension, but sets no save options and does not ask for
        // the path to be shown.
        QTest::newRow("COPY keeps extension") << "/docs/"
                                              << "COPY"
                                              << "/scan/IMG7.pcx"
                                              << "/docs/ABC00001.pcx"
                                              << "" << false;
        // Unlike TIFF, COPY is matched by exact case. In lower case it is an ordinary type, so the
        // word itself becomes the extension and the source's "pcx" is dropped.
        QTest::newRow("copy lower case is a format") << "/docs/"
                                                     << "copy"
                                                     << "/scan/IMG7.pcx"
                                                     << "/docs/ABC00001.copy"
                                                     << "" << false;
    }
    void targetPath() {
        QFETCH(QString, dir);
        QFETCH(QString, type);
        QFETCH(QString, source);
        QFETCH(QString, path);
        QFETCH(QString, options);
        QFETCH(bool, shown);
        const FilingTarget t = TargetPath(dir, QStringLiteral("ABC00001"), type, source);
        QCOMPARE(t.path, path);
        QCOMPARE(t.saveOptions, options);
        QCOMPARE(t.showPath, shown);
    }

    void formats() {
        // The multi-page test accepts "DCX" as well as "tif", yet "TIFF" fails it: that is a type
        // of its own, not another spelling of "tif".
        QVERIFY(IsMultiPageFormat("tif") && IsMultiPageFormat("DCX"));
        QVERIFY(!IsMultiPageFormat("TIFF") && !IsMultiPageFormat("bmp"));
        QVERIFY(IsCopyFormat("COPY") && !IsCopyFormat("Copy"));
    }

    void formatNumberFromSetting_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("number");
        // In the call below 3 is the fallback and 15 the first number past the list, so the values
        // accepted run from 0 to 14. 99 lies outside and gives 3.
        QTest::newRow("not set") << 99.0 << 3;
        QTest::newRow("COPY") << 13.0 << 13;
        // The setting is a double and is rounded, not cut off: 13.5 gives 14, which is still
        // within the list.
        QTest::newRow("rounded") << 13.5 << 14;
        QTest::newRow("past the list") << 15.0 << 3;
        QTest::newRow("negative") << -1.0 << 3;
    }
    void formatNumberFromSetting() {
        QFETCH(double, value);
        QFETCH(int, number);
        QCOMPARE(int(FormatNumberFromSetting(value, 3, 15)), number);
    }

    void dubFileName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // The name is the part between the last separator and the extension, in upper case. It is
        // used only when it has one to eight characters.
        QTest::newRow("8 characters") << "/scan/img00017.TIF"
                                      << "IMG00017";
        // LONGNAME1 has nine characters. It is refused with an empty result, not shortened to
        // eight.
        QTest::newRow("9 characters") << "/scan/LONGNAME1.TIF"
                                      << "";
        QTest::newRow("1 character") << "/scan/a.tif"
                                     << "A";
        // Without a separator there is no name to take, even though "img00017" alone would be
        // short enough.
        QTest::newRow("no separator") << "img00017.tif"
                                      << "";
        QTest::newRow("short") << "abc"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void dubFileName() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(DubFileName(path), name);
    }

    void targetExists() {
        QTemporaryDir dir;
        const QString empty = dir.filePath("empty.tif"), full = dir.filePath("full.tif");
        WriteFile(empty, QByteArray());
        WriteFile(full, "x");
        // A file of zero length does not count as an existing target, so it can be filed over
        // without being treated as a document.
        QVERIFY(!TargetExists(empty));
        QVERIFY(TargetExists(full));
        QVERIFY(!TargetExists(dir.filePath("none.tif")));
        // A directory is not a target either, although the path exists.
        QVERIFY(!TargetExists(dir.path()));
    }

    void copyReplacesTarget() {
        QTemporaryDir dir;
        const QString src = dir.filePath("src.pcx"), dst = dir.filePath("dst.pcx");
        WriteFile(src, QByteArray(200000, 'n'));
        WriteFile(dst, "old");
        CopyFileSafely(src, dst);
        QCOMPARE(ReadFile(dst), QByteArray(200000, 'n'));
        QCOMPARE(ReadFile(src), QByteArray(200000, 'n'));
        // Hidden files are counted too, so a temporary file left beside the source and the target
        // would make this three.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void failingCopyKeepsBoth() {
        QTemporaryDir dir;
        const QString src = dir.filePath("src.pcx");
        WriteFile(src, "data");
        const Error e = CatchError([&] { CopyFileSafely(src, dir.filePath("nodir/dst.pcx")); });
        // A missing target folder gives 76, while a missing source gives 53 below. The two causes
        // stay apart for the caller.
        QCOMPARE(e.number(), 76);
        QCOMPARE(ReadFile(src), QByteArray("data"));
        const Error missing =
            CatchError([&] { CopyFileSafely(dir.filePath("none.pcx"), dir.filePath("d.pcx")); });
        QCOMPARE(missing.number(), 53);
        // The source is found missing before anything stays behind under the target name, so no
        // empty file is left there.
        QVERIFY(!QFile::exists(dir.filePath("d.pcx")));
    }

    void moveLeavesOnlyTarget() {
        QTemporaryDir dir;
        const QString src = dir.filePath("src.pcx"), dst = dir.filePath("dst.pcx");
        WriteFile(src, "data");
        WriteFile(dst, "old");
        MoveFileSafely(src, dst);
        // The old target does not stop the move: it is replaced, and the source is gone
        // afterwards.
        QVERIFY(!QFile::exists(src));
        QCOMPARE(ReadFile(dst), QByteArray("data"));
    }

    void failingMoveKeepsSource() {
        QTemporaryDir dir;
        const QString src = dir.filePath("src.pcx");
        WriteFile(src, "data");
        const Error e = CatchError([&] { MoveFileSafely(src, dir.filePath("nodir/dst.pcx")); });
        // Only that the move fails is checked, not with which number. What matters is that the
        // source outlives the failure.
        QVERIFY(e.number() != 0);
        QCOMPARE(ReadFile(src), QByteArray("data"));
    }

    // Between file systems a move is a copy that is compared before the source goes.
    void moveAcrossFileSystems() {
        QTemporaryDir here;
        QTemporaryDir there(QStringLiteral("/dev/shm/filing-XXXXXX"));
        // The template names a folder that not every system has; without it the temporary
        // directory is invalid and there is nothing to test.
        if (!there.isValid()) QSKIP("no second file system");
        struct stat a {
        }, b{};
        ::stat(QFile::encodeName(here.path()).constData(), &a);
        ::stat(QFile::encodeName(there.path()).constData(), &b);
        // Equal device numbers mean one file system, where a plain rename would do and the copying
        // path would not be reached.
        if (a.st_dev == b.st_dev) QSKIP("both folders are on one file system");
        const QString src = here.filePath("src.pcx"), dst = QDir(there.path()).filePath("dst.pcx");
        WriteFile(src, QByteArray(100000, 'm'));
        MoveFileSafely(src, dst);
        QVERIFY(!QFile::exists(src));
        QCOMPARE(ReadFile(dst), QByteArray(100000, 'm'));
        // Exactly one entry, hidden ones included, shows that the copy left no working file on the
        // far side.
        QCOMPARE(QDir(there.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void sameFile() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.tif");
        WriteFile(a, "x");
        // QFile::link makes a symbolic link on Unix, so the two names differ while the file behind
        // them is one.
        QVERIFY(QFile::link(a, dir.filePath("b.tif")));
        QVERIFY(SameFile(a, dir.filePath("b.tif")));
        // The same file spelled another way: comparing the two strings would call these different.
        QVERIFY(SameFile(a, dir.path() + "/./a.tif"));
        // A path that does not exist is not the same file as anything that does.
        QVERIFY(!SameFile(a, dir.filePath("none.tif")));
    }
};

FILOMAT_TEST(TestFilingPaths)
#include "tst_filingpaths.moc"
