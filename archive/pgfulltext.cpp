/*
 * Keeps the recognised text of image pages in a PostgreSQL table and answers word searches from
 * it. Statements are written as templates: Sql and Tables put in the quoted names, and
 * PgEngine::Exec runs the result and gives the rows back as texts, so booleans arrive as "t" or
 * "f". Constructing the index makes its schema objects when Exists does not find them, and the
 * other methods rely on that. Store writes rows whose tsvector the server computes, and Search,
 * FirstPage and the function behind ImageCondition match tsquery text against that column.
 */
#include "archive/pgfulltext.h"

#include "archive/dao.h"
#include "archive/fulltext.h"
#include "archive/fulltextquery.h"
#include "archive/pgengine.h"
#include "archive/pgsql.h"
#include "archive/sqltext.h"
#include "system/error.h"

#include <QHash>
#include <QRegularExpression>

namespace PgFullText {
namespace {
// The number of the Error that Check throws when index and pages disagree.
constexpr int kCallFailed = 3146;
// The full-text index's objects besides its two tables.
constexpr char kConfiguration[] = "filomat_fulltext"; // the text search configuration
constexpr char kVector[] = "filomat_fulltext_vector"; // text -> tsvector
constexpr char kQuery[] = "filomat_fulltext_query";   // tsquery text -> tsquery
constexpr char kImages[] = "filomat_fulltext_images"; // tsquery text -> matching images
// Must stay the name of the collation that PgSql::SetupStatements creates; both functions made in
// Create refer to it.
constexpr char kFold[] = "filomat_fold";              // ICU root collation (PgSql)

// A statement of the index's own: every {name} becomes SqlText::QuoteName(name).
QString Sql(const char* text) {
    // Only letters and underscores count as a name, so braces around anything else, such as a
    // digit, stay in the statement as written.
    static const QRegularExpression name(QStringLiteral(R"(\{([A-Za-z_]+)\})"));
    QString s = QString::fromLatin1(text);
    QString out;
    // Copies the text between the marks and quotes the names in one pass: "max({pages})" becomes
    // "max(", the quoted name pages, then ")". What has been put in is not scanned again.
    qsizetype at = 0;
    for (auto it = name.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(at, m.capturedStart() - at) + SqlText::QuoteName(m.captured(1));
        at = m.capturedEnd();
    }
    return out + s.mid(at);
}
QString Name(const char* n) {
    return SqlText::QuoteName(QString::fromLatin1(n));
}
// Sql, with the index's objects written @pages, @index, @config, @vector, @query, @images
// and @fold (the configuration's quoted name also inside its '...'::regconfig literal).
QString Tables(const char* text) {
    // The marks are replaced one after another as plain text, so a new mark must not begin with an
    // existing one: "@pagesize" would be hit by "@pages" first.
    const std::pair<const char*, const char*> objects[] = {{"@pages", FullText::PagesTable},
                                                           {"@index", FullText::IndexTable},
                                                           {"@config", kConfiguration},
                                                           {"@vector", kVector},
                                                           {"@query", kQuery},
                                                           {"@images", kImages},
                                                           {"@fold", kFold}};
    QString s = Sql(text);
    for (const auto& [mark, name] : objects)
        s.replace(QLatin1String(mark), Name(name));
    return s;
}

// Construction finds the index, makes it or throws, so the methods query the tables without
// looking for them first.
class PgFullTextIndex final : public FullTextIndex {
public:
    explicit PgFullTextIndex(std::shared_ptr<Database> db) : db_(std::move(db)) {
        // On an archive opened read-only without an index this throws, since Create refuses to
        // write there.
        if (!Exists(*db_)) Create();
    }

    // A page counts as current only when its stored size and modification time equal the stamp and
    // no failure was recorded, so failed pages are offered again. With pageCount 4, pages 0 and 2
    // current and page 3 stored under an older stamp, the result is 1 and 3.
    QVector<int> PagesToRead(const QString& image, const FileStamp& stamp, int pageCount) override {
        QHash<int, bool> current;
        for (const QStringList& r :
             Exec(Tables("SELECT {page}, {size} = $2 AND {modified} = $3 AND {failure} IS NULL "
                         "FROM @pages WHERE {image} = $1"),
                  {image, stamp.size, stamp.modified}))
            current.insert(r[0].toInt(), r[1] == QLatin1String("t"));
        QVector<int> pages;
        // Pages without a row are missing from the hash and take the default false, just like
        // outdated ones.
        for (int p = 0; p < pageCount; ++p)
            if (!current.value(p, false)) pages.append(p);
        return pages;
    }

