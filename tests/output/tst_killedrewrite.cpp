// A page rewrite killed at any moment (SIGKILL, no chance to clean up): the file is
// either as it was or wholly rewritten, and the temporary file it leaves beside the
// target is removed when the next rewrite of that file starts.
#include "image/imagecodec.h"
#include "image/pagerewrite.h"
#include "output/pagearrangement.h"
#include "system/error.h"
#include "tests/testmain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TestKilledRewrite : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Pages of noise (large once compressed, so that a rewrite takes a while), each
    // told apart by its pixels.
    QString ManyPages(int count) {
        const QString path = dir.filePath("many.tif");
        QRandomGenerator random(7);
        for (int p = 0; p < count; ++p) {
            ImagePage page;
            page.image = QImage(480, 360, QImage::Format_Mono);
            page.image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            for (int y = 0; y < page.image.height(); ++y) {
                auto* line = reinterpret_cast<quint32*>(page.image.scanLine(y));
                for (int w = 0; w < page.image.bytesPerLine() / 4; ++w)
                    line[w] = random.generate();
            }
            page.dpiX = page.dpiY = 200;
            page.colorCount = 2;
            page.bitsPerPixel = 1;
            Codecs::WritePage(path, page, p > 0, QStringLiteral("tif"));
        }
        return path;
    }
    // Each page's pixels as a digest, in the file's order.
    static QList<QByteArray> PageDigests(const QString& path) {
        QList<QByteArray> digests;
        auto source = Codecs::Open(path);
        for (int i = 0; i < source->PageCount(); ++i) {
            const QImage image = source->ReadPage(i).image.convertToFormat(QImage::Format_Mono);
            digests << QCryptographicHash::hash(
                QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Sha1);
        }
        return digests;
    }
    QStringList Temporaries() const {
        QStringList found;
        // The rewrite's temporary files: ".many.tif.PID-N.tmp".
        static const QRegularExpression temp(QStringLiteral("^\\.many\\.tif\\.\\d+-\\d+\\.tmp$"));
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (temp.match(name).hasMatch()) found << name;
        return found;
    }
    static QVector<int> Reversed(int count) {
        QVector<int> pages;
        for (int i = count - 1; i >= 0; --i)
            pages << i;
        return pages;
    }

private slots:
    void killedRewritesLeaveTheFileWholeAndTheirTemporariesGo() {
        constexpr int count = 60;
        const QString file = ManyPages(count);
        QList<QByteArray> pages = PageDigests(file);
        QList<QByteArray> reversed(pages.rbegin(), pages.rend());
        int left = 0;
        for (int run = 0; run < 14; ++run) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // The first run dies once the new file is complete, just before the
                // rename: its whole temporary file is left behind.
                IgnoreErrors([&] {
                    RewritePages(file, Reversed(count), [run] {
                        if (run == 0) raise(SIGKILL);
                    });
                });
                _exit(0);
            }
            if (run > 0) {
                // Killed at another moment each time: once its temporary file is there,
                // after a further pause growing with the run.
                for (int i = 0; i < 2000 && Temporaries().isEmpty(); ++i)
                    usleep(500);
                usleep(useconds_t(run * 1000));
                kill(child, SIGKILL);
            }
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            const QList<QByteArray> now = PageDigests(file);
            QVERIFY2(now == pages || now == reversed, qPrintable(QString("run %1").arg(run)));
            if (now == reversed) std::swap(pages, reversed);
            // A temporary file of a dead writer at most: each rewrite removed those before.
            const int stale = int(Temporaries().size());
            QVERIFY2(stale <= 1, qPrintable(Temporaries().join(' ')));
            left += stale;
        }
        QVERIFY(left >= 1); // the first run's, at least
        // The next rewrite, here through the page arrangement, clears what is left.
        RewriteArrangement(file, {2, 1}, false, QString(), nullptr);
        QCOMPARE(Temporaries(), QStringList());
        QCOMPARE(PageDigests(file), (QList<QByteArray>{pages[1], pages[0]}));
    }
};

FILOMAT_TEST(TestKilledRewrite)
#include "tst_killedrewrite.moc"
