#pragma once
// The archive's full-text index: the text and word boxes of every page of the filed
// images, read by OCR, and the search of it. The engine's interface: an SQLite archive
// keeps it in two tables of its own file (FullText::PagesTable with the rows, and an FTS5
// index over their text kept by triggers in the same transaction, so the index never
// drifts from the rows), readable by the standard sqlite3 tool; an archive on a
// PostgreSQL server keeps the same rows with the server's own full-text index
// (archive/pgfulltext.h). Every failure throws Error.
#include <QRect>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class Database;

namespace FullText {
// Names of the index's tables; the engine never lists a table with this prefix.
inline constexpr char ReservedPrefix[] = "filomat_fulltext";
inline constexpr char PagesTable[] = "filomat_fulltext_pages";
inline constexpr char IndexTable[] = "filomat_fulltext";
} // namespace FullText

// What a file was when its pages were read: a changed size or time means read again.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = -1; // milliseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const QString& path); // size -1 for a missing file

// The name of table's Imagefile field as the table spells it, for a search limited to the
// table's images; Error 3265 when the table has none.
QString ImagefileFieldOf(Database& db, const QString& table);

struct PageWord {
    QRect box; // in the filed page's pixels, as it is stored (before any straightening)
    QString text;
};

// One page as read: its text and words, or the reason it could not be read.
struct PageText {
    QString image; // the record's Imagefile path
    int page = 0;  // 0-based
    int pageCount = 0;
    FileStamp stamp;
    QString text;
    QVector<PageWord> words;
    QString failure; // empty when read
};

struct TextHit {
    QString image;
    int page = 0;
    QString snippet;  // the words around the match, the matched words in [brackets]
    double score = 0; // lower is better (SQLite: bm25; server: minus ts_rank_cd)
};

class FullTextIndex {
public:
    virtual ~FullTextIndex() = default;
    // The pages of `image` (pageCount of them, as the file is now) still to read: those
    // never read, those read from a different version of the file, and those that failed.
    virtual QVector<int> PagesToRead(const QString& image, const FileStamp& stamp,
                                     int pageCount) = 0;
    // The page count stored with this version of `image`, -1 when none was.
    virtual int StoredPageCount(const QString& image, const FileStamp& stamp) = 0;
    // Stores pages, each whole or not at all (one transaction for the lot), replacing what
    // an older version of the file left; rows of pages past a file's new end go too.
    virtual void Store(const QVector<PageText>& pages) = 0;
    // The pages matching `words` (FullTextMatch syntax), best first; with `table`, only the
    // pages of images some record of that table names.
    virtual QVector<TextHit> Search(const QString& words, const QString& table = QString(),
                                    int limit = 100) = 0;
    // The first page (0-based) of `image` matching `words`, -1 when none does.
    virtual int FirstPage(const QString& image, const QString& words) = 0;
    // The stored words of a page (empty when it has none).
    virtual QVector<PageWord> Words(const QString& image, int page) = 0;
    // Runs the index's own consistency check; throws Error when the index and rows differ.
    virtual void Check() = 0;
    // Every stored page (failed ones with their reason), in the order they were stored.
    virtual void ForEachPage(const std::function<void(const PageText&)>& each) = 0;
};

// The index of an open archive, its tables made when missing (the database must then be
// open for writing).
std::unique_ptr<FullTextIndex> OpenFullTextIndex(const std::shared_ptr<Database>& db);

// Whether an archive holds the index (searching it needs no writing).
bool HasFullTextIndex(Database& db);
// A condition on a record's image field (as quoted for the statement), true when a page
// of its image matches the user's words, with the value of its one ? parameter; nothing
// when the words hold no term. For the archive's engine (Database::OnServer). Names no
// field after its own WHERE, so the engine's case-blind comparison leaves it as it is.
struct FullTextCondition {
    QString sql;
    QString value;
};
std::optional<FullTextCondition> FullTextImageCondition(const QString& quotedImageField,
                                                        const QString& words, bool onServer);

// The words of a page as stored: one "x y w h word" line each.
QString WordsText(const QVector<PageWord>& words);
QVector<PageWord> WordsFromText(const QString& text);
