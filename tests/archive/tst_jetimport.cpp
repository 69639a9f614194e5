// Importing the Jet files of the shared fixtures, checked value by value against what
// mdbtools' own mdb-export prints; damaged sources, existing targets, path maps, and the
// CSV export and import of an archive.
#include "archive/dao.h"
#include "system/error.h"
#include "archive/fieldtypes.h"
#include "archive/jetimport.h"
#include "tests/testmain.h"
#include "tools/demoarchive.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csv.h>
#include <optional>

namespace {
using Row = QVector<std::optional<QString>>;

// A Jet fixture of the shared test data.
QString JetFixture(const QString& name) {
    return TestMain::TestData(QStringLiteral("mdb/") + name);
}

// Runs a program to its end and returns its standard output. The exit code and the error output
// are fetched after waitForFinished, since neither is complete before. A caller that passes no
// status does not learn of a failing program from here; it shows up as output that does not match.
QByteArray Run(const QString& program, const QStringList& args, int* status = nullptr,
               QByteArray* err = nullptr) {
    QProcess p;
    p.start(program, args);
    // The limit is in milliseconds, two minutes here. A program still running then is not waited
    // for any longer.
    p.waitForFinished(120000);
    // A crash is given as -1, which no test expects, so a case that asks for status 1 tells an
    // orderly refusal from a tool that died.
    if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (err) *err = p.readAllStandardError();
    return p.readAllStandardOutput();
}

QString Tool() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/filomat-archive");
}

// Rows of CSV text; an empty field without quotes is nullopt.
QVector<Row> ParseCsv(const QByteArray& text) {
    // Both callbacks reach this through the last argument of csv_parse and csv_fini: the row being
    // filled and the rows already finished.
    struct State {
        QVector<Row> rows;
        Row row;
    } st;
    csv_parser p;
    // With this option libcsv passes a null pointer for an empty field without quotes and a valid
    // pointer of length 0 for "". Without it the two could not be told apart, and SameValue would
    // never see a null.
    csv_init(&p, CSV_EMPTY_IS_NULL);
    // The lambdas capture nothing, because libcsv takes plain function pointers; everything they
    // need comes in through the void pointer. A field is not zero-terminated by contract, so its
    // length is taken from n.
    auto field = [](void* s, size_t n, void* d) {
        auto* st = static_cast<State*>(d);
        st->row.push_back(s ? std::optional(QString::fromUtf8(static_cast<char*>(s), qsizetype(n)))
                            : std::nullopt);
    };
    // Called at each row's end. The row is copied into the result before it is cleared, so the
    // next row starts empty.
    auto end = [](int, void* d) {
        auto* st = static_cast<State*>(d);
        st->rows.push_back(st->row);
        st->row.clear();
    };
    csv_parse(&p, text.constData(), size_t(text.size()), field, end, &st);
    // Delivers a last field and row that no line break ended. It has to run after csv_parse and
    // before csv_free, or such a row would be lost.
    csv_fini(&p, field, end, &st);
    csv_free(&p);
    return st.rows;
}