    // The page count stored for this state of the image file, or -1 when no row carries the stamp.
    // max() without matching rows still gives one row holding null, hence the null test.
    int StoredPageCount(const QString& image, const FileStamp& stamp) override {
        const auto rows = Exec(Tables("SELECT max({pages}) FROM @pages WHERE {image} = $1 AND "
                                      "{size} = $2 AND {modified} = $3"),
                               {image, stamp.size, stamp.modified});
        return rows.isEmpty() || rows[0][0].isNull() ? -1 : rows[0][0].toInt();
    }

    // Writes the pages in one transaction. A page already stored is replaced through the unique
    // pair of image and page and keeps its id. The lexemes column is not listed because the server
    // generates it from the text.
    void Store(const QVector<PageText>& pages) override {
        const QString upsert = Tables(
            "INSERT INTO @pages ({image}, {page}, {pages}, {size}, {modified}, {text}, {words}, "
            "{failure}) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT ({image}, {page}) "
            "DO UPDATE SET {pages} = excluded.{pages}, {size} = excluded.{size}, {modified} = "
            "excluded.{modified}, {text} = excluded.{text}, {words} = excluded.{words}, "
            "{failure} = excluded.{failure}");
        // Pages are numbered from 0, so those at or past the page count no longer exist. When an
        // image shrinks from 5 pages to 3, this removes pages 3 and 4.
        const QString trim = Tables("DELETE FROM @pages WHERE {image} = $1 AND {page} >= $2");
        db_->InTransaction([&] {
            for (const PageText& p : pages) {
                // An empty failure is stored as null, because PagesToRead recognises a page read
                // successfully by IS NULL.
                Exec(upsert,
                     {p.image, p.page, p.pageCount, p.stamp.size, p.stamp.modified, p.text,
                      WordsText(p.words), p.failure.isEmpty() ? QVariant() : QVariant(p.failure)});
                Exec(trim, {p.image, p.pageCount});
            }
        });
    }

    // Finds the best matching pages, at most limit of them, optionally only for images named in
    // one table. An inner query ranks and cuts, and the outer one makes snippets for the rows that
    // are left, as ts_headline has to parse the whole text again. The outer ORDER BY repeats the
    // inner one because SQL does not promise that a subquery's order survives.
    QVector<TextHit> Search(const QString& words, const QString& table, int limit) override {
        const QString query = FullTextTsQuery(words);
        // Words that give no query text find nothing, without asking the server.
        if (query.isEmpty()) return {};
        // Stays empty for a search over the whole archive. Otherwise it extends the inner WHERE,
        // so the limit counts only pages of that table's images.
        QString filter;
        if (!table.isEmpty()) {
            const QString field = ImagefileFieldOf(*db_, table);
            const auto def = db_->TableDefByName(table);
            // Added to the statement after Tables has run, so a user's table or field name
            // containing "{x}" or "@pages" is not taken for a mark.
            filter = QStringLiteral(" AND p.%1 IN (SELECT %2 FROM %3)")
                         .arg(SqlText::QuoteName(QStringLiteral("image")),
                              SqlText::QuoteName(field), SqlText::QuoteName(def->Name()));
        }
        // The rank as bm25's score reads (lower is better); the snippet made for the rows
        // kept only, as FTS5's snippet(): the matched words in [brackets], about 12 words.
        const QString sql =
            Tables("SELECT {image}, {page}, ts_headline('@config', {text}, {q}, $3), {score} "
                   "FROM (SELECT p.{image}, p.{page}, p.{text}, {q}, -ts_rank_cd(p.{lexemes}, {q}, "
                   "1) AS {score} FROM @pages p, @query($1) AS {q} WHERE p.{lexemes} @@ {q}") +
            filter +
            Sql(" ORDER BY {score}, p.{image}, p.{page} LIMIT $2) AS {hits} ORDER BY {score}, "
                "{image}, {page}");
        // Scores are negated ranks: 0.5 and 0.2 become -0.5 and -0.2, and ascending order puts the
        // better page first. Image and page break ties, so equal scores come in a fixed order.
        QVector<TextHit> hits;
        for (const QStringList& r :
             Exec(sql, {query, limit,
                        QStringLiteral("StartSel=[, StopSel=], MaxWords=12, MinWords=6, "
                                       "ShortWord=0, MaxFragments=1, FragmentDelimiter=...")})) {
            TextHit hit;
            hit.image = r[0];
            hit.page = r[1].toInt();
            // Line breaks and runs of blanks from the page text become single spaces, so the
            // snippet fits on one line.
            hit.snippet = r[2].simplified();
            hit.score = r[3].toDouble();
            hits.append(hit);
        }
        return hits;
    }

    // The lowest page number of the image that matches the words, or -1 when the words give no
    // query or no page matches; min() is then null.
    int FirstPage(const QString& image, const QString& words) override {
        const QString query = FullTextTsQuery(words);
        if (query.isEmpty()) return -1;
        const auto rows = Exec(Tables("SELECT min({page}) FROM @pages WHERE {image} = $2 AND "
                                      "{lexemes} @@ @query($1)"),
                               {query, image});
        return rows.isEmpty() || rows[0][0].isNull() ? -1 : rows[0][0].toInt();
    }

