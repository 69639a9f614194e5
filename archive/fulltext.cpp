// The SQLite full-text index: rows in FullText::PagesTable, an external-content FTS5 table
// over their text kept by triggers, so that a page's row and its index entry are written
// in one transaction.
#include "archive/fulltext.h"

#include "archive/dao.h"
#include "archive/fulltextquery.h"
#include "archive/pgfulltext.h"
#include "archive/sqlitestmt.h"
#include "archive/sqltext.h"
#include "system/error.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

// A missing path or a folder gives a default stamp rather than an error. Size and modification
// time in milliseconds are what the index compares to decide whether stored text still belongs to
// the file; the content itself is not looked at.
FileStamp StampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// Matches without regard to case but returns the table's own spelling, ready for quoting. A table
// without the field gives error 3265.
QString ImagefileFieldOf(Database& db, const QString& table) {
    for (const FieldInfo& f : db.TableDefByName(table)->Fields())
        if (f.Name.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0) return f.Name;
    throw Error(
        3265,
        QStringLiteral("There is no 'Imagefile' field in the %1 table.").arg(table.toUpper()));
}

// Writes one line per word, x y width height text: a box at 10,20 of 30 by 12 around Total becomes
// "10 20 30 12 Total". A line break inside a word turns into a space, because it would end the
// record. The text is appended rather than passed to arg, so a % in it stays as it is.
QString WordsText(const QVector<PageWord>& words) {
    QString out;
    for (const PageWord& w : words)
        out += QStringLiteral("%1 %2 %3 %4 ")
                   .arg(w.box.x())
                   .arg(w.box.y())
                   .arg(w.box.width())
                   .arg(w.box.height()) +
               QString(w.text).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
    return out;
}

// The reverse of WordsText. The first four parts are the box and the rest are joined again, so "10
// 20 30 12 New York" splits into six parts and gives back New York. An empty word still has five
// parts and is kept; a shorter line is skipped.
QVector<PageWord> WordsFromText(const QString& text) {
    QVector<PageWord> words;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() < 5) continue;
        PageWord w;
        w.box = QRect(f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt());
        w.text = f.mid(4).join(QLatin1Char(' '));
        words.append(w);
    }
    return words;
}

namespace {
QString Q(const char* name) {
    return SqlText::QuoteName(QString::fromLatin1(name));
}

// Writing goes to the pages table alone and the triggers carry it into the FTS5 table. Searches
// start from the FTS5 table and come back to the page through id = rowid, so a page's id must stay
// the same as long as its row lives.
class SqliteFullTextIndex final : public FullTextIndex {
public:
    explicit SqliteFullTextIndex(std::shared_ptr<Database> db) : db_(std::move(db)) {
        // Opening is therefore enough to add the tables to a writable archive, while a read-only
        // one without them makes the constructor throw.
        if (!Exists()) Create();
    }

    // A page needs no reading only if it is stored with the same size and time and without a
    // failure. With pageCount 4, pages 0 and 1 current and page 2 failed, the result is 2 and 3;
    // failed pages are thus tried again each time.
    QVector<int> PagesToRead(const QString& image, const FileStamp& stamp, int pageCount) override {
        Sqlite::Statement st(h(),
                             QStringLiteral("SELECT page, size, modified, failure IS NULL "
                                            "FROM %1 WHERE image = ?1")
                                 .arg(Q(FullText::PagesTable)),
                             path());
        st.BindAll({image});
        QHash<int, bool> current;
        while (st.Step()) {
            sqlite3_stmt* m = st.get();
            current.insert(sqlite3_column_int(m, 0),
                           sqlite3_column_int64(m, 1) == stamp.size &&
                               sqlite3_column_int64(m, 2) == stamp.modified &&
                               sqlite3_column_int(m, 3) != 0);
        }
        QVector<int> pages;
        for (int p = 0; p < pageCount; ++p)
            if (!current.value(p, false)) pages.append(p);
        return pages;
    }

