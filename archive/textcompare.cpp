#include "archive/textcompare.h"

#include <QList>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace TextCompare {
namespace {
// One pass without an early exit, so that the compiler reads several bytes at a time.
bool IsAscii(const unsigned char* s, int n) {
    unsigned char any = 0;
    for (int i = 0; i < n; ++i)
        any |= s[i];
    return any < 0x80;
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

// ASCII text read in place, each letter folded as it is read.
struct AsciiFolded {
    const unsigned char* s;
    qsizetype n;
    qsizetype size() const { return n; }
    char32_t operator[](qsizetype i) const { return Lower(s[i]); }
};

// Pattern `p` against text `t`, both read as folded characters.
template <typename Pattern, typename Text>
bool Match(const Pattern& p, const Text& t, char32_t esc) {
    qsizetype pi = 0, ti = 0, starP = -1, starT = -1;
    const qsizetype np = p.size(), nt = t.size();
    while (ti < nt) {
        if (pi < np) {
            const char32_t pc = p[pi];
            if (esc && pc == esc && pi + 1 < np) {
                if (char32_t(p[pi + 1]) == char32_t(t[ti])) {
                    pi += 2;
                    ++ti;
                    continue;
                }
            } else if (pc == '%') {
                starP = pi++;
                starT = ti;
                continue;
            } else if (pc == '_' || pc == char32_t(t[ti])) {
                ++pi;
                ++ti;
                continue;
            }
        }
        if (starP < 0) return false;
        pi = starP + 1;
        ti = ++starT;
    }
    while (pi < np && char32_t(p[pi]) == '%')
        ++pi;
    return pi == np;
}

template <typename Pattern>
bool MatchText(const Pattern& p, const unsigned char* t, int nt, char32_t esc) {
    if (IsAscii(t, nt)) return Match(p, AsciiFolded{t, nt}, esc);
    return Match(p, Folded(t, nt), esc);
}

// The folded form of a non-ASCII pattern or escape, kept with the statement while the
// argument stays the same (a literal or a bound parameter), so it is folded once.
struct FoldedArgument {
    std::u32string chars;
};

void DropFolded(void* p) {
    delete static_cast<FoldedArgument*>(p);
}

// The folded characters of argument `i`; `made` receives a new folding to keep.
const std::u32string& FoldedArg(sqlite3_context* ctx, int i, const unsigned char* s, int n,
                                std::unique_ptr<FoldedArgument>* made) {
    if (auto kept = static_cast<FoldedArgument*>(sqlite3_get_auxdata(ctx, i))) return kept->chars;
    *made = std::make_unique<FoldedArgument>();
    for (uint c : Folded(s, n))
        (*made)->chars.push_back(char32_t(c));
    return (*made)->chars;
}

// Keeps the foldings made for this call; after this they must not be used (SQLite may
// drop them at once).
void Keep(sqlite3_context* ctx, int i, std::unique_ptr<FoldedArgument>& made) {
    if (made) sqlite3_set_auxdata(ctx, i, made.release(), DropFolded);
}

void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::unique_ptr<FoldedArgument> madePattern, madeEscape;
    char32_t esc = 0;
    if (argc == 3) {
        const auto e = sqlite3_value_text(argv[2]);
        const int ne = sqlite3_value_bytes(argv[2]);
        if (ne == 1 && e[0] < 0x80) {
            esc = Lower(e[0]);
        } else {
            const std::u32string& ev = FoldedArg(ctx, 2, e, ne, &madeEscape);
            if (ev.size() != 1) {
                sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
                return;
            }
            esc = ev[0];
        }
    }
    const auto p = sqlite3_value_text(argv[0]);
    const int np = sqlite3_value_bytes(argv[0]);
    const auto t = sqlite3_value_text(argv[1]);
    const int nt = sqlite3_value_bytes(argv[1]);
    const bool result = IsAscii(p, np)
                            ? MatchText(AsciiFolded{p, np}, t, nt, esc)
                            : MatchText(FoldedArg(ctx, 0, p, np, &madePattern), t, nt, esc);
    sqlite3_result_int(ctx, result ? 1 : 0);
    Keep(ctx, 0, madePattern);
    Keep(ctx, 2, madeEscape);
}
} // namespace

char32_t Fold(char32_t c) {
    if (c < 0x80) return Lower(static_cast<unsigned char>(c));
    const char32_t f = QChar::toCaseFolded(c);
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