    // The words are kept as one text, written by WordsText in Store and read back here. A page
    // that is not stored gives an empty list.
    QVector<PageWord> Words(const QString& image, int page) override {
        const auto rows = Exec(
            Tables("SELECT {words} FROM @pages WHERE {image} = $1 AND {page} = $2"), {image, page});
        return rows.isEmpty() ? QVector<PageWord>() : WordsFromText(rows[0][0]);
    }

    // Recomputes the vector of every stored page and counts the differences, so its cost grows
    // with the whole table. It returns quietly only when the count is 0 and the index is valid.
    void Check() override {
        // The vectors are the server's, computed with each row; they can differ from the
        // text only when the configuration or the function changed since.
        const auto rows = Exec(
            Tables("SELECT (SELECT count(*) FROM @pages WHERE {lexemes} IS DISTINCT FROM "
                   "@vector({text})), (SELECT i.indisvalid FROM pg_index i WHERE i.indexrelid = "
                   "to_regclass($1))"),
            {Name(FullText::IndexTable)});
        // to_regclass gives null for a name that does not exist, so the second column is null for
        // a missing index and "f" for an invalid one; the message tells the two apart.
        if (rows.isEmpty() || rows[0][0] != QLatin1String("0") || rows[0][1] != QLatin1String("t"))
            throw Error(kCallFailed,
                        QStringLiteral("The page text index of '%1' does not match its pages "
                                       "(%2 pages differ, index %3).")
                            .arg(db_->Name(), rows.isEmpty() ? QStringLiteral("?") : rows[0][0],
                                 rows.isEmpty() || rows[0][1].isNull() ? QStringLiteral("missing")
                                 : rows[0][1] == QLatin1String("t")    ? QStringLiteral("valid")
                                                                    : QStringLiteral("invalid")));
    }

    // Reads the table in batches ordered by id, each starting after the last id seen, so the whole
    // text is never in memory at once. 1200 rows come as 500, 500 and 200.
    void ForEachPage(const std::function<void(const PageText&)>& each) override {
        const QString sql = Tables("SELECT {id}, {image}, {page}, {pages}, {size}, {modified}, "
                                   "{text}, {words}, {failure} FROM @pages WHERE {id} > $1 "
                                   "ORDER BY {id} LIMIT 500");
        qint64 after = 0;
        for (;;) {
            const auto rows = Exec(sql, {after});
            for (const QStringList& r : rows) {
                // The last id of the batch becomes the lower bound of the next query; without this
                // the same rows would be read forever.
                after = r[0].toLongLong();
                PageText p;
                p.image = r[1];
                p.page = r[2].toInt();
                p.pageCount = r[3].toInt();
                p.stamp = {r[4].toLongLong(), r[5].toLongLong()};
                p.text = r[6];
                p.words = WordsFromText(r[7]);
                p.failure = r[8].isNull() ? QString() : r[8];
                each(p);
            }
            // A short batch is the last one. The number must equal the LIMIT in the statement: a
            // smaller LIMIT alone would end the loop after the first batch.
            if (rows.size() < 500) return;
        }
    }

private:
    QVector<QStringList> Exec(const QString& sql, const QVariantList& params = {}) {
        return PgEngine::Exec(*db_, sql, params);
    }

