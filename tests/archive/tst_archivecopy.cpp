/*
 * Copies an archive from a file to a PostgreSQL database and back, and checks that nothing is lost
 * on the way. Dump and PageTextDump turn an archive into lines of text through the program's own
 * database layer, so a file and a server database can be compared line by line. Raw queries that
 * go past that layer then check what the server itself holds. The second test checks that a target
 * with content is refused in both directions.
 */
#include "tests/archive/archivefixture.h"
#include "tests/archive/pgserver.h"
#include "archive/fulltext.h"
#include "archive/sqltext.h"
#include "system/error.h"
#include "tests/testmain.h"
#include "tools/archivecopy.h"

#include <QDir>
#include <QTest>

// filomat-archive copy between a file and a server, both ways.
class TestArchiveCopy : public QObject {
    Q_OBJECT
    // Every table as text: fields with declared types, indexes, then the rows in order.
    static QStringList Dump(const QString& archive) {
        // The third argument opens the archive read-only, so taking a dump does not alter what is
        // compared later.
        auto db = DefaultWorkspace()->OpenDatabase(archive, false, true);
        QStringList out;
        for (const QString& table : db->TableNames()) {
            auto def = db->TableDefByName(table);
            QStringList names;
            for (const FieldInfo& f : def->Fields()) {
                out << table + "." + f.Name + " " + f.DeclaredType;
                names << SqlText::QuoteName(f.Name);
            }
            for (const IndexInfo& i : db->Indexes(table))
                out << "index " + i.Name + " " + i.Fields.join(',') + (i.Unique ? " unique" : "");
            // The row number is selected with the fields, so a copy that closed the gaps in the
            // numbering would give different lines.
            auto q = db->OpenQuery("SELECT rowid, " + names.join(", ") + " FROM " +
                                   SqlText::QuoteName(table) + " ORDER BY rowid");
            for (; !q->Eof(); q->MoveNext()) {
                QStringList row;
                // The type name goes in front of each value: a number 1 that came back as the text
                // "1" would otherwise look the same.
                for (int i = 0; i < q->FieldCount(); ++i)
                    row << QString::fromLatin1(q->Value(i).typeName()) + ":" + q->Value(i).toString();
                out << row.join(" | ");
            }
        }
        return out;
    }

