/*
 * Compares and pattern-matches text without regard to case, and plugs both into SQLite. Everything
 * rests on Fold, which maps one code point: Compare and Like fold whole strings to code points
 * first, while the SQLite callbacks work on raw UTF-8 bytes as long as the text is ASCII and go
 * over to the folded form otherwise. Both paths must give the same answer, or an index built with
 * the collation would disagree with later lookups.
 */
#include "textcompare.h"

#include <QList>
#include <sqlite3.h>

namespace TextCompare {
namespace {
bool IsAscii(const unsigned char* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i] >= 0x80) return false;
    return true;
}

unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

QList<uint> FoldedUcs4(const QString& s) {
    QList<uint> u = s.toUcs4();
    for (uint& c : u)
        c = Fold(c);
    return u;
}

int CompareFolded(const QList<uint>& a, const QList<uint>& b) {
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CollateUnicase(void*, int n1, const void* p1, int n2, const void* p2) {
    auto a = static_cast<const unsigned char*>(p1);
    auto b = static_cast<const unsigned char*>(p2);
    const int n = n1 < n2 ? n1 : n2;
    for (int i = 0; i < n; ++i) {
        if (a[i] >= 0x80 || b[i] >= 0x80) {
            // Bytes of a multi-byte character cannot be folded singly, so the whole strings are
            // compared again. The part already passed was equal, so starting over does not change
            // the order.
            return Compare(QString::fromUtf8(reinterpret_cast<const char*>(p1), n1),
                           QString::fromUtf8(reinterpret_cast<const char*>(p2), n2));
        }
        const unsigned char x = Lower(a[i]), y = Lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (n1 == n2) return 0;
    // The longer one may still hold non-ASCII letters; the shorter one sorts first anyway.
    return n1 < n2 ? -1 : 1;
}

QList<uint> Folded(const unsigned char* s, int n) {
    return FoldedUcs4(QString::fromUtf8(reinterpret_cast<const char*>(s), n));
}

// Walks both sequences once and remembers only the latest '%'. With "a%c" and "abcc", the '%'
// first takes nothing, then "b", then "bc", until the last 'c' meets the end of the text.
template <typename Seq> bool Match(const Seq& p, const Seq& t, char32_t esc) {
    qsizetype pi = 0, ti = 0, starP = -1, starT = -1;
    const qsizetype np = p.size(), nt = t.size();
    while (ti < nt) {
        if (pi < np) {
            const auto pc = p[pi];
            // The escape is tested before the wildcards, so an escaped '%' or '_' is literal. As
            // the pattern's last character it has nothing to escape and falls through to the
            // ordinary cases.
            if (esc && char32_t(pc) == esc && pi + 1 < np) {
                if (p[pi + 1] == t[ti]) {
                    pi += 2;
                    ++ti;
                    continue;
                }
            } else if (pc == '%') {
                starP = pi++;
                starT = ti;
                continue;
            } else if (pc == '_' || pc == t[ti]) {
                ++pi;
                ++ti;
                continue;
            }
        }
        // On a mismatch the latest '%' takes one more element and the rest of the pattern is tried
        // again; without an earlier '%' there is no other way to match.
        if (starP < 0) return false;
        pi = starP + 1;
        ti = ++starT;
    }
    // The text is used up, so what is left of the pattern may only be '%', which also matches
    // nothing.
    while (pi < np && p[pi] == '%')
        ++pi;
    return pi == np;
}

void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    char32_t esc = 0;
    if (argc == 3) {
        // The text is fetched before its length, since fetching may convert the value and the byte
        // count must be that of the UTF-8 form.
        const auto e = sqlite3_value_text(argv[2]);
        QList<uint> ev = Folded(e, sqlite3_value_bytes(argv[2]));
        if (ev.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = ev[0];
    }
    const auto p = sqlite3_value_text(argv[0]);
    const int np = sqlite3_value_bytes(argv[0]);
    const auto t = sqlite3_value_text(argv[1]);
    const int nt = sqlite3_value_bytes(argv[1]);
    bool result;
    // With pure ASCII one byte is one character, so '_' can be matched on bytes; other text needs
    // code points.
    if (IsAscii(p, np) && IsAscii(t, nt) && esc < 0x80) {
        QByteArray pl(reinterpret_cast<const char*>(p), np),
            tl(reinterpret_cast<const char*>(t), nt);
        for (char& c : pl)
            c = char(Lower(static_cast<unsigned char>(c)));
        for (char& c : tl)
            c = char(Lower(static_cast<unsigned char>(c)));
        result = Match(pl, tl, esc);
    } else {
        result = Match(Folded(p, np), Folded(t, nt), esc);
    }
    sqlite3_result_int(ctx, result ? 1 : 0);
}
} // namespace

char32_t Fold(char32_t c) {
    if (c < 0x80) return Lower(static_cast<unsigned char>(c));
    const char32_t f = QChar::toCaseFolded(c);
    // A character outside ASCII never folds into it: the Kelvin sign U+212A would become 'k' but
    // stays itself, which keeps the byte path and the folded path in agreement.
    return f < 0x80 ? c : f;
}

int Compare(const QString& a, const QString& b) {
    return CompareFolded(FoldedUcs4(a), FoldedUcs4(b));
}

bool Like(const QString& pattern, const QString& text, char32_t escape) {
    return Match(FoldedUcs4(pattern), FoldedUcs4(text), escape);
}

bool Register(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_collation(db, "UNICASE", SQLITE_UTF8, nullptr, CollateUnicase) ==
               SQLITE_OK &&
           sqlite3_create_function(db, "like", 2, flags, nullptr, LikeFunction, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function(db, "like", 3, flags, nullptr, LikeFunction, nullptr, nullptr) ==
               SQLITE_OK;
}
} // namespace TextCompare
