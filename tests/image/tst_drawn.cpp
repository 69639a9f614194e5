// Drawn formats (EPS, WMF) are drawn by child processes that can reach nothing but
// their own empty folder: a file that tries to write, delete or read other files
// is drawn without doing so, and the folder is gone afterwards.
#include "system/error.h"
#include "image/imagecodec.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
    return path;
}

// True when every pixel of the page is white.
bool AllWhite(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

// Sets TMPDIR for the time of a test, restored after.
class TempDirVariable {
public:
    explicit TempDirVariable(const QString& dir) : saved_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(dir));
    }
    ~TempDirVariable() {
        if (had_)
            qputenv("TMPDIR", saved_);
        else
            qunsetenv("TMPDIR");
    }

private:
    QByteArray saved_;
    bool had_;
};

} // namespace

class TestDrawnFormats : public QObject {
    Q_OBJECT
private slots:
    // Each attack on the temporary folder the program itself uses (where Ghostscript's
    // safe mode would let it write and read) and on /tmp; the attack is wrapped in
    // `stopped`, so the page is drawn either way, black only when the attack worked.
    void epsReachesNoOtherFile_data() {
        QTest::addColumn<QByteArray>("attack"); // PATH stands for the attacked file
        QTest::addColumn<bool>("victimExists"); // the file is there before the attack
        QTest::newRow("create") << QByteArray(
            "(PATH) (w) file dup (written) writestring closefile 0 0 20 20 rectfill")
                                << false;
        QTest::newRow("delete") << QByteArray("(PATH) deletefile 0 0 20 20 rectfill") << true;
        QTest::newRow("rename") << QByteArray("(PATH) (PATH.moved) renamefile 0 0 20 20 rectfill")
                                << true;
        QTest::newRow("read and draw")
            << QByteArray("(PATH) (r) file 100 string readstring pop /Courier findfont 12 "
                          "scalefont setfont 1 5 moveto show 0 0 20 20 rectfill")
            << true;
        QTest::newRow("list") << QByteArray(
            "(PARENT/*) { pop 0 0 20 20 rectfill } 256 string filenameforall") << true;
    }
    void epsReachesNoOtherFile() {
        QFETCH(QByteArray, attack);
        QFETCH(bool, victimExists);
        QTemporaryDir ours; // the program's temporary folder during the test
        QVERIFY(ours.isValid());
        const TempDirVariable variable(ours.path());
        QCOMPARE(QDir::tempPath(), QDir(ours.path()).canonicalPath());
        for (const QString& parent : {ours.path(), QStringLiteral("/tmp")}) {
            QTemporaryDir victimDir(parent + QStringLiteral("/filomat-eps-victim-XXXXXX"));
            QVERIFY(victimDir.isValid());
            const QString victim = victimDir.filePath(QStringLiteral("secret.txt"));
            if (victimExists) QVERIFY(!Write(victim, "the text of a secret").isEmpty());
            QByteArray program = attack;
            program.replace("PARENT", QFile::encodeName(victimDir.path()));
            program.replace("PATH", QFile::encodeName(victim));
            const QString eps = Write(
                ours.filePath(QStringLiteral("attack.eps")),
                "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 20\n{ " + program +
                    " } stopped pop\nshowpage\n");
            QVERIFY(!eps.isEmpty());
            const ImagePage page = Codecs::Open(eps)->ReadPage(0);
            QVERIFY(!page.image.isNull());
            QVERIFY2(AllWhite(page.image), qPrintable(parent));
            QCOMPARE(QFile::exists(victim), victimExists);
            if (victimExists) {
                QFile f(victim);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), QByteArray("the text of a secret"));
            }
            QCOMPARE(QDir(victimDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                      QDir::Hidden),
                     victimExists ? QStringList{QStringLiteral("secret.txt")} : QStringList{});
            // the child's private folder is gone: ours holds only what the test wrote
            QCOMPARE(QDir(ours.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                 QDir::Hidden),
                     parent == ours.path()
                         ? QStringList({QStringLiteral("attack.eps"), victimDir.path().section('/', -1)})
                         : QStringList({QStringLiteral("attack.eps")}));
        }
    }
};
FILOMAT_TEST(TestDrawnFormats)
#include "tst_drawn.moc"