    // The page text as the index gives it back: every page, its words found by a search.
    static QStringList PageTextDump(const QString& archive) {
        auto db = DefaultWorkspace()->OpenDatabase(archive, false, true);
        auto index = OpenFullTextIndex(db);
        QStringList out;
        index->ForEachPage([&](const PageText& p) {
            // The last three texts go in with one arg call, so a % and digit inside the page text
            // is not taken for a placeholder.
            out << QStringLiteral("page %1 %2/%3 %4 %5 %6 [%7] %8")
                       .arg(p.image).arg(p.page).arg(p.pageCount).arg(p.stamp.size)
                       .arg(p.stamp.modified).arg(p.text, WordsText(p.words), p.failure);
        });
        // The search word has no umlauts and a small first letter, yet must find the stored
        // "Hängeschränke" on either side.
        for (const TextHit& h : index->Search("hangeschranke", "Letters"))
            out << "found " + h.image + " " + QString::number(h.page) + " " + h.snippet;
        return out;
    }

private slots:
    void fileToServerAndBack() {
        FILOMAT_PGSERVER(server);
        ArchiveFixture a;
        a.AddLetters({{"Müller", QDate(1997, 2, 14), 150.25, 1, "/s/1.tif"},
                      {"O'Brien \"Jr\"", QDateTime(QDate(1997, 3, 1), QTime(8, 30), Qt::UTC), QVariant(),
                       2, "/s/2.tif"},
                      {QVariant(), QVariant(), 0.0, QVariant(), "/s/3.tif"}});
        {
            auto db = a.Open();
            CreateTable(*db, "Odd Name", {{"Done", "YESNO"}, {"Note", "LONGTEXT"}, {"Ratio", "DOUBLE"},
                                          {"Code", "TEXT(8)"}});
            db->Execute("INSERT INTO [Odd Name] VALUES (?, ?, ?, ?)", {true, "line 1\nline 2", 0.125, "A1"});
            db->Execute("INSERT INTO [Odd Name] VALUES (?, ?, ?, ?)", {false, "", -3.5, "b2"});
            db->AddIndex("Odd Name", {"Odd Name_Code", {"Code"}, true});
            // This removes the second of three letters and leaves rows 1 and 3; the null page
            // count of the third does not match.
            db->Execute("DELETE FROM Letters WHERE Pages = 2"); // row numbers with a gap
            PageText read{"/s/1.tif", 0, 2, {120, 7}, "Rechnung für Hängeschränke",
                          {{QRect(1, 2, 3, 4), "Rechnung"}}, {}};
            // A page that could not be read has no text or words, only its failure message, and
            // must be copied as well.
            PageText failed{"/s/1.tif", 1, 2, {120, 7}, {}, {}, "The page took longer than 300 s."};
            OpenFullTextIndex(db)->Store({read, failed});
        }
        const QStringList original = Dump(a.path) + PageTextDump(a.path);
        const QString uri = server->NewArchive();
        // Starts at a value no copy can report, so the check below fails if Copy leaves it unset.
        qint64 pages = -1;
        const auto copied = ArchiveCopy::Copy(a.path, uri, &pages);
        QCOMPARE(pages, 2);
        QCOMPARE(copied.size(), 2);
        QCOMPARE(copied[0].rows, 2);
        QCOMPARE(copied[1].rows, 2);
        // psql finds the names as spelt, and the server's own types.
        QCOMPARE(PgServer::Raw(uri, "SELECT \"Sender\" FROM \"Letters\" ORDER BY rowid"),
                 QString("Müller\n\n"));
        // The inner double quotes keep the capitals and the space of the table name; without them
        // the server would fold it to lower case.
        QCOMPARE(PgServer::Raw(uri, "SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                                    "WHERE attrelid = '\"Odd Name\"'::regclass AND attname = 'Done'"),
                 QString("boolean\n"));
        // The dumps include declared types, so a field the server keeps as boolean must still be
        // reported with the type it was declared with in the file.
        QCOMPARE(Dump(uri) + PageTextDump(uri), original);
        // The server's own index finds the page text.
        QCOMPARE(PgServer::Raw(uri, "SELECT * FROM filomat_fulltext_images('hangeschranke')"),
                 QString("/s/1.tif\n"));
        // The server's unique index holds there too.
        auto onServer = DefaultWorkspace()->OpenDatabase(uri);
        QCOMPARE(CatchError([&] {
                     onServer->Execute("INSERT INTO [Odd Name] (Code) VALUES (?)", {"A1"});
                 }).number(),
                 3022);
        // A new row on the server is numbered after the copied ones.
        onServer->Execute("INSERT INTO Letters (Sender) VALUES (?)", {"new"});
        // Rows 1 and 3 were copied, so the next number is 4; counting on from the two rows would
        // give 3, which is taken.
        QCOMPARE(onServer->LastInsertRowid(), 4);
        // The extra row has to go before the copy back, which is compared with the dump taken at
        // the start.
        onServer->Execute("DELETE FROM Letters WHERE Sender = ?", {"new"});

        QTemporaryDir back;
        const QString file = back.filePath("BACK.MDB");
        ArchiveCopy::Copy(uri, file, &pages);
        QCOMPARE(pages, 2);
        QCOMPARE(Dump(file) + PageTextDump(file), original);
        // Hidden files are listed too, so a journal or temporary file left beside the new archive
        // would show.
        QCOMPARE(QDir(back.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"BACK.MDB"}));
    }

    // A target that holds something is refused and left as it was.
    void refusesFullTargets() {
        FILOMAT_PGSERVER(server);
        ArchiveFixture a;
        a.AddLetters({{"Miller", QDate(1997, 2, 14), 1.0, 1, "/s/1.tif"}});
        const QString uri = server->NewArchive();
        ArchiveCopy::Copy(a.path, uri);
        QCOMPARE(CatchError([&] { ArchiveCopy::Copy(a.path, uri); }).number(), 3204);
        // A server database holding page text only is not empty either.
        const QString textOnly = server->NewArchive();
        // No page is stored here: opening the index on a writable database is enough for the copy
        // to be refused.
        OpenFullTextIndex(DefaultWorkspace()->OpenDatabase(textOnly));
        QCOMPARE(CatchError([&] { ArchiveCopy::Copy(a.path, textOnly); }).number(), 3204);
        // A refused copy that had still added its row would give 2, and one that had cleared the
        // table first would give 0.
        QCOMPARE(PgServer::Raw(uri, "SELECT count(*) FROM \"Letters\""), QString("1\n"));
        // Both sides hold the same letter, so comparing rows could not reveal a rewrite; the
        // file's bytes are compared instead.
        const QByteArray before = ArchiveFixture::Contents(a.path);
        QCOMPARE(CatchError([&] { ArchiveCopy::Copy(uri, a.path); }).number(), 3204);
        QCOMPARE(ArchiveFixture::Contents(a.path), before);
    }
};
FILOMAT_TEST(TestArchiveCopy)
#include "tst_archivecopy.moc"