    int StoredPageCount(const QString& image, const FileStamp& stamp) override {
        Sqlite::Statement st(h(),
                             QStringLiteral("SELECT max(pages) FROM %1 WHERE image = ?1 AND "
                                            "size = ?2 AND modified = ?3")
                                 .arg(Q(FullText::PagesTable)),
                             path());
        st.BindAll({image, stamp.size, stamp.modified});
        // An aggregate without GROUP BY gives one row even when nothing matches, with NULL in it.
        // That NULL becomes -1, which keeps "nothing stored for this stamp" apart from a real
        // count.
        st.Step();
        return sqlite3_column_type(st.get(), 0) == SQLITE_NULL ? -1
                                                               : sqlite3_column_int(st.get(), 0);
    }

    void Store(const QVector<PageText>& pages) override {
        // Prepared on the first call and kept for later ones, so an index used only for searching
        // never prepares a write.
        if (!upsert_) {
            // ON CONFLICT DO UPDATE keeps the row's id and fires the update trigger. INSERT OR
            // REPLACE would give the page a new id, and by default would remove the old row
            // without firing the delete trigger, leaving its text in the index.
            upsert_ = Sqlite::Statement(
                h(),
                QStringLiteral(
                    "INSERT INTO %1 (image, page, pages, size, modified, text, words, failure) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (image, page) DO "
                    "UPDATE SET pages = excluded.pages, size = excluded.size, modified = "
                    "excluded.modified, text = excluded.text, words = excluded.words, "
                    "failure = excluded.failure")
                    .arg(Q(FullText::PagesTable)),
                path());
            trim_ =
                Sqlite::Statement(h(),
                                  QStringLiteral("DELETE FROM %1 WHERE image = ?1 AND page >= ?2")
                                      .arg(Q(FullText::PagesTable)),
                                  path());
        }
        // All the pages passed in are written together or not at all.
        Sqlite::InTransaction(h(), path(), [&] {
            for (const PageText& p : pages) {
                // SQLite refuses new bindings on a statement that has been stepped and not reset.
                upsert_.Reset();
                // An empty failure is stored as NULL, which is what PagesToRead tests for.
                upsert_.BindAll({p.image, p.page, p.pageCount, p.stamp.size, p.stamp.modified,
                                 p.text, WordsText(p.words),
                                 p.failure.isEmpty() ? QVariant() : QVariant(p.failure)});
                upsert_.Run();
                // Removes pages left from a longer version of the file: page numbers start at 0,
                // so with pageCount 3 the pages 3 and up go. The delete trigger takes their text
                // out of the index.
                trim_.Reset();
                trim_.BindAll({p.image, p.pageCount});
                trim_.Run();
            }
        });
        upsert_.Reset();
        trim_.Reset();
    }

    QVector<TextHit> Search(const QString& words, const QString& table, int limit) override {
        // Words that give no match expression end the search here with no hits.
        const QString match = FullTextMatch(words);
        if (match.isEmpty()) return {};
        QString filter;
        // Limits the hits to images that the table's Imagefile field names. The table name is
        // quoted, not bound, because SQL takes no parameter in that place.
        if (!table.isEmpty()) {
            const QString field = ImagefileFieldOf(*db_, table);
            filter = QStringLiteral(" AND p.image IN (SELECT %1 FROM %2)")
                         .arg(SqlText::QuoteName(field), SqlText::QuoteName(table));
        }
        // FTS5 ranks are lower for better matches, so the ascending order puts the best hit first,
        // and score keeps that direction. The snippet takes up to 12 tokens of the text with the
        // found words in brackets. A negative limit means no limit to SQLite.
        Sqlite::Statement st(
            h(),
            QStringLiteral("SELECT p.image, p.page, snippet(%1, 0, '[', ']', '...', 12), %1.rank "
                           "FROM %1 JOIN %2 p ON p.id = %1.rowid WHERE %1 MATCH ?1%3 "
                           "ORDER BY %1.rank LIMIT ?2")
                .arg(Q(FullText::IndexTable), Q(FullText::PagesTable), filter),
            path());
        st.BindAll({match, limit});
        QVector<TextHit> hits;
        while (st.Step()) {
            TextHit hit;
            hit.image = st.Text(0);
            hit.page = sqlite3_column_int(st.get(), 1);
            // Page text has line breaks; simplified folds each run of white space into one space,
            // so the snippet fits one line.
            hit.snippet = st.Text(2).simplified();
            hit.score = sqlite3_column_double(st.get(), 3);
            hits.append(hit);
        }
        return hits;
    }

