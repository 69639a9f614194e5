// Drawn formats (EPS, WMF) are drawn by child processes that can reach nothing but
// their own empty folder: a file that tries to write, delete or read other files
// is drawn without doing so, and the folder is gone afterwards.
#include "image/imagecodec.h"
#include "system/error.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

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
    explicit TempDirVariable(const QString& dir)
        : saved_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR")) {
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

void Le16(QByteArray& b, int v) {
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void Le32(QByteArray& b, quint32 v) {
    Le16(b, int(v & 0xFFFF));
    Le16(b, int(v >> 16));
}

// A placeable WMF of `count` filled star polygons of `points` corners each: slow to draw.
QByteArray Stars(int count, int points) {
    QByteArray records;
    const auto record = [&](int function, const QByteArray& params) {
        Le32(records, quint32(params.size() / 2 + 3));
        Le16(records, function);
        records += params;
    };
    QByteArray brush;
    Le16(brush, 0), Le32(brush, 0x00FF0000), Le16(brush, 0);
    record(0x02FC, brush); // CreateBrushIndirect
    QByteArray select;
    Le16(select, 0);
    record(0x012D, select); // SelectObject
    for (int i = 0; i < count; ++i) {
        QByteArray polygon;
        Le16(polygon, points);
        for (int k = 0; k < points; ++k) {
            Le16(polygon, int(2000 + 1900 * std::cos(k * 2.7 + i)));
            Le16(polygon, int(2000 + 1900 * std::sin(k * 3.1 + i)));
        }
        record(0x0324, polygon); // Polygon
    }
    Le32(records, 3), Le16(records, 0); // end of file
    QByteArray header;
    Le16(header, 1), Le16(header, 9), Le16(header, 0x300);
    Le32(header, quint32((18 + records.size()) / 2));
    Le16(header, 1), Le32(header, quint32(points * 2 + 4)), Le16(header, 0);
    QByteArray placeable;
    Le32(placeable, 0x9AC6CDD7);
    for (int v : {0, 0, 0, 4000, 4000, 1440})
        Le16(placeable, v);
    Le32(placeable, 0);
    int check = 0;
    for (int i = 0; i < 20; i += 2)
        check ^= uchar(placeable[i]) | uchar(placeable[i + 1]) << 8;
    Le16(placeable, check);
    return placeable + header + records;
}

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
        QTest::newRow("create")
            << QByteArray("(PATH) (w) file dup (written) writestring closefile 0 0 20 20 rectfill")
            << false;
        QTest::newRow("delete") << QByteArray("(PATH) deletefile 0 0 20 20 rectfill") << true;
        QTest::newRow("rename") << QByteArray("(PATH) (PATH.moved) renamefile 0 0 20 20 rectfill")
                                << true;
        QTest::newRow("read and draw")
            << QByteArray("(PATH) (r) file 100 string readstring pop /Courier findfont 12 "
                          "scalefont setfont 1 5 moveto show 0 0 20 20 rectfill")
            << true;
        QTest::newRow("list")
            << QByteArray("(PARENT/*) { pop 0 0 20 20 rectfill } 256 string filenameforall")
            << true;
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
            const QString eps = Write(ours.filePath(QStringLiteral("attack.eps")),
                                      "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 20\n{ " +
                                          program + " } stopped pop\nshowpage\n");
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
            QCOMPARE(QDir(victimDir.path())
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     victimExists ? QStringList{QStringLiteral("secret.txt")} : QStringList{});
            // the child's private folder is gone: ours holds only what the test wrote
            QCOMPARE(
                QDir(ours.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                parent == ours.path()
                    ? QStringList({QStringLiteral("attack.eps"), victimDir.path().section('/', -1)})
                    : QStringList({QStringLiteral("attack.eps")}));
        }
    }

    // A program killed while its child drew leaves the sandbox's folder: the next drawing
    // removes it, and leaves the folder of a sandbox whose program still runs.
    void killedProgramsSandboxGoesAtTheNextDrawing() {
        QTemporaryDir ours;
        QVERIFY(ours.isValid());
        const TempDirVariable variable(ours.path());
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForStarted());
        const qint64 endedPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        QProcess running;
        running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(running.waitForStarted());
        const QString stale = QStringLiteral(".filomat-draw-%1-abcdef").arg(endedPid);
        const QString live = QStringLiteral(".filomat-draw-%1-ghijkl").arg(running.processId());
        for (const QString& folder : {stale, live}) {
            QVERIFY(QDir(ours.path()).mkpath(folder + QStringLiteral("/private")));
            QVERIFY(!Write(ours.filePath(folder + QStringLiteral("/private/page.ppm")), "P6")
                         .isEmpty());
        }
        const QString eps = Write(ours.filePath(QStringLiteral("page.eps")),
                                  "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 20\nshowpage\n");
        QVERIFY(!Codecs::Open(eps)->ReadPage(0).image.isNull());
        QCOMPARE(QDir(ours.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 (QStringList{live, QStringLiteral("page.eps")}));
        running.kill();
        running.waitForFinished();
    }

    // WMF is drawn by GraphicsMagick in a child process under the limits Ghostscript has:
    // a drawing that would take minutes is stopped, and says so; a small one draws.
    void wmfDrawingIsTimeLimited() {
        QTemporaryDir dir;
        const QString slow = Write(dir.filePath(QStringLiteral("stars.wmf")), Stars(150, 200));
        const Error e = CatchError([&] { Codecs::Open(slow)->ReadPage(0); });
        QCOMPARE(e.number(), 321);
        QVERIFY2(e.text().contains(slow) && e.text().contains(QLatin1String("within 4 s")),
                 qPrintable(e.text()));
        const QString quick = Write(dir.filePath(QStringLiteral("star.wmf")), Stars(1, 5));
        const ImagePage page = Codecs::Open(quick)->ReadPage(0);
        QVERIFY(page.drawn);
        QCOMPARE(page.image.size(), QSize(417, 417)); // 4000 twips at 150 dpi, and one
        QVERIFY(!AllWhite(page.image));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    }
};
FILOMAT_TEST(TestDrawnFormats)
#include "tst_drawn.moc"
