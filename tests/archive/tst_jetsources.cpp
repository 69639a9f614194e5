// Importing Jet files that the shared fixtures do not show as they are: copies with long
// memos written into new pages, a damaged page, rows written before a field was added, a
// stale row count, bytes after the last page; and what is left beside the target after an
// earlier run or a signal.
#include "archive/archivewriter.h"
#include "archive/dao.h"
#include "archive/jetread_p.h"
#include "tests/archive/jetpatch.h"
#include "tests/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Drives the import command as a separate process and calls the import code directly where a case
// needs exact bytes. For a crafted case, Patched builds a changed copy in a temporary folder,
// RunTool imports it, and the test compares the exit status, the report, the source bytes, the
// folder listing and one query on the new archive. The calculated-field, numeric and GUID tests
// skip the process and hand JetImport small structures filled in by hand. The last two look at
// what stays beside the target: one plants old temporary files, the other forks a writer and kills
// it. The tests share no members, so each can run alone.
QString Tool() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/filomat-archive");
}

// Runs the tool; its standard output and error together.
QString RunTool(const QStringList& args, int* status) {
    QProcess p;
    // Merged so that an expected line is found whichever stream the tool writes it to. A crash is
    // reported as -1, a status no case expects.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Tool(), args);
    p.waitForFinished(120000);
    *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// Little-endian, with no byte order mark or terminator. It goes by code unit, so a character
// outside the BMP comes out as its two surrogates, four bytes in all.
QByteArray Utf16(const QString& s) {
    QByteArray out;
    for (QChar c : s) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// Numbered lines make every stretch of the text different, so a page lost, repeated or read out of
// order shows in the comparison. The cut gives exactly 21,626 characters, which at one byte each
// need at least 11 pages of 2048 bytes.
QString LongAscii() {
    QString s;
    for (int i = 0; s.size() < 21626; ++i)
        s += QStringLiteral("line %1 of a long memo\r\n").arg(i);
    return s.left(21626);
}

// 11,485 code units, so 22,970 bytes in UTF-16; the report lines expected below depend on that
// number. The start takes 5 units, the emoji being two of them, and 460 rounds of 25 bring it to
// 11,505 before the cut. The cut falls among the Greek letters, so it splits no surrogate pair.
QString LongGreek() {
    const QString greek = QString::fromUtf8("αβγδεζηθικλμνξοπρστυφχψω ");
    QString s = QString::fromUtf8("a😀a ");
    while (s.size() < 11485)
        s += greek;
    return s.left(11485);
}

// The copy of `fixture` changed as `kind` says; "" when the fixture is missing.
QString Patched(const QString& kind, const QString& fixture, const QString& dir) {
    QString source = TestMain::TestData(QStringLiteral("mdb/") + fixture);
    if (fixture.endsWith(QLatin1String(".xz"))) {
        QProcess xz;
        xz.start(QStringLiteral("xz"), {QStringLiteral("-dc"), source});
        xz.waitForFinished(60000);
        source = QDir(dir).filePath(QStringLiteral("unpacked.mdb"));
        JetPatch::WriteAll(source, xz.readAllStandardOutput());
    }
    QByteArray bytes = JetPatch::ReadAll(source);
    // The table whose first row or row count gets patched; it has to exist in the fixture, or the
    // Reader is not ok and the result is "".
    const char* table = fixture.startsWith(QLatin1String("test2")) ? "MSP_PROJECTS" : "Table1";
    // Returned before the Reader is made, so such a file needs neither table. For an .xz fixture
    // this is the unpacked copy, otherwise the shared file itself, which a caller must not write
    // to.
    if (kind == QLatin1String("unchanged")) return source;
    JetPatch::Reader r(source, table);
    if (!r.ok()) return QString();
    JetPatch::Place field;
    if (kind == QLatin1String("long memo") || kind == QLatin1String("long Greek memo")) {
        r.Row(0, "PROJ_PROP_AUTHOR", &field);
        // Jet 3 keeps text at one byte a character, Jet 4 in UTF-16, so the fixture's version
        // decides both the text and its encoding.
        const QByteArray data = r.Jet3() ? LongAscii().toLatin1() : Utf16(LongGreek());
        JetPatch::AppendLongValue(bytes, r.PageSize(), r.RowCountOffset(), field.at, data,
                                  quint32(data.size()));
    } else if (kind == QLatin1String("calculated memo") ||
               kind == QLatin1String("calculated memo, result cut short")) {
        // An Access 2010 file whose memo field is calculated: its stored result wrapped in
        // a 20-byte header, the last four bytes of which give the value's length.
        bytes[0x14] = 0x03;
        // A missing column gives a negative entry; the "" returned then fails the case at once
        // instead of patching some other byte.
        const qint64 entry = r.ColumnEntry("PROJ_PROP_AUTHOR");
        if (entry < 0) return QString();
        bytes[entry + 16] = char(0xC0);
        r.Row(0, "PROJ_PROP_AUTHOR", &field);
        const QByteArray text = Utf16(QString::fromUtf8("Σύνολο: 42"));
        QByteArray data(20, '\0');
        // The text is 10 characters, 20 bytes. The cut-short kind writes 22 here, two more than
        // follow the header.
        JetPatch::Put32(data, 16, quint32(text.size() + (kind.endsWith("short") ? 2 : 0)));
        data += text;
        // The length given is the true one, 40 bytes, so the memo itself reads whole and only the
        // length inside its 20-byte header can be wrong.
        JetPatch::AppendLongValue(bytes, r.PageSize(), r.RowCountOffset(), field.at, data,
                                  quint32(data.size()));
    } else if (kind == QLatin1String("memo shorter than its header")) {
        r.Row(0, "PROJ_PROP_AUTHOR", &field);
        const QByteArray data = Utf16(LongGreek());
        // The field claims 22,972 bytes while the pages hold 22,970, the two numbers the report
        // must name.
        JetPatch::AppendLongValue(bytes, r.PageSize(), r.RowCountOffset(), field.at, data,
                                  quint32(data.size() + 2));
    } else if (kind == QLatin1String("damaged page")) {
        // The second page of the OLE value's chain zeroed.
        r.Row(0, "RESERVED_BINARY_DATA", &field);
        // Four bytes into the field stands the pointer to the value's first piece: the row in the
        // low byte, the page number in the upper three. A pointer of 0x00012300 means page 0x123,
        // or 291, which starts at byte 595,968 with pages of 2048.
        const qint64 first = qint64(JetPatch::Get32(bytes, field.at + 4) >> 8) * r.PageSize();
        const int rco = r.RowCountOffset();
        // The row offsets follow the two-byte row count, and the mask drops the flag bits kept in
        // the high ones. This takes the first row of the page, so the value's first piece must be
        // that row.
        const int start = qFromLittleEndian<quint16>(bytes.constData() + first + rco + 2) & 0x1fff;
        // Each piece of a chained value begins with a pointer to the next, in the same form as the
        // one in the field.
        const qint64 second = qint64(JetPatch::Get32(bytes, first + start) >> 8) * r.PageSize();
        // Replaced by as many bytes as were there, so all later pages keep their offsets and only
        // this one is lost.
        bytes.replace(second, r.PageSize(), QByteArray(r.PageSize(), '\0'));
    } else if (kind == QLatin1String("fewer columns")) {
        // Row 1 as written before the last field (a variable one) was added.
        const JetPatch::Place row = r.Row(0);
        // Jet 4 only: its rows begin with a two-byte field count, where Jet 3 uses a single byte.
        // The case therefore names a V2000 fixture.
        const quint16 cols = qFromLittleEndian<quint16>(bytes.constData() + row.at);
        // One bit for each field, rounded up to whole bytes. The mask stays where it is after the
        // count drops, so the fixture's count must need as many bytes with one field fewer: 10 and
        // 9 both take 2, but 9 takes 2 and 8 takes 1.
        const int mask = (cols + 7) / 8;
        // A row ends with the null mask, and the two-byte count of variable fields stands just
        // before it.
        const qint64 vars = row.at + row.size - mask - 2;
        JetPatch::Put16(bytes, row.at, cols - 1);
        // Both counts go down together because the field left out is a variable one; lowering only
        // the first would leave the row contradicting itself.
        JetPatch::Put16(bytes, vars, qFromLittleEndian<quint16>(bytes.constData() + vars) - 1);
    } else if (kind == QLatin1String("stale row count")) {
        const JetPatch::Place count = r.RowCount();
        // Only the stored count changes: Table1 has 2 rows and now claims 3.
        JetPatch::Put32(bytes, count.at, JetPatch::Get32(bytes, count.at) + 1);
    } else if (kind == QLatin1String("trailing bytes")) {
        bytes += QByteArray(100, '\0');
    } else if (kind == QLatin1String("not a Jet file")) {
        // 7,500 bytes, more than one page of either size, so the refusal comes from how the file
        // begins and not from its being short.
        bytes = QByteArray("Name,Imagefile\n").repeated(500);
    }
    // A kind that no branch above handles is written out unpatched, so a new kind needs its own
    // branch.
    const QString out = QDir(dir).filePath(QStringLiteral("SOURCE.MDB"));
    JetPatch::WriteAll(out, bytes);
    return out;
}
} // namespace

// QtTest runs the private slots in the order they are declared and calls a slot's _data partner
// first to get its rows.
class TestJetSources : public QObject {
    Q_OBJECT

private slots:
    // The values of a row go in by position and must match the columns below in order and type;
    // crafted then fetches them by name.
    void crafted_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines"); // in the report, each as written
        QTest::addColumn<QString>("query");     // on the new archive, "" when none is written
        QTest::addColumn<QVariant>("value");    // its answer
        const QString author = "SELECT PROJ_PROP_AUTHOR FROM MSP_PROJECTS";
        // IS NULL answers 1 when the value did not come over, which checks the loss without
        // comparing binary data.
        const QString ole = "SELECT RESERVED_BINARY_DATA IS NULL FROM MSP_PROJECTS";
        QTest::newRow("Jet 3 memo of 21,626 characters")
            << "long memo"
            << "test2V1997.mdb" << QStringList() << 0 << QStringList{"Nothing was lost."} << author
            << QVariant(LongAscii());
        QTest::newRow("Jet 4 memo of Greek and a character outside the BMP")
            << "long Greek memo"
            << "test2V2000.mdb" << QStringList() << 0 << QStringList{"Nothing was lost."} << author
            << QVariant(LongGreek());
        // One lost value does not hold back the archive: it is written with NULL in that field,
        // and status 1 tells of the loss. Missing rows or stray bytes, in the cases further down,
        // stop the writing unless --partial is given.
        QTest::newRow("memo whose pages hold less than its header says")
            << "memo shorter than its header"
            << "test2V2000.mdb" << QStringList() << 1
            << QStringList{"Not converted: MSP_PROJECTS, row 1, field PROJ_PROP_AUTHOR",
                           "22970 of its 22972 bytes could be read"}
            << "SELECT PROJ_PROP_AUTHOR IS NULL FROM MSP_PROJECTS" << QVariant(1);
        QTest::newRow("OLE value with a zeroed page")
            << "damaged page"
            << "test2V1997.mdb" << QStringList() << 1
            << QStringList{"Not converted: MSP_PROJECTS, row 1, field RESERVED_BINARY_DATA",
                           "of its 22970 bytes could be read (a page it is on is damaged)",
                           "Values not converted: 1"}
            << ole << QVariant(1);
        // A field the row never had reads as NULL and is not a loss, hence status 0.
        QTest::newRow("row written before a field was added")
            << "fewer columns"
            << "test2V2000.mdb" << QStringList() << 0
            << QStringList{"MSP_PROJECTS: 1 rows in the source, 1 read, 1 written",
                           "Nothing was lost."}
            << ole << QVariant(1);
        QTest::newRow("calculated field of Access 2010")
            << "calculated memo"
            << "test2V2000.mdb" << QStringList() << 0
            << QStringList{"  field PROJ_PROP_AUTHOR is calculated in the source: its stored "
                           "results came over as values",
                           "Nothing was lost."}
            << author << QVariant(QString::fromUtf8("Σύνολο: 42"));
        QTest::newRow("calculated field whose result is cut short")
            << "calculated memo, result cut short"
            << "test2V2000.mdb" << QStringList() << 1
            << QStringList{"Not converted: MSP_PROJECTS, row 1, field PROJ_PROP_AUTHOR",
                           "the stored result of a calculated field does not read"}
            << "SELECT PROJ_PROP_AUTHOR IS NULL FROM MSP_PROJECTS" << QVariant(1);
        QTest::newRow("stale row count")
            << "stale row count"
            << "testV1997.mdb" << QStringList() << 1
            << QStringList{"Table1: 3 rows in the source, 2 read, 0 written",
                           "  1 rows fewer than the source counts",
                           "The archive was not written: not all of the source could be read. "
                           "Import again with --partial to write what was read."}
            << "" << QVariant();
        // --partial changes what is written, not the verdict: the two rows come over, yet the
        // status stays 1.
        QTest::newRow("stale row count, --partial")
            << "stale row count"
            << "testV1997.mdb" << QStringList{"--partial"} << 1
            << QStringList{"Table1: 3 rows in the source, 2 read, 2 written",
                           "Written with --partial: the archive holds only what could be read."}
            << "SELECT COUNT(*) FROM Table1" << QVariant(2);
        QTest::newRow("bytes after the last page")
            << "trailing bytes"
            << "testV1997.mdb" << QStringList() << 1
            << QStringList{"Damaged: the file ends in 100 bytes that are not a whole page",
                           "The archive was not written: not all of the source could be read. "
                           "Import again with --partial to write what was read."}
            << "" << QVariant();
        QTest::newRow("bytes after the last page, --partial")
            << "trailing bytes"
            << "testV1997.mdb" << QStringList{"--partial"} << 1
            << QStringList{"Table1: 2 rows in the source, 2 read, 2 written",
                           "Written with --partial: the archive holds only what could be read."}
            << "SELECT COUNT(*) FROM Table1" << QVariant(2);
        QTest::newRow("not a Jet file")
            << "not a Jet file"
            << "testV1997.mdb" << QStringList() << 1
            << QStringList{"it does not begin as a Jet (Access) database does."} << ""
            << QVariant();
    }
    // Each case's status, report lines and what the new archive holds; the source copy is
    // left as it was, and nothing else stays in the folder.
    void crafted() {
        FILOMAT_REQUIRE_FIXTURES();
        QFETCH(QString, kind);
        QFETCH(QString, fixture);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        QFETCH(QString, query);
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        const QString source = Patched(kind, fixture, dir.path());
        QVERIFY(!source.isEmpty());
        // Patched leaves this behind for an .xz fixture, and the folder listing below would count
        // it. With a plain .mdb there is nothing to remove, and the failed call does no harm.
        QFile::remove(dir.filePath("unpacked.mdb"));
        // Read before the tool runs, to show afterwards that the import did not touch its source.
        const QByteArray before = JetPatch::ReadAll(source);
        const QString target = dir.filePath("NEW.MDB");
        int got = 0;
        const QString report = RunTool(QStringList{"import", source, target} + options, &got);
        QVERIFY2(got == status, qPrintable(report));
        for (const QString& line : lines)
            QVERIFY2(report.contains(line), qPrintable(report));
        QCOMPARE(JetPatch::ReadAll(source), before);
        QStringList expected{"SOURCE.MDB"};
        // An empty query also means that no archive may exist. NEW.MDB goes first because
        // entryList sorts by name.
        if (!query.isEmpty()) expected.prepend("NEW.MDB");
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), expected);
        if (query.isEmpty()) return;
        auto q = DefaultWorkspace()->OpenDatabase(target, false, true)->OpenQuery(query);
        // Compared as text, so that a 1 from the database equals the 1 in the table whatever
        // integer type each has.
        QCOMPARE(q->Value(0).toString(), value.toString());
    }

    // Every shared Jet file through the command: status 0 exactly when the report ends
    // "Nothing was lost." (a file without user tables is refused with status 1).
    void survey() {
        FILOMAT_REQUIRE_FIXTURES();
        QTemporaryDir dir;
        const QDir folder(TestMain::TestData("mdb"));
        int clean = 0; // 6 of the 7 shared files import clean today
        for (const QString& name : folder.entryList({"*.mdb", "*.mdb.xz"}, QDir::Files)) {
            QString jet = folder.filePath(name);
            if (name.endsWith(".xz")) {
                // Each .xz file is unpacked to the same name, so it has to be imported before the
                // next round overwrites it.
                jet = Patched("unchanged", name, dir.path());
                QVERIFY(!jet.isEmpty());
            }
            // The whole fixture name is kept in the target, since all the archives share one
            // folder.
            const QString target = dir.filePath(name + ".NEW.MDB");
            int status = 0;
            const QString report = RunTool({"import", jet, target}, &status);
            const bool nothingLost = report.endsWith("Nothing was lost.\n");
            QVERIFY2((status == 0) == nothingLost, qPrintable(name + ": " + report));
            // The one failure accepted here is a file without user tables; a shared file that
            // loses anything else fails the test.
            QVERIFY2(status == 0 || report.contains("holds no user table"),
                     qPrintable(name + ": " + report));
            QCOMPARE(QFileInfo::exists(target), status == 0);
            clean += status == 0;
        }
        // Without this an empty folder would pass, as the loop would check nothing. The exact
        // count is not tested, so a fixture can be added freely.
        QVERIFY(clean > 0);
    }

    // AutoNumber fields keep counting in the archive, and describe says what they are.
    void autoNumber() {
        FILOMAT_REQUIRE_FIXTURES();
        QTemporaryDir dir;
        const QString target = dir.filePath("NEW.MDB");
        int status = 0;
        RunTool({"import", TestMain::TestData("mdb/testUnicodeCompV2003.mdb"), target}, &status);
        QCOMPARE(status, 0);
        QVERIFY(RunTool({"describe", target}, &status).contains("  ID\t4\t4\tLONG\tAutoNumber\n"));
        auto db = DefaultWorkspace()->OpenDatabase(target);
        // Taken before the inserts, which leave ID out so that the archive must number them. If
        // the highest is 4, the new rows must get 5 and 6.
        const int last = db->OpenQuery("SELECT MAX(ID) FROM [Table]")->Value(0).toInt();
        db->Execute("INSERT INTO [Table] (Unicode) VALUES (?)", {QString("new")});
        db->Execute("INSERT INTO [Table] (Unicode) VALUES (?)", {QString("newer")});
        auto q =
            db->OpenQuery("SELECT ID FROM [Table] WHERE Unicode IN ('new', 'newer') ORDER BY ID");
        QCOMPARE(q->Value(0).toInt(), last + 1);
        q->MoveNext();
        QCOMPARE(q->Value(0).toInt(), last + 2);
    }

    void calculatedResults_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("length"); // in the header
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("converted");
        // The bytes are little-endian, 0x2a being 42. The explicit size is needed because a plain
        // literal would end at its first zero byte.
        QTest::newRow("long") << int(MDB_LONGINT) << QByteArray("\x2a\0\0\0", 4) << 4
                              << QVariant(42) << true;
        // 1.5 is 0x3FF8000000000000, stored with its lowest byte first.
        QTest::newRow("double") << int(MDB_DOUBLE) << QByteArray("\0\0\0\0\0\0\xf8\x3f", 8) << 8
                                << QVariant(1.5) << true;
        // A plain yes/no field lives in the row's null mask; a calculated one has a byte of its
        // own after the header.
        QTest::newRow("yes/no") << int(MDB_BOOL) << QByteArray("\x01", 1) << 1 << QVariant(true)
                                << true;
        QTest::newRow("text") << int(MDB_TEXT) << Utf16(QString::fromUtf8("Σ 2")) << 6
                              << QVariant(QString::fromUtf8("Σ 2")) << true;
        // The header promises 8 bytes and only 4 follow it.
        QTest::newRow("length past the value")
            << int(MDB_LONGINT) << QByteArray("\x2a\0\0\0", 4) << 8 << QVariant() << false;
        // Header and payload agree on 4 bytes, but a double takes 8.
        QTest::newRow("shorter than its type")
            << int(MDB_DOUBLE) << QByteArray("\x2a\0\0\0", 4) << 4 << QVariant() << false;
    }
    // The stored result of a calculated field: the value after the 20-byte header, as long
    // as the header says, read in the field's type; anything else does not convert.
    void calculatedResults() {
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        QFETCH(int, length);
        QFETCH(QVariant, expected);
        QFETCH(bool, converted);
        // make_unique zeroes the handle, so whatever is not set here is 0. It only points at file
        // and fmt, which are locals and must outlive the Convert call.
        auto mdb = std::make_unique<MdbHandle>();
        MdbFile file = {};
        file.jet_version = MDB_VER_ACCDB_2010;
        MdbFormatConstants fmt = {};
        fmt.pg_size = 4096;
        mdb->f = &file;
        mdb->fmt = &fmt;
        QByteArray stored(20, '\0');
        JetPatch::Put32(stored, 16, quint32(length));
        stored += payload;
        // 100 is an arbitrary place within the page; field.start has to name the same one.
        std::memcpy(mdb->pg_buf + 100, stored.constData(), size_t(stored.size()));
        MdbField field = {};
        field.start = 100;
        // The size counts the header too: 24 bytes for the long, 20 of header and 4 of value.
        field.siz = int(stored.size());
        MdbColumn col = {};
        col.col_type = type;
        JetImport::Column c = JetImport::Plan(&col, false);
        // Set by hand, since the column given to Plan carries nothing but a type.
        c.calculated = true;
        const JetImport::Converted v = JetImport::Convert(mdb.get(), c, field);
        // An empty reason is how Convert reports success. On failure the value must also be an
        // invalid QVariant, so that a zero cannot pass for a result.
        QCOMPARE(v.why.isEmpty(), converted);
        QCOMPARE(v.value, expected);
    }

    // A Numeric(p,s) field keeps its precision and scale in the archive's declared type.
    void numericKeepsPrecision() {
        MdbColumn col = {};
        qstrcpy(col.name, "Amount");
        col.col_type = MDB_NUMERIC;
        // The 17 bytes a Numeric takes in the file; the declared type must come from precision and
        // scale instead.
        col.col_size = 17;
        col.col_prec = 18;
        col.col_scale = 4;
        const JetImport::Column c = JetImport::Plan(&col, false);
        QCOMPARE(JetImport::Declared(c), QString("DECIMALTEXT(18,4)"));
        QTemporaryDir dir;
        // The type is written to a real archive and read back, to show that the declaration
        // survives there and is recognised as Decimal.
        CreateArchive(dir.filePath("N.MDB"), "T", {{c.name, JetImport::Declared(c)}});
        auto def = DefaultWorkspace()
                       ->OpenDatabase(dir.filePath("N.MDB"), false, true)
                       ->TableDefByName("T");
        QCOMPARE(def->Field(0).Type, FieldType::Decimal);
        QCOMPARE(def->Field(0).DeclaredType, QString("DECIMALTEXT(18,4)"));
    }

    // A GUID's bytes (the first three groups little-endian) in the standard form.
    void guidText() {
        // 40 FC 29 6B turns round to 6B29FC40, 47 CA to CA47 and 67 10 to 1067; the remaining
        // eight bytes keep their order.
        const uchar bytes[16] = {0x40, 0xFC, 0x29, 0x6B, 0x47, 0xCA, 0x67, 0x10,
                                 0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA};
        QCOMPARE(JetImport::GuidText(bytes), QString("{6B29FC40-CA47-1067-B31D-00DD010662DA}"));
    }

    // The temporary files of earlier runs for the same target whose process is gone are
    // removed; those of a live process, and of other targets, stay.
    void leftovers() {
        FILOMAT_REQUIRE_FIXTURES();
        QTemporaryDir dir;
        // A process number above the largest the system hands out is no live process.
        QFile maxPid("/proc/sys/kernel/pid_max");
        QVERIFY(maxPid.open(QIODevice::ReadOnly));
        // Linux hands out numbers below pid_max, so with 4194304 there the name carries 4194305.
        const QString dead = QString::number(maxPid.readAll().trimmed().toLongLong() + 1);
        // This test's own process, which is sure to be running while the tool looks.
        const QString live = QString::number(QCoreApplication::applicationPid());
        // One plain file and its journal from a dead process, and one name without a process
        // number, which is made old below.
        const QStringList stale{"NEW.MDB.part-" + dead + "-a1b2c3",
                                "NEW.MDB.part-" + dead + "-a1b2c3-journal", "NEW.MDB.part-Zx81Qw"};
        QStringList kept{"NEW.MDB.part-" + live + "-d4e5f6", "OTHER.MDB.part-" + dead + "-a1b2c3"};
        for (const QString& name : stale + kept + QStringList{"NEW.MDB.part-Ab12Cd"})
            JetPatch::WriteAll(dir.filePath(name), "left over");
        // Names without a process go once unchanged for an hour.
        QFile old(dir.filePath("NEW.MDB.part-Zx81Qw"));
        QVERIFY(old.open(QIODevice::ReadWrite));
        // Two hours back, past the one-hour limit. The file must be open for its time to be set.
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-7200),
                                QFileDevice::FileModificationTime));
        old.close();
        // It has no process number either, but was written a moment ago, so its age alone saves
        // it.
        kept << "NEW.MDB.part-Ab12Cd";
        int status = 0;
        RunTool({"import", TestMain::TestData("mdb/delTestV1997.mdb"), dir.filePath("NEW.MDB")},
                &status);
        QCOMPARE(status, 0);
        QStringList expected = kept + QStringList{"NEW.MDB"};
        // The process number differs from run to run, so the order is worked out here to match the
        // listing by name.
        expected.sort();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }

    // A writer ended by SIGTERM in the middle of its work leaves no file behind, and the
    // process still ends by the signal.
    void signalRemovesTemporary() {
        QTemporaryDir dir;
        const QString target = dir.filePath("NEW.MDB");
        const pid_t child = ::fork();
        if (child == 0) {
            // Installed before the writer opens anything, so that its temporary file is covered
            // from the start. Should the signal not end the child, _exit gives a plain status 3
            // without running the parent's exit handlers a second time.
            ArchiveWriter::RemoveTemporaryOnSignals();
            ArchiveWriter w(target, false);
            w.AddTable("T", {{"Imagefile", "TEXT(255)"}});
            w.Insert({QString("/scans/a.tif")});
            ::raise(SIGTERM);
            ::_exit(3);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // False if the handler cleaned up and then merely exited; the parent must see a death by
        // signal.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGTERM);
        // Hidden files are listed as well, so neither the target, a temporary file nor a journal
        // can go unnoticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

FILOMAT_TEST(TestJetSources)
#include "tst_jetsources.moc"