// Returns the raw digest, not hex. It is compared with other raw digests, to show that a file's
// bytes did not change.
QByteArray Sha256(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The code and size mdb-schema's Access form of a type stands for ("Text (50)").
QPair<int, int> AccessType(const QString& type) {
    // The first group is lazy, so blanks and a size in parentheses stay out of it: "Text (50)"
    // gives "Text" and 50. "Long Integer" has no size, so the group stretches to the end of the
    // line and the second one stays empty, which toInt turns into 0.
    static const QRegularExpression re(QStringLiteral(R"(^(.*?)\s*(?:\((\d+)\))?$)"));
    const auto m = re.match(type.trimmed());
    const QString word = m.captured(1);
    const int n = m.captured(2).toInt();
    // The pairs are field type code and size in bytes, in the form TableDef fields give them. Size
    // 0 stands for the types without a fixed length.
    const QHash<QString, QPair<int, int>> types{
        {"Boolean", {1, 1}},     {"Byte", {2, 1}},         {"Integer", {3, 2}},
        {"Long Integer", {4, 4}}, {"Currency", {5, 8}},     {"Single", {6, 4}},
        {"Double", {7, 8}},      {"DateTime", {8, 8}},     {"Memo/Hyperlink", {12, 0}},
        {"OLE", {11, 0}},        {"Replication ID", {15, 16}}, {"Numeric", {20, 16}}};
    // Text is the one type whose size comes from the listing; the others have theirs in the table
    // above. An unknown word gives -1 for both, so the comparison in matchesMdbExport fails
    // visibly rather than passing over the field.
    if (word == QLatin1String("Text")) return {10, n};
    return types.value(word, {-1, -1});
}

// Fields per table as mdb-schema lists them.
QHash<QString, QVector<QPair<QString, QPair<int, int>>>> SchemaOf(const QString& jet) {
    // Each table's fields are kept in a vector, because matchesMdbExport compares them by
    // position. The hash itself has no order; the order of the tables is checked against
    // mdb-tables.
    QHash<QString, QVector<QPair<QString, QPair<int, int>>>> tables;
    QString current;
    static const QRegularExpression table(QStringLiteral(R"(^CREATE TABLE \[(.*)\]$)"));
    // Takes the name from the brackets and the type without " NOT NULL", the comma and trailing
    // blanks. A line "  [ID]  Long Integer NOT NULL, " gives "ID" and "Long Integer". The type
    // group must be lazy, or it would swallow those endings.
    static const QRegularExpression field(QStringLiteral(R"(^\s+\[(.*)\]\s+(.*?)(?: NOT NULL)?,?\s*$)"));
    // The listing is read line by line, and the last CREATE TABLE line decides which table the
    // field lines after it belong to. Field-like lines before the first table are passed over. The
    // "access" form is asked for because AccessType knows its type words.
    for (const QString& line : QString::fromUtf8(Run("mdb-schema", {jet, "access"})).split('\n')) {
        if (auto m = table.match(line); m.hasMatch()) current = m.captured(1);
        else if (auto f = field.match(line); f.hasMatch() && !current.isEmpty())
            tables[current].push_back({f.captured(1), AccessType(f.captured(2))});
    }
    return tables;
}

// The value as mdb-export prints it, from the archive's value of the field.
bool SameValue(const std::optional<QString>& ref, const QVariant& ours, int code, QString* why) {
    // The reason is written to *why before the result is known, so it is filled in on success too;
    // callers use it when false is returned.
    if (!ref) {
        // mdb-export prints an empty text as it prints a null.
        *why = QStringLiteral("expected null, got %1").arg(ours.toString());
        return ours.isNull() || ours.toString().isEmpty();
    }
    *why = QStringLiteral("expected %1, got %2").arg(*ref, ours.toString());
    // A null converts to 0, false or an empty text, so without this line a lost value would pass
    // for a reference of "0".
    if (ours.isNull()) return false;
    switch (code) {
    // Anything but "1" in the reference counts as false.
    case FieldType::YesNo: return (*ref == "1") == ours.toBool();
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: return ref->toLongLong() == ours.toLongLong();
    // Compared as text with exactly four decimals, so 2.5 has to appear as "2.5000" in the
    // reference.
    case FieldType::Currency: return *ref == QString::number(ours.toDouble(), 'f', 4);
    // Both sides are narrowed to float first. A stored single of 0.1 reads back as about
    // 0.10000000149 as a double and would differ from the printed 0.1; as floats they are the
    // same.
    case FieldType::Single: return float(ref->toDouble()) == float(ours.toDouble());
    case FieldType::Double: {
        const double r = ref->toDouble(), o = ours.toDouble();
        // The tolerance is relative above 1 and fixed below it: a reference of 1000000 allows a
        // difference of 1e-6, one of 0.5 allows 1e-12. It covers digits that are cut off when a
        // double is printed.
        return std::fabs(r - o) <= 1e-12 * std::max(1.0, std::fabs(r));
    }
    case FieldType::DateTime:
        // The layout is the one matchesMdbExport hands to mdb-export with -D and -T; change one
        // and the other must follow. The second form accepts a value that is a date alone, for
        // which the reference shows midnight.
        return *ref == ours.toDateTime().toString("yyyy-MM-dd HH:mm:ss") ||
               *ref == ours.toDate().toString("yyyy-MM-dd") + " 00:00:00";
    case FieldType::Binary:
    // mdb-export is run with "-b hex", and toHex writes small letters, so the reference is lowered
    // before the two are compared.
    case FieldType::LongBinary: return ref->toLatin1().toLower() == ours.toByteArray().toHex();
    // Text and the types kept as text must match character for character.
    default: return *ref == ours.toString();
    }
}
} // namespace

// Qt Test runs the private slots, feeding each from the _data slot of the same name where there is
// one. The tests write their targets into a QTemporaryDir of their own, so that a listing of that
// folder shows whatever an import left behind; tmp_ holds just the unpacked fixtures.
class TestJetImport : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

    // Gives the path of a fixture, unpacking an .xz one into tmp_ the first time it is asked for.
    // It stands outside the private slots, so Qt Test does not take it for a test.
    QString Unpacked(const QString& name) {
        if (!name.endsWith(".xz")) return JetFixture(name);
        const QString packed = JetFixture(name);
        // An empty path is handed on as it is, so that xz is not started without a file.
        if (packed.isEmpty()) return packed;
        // completeBaseName drops just the last suffix: "testV2000.mdb.xz" becomes "testV2000.mdb".
        const QString out = tmp_.filePath(QFileInfo(name).completeBaseName());
        if (!QFileInfo::exists(out)) {
            QFile f(out);
            f.open(QIODevice::WriteOnly);
            // xz writes the unpacked bytes to its standard output and leaves the packed fixture
            // alone. The QFile closes at the end of the block, so the data is on disk before the
            // path is returned.
            f.write(Run("xz", {"-dc", packed}));
        }
        return out;
    }