    // Returns -1 both for words without a match expression and for an image without a hit; 0
    // cannot serve for that, being the first page. As in StoredPageCount, min gives one row
    // holding NULL when nothing matches.
    int FirstPage(const QString& image, const QString& words) override {
        const QString match = FullTextMatch(words);
        if (match.isEmpty()) return -1;
        Sqlite::Statement st(
            h(),
            QStringLiteral("SELECT min(p.page) FROM %1 JOIN %2 p ON p.id = %1.rowid "
                           "WHERE %1 MATCH ?1 AND p.image = ?2")
                .arg(Q(FullText::IndexTable), Q(FullText::PagesTable)),
            path());
        st.BindAll({match, image});
        st.Step();
        return sqlite3_column_type(st.get(), 0) == SQLITE_NULL ? -1
                                                               : sqlite3_column_int(st.get(), 0);
    }

    // An unknown page and a page stored without words both give an empty list.
    QVector<PageWord> Words(const QString& image, int page) override {
        Sqlite::Statement st(h(),
                             QStringLiteral("SELECT words FROM %1 WHERE image = ?1 AND page = ?2")
                                 .arg(Q(FullText::PagesTable)),
                             path());
        st.BindAll({image, page});
        return st.Step() ? WordsFromText(st.Text(0)) : QVector<PageWord>();
    }

    void ForEachPage(const std::function<void(const PageText&)>& each) override {
        // In batches by id, so that no statement stays open while `each` writes elsewhere.
        qint64 after = 0;
        for (;;) {
            Sqlite::Statement st(
                h(),
                QStringLiteral("SELECT id, image, page, pages, size, modified, text, "
                               "words, failure FROM %1 WHERE id > ?1 ORDER BY id "
                               "LIMIT 500")
                    .arg(Q(FullText::PagesTable)),
                path());
            st.BindAll({after});
            QVector<PageText> batch;
            while (st.Step()) {
                sqlite3_stmt* m = st.get();
                // Remembers the last id seen, where the next batch starts. Rows that the callback
                // adds with higher ids are therefore visited as well.
                after = sqlite3_column_int64(m, 0);
                PageText p;
                p.image = st.Text(1);
                p.page = sqlite3_column_int(m, 2);
                p.pageCount = sqlite3_column_int(m, 3);
                p.stamp = {sqlite3_column_int64(m, 4), sqlite3_column_int64(m, 5)};
                p.text = st.Text(6);
                p.words = WordsFromText(st.Text(7));
                p.failure = st.Text(8);
                batch.append(p);
            }
            // Closes the select before the callbacks run; the batch holds its own copies of the
            // rows.
            st = Sqlite::Statement();
            for (const PageText& p : batch)
                each(p);
            // A short batch is the last one: 1200 rows come as 500, 500 and 200. With exactly 1000
            // rows a third, empty batch ends the loop.
            if (batch.size() < 500) return;
        }
    }

    // The value 1 for rank makes FTS5 compare the index with the text in the pages table too, not
    // just its own structure. A mismatch comes back as an error of the statement.
    void Check() override {
        Sqlite::Statement st(
            h(),
            QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('integrity-check', 1)")
                .arg(Q(FullText::IndexTable)),
            path());
        st.Run();
    }

private:
    sqlite3* h() const { return db_->Handle(); }
    QString path() const { return db_->Name(); }

    bool Exists() { return HasFullTextIndex(*db_); }