    // Makes the extension, collations, configuration, functions, table and index in one
    // transaction, each step only naming objects made before it.
    void Create() {
        if (db_->ReadOnly())
            throw Error(
                ErrorNumber::ReadOnlyDatabase,
                QStringLiteral("The archive '%1' holds no page text yet.").arg(db_->Name()));
        db_->InTransaction([&] {
            // Two programs making the index at once: the second waits, then finds it.
            Exec(QStringLiteral("SELECT pg_advisory_xact_lock($1)"), {qint64(0x66696c6f6d6174)});
            // The advisory lock is held until the transaction ends, so this second look comes
            // after any other program's creation has finished.
            if (Exists(*db_)) return;
            try {
                Exec(Sql("CREATE EXTENSION IF NOT EXISTS {unaccent}"));
            } catch (const Error& e) {
                // Keeps the server's error number and text but adds what the administrator can do,
                // as adding an extension may need rights the user lacks.
                throw Error(e.number(),
                            QStringLiteral("The page text of an archive on a server needs "
                                           "PostgreSQL's extension unaccent (one of its "
                                           "contrib modules), which could not be added to '%1': "
                                           "%2 The server's administrator can add it with "
                                           "CREATE EXTENSION unaccent in the archive's database.")
                                .arg(db_->Name(), e.text()));
            }
            // The collations come before the functions below, whose bodies name filomat_fold.
            for (const QString& setup : PgSql::SetupStatements())
                Exec(setup);
            // CREATE TEXT SEARCH CONFIGURATION has no IF NOT EXISTS, so the catalog is asked
            // first, for the current schema only. A configuration already there is left as it is.
            const auto config = Exec(QStringLiteral("SELECT count(*) FROM pg_ts_config WHERE "
                                                    "cfgname = $1 AND cfgnamespace = "
                                                    "current_schema()::regnamespace"),
                                     {QString::fromLatin1(kConfiguration)});
            if (config.isEmpty() || config[0][0] == QLatin1String("0")) {
                Exec(Tables("CREATE TEXT SEARCH CONFIGURATION @config (COPY = pg_catalog.simple)"));
                // The order of the dictionaries matters: unaccent passes on the word without its
                // accents, and simple then makes the lexeme from it.
                Exec(Tables("ALTER TEXT SEARCH CONFIGURATION @config ALTER MAPPING FOR word, "
                            "numword, hword, numhword, hword_part, hword_numpart WITH {unaccent}, "
                            "pg_catalog.simple"));
            }
            // The order follows the dependencies: the table's generated column calls the vector
            // function, the index needs the table, and the last function's body is resolved when
            // it is created. A generated column accepts only immutable expressions, which is why
            // the configuration is named outright instead of taken from the session's default. The
            // function returning images reads a table and can only be STABLE.
            const char* statements[] = {
                // Case folded by ICU, every character but letters, digits and combining
                // marks a blank: the words unicode61 would make.
                "CREATE OR REPLACE FUNCTION @vector({body} text) RETURNS tsvector LANGUAGE sql "
                "IMMUTABLE PARALLEL SAFE RETURN to_tsvector('@config'::regconfig, "
                "regexp_replace(lower({body} COLLATE @fold), '[^[:alnum:]\\u0300-\\u036f]+', ' ', "
                "'g'))",
                "CREATE OR REPLACE FUNCTION @query({words} text) RETURNS tsquery LANGUAGE sql "
                "IMMUTABLE PARALLEL SAFE RETURN to_tsquery('@config'::regconfig, "
                "lower({words} COLLATE @fold))",
                "CREATE TABLE IF NOT EXISTS @pages ({id} bigint GENERATED BY DEFAULT AS IDENTITY "
                "PRIMARY KEY, {image} text NOT NULL, {page} integer NOT NULL, {pages} integer NOT "
                "NULL, {size} bigint NOT NULL, {modified} bigint NOT NULL, {text} text NOT NULL "
                "DEFAULT '', {words} text NOT NULL DEFAULT '', {failure} text, {lexemes} tsvector "
                "GENERATED ALWAYS AS (@vector({text})) STORED, UNIQUE ({image}, {page}))",
                "CREATE INDEX IF NOT EXISTS @index ON @pages USING gin ({lexemes})",
                "CREATE OR REPLACE FUNCTION @images({query} text) RETURNS SETOF text LANGUAGE sql "
                "STABLE PARALLEL SAFE BEGIN ATOMIC SELECT {image} FROM @pages WHERE {lexemes} @@ "
                "@query({query}); END",
            };
            for (const char* statement : statements)
                Exec(Tables(statement));
        });
    }

    // Shared, so the database object lives at least as long as the index.
    std::shared_ptr<Database> db_;
};
} // namespace

// May write to the archive: the constructor creates a missing index, or throws when it cannot.
std::unique_ptr<FullTextIndex> Open(const std::shared_ptr<Database>& db) {
    return std::make_unique<PgFullTextIndex>(db);
}

// True when the pages table, its index and the function returning images are all there. The to_reg
// functions give null for an unknown name instead of an error. They read their argument as an
// identifier and fold unquoted letters to lower case, so the names are passed quoted.
bool Exists(Database& db) {
    const auto rows = PgEngine::Exec(
        db,
        QStringLiteral("SELECT to_regclass($1) IS NOT NULL AND to_regclass($2) IS NOT NULL "
                       "AND to_regprocedure($3) IS NOT NULL"),
        {Name(FullText::PagesTable), Name(FullText::IndexTable),
         Name(kImages) + QStringLiteral("(text)")});
    return !rows.isEmpty() && rows[0][0] == QLatin1String("t");
}

// The parameter is a "?" and not "$1" because the condition becomes part of one of the program's
// statements, whose parameters PgSql::Rewrite numbers. The field must come already quoted.
QString ImageCondition(const QString& quotedImageField) {
    // A call of the schema's function: no name of the index's own that the engine's
    // statement rewriting could take for a field of the user's tables.
    return QStringLiteral("%1 IN (SELECT * FROM %2(?))").arg(quotedImageField, Name(kImages));
}
} // namespace PgFullText