private slots:
    void matchesMdbExport_data() {
        QTest::addColumn<QString>("file");
        for (const char* f : {"testV1997.mdb", "test2V1997.mdb", "delTestV1997.mdb",
                              "test2V2000.mdb", "testV2000.mdb.xz", "testUnicodeCompV2003.mdb"})
            QTest::newRow(f) << f;
    }
    // Every table, field type and size, row count and value as mdbtools reads them; the
    // source is left byte for byte as it was.
    void matchesMdbExport() {
        FILOMAT_REQUIRE_FIXTURES();
        QFETCH(QString, file);
        const QString jet = Unpacked(file);
        // Taken before the import, as the check after it would otherwise compare the file with
        // itself.
        const QByteArray before = Sha256(jet);
        QTemporaryDir dir;
        const QString target = dir.filePath("NEW.MDB");
        const JetImport::Report report = JetImport::Import(jet, target);
        // On failure the report's own lines are printed, which say what was lost.
        QVERIFY2(report.NothingLost(), qPrintable(report.Lines().join('\n')));
        QCOMPARE(Sha256(jet), before);

        const auto schema = SchemaOf(jet);
        auto db = DefaultWorkspace()->OpenDatabase(target, false, true);
        // With -1 mdb-tables prints one name per line, so names with blanks in them stay whole.
        // The empty part after the last line break is dropped.
        const QStringList tables =
            QString::fromUtf8(Run("mdb-tables", {"-1", jet})).split('\n', Qt::SkipEmptyParts);
        // List equality includes the order, so the archive must name its tables in the order of
        // the Jet catalog.
        QCOMPARE(db->TableNames(), tables);
        for (const QString& table : tables) {
            auto def = db->TableDefByName(table);
            const auto& fields = schema.value(table);
            // A table missing from the schema gives an empty list and fails here, before fields[i]
            // is reached.
            QCOMPARE(def->FieldCount(), int(fields.size()));
            for (int i = 0; i < fields.size(); ++i) {
                QCOMPARE(def->Field(i).Name, fields[i].first);
                QCOMPARE(def->Field(i).Type, fields[i].second.first);
                QCOMPARE(def->Field(i).Size, fields[i].second.second);
            }
            // The same format serves for dates and for dates with a time, so mdb-export prints
            // every date value in the one layout SameValue compares with.
            const QString format = "%Y-%m-%d %H:%M:%S";
            const QVector<Row> ref = ParseCsv(
                Run("mdb-export", {"-D", format, "-T", format, "-b", "hex", jet, table}));
            auto q = db->OpenQuery("SELECT * FROM " + table.toHtmlEscaped().prepend('[') + "]");
            // Row 0 of the export is the line of field names, so records are counted from 1.
            // Neither side is sorted: the records must come out of the archive in the order
            // mdb-export prints them.
            int row = 1;
            for (; !q->Eof(); q->MoveNext(), ++row) {
                // Must precede the use of ref[row], which would reach past the end if the archive
                // held more rows.
                QVERIFY2(row < ref.size(), qPrintable(table + ": more rows than mdb-export"));
                for (int i = 0; i < def->FieldCount(); ++i) {
                    QString why;
                    QVERIFY2(SameValue(ref[row][i], q->Value(i), def->Field(i).Type, &why),
                             qPrintable(QString("%1 row %2 %3: %4")
                                            .arg(table).arg(row).arg(def->Field(i).Name, why)));
                }
            }
            // Finds rows missing from the archive. With two records the reference has three rows,
            // header included, and row has to end at 3.
            QCOMPARE(row, int(ref.size()));
        }
    }

    // The rows that remain, without the deleted ones; Unicode text as written; the
    // indexes recreated under their own names where free.
    void rowsTextsAndIndexes() {
        FILOMAT_REQUIRE_FIXTURES();
        const QString del = JetFixture("delTestV1997.mdb");
        const QString uni = JetFixture("testUnicodeCompV2003.mdb");
        QTemporaryDir dir;
        JetImport::Import(del, dir.filePath("DEL.MDB"));
        auto db = DefaultWorkspace()->OpenDatabase(dir.filePath("DEL.MDB"), false, true);
        // Each entry is the text of a and b joined, so one list comparison covers both fields, the
        // number of rows and their order.
        QStringList rows;
        for (auto q = db->OpenQuery("SELECT a, b FROM [Table]"); !q->Eof(); q->MoveNext())
            rows << q->Text(0) + q->Text(1);
        QCOMPARE(rows, QStringList({"zy", "vu"}));

        JetImport::Import(uni, dir.filePath("UNI.MDB"));
        auto u = DefaultWorkspace()->OpenDatabase(dir.filePath("UNI.MDB"), false, true);
        auto q = u->OpenQuery("SELECT Unicode FROM [Table] WHERE ID = ?", {5});
        QCOMPARE(q->Text(0), QString::fromUtf8("漢字仮名交じり文"));
        // Searches by the text instead of reading it: the record is found if the stored text
        // equals the bound one, which a wrongly decoded string would not.
        q = u->OpenQuery("SELECT ID FROM [Table] WHERE Unicode = ?", {QString::fromUtf8("Мир")});
        QCOMPARE(q->Value(0).toInt(), 3);
        auto indexes = u->OpenQuery(
            "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name");
        QStringList names;
        for (; !indexes->Eof(); indexes->MoveNext())
            names << indexes->Text(0);
        // The whole list is compared, so an index that was added or renamed fails as well as one
        // that is missing. The query sorts by name to make the order fixed.
        QCOMPARE(names, QStringList({"PrimaryKey", "Unicode"}));
    }

    void mapPath_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("mapped");
        QTest::newRow("mixed case") << "c:\\Docs\\A0001.TIF" << "/srv/archive/DOCS/A0001.TIF" << true;
        QTest::newRow("longest prefix") << "C:\\DOCS\\OLD\\Sub\\B.TIF" << "/mnt/old/Sub/B.TIF" << true;
        // A path no map matches comes back untouched, backslashes included.
        QTest::newRow("other drive") << "D:\\X\\C.TIF" << "D:\\X\\C.TIF" << false;
        QTest::newRow("UNC") << "\\\\Server\\Scans\\D.tif" << "/net/scans/D.tif" << true;
        // The path does begin with C:\SCAN, but the next character is an S and not a backslash, so
        // the map for C:\SCAN must not apply.
        QTest::newRow("not at a folder boundary") << "C:\\SCANS\\A.TIF" << "C:\\SCANS\\A.TIF" << false;
        // Neither side of this map ends in a slash. The rest of the path is \A.TIF, whose own
        // backslash becomes the separator in /new/A.TIF.
        QTest::newRow("at a folder boundary") << "C:\\SCAN\\A.TIF" << "/new/A.TIF" << true;
    }
    // The longest prefix matching at a folder boundary wins, case disregarded; slashes
    // after mapping only.
    void mapPath() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(bool, mapped);
        const QVector<JetImport::PathMap> maps{
            JetImport::ParseMap("C:\\DOCS\\=/srv/archive/DOCS/"),
            JetImport::ParseMap("c:\\docs\\old\\=/mnt/old/"),
            JetImport::ParseMap("\\\\SERVER\\SCANS\\=/net/scans/"),
            JetImport::ParseMap("C:\\SCAN=/new")};
        // Starts as the opposite of what is expected, so the check below passes only if MapPath
        // sets the flag, for false as well as for true.
        bool was = !mapped;
        QCOMPARE(JetImport::MapPath(stored, maps, &was), expected);
        QCOMPARE(was, mapped);
        QVERIFY_THROWS_EXCEPTION(Error, JetImport::ParseMap("no equals sign"));
    }

    // Every row starts from the same stored path, X:\SC\P1. Where no files are made the mapped
    // path leads nowhere, so the report counts one image as missing.
    void imagefileMapped_data() {
        QTest::addColumn<QStringList>("maps");
        QTest::addColumn<QStringList>("files"); // made first; "@" stands for the test's folder
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("lines"); // in the report
        const QString none = "Images: 1 checked, 0 missing";
        const QString one = "Images: 1 checked, 1 missing";
        QTest::newRow("mixed case") << QStringList{"x:\\sc=/srv/x"} << QStringList()
                                    << "/srv/x/P1" << 10 << QStringList{one};
        QTest::newRow("longest prefix") << QStringList{"X:\\=/a/", "x:\\SC\\=/b/"} << QStringList()
                                        << "/b/P1" << 10 << QStringList{one};
        // After X:\S the path goes on with C, which is no folder boundary. The path is left as it
        // was, and both the unused map and the unchanged path are reported.
        QTest::newRow("only at a folder boundary")
            << QStringList{"X:\\S=/new"} << QStringList() << "X:\\SC\\P1" << 10
            << QStringList{one, "Warning: the map X:\\S=/new matched no path",
                           "Paths unchanged by any map: 1"};
        QTest::newRow("file there") << QStringList{"X:\\SC\\=@/"} << QStringList{"@/P1"} << "@/P1"
                                    << 10 << QStringList{none, "Paths unchanged by any map: 0"};
        // The folder and the file both differ in case from the mapped @/scans/P1. The spelling
        // found on disk is what gets stored, and the image does not count as missing.
        QTest::newRow("found under another case")
            << QStringList{"X:\\SC\\=@/scans/"} << QStringList{"@/Scans/p1"} << "@/Scans/p1" << 10
            << QStringList{none + ", 1 found under another case of the name"};
        // Two files fit equally well, so neither is chosen: the path stays as mapped and counts as
        // missing. The row needs a file system that tells Scans from SCANS.
        QTest::newRow("two files but for case")
            << QStringList{"X:\\SC\\=@/scans/"} << QStringList{"@/Scans/p1", "@/SCANS/P1"}
            << "@/scans/P1" << 10
            << QStringList{one + ", 1 ambiguous (more than one file matches but for case)"};
        // The mapped path has 1 + 260 + 3 = 264 characters, more than the 255 a Jet text field can
        // hold, so the field's type becomes 12 instead of 10. The backslash at the end of the
        // map's target comes out as a slash.
        QTest::newRow("longer than a text")
            << QStringList{"X:\\SC\\=/" + QString(260, 'd') + "\\"} << QStringList()
            << "/" + QString(260, 'd') + "/P1" << 12
            << QStringList{one, "to LONGTEXT to hold the mapped paths"};
    }
    // The Imagefile paths rewritten by the maps (the longest prefix at a folder boundary,
    // case disregarded), the field widened where they no longer fit, the missing files
    // counted and those found under another case written as found. The fixture's
    // PROJ_NAME field is renamed Imagefile in a copy, its value "Project1" made the path
    // "X:\SC\P1" (same lengths, in place).
    void imagefileMapped() {
        FILOMAT_REQUIRE_FIXTURES();
        QFETCH(QStringList, maps);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QFETCH(int, code);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        QFile in(JetFixture("test2V1997.mdb"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // The byte before the name has the value 9, the length of PROJ_NAME. Searching for it too
        // finds the name where it is stored with its length, and at + 1 then steps over that byte.
        const int at = int(bytes.indexOf(QByteArray("\x09PROJ_NAME")));
        QVERIFY(at > 0);
        // Imagefile also has nine characters, so the length byte stays true and nothing behind the
        // name moves.
        bytes.replace(at + 1, 9, "Imagefile");
        QVERIFY(bytes.contains("Project1"));
        // Both texts have eight characters. A different length would shift the bytes after them
        // and spoil the positions stored in the file.
        bytes.replace("Project1", "X:\\SC\\P1");
        const QString jet = dir.filePath("IMAGES.MDB");
        QFile out(jet);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closed here so that the tool, a process of its own, finds the whole file.
        out.close();
        for (QString file : files) {
            file.replace('@', dir.path());
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            // Opening for writing creates an empty file. The check concerns the name, so no
            // content is needed.
            QFile(file).open(QIODevice::WriteOnly);
        }

        QStringList args{"import", jet, dir.filePath("NEW.MDB"), "--check-images"};
        // Each map gets a --map of its own, with "@" replaced by the folder, which is known only
        // at run time.
        for (const QString& m : maps)
            args << "--map" << QString(m).replace('@', dir.path());
        int status = 0;
        const QByteArray report = Run(Tool(), args, &status);
        QVERIFY2(status == 0, report);
        for (const QString& line : lines)
            QVERIFY2(report.contains((line + '\n').toUtf8()) || report.contains(line.toUtf8()),
                     report);
        auto db = DefaultWorkspace()->OpenDatabase(dir.filePath("NEW.MDB"), false, true);
        QCOMPARE(db->OpenQuery("SELECT Imagefile FROM MSP_PROJECTS")->Text(0),
                 QString(expected).replace('@', dir.path()));
        QCOMPARE(db->TableDefByName("MSP_PROJECTS")->Field(1).Type, code);
        // The fixture's field had another name, so an index called after Imagefile can come only
        // from the import, which names it after table and field.
        auto index = db->OpenQuery(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'MSP_PROJECTS_Imagefile'");
        QVERIFY(!index->Eof());
    }

    // The number of bytes kept from the start of the file. Jet 3 pages have 2048 bytes: 100000
    // ends inside a page (48.8 pages), while 59392 and 94208 end exactly after 29 and 46 pages.
    void damagedSource_data() {
        QTest::addColumn<qint64>("keep");
        QTest::newRow("mid page") << qint64(100000);
        QTest::newRow("page boundary, half") << qint64(118784 / 2);
        QTest::newRow("catalog cut off") << qint64(94208); // libmdb alone loops on it
        QTest::newRow("header only") << qint64(2048);
        QTest::newRow("empty") << qint64(0);
    }
    // A truncated Jet file: a clear error, exit status 1, and nothing written beside it.
    void damagedSource() {
        FILOMAT_REQUIRE_FIXTURES();
        QFETCH(qint64, keep);
        // The tool's catalog reading is stopped after one second instead of five: the
        // limit is what these cases show, not its length.
        qputenv("FILOMAT_JET_CATALOG_SECONDS", "1");
        // The tool inherits the environment of the test process, which is how the limit reaches
        // it. The guard clears the variable on every way out, also when a failed check returns
        // early, so later tests run with the usual limit.
        const auto restore = qScopeGuard([] { qunsetenv("FILOMAT_JET_CATALOG_SECONDS"); });
        const QString jet = JetFixture("testV1997.mdb");
        QTemporaryDir dir;
        QFile in(jet);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QFile cut(dir.filePath("CUT.MDB"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(in.read(keep));
        cut.close();
        int status = 0;
        QByteArray err;
        // Run as a separate process, so that a reader that crashes or hangs on the damaged file
        // shows as a wrong status and does not take the test program with it.
        Run(Tool(), {"import", cut.fileName(), dir.filePath("NEW.MDB")}, &status, &err);
        QCOMPARE(status, 1);
        QVERIFY2(err.startsWith("Cannot read"), err);
        // The listing must hold the source alone, which rules out a half-written target and a
        // temporary file alike.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"CUT.MDB"});
    }

    // Cancelled from the progress callback: an error, and neither target nor temporary file.
    void cancelled() {
        FILOMAT_REQUIRE_FIXTURES();
        QTemporaryDir dir;
        JetImport::Options options;
        QVector<qint64> seen;
        // Returning false asks the import to stop. Each call adds two numbers to seen, so the
        // exact list below also proves that no second call follows the first refusal.
        options.progress = [&](qint64 done, qint64 total) {
            seen << done << total;
            return false;
        };
        const Error e = CatchError(
            [&] { JetImport::Import(JetFixture("testV1997.mdb"), dir.filePath("NEW.MDB"), options); });
        QCOMPARE(e.number(), 3059);
        QCOMPARE(seen, QVector<qint64>({2, 2}));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // A Jet file with no user table: refused with a clear message, nothing written.
    void noUserTables() {
        FILOMAT_REQUIRE_FIXTURES();
        QTemporaryDir dir;
        int status = 0;
        QByteArray err;
        Run(Tool(), {"import", JetFixture("adox_jet4.mdb"), dir.filePath("NEW.MDB")}, &status, &err);
        QCOMPARE(status, 1);
        QVERIFY2(err.contains("holds no user table"), err);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // An existing target is kept unless --replace is given; then it is replaced whole.
    void existingTarget() {
        FILOMAT_REQUIRE_FIXTURES();
        const QString jet = JetFixture("delTestV1997.mdb");
        QTemporaryDir dir;
        const QString target = dir.filePath("NEW.MDB");
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content is no archive at all, so the tool has to refuse because the file exists, not
        // because of what is in it.
        f.write("keep me");
        f.close();
        int status = 0;
        QByteArray err;
        Run(Tool(), {"import", jet, target}, &status, &err);
        QCOMPARE(status, 1);
        QVERIFY2(err.contains("already exists"), err);
        // The refused import must leave the old bytes in place; an error message alone would not
        // show that.
        QCOMPARE(Sha256(target), QCryptographicHash::hash("keep me", QCryptographicHash::Sha256));
        const QByteArray out = Run(Tool(), {"import", jet, target, "--replace"}, &status);
        QCOMPARE(status, 0);
        // The two rows are the ones rowsTextsAndIndexes reads from this fixture; deleted records
        // are not in the count of the source either.
        QVERIFY2(out.contains("Table: 2 rows in the source, 2 read, 2 written"), out);
        QCOMPARE(DefaultWorkspace()->OpenDatabase(target, false, true)->TableNames(),
                 QStringList{"Table"});
        // After a successful replacement no temporary file may remain beside the target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"NEW.MDB"});
    }

    // Values that do not convert are listed (row, field, value, why) and the status is 1;
    // a header field without a type writes nothing.
    void csvProblems() {
        QTemporaryDir dir;
        QFile csv(dir.filePath("in.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // Three records under a header: one that converts, one with a problem in both fields, and
        // one with an unquoted empty field followed by a quoted one.
        csv.write("\"N\",\"T\"\n\"12\",\"abc\"\n\"x\",\"abcd\"\n,\"\"\n");
        csv.close();
        int status = 0;
        const QByteArray out = Run(Tool(), {"import", "--from-csv", csv.fileName(), dir.filePath("NEW.MDB"),
                                            "--table", "T", "--types", "N:LONG,T:TEXT(3)"},
                                   &status);
        QCOMPARE(status, 1);
        // A value that does not convert does not cost its record: all three are written, and the
        // losses are listed one by one. Row numbers in those lines leave out the header, so "x" is
        // in row 2.
        QVERIFY2(out.contains("T: 3 rows read, 3 written"), out);
        QVERIFY2(out.contains("Not converted: row 2, field N, value \"x\": Type mismatch"), out);
        QVERIFY2(out.contains("Not converted: row 2, field T, value \"abcd\": longer than the field's 3 characters"), out);
        auto db = DefaultWorkspace()->OpenDatabase(dir.filePath("NEW.MDB"), false, true);
        // The third record was ,"" in the file: the empty field without quotes becomes null, the
        // quoted one an empty text.
        auto q = db->OpenQuery("SELECT N, T FROM T WHERE rowid = 3");
        QVERIFY(q->Value(0).isNull());
        QCOMPARE(q->Value(1), QVariant(QString("")));

        QByteArray err;
        // The same file with a type for N alone. The field T is refused before a target appears,
        // unlike the problems above, where the archive is written and the status is 1.
        Run(Tool(), {"import", "--from-csv", csv.fileName(), dir.filePath("OTHER.MDB"), "--table",
                     "T", "--types", "N:LONG"},
            &status, &err);
        QCOMPARE(status, 1);
        QVERIFY2(err.contains("No type is given for the field 'T'."), err);
        QVERIFY(!QFileInfo::exists(dir.filePath("OTHER.MDB")));
    }

    void csvCases_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("options"); // after --types
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines"); // in the output or the error
        QTest::addColumn<QString>("value");     // of SELECT * ... rowid 1, field 0; "" none
        // The value is rounded and kept, 1.5 as 2, yet reported and the status is 1, because the
        // source held more than the archive does.
        QTest::newRow("fraction into a LONG")
            << QByteArray("\"N\"\n\"1.5\"\n") << QStringList{"N:LONG"} << 1
            << QStringList{"Not converted: row 1, field N, value \"1.5\": loses digits as LONG: read as 2"}
            << "2";
        // Currency has four decimals: 1.23456 is rounded to 1.2346.
        QTest::newRow("five decimals into a CURRENCY")
            << QByteArray("\"N\"\n\"1.23456\"\n") << QStringList{"N:CURRENCY"} << 1
            << QStringList{"value \"1.23456\": loses digits as CURRENCY: read as 1.2346"} << "1.2346";
        // The spelling is unusual but the number is whole, so nothing is lost and the status is 0.
        QTest::newRow("a whole number written with an exponent")
            << QByteArray("\"N\"\n\"1e3\"\n") << QStringList{"N:LONG"} << 0
            << QStringList{"Nothing was lost."} << "1000";
        QTest::newRow("unknown type")
            << QByteArray("\"N\"\n\"1\"\n") << QStringList{"N:NUMBERISH"} << 1
            << QStringList{"The type 'NUMBERISH' of the field 'N' is none the archive knows."} << "";
        // SQLite disregards case in column names, so N and n collide. The message must name the
        // file the user asked for; "@" stands for the test's folder.
        QTest::newRow("error names the target")
            << QByteArray("\"N\",\"n\"\n\"1\",\"2\"\n") << QStringList{"N:LONG"} << 1
            << QStringList{"duplicate column name: n (@/NEW.MDB)"} << "";
        // C:\SCAN applies to the first path and not to C:\SCANS. A map without a match and an
        // unchanged path are worth a line in the report but are no failure, so the status is 0.
        QTest::newRow("Imagefile mapped")
            << QByteArray("\"Imagefile\"\n\"C:\\SCAN\\A.TIF\"\n\"C:\\SCANS\\B.TIF\"\n")
            << QStringList{"Imagefile:TEXT(40)", "--map", "c:\\scan=/new", "--map", "D:\\=/d/"} << 0
            << QStringList{"Warning: the map D:\\=/d/ matched no path", "Paths unchanged by any map: 1"}
            << "/new/A.TIF";
    }
    // Values that lose digits in their type are listed; unknown types are refused; an error
    // names the target, never its temporary file; --map rewrites the Imagefile paths.
    void csvCases() {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        QFETCH(QString, value);
        QTemporaryDir dir;
        QFile in(dir.filePath("in.csv"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(csv);
        in.close();
        const QString target = dir.filePath("NEW.MDB");
        int got = 0;
        QByteArray err;
        // Both outputs are searched as one text, since the expected lines come in the report or in
        // the error message, depending on the case.
        const QString out = QString::fromUtf8(
            Run(Tool(), QStringList{"import", "--from-csv", in.fileName(), target, "--table", "T",
                                    "--types"} + options, &got, &err) + err);
        QCOMPARE(got, status);
        for (const QString& line : lines)
            QVERIFY2(out.contains(QString(line).replace('@', dir.path())), qPrintable(out));
        // The temporary file's name must not show in any message, as it means nothing to the user.
        QVERIFY2(!out.contains(".part"), qPrintable(out));
        // An empty value marks the cases that are refused outright; then the source must be the
        // only file in the folder.
        if (value.isEmpty()) {
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"in.csv"});
            return;
        }
        auto db = DefaultWorkspace()->OpenDatabase(target, false, true);
        QCOMPARE(db->OpenQuery("SELECT * FROM T WHERE rowid = 1")->Text(0), value);
    }

    // Numbers are tried at the edge of their range and just past it. What does not fit is stored
    // as null and reported, so the expected text is "null:" with nothing after the colon.
    void csvStored_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("value");   // the field as the file has it, quoted
        QTest::addColumn<QString>("stored");     // typeof(V):V in the new file
        QTest::addColumn<QString>("problem");    // "" when nothing was lost
        auto row = [](const char* name, const char* type, const QByteArray& value,
                      const char* stored, const char* problem = "") {
            QTest::newRow(name) << QString(type) << value << QString::fromUtf8(stored)
                                << QString(problem);
        };
        row("largest SHORT", "SHORT", "32767", "integer:32767");
        row("smallest SHORT", "SHORT", "-32768", "integer:-32768");
        row("SHORT too large", "SHORT", "32768", "null:", "value \"32768\": Overflow");
        row("BYTE below zero", "BYTE", "-1", "null:", "value \"-1\": Overflow");
        row("LONG too large", "LONG", "2147483648", "null:", "Overflow");
        row("leading zeros", "LONG", "007", "integer:7");
        row("blank before a number", "LONG", " 12", "integer:12");
        row("whole number as a decimal", "LONG", "12.0", "integer:12");
        row("currency", "CURRENCY", "0.01", "real:0.01");
        row("smallest currency", "CURRENCY", "-0.0001", "real:-0.0001");
        // Rounded to four decimals, 1.00004 becomes 1, and SQLite then reports the stored value as
        // an integer, unlike the fractions above.
        row("currency losing digits", "CURRENCY", "1.00004", "integer:1",
            "loses digits as CURRENCY: read as 1");
        row("currency with a sign", "CURRENCY", "$2.5", "real:2.5");
        row("date", "DATETIME", "2024-02-29", "text:2024-02-29");
        // A time of midnight is dropped, so this is stored just like the date alone in the row
        // before.
        row("date at midnight", "DATETIME", "2024-02-29 00:00:00", "text:2024-02-29");
        row("date and time", "DATETIME", "2024-02-29 23:59:59", "text:2024-02-29 23:59:59");
        // 2024 is a leap year and 2023 is not, so the same day is valid above and refused here.
        row("no such date", "DATETIME", "2023-02-29", "null:", "Type mismatch");
        row("no such time", "DATETIME", "2024-02-29 24:00:00", "null:", "Type mismatch");
        row("date without zeros", "DATETIME", "2024-2-9", "text:2024-02-09");
        row("text filling its field", "TEXT(3)", "abc", "text:abc");
        // Unlike a number out of range, a text that is too long is kept whole; the report names it
        // and the status is 1.
        row("text too long", "TEXT(3)", "abcd", "text:abcd", "longer than the field's 3 characters");
        // The bytes are three characters of two bytes each in UTF-8. The size of a text field
        // counts characters, so six bytes still fit TEXT(3).
        row("accented text filling its field", "TEXT(3)", "\xc3\xa4\xc3\xb6\xc3\xbc",
            "text:\xc3\xa4\xc3\xb6\xc3\xbc");
        // The field is quoted in the file, so it is stored as an empty text ("text:") and not as
        // null ("null:").
        row("empty text", "TEXT(3)", "", "text:");
    }
    // Each value is stored in its type's form, whether it reads plainly or takes the general
    // path (blanks, signs, short dates, characters beyond ASCII); what does not fit is named.
    void csvStored() {
        QFETCH(QString, type);
        QFETCH(QByteArray, value);
        QFETCH(QString, stored);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        QFile in(dir.filePath("in.csv"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        // The value is put between quotes as it stands, so a row of the table must not contain a
        // quote itself.
        in.write("\"V\"\n\"" + value + "\"\n");
        in.close();
        const QString target = dir.filePath("NEW.MDB");
        int status = 0;
        const QString out = QString::fromUtf8(Run(
            Tool(), {"import", "--from-csv", in.fileName(), target, "--table", "T", "--types",
                     "V:" + type},
            &status));
        QCOMPARE(status, problem.isEmpty() ? 0 : 1);
        QVERIFY2(out.contains("T: 1 rows read, 1 written"), qPrintable(out));
        if (problem.isEmpty())
            QVERIFY2(out.contains("Nothing was lost."), qPrintable(out));
        else
            QVERIFY2(out.contains("Not converted: row 1, field V") && out.contains(problem) &&
                         !out.contains("Nothing was lost."),
                     qPrintable(out));
        auto db = DefaultWorkspace()->OpenDatabase(target, false, true);
        // Reading typeof as well shows the form in the file, which a converted value would hide.
        // IFNULL is needed because joining a null makes the whole SQL text null.
        QCOMPARE(db->OpenQuery("SELECT typeof(V) || ':' || IFNULL(V, '') FROM T")->Text(0), stored);
    }

    // Currency values are written as plain decimals, never with an exponent.
    void csvCurrencyPlain() {
        QTemporaryDir dir;
        const QString archive = dir.filePath("C.MDB");
        CreateArchive(archive, "T", {{"C", "CURRENCY"}});
        auto db = DefaultWorkspace()->OpenDatabase(archive);
        // Very small and large amounts are where a general number format changes its form: with
        // six digits 123456789.5 would come out as 1.23457e+08.
        for (double v : {0.0001, -0.0001, 123456789.5, 0.0})
            db->Execute("INSERT INTO T VALUES (?)", {v});
        // Lets go of the archive before the tool, a process of its own, reads it.
        db.reset();
        int status = 0;
        const QByteArray out = Run(Tool(), {"export", archive, "T"}, &status);
        QCOMPARE(status, 0);
        QCOMPARE(out, QByteArray("\"C\"\n\"0.0001\"\n\"-0.0001\"\n\"123456789.5\"\n\"0\"\n"));
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("demo archive") << "demo";
        QTest::newRow("every type") << "types";
    }
    // describe, export and import --from-csv give back every value as it was.
    void roundTrip() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString archive, table;
        if (kind == "demo") {
            Demo::Make(dir.path(), "filomat.ini");
            archive = dir.filePath("DEMO.MDB");
            table = "Letters";
        } else {
            archive = dir.filePath("ALL.MDB");
            // The blank in the name makes every step quote it properly, from the INSERT to the
            // tool's export and import.
            table = "All types";
            CreateArchive(archive, table,
                          {{"T", "TEXT(20)"}, {"M", "LONGTEXT"}, {"Y", "YESNO"}, {"B", "BYTE"},
                           {"S", "SHORT"}, {"L", "LONG"}, {"C", "CURRENCY"}, {"F", "SINGLE"},
                           {"D", "DOUBLE"}, {"W", "DATETIME"}, {"X", "LONGBINARY"},
                           {"G", "GUID"}, {"N", "DECIMALTEXT"}, {"Imagefile", "TEXT(255)"}});
            auto db = DefaultWorkspace()->OpenDatabase(archive);
            const QString insert = "INSERT INTO [All types] VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
            // Values that a text format easily spoils: a leading blank, quotes, a tab and a line
            // break, numbers at the edge of their types, a double that needs all its digits, a
            // time on 1899-12-30, the zero day of Jet dates, and a decimal too long for a double.
            // The byte array is given its length because it starts with a zero byte.
            db->Execute(insert, {QString(" a, \"b\"\t"), QString("line 1\nline 2 ") + QString(3000, 'x'),
                                 true, 255, -32768, 2147483647, 922337203685.4775,
                                 double(0.1f), 1.0 / 3.0, QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59), Qt::UTC),
                                 QByteArray("\0\1\xff", 3), QString("{6B29FC40-CA47-1067-B31D-00DD010662DA}"),
                                 QString("12345678901234567890.1234"), QString("C:\\DOCS\\A.TIF")});
            // The second record sets nulls beside an empty text and adds the largest single, a
            // tiny negative double and a date without a time.
            db->Execute(insert, {QString(""), QVariant(), false, QVariant(), QVariant(), -1, -0.0001,
                                 double(3.4028235e38f), -1e-300, QDate(2024, 2, 29), QByteArray(),
                                 QVariant(), QVariant(), QVariant()});
        }
        int status = 0;
        QFile types(dir.filePath("types.txt"));
        QVERIFY(types.open(QIODevice::WriteOnly));
        // The output of describe is used unchanged as the --types file of the import below, so
        // this also checks that the tool reads what it writes.
        types.write(Run(Tool(), {"describe", archive}, &status));
        types.close();
        QCOMPARE(status, 0);
        // Runs both formats over the same archive and types file; the format is part of the file
        // names, so the second round does not meet the first one's copy.
        for (const QString& format : {QString("--csv"), QString("--tsv")}) {
            QFile csv(dir.filePath("table" + format));
            QVERIFY(csv.open(QIODevice::WriteOnly));
            csv.write(Run(Tool(), {"export", archive, table, format}, &status));
            // Closed before the import starts, so that the tool reads the complete export.
            csv.close();
            QCOMPARE(status, 0);
            const QString copy = dir.filePath("COPY" + format + ".MDB");
            QByteArray err;
            const QByteArray out = Run(Tool(), {"import", "--from-csv", csv.fileName(), copy,
                                                "--table", table, "--types", types.fileName(), format},
                                       &status, &err);
            QVERIFY2(status == 0, out + err);
            auto a = DefaultWorkspace()->OpenDatabase(archive, false, true);
            auto b = DefaultWorkspace()->OpenDatabase(copy, false, true);
            auto da = a->TableDefByName(table), dbb = b->TableDefByName(table);
            QCOMPARE(dbb->FieldCount(), da->FieldCount());
            for (int i = 0; i < da->FieldCount(); ++i) {
                QCOMPARE(dbb->Field(i).Type, da->Field(i).Type);
                QCOMPARE(dbb->Field(i).Size, da->Field(i).Size);
            }
            const QString all = "SELECT * FROM [" + table + "]";
            // The two queries advance together and are compared record by record, so the copy has
            // to keep the order of the records too.
            auto qa = a->OpenQuery(all), qb = b->OpenQuery(all);
            int rows = 0;
            for (; !qa->Eof(); qa->MoveNext(), qb->MoveNext(), ++rows) {
                QVERIFY(!qb->Eof());
                for (int i = 0; i < da->FieldCount(); ++i) {
                    // Nulls are compared on their own first, so that a null which came back as an
                    // empty text or 0 is reported as such.
                    QCOMPARE(qb->Value(i).isNull(), qa->Value(i).isNull());
                    QCOMPARE(qb->Value(i), qa->Value(i));
                }
            }
            // The loop ends with the source, so this finds records the copy has in excess; a copy
            // that is too short fails inside the loop.
            QVERIFY(qb->Eof());
            // Without a record the loop would compare nothing and the test would pass for an empty
            // archive.
            QVERIFY(rows > 0);
        }
    }
};

// The class has Q_OBJECT in a .cpp file, so the code moc generates for it is included below; it
// must come after the class it refers to.
FILOMAT_TEST(TestJetImport)
#include "tst_jetimport.moc"
