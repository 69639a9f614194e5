// Every page of every shared fixture decodes to the pixels a reference decoder
// gives (reference/corpus.tsv, made once by make_reference with decoders that
// are not ours), compared over white, so that a wrong palette, channel, alpha or
// orientation fails.
#include "tests/image/codecfixtures.h"
#include "system/error.h"
#include "image/imagecodec.h"
#include "tests/testmain.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTest>

namespace {

struct Reference {
    QString file;
    int page = 0;
    QSize size;
    QByteArray hash;
    QString decoder;
};

QList<Reference> References() {
    QList<Reference> list;
    QFile f(QStringLiteral(":/reference/corpus.tsv"));
    if (!f.open(QIODevice::ReadOnly)) return list;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> c = line.split('\t');
        if (c.size() < 6) continue;
        list.append({QString::fromUtf8(c[0]), c[1].toInt(), QSize(c[2].toInt(), c[3].toInt()),
                     c[4], QString::fromUtf8(c[5])});
    }
    return list;
}

// The corpus files that must decode: every image outside the broken/ folders.
QStringList CorpusFiles() {
    const QDir root(TestMain::TestData());
    QStringList files;
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = root.relativeFilePath(it.next());
        if (f.contains(QLatin1String("/broken/")) || f.startsWith(QLatin1String("mdb/")) ||
            !f.contains(QLatin1Char('/')))
            continue;
        files << f;
    }
    files.sort();
    return files;
}

} // namespace

class TestCorpus : public QObject {
    Q_OBJECT
private slots:
    void referencesAreThere() { QVERIFY(References().size() > 100); }

    // Every file has its reference and as many pages as the reference decoder found.
    void everyFileHasItsPages() {
        FILOMAT_REQUIRE_FIXTURES();
        QMap<QString, int> pages;
        for (const Reference& r : References())
            pages[r.file] = std::max(pages.value(r.file), r.page + 1);
        const QStringList files = CorpusFiles();
        QVERIFY(!files.isEmpty());
        for (const QString& f : files) {
            QVERIFY2(pages.contains(f), qPrintable(f + QStringLiteral(": no reference")));
            const int count = Codecs::Open(TestMain::TestData(f))->PageCount();
            QVERIFY2(count == pages[f], qPrintable(QStringLiteral("%1: %2 pages, reference %3")
                                                       .arg(f)
                                                       .arg(count)
                                                       .arg(pages[f])));
        }
    }

    void pageMatchesReference_data() {
        FILOMAT_REQUIRE_FIXTURES();
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("page");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("hash");
        for (const Reference& r : References())
            QTest::addRow("%s %d (%s)", qPrintable(r.file), r.page, qPrintable(r.decoder))
                << r.file << r.page << r.size << r.hash;
    }
    void pageMatchesReference() {
        FILOMAT_REQUIRE_FIXTURES();
        QFETCH(QString, file);
        QFETCH(int, page);
        QFETCH(QSize, size);
        QFETCH(QByteArray, hash);
        const ImagePage ours = Codecs::Open(TestMain::TestData(file))->ReadPage(page);
        QCOMPARE(ours.image.size(), size);
        QCOMPARE(CodecFixtures::PixelHash(ours.image), hash);
    }
};
FILOMAT_TEST(TestCorpus)
#include "tst_corpus.moc"
