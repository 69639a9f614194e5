// The client libraries of the optional back ends are loaded when first used, not at
// start, and work through the program's forwarding functions: a server archive through
// libpq, a Jet import through libmdb; a library that cannot be loaded is a clear Error.
#include "system/ondemand.h"
#include "archive/dao.h"
#include "archive/jetimport.h"
#include "system/error.h"
#include "tests/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Whether a library of that name is mapped into this process.
bool Loaded(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains(QByteArray("/") + name);
}
} // namespace

class TestOnDemandClients : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(!Loaded("libpq.so"), "libpq was loaded at start");
        QVERIFY2(!Loaded("libmdb.so"), "libmdb was loaded at start");
    }
    void serverArchiveThroughLibpq() {
        // Nothing listens on port 1: libpq itself answers that the connection failed.
        try {
            DefaultWorkspace()->OpenDatabase(
                QStringLiteral("postgresql://127.0.0.1:1/none?connect_timeout=5"), false, true);
            QFAIL("a server archive on a closed port opened");
        } catch (const Error& e) {
            QVERIFY2(e.text().contains(QStringLiteral("127.0.0.1")) ||
                         e.text().contains(QStringLiteral("refused")),
                     qPrintable(e.text()));
            QVERIFY2(!e.text().contains(QStringLiteral("cannot be loaded")), qPrintable(e.text()));
        }
        QVERIFY(Loaded("libpq.so"));
    }
    void jetImportThroughLibmdb() {
        FILOMAT_REQUIRE_FIXTURES();
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("imported.db"));
        const JetImport::Report report =
            JetImport::Import(TestMain::TestData(QStringLiteral("mdb/testV1997.mdb")), target);
        QVERIFY(report.written);
        qint64 rows = 0; // counted in the written archive
        for (const auto& table : report.tables) rows += table.written;
        QVERIFY(rows > 0);
        QVERIFY(Loaded("libmdb.so"));
    }
    void missingLibraryIsAnError() {
        try {
            OnDemand::Function("libfilomat-no-such-library.so.1", "A library", "f");
            QFAIL("a missing library was found");
        } catch (const Error& e) {
            QCOMPARE(e.number(), int(ErrorNumber::FileNotFound));
            QVERIFY2(e.text().startsWith(QStringLiteral(
                         "A library (libfilomat-no-such-library.so.1) cannot be loaded: ")),
                     qPrintable(e.text()));
        }
    }
};
FILOMAT_TEST(TestOnDemandClients)
#include "tst_ondemand.moc"