    // IF NOT EXISTS lets this run on a file that has only one of the two tables, a state
    // HasFullTextIndex also reports as absent.
    void Create() {
        if (db_->ReadOnly())
            throw Error(ErrorNumber::ReadOnlyDatabase,
                        QStringLiteral("The archive '%1' holds no page text yet.").arg(path()));
        const QString pages = Q(FullText::PagesTable), index = Q(FullText::IndexTable);
        const QString trigger = QString::fromLatin1(FullText::IndexTable);
        // The pages table comes first because the triggers are created on it. FTS5 keeps no copy
        // of the text, so to remove an entry it must be given the old text again: the delete and
        // update triggers pass old.text in a 'delete' row, and the update trigger then inserts the
        // new text.
        const QStringList statements = {
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY, image TEXT "
                           "NOT NULL, page INTEGER NOT NULL, pages INTEGER NOT NULL, size "
                           "INTEGER NOT NULL, modified INTEGER NOT NULL, text TEXT NOT NULL "
                           "DEFAULT '', words TEXT NOT NULL DEFAULT '', failure TEXT, "
                           "UNIQUE (image, page))")
                .arg(pages),
            QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5(text, content=%2, "
                           "content_rowid=id, tokenize='unicode61 remove_diacritics 2')")
                .arg(index, pages),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 BEGIN INSERT "
                           "INTO %3 (rowid, text) VALUES (new.id, new.text); END")
                .arg(SqlText::QuoteName(trigger + QStringLiteral("_insert")), pages, index),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN INSERT "
                           "INTO %3 (%3, rowid, text) VALUES ('delete', old.id, old.text); END")
                .arg(SqlText::QuoteName(trigger + QStringLiteral("_delete")), pages, index),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE ON %2 BEGIN INSERT "
                           "INTO %3 (%3, rowid, text) VALUES ('delete', old.id, old.text); "
                           "INSERT INTO %3 (rowid, text) VALUES (new.id, new.text); END")
                .arg(SqlText::QuoteName(trigger + QStringLiteral("_update")), pages, index),
        };
        // A failure in any statement leaves the file without a half-made set of tables and
        // triggers.
        Sqlite::InTransaction(h(), path(), [&] {
            for (const QString& sql : statements)
                Sqlite::Statement(h(), sql, path()).Run();
        });
    }

    std::shared_ptr<Database> db_;
    // Declared after db_, so they are destroyed before this object gives up its hold on the
    // database they were prepared on.
    Sqlite::Statement upsert_, trim_;
};
} // namespace

// Both tables must be there for true. The triggers are not counted, as their names carry the
// endings _insert, _delete and _update.
bool HasFullTextIndex(Database& db) {
    if (db.OnServer()) return PgFullText::Exists(db);
    Sqlite::Statement st(
        db.Handle(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN (?1, ?2)"),
        db.Name());
    st.BindAll(
        {QString::fromLatin1(FullText::PagesTable), QString::fromLatin1(FullText::IndexTable)});
    st.Step();
    return sqlite3_column_int(st.get(), 0) == 2;
}

// Gives a condition for a WHERE clause together with the value to bind to its placeholder, or
// nothing when the words hold no query, so the caller must handle that case. The field goes into
// the SQL as given and must already be quoted.
std::optional<FullTextCondition> FullTextImageCondition(const QString& quotedImageField,
                                                        const QString& words, bool onServer) {
    if (onServer) {
        const QString query = FullTextTsQuery(words);
        if (query.isEmpty()) return std::nullopt;
        return FullTextCondition{PgFullText::ImageCondition(quotedImageField), query};
    }
    const QString match = FullTextMatch(words);
    if (match.isEmpty()) return std::nullopt;
    // The FTS5 table as a table-valued function: its argument is the match expression.
    return FullTextCondition{
        QStringLiteral("%1 IN (SELECT image FROM %2 WHERE id IN (SELECT rowid FROM %3(?)))")
            .arg(quotedImageField, Q(FullText::PagesTable), Q(FullText::IndexTable)),
        match};
}

// The SQLite class works on the handle, which is nullptr for a server archive, so the choice has
// to be made before it is constructed. For a read-only file without the index this throws.
std::unique_ptr<FullTextIndex> OpenFullTextIndex(const std::shared_ptr<Database>& db) {
    if (db->OnServer()) return PgFullText::Open(db);
    return std::make_unique<SqliteFullTextIndex>(db);
}
