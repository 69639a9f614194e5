#include "system/profile.h"

#include "system/atomicfile.h"
#include "system/error.h"
#include "system/numbers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <unistd.h>
#include <QFileInfo>
#include <QStringDecoder>
#include <optional>

// The file is handled as bytes: a write rebuilds the file from the original bytes with
// only one line replaced or one line (or section) added, so everything else survives
// byte for byte, whatever its encoding or line ends. Names and values are decoded as
// UTF-8, or as Latin-1 where they are not valid UTF-8 (files written on other systems).
namespace {

enum class LineKind { Other, Section, Key };

struct Line {
    qsizetype begin = 0; // first byte of the line
    qsizetype end = 0;   // one past its last byte, line end excluded
    qsizetype next = 0;  // first byte of the following line (== end at the end of the file)
    LineKind kind = LineKind::Other;
    QByteArrayView name;  // section or key name, trimmed
    QByteArrayView value; // key value, trimmed
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

QByteArrayView trimmedView(QByteArrayView v) {
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

// Classifies one line (without its line end): a section header "[name]" (up to the last
// closing bracket), a "key=value" line, or anything else (blank, comment, garbage, a
// header without its bracket), which is kept but never matched.
void classify(QByteArrayView text, Line& line) {
    QByteArrayView t = trimmedView(text);
    if (t.isEmpty() || t[0] == ';') return;
    if (t[0] == '[') {
        qsizetype close = t.lastIndexOf(']');
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = trimmedView(t.sliced(1, close - 1));
        }
        return;
    }
    qsizetype eq = t.indexOf('=');
    if (eq < 0) return;
    line.kind = LineKind::Key;
    line.name = trimmedView(t.first(eq));
    line.value = trimmedView(t.sliced(eq + 1));
}

// Calls visit(line) for each line of data in order until it returns false.
template <typename Visit> void forEachLine(const QByteArray& data, Visit visit) {
    const qsizetype n = data.size();
    qsizetype pos = 0;
    while (pos < n) {
        Line line;
        line.begin = pos;
        qsizetype nl = data.indexOf('\n', pos);
        line.next = nl < 0 ? n : nl + 1;
        line.end = nl < 0 ? n : nl;
        if (line.end > line.begin && data[line.end - 1] == '\r') --line.end;
        qsizetype textBegin = line.begin;
        if (pos == 0 && data.startsWith("\xEF\xBB\xBF")) textBegin = qMin<qsizetype>(3, line.end);
        classify(QByteArrayView(data).sliced(textBegin, line.end - textBegin), line);
        if (!visit(line)) return;
        pos = line.next;
    }
}

QString decode(QByteArrayView bytes) {
    qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes = bytes.first(nul); // a value ends at a NUL byte, as a C string would
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(bytes);
    if (utf8.hasError()) s = QString::fromLatin1(bytes);
    return s;
}

// A name as the caller gave it, trimmed, with its bytes for the common all-ASCII case.
struct Name {
    QString text;
    QByteArray bytes;
    bool ascii;
    explicit Name(const QString& name)
        : text(name.trimmed()), bytes(text.toUtf8()), ascii(bytes.size() == text.size()) {}
};

bool isAscii(QByteArrayView v) {
    for (char c : v)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool sameName(QByteArrayView stored, const Name& wanted) {
    if (wanted.ascii && isAscii(stored))
        return stored.size() == wanted.bytes.size() &&
               qstrnicmp(stored.data(), stored.size(), wanted.bytes.data(), wanted.bytes.size()) ==
                   0;
    return decode(stored).compare(wanted.text, Qt::CaseInsensitive) == 0;
}

// Where a section/key stands in the file.
struct Location {
    std::optional<Line> key;         // the first matching key line
    std::optional<Line> sectionLast; // header or last key line of the first matching section
    std::optional<Line> lastLine;    // the file's last line
};

Location locate(const QByteArray& data, const QString& sectionName, const QString& keyName) {
    const Name section(sectionName), key(keyName);
    Location loc;
    bool inSection = false;
    bool firstSectionDone = false; // the first matching section has ended
    forEachLine(data, [&](const Line& line) {
        loc.lastLine = line;
        if (line.kind == LineKind::Section) {
            if (inSection) firstSectionDone = true;
            inSection = sameName(line.name, section);
            if (inSection && !firstSectionDone) loc.sectionLast = line;
        } else if (line.kind == LineKind::Key && inSection) {
            if (!firstSectionDone) loc.sectionLast = line;
            if (sameName(line.name, key)) {
                loc.key = line;
                return false;
            }
        }
        return true;
    });
    return loc;
}

bool readAll(const QString& file, QByteArray* data) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *data = f.readAll();
    return true;
}

bool isBlankLine(const QByteArray& data, const Line& l) {
    return trimmedView(QByteArrayView(data).sliced(l.begin, l.end - l.begin)).isEmpty();
}

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}

// The file's bytes with one key set: only the key's own line changes, or one line (or a
// section) is added.
QByteArray withEntry(const QByteArray& data, const QString& section, const QString& key,
                     const QString& value) {
    qsizetype firstNl = data.indexOf('\n');
    const QByteArray eol = firstNl > 0 && data[firstNl - 1] == '\r' ? "\r\n" : "\n";
    const QByteArray entryValue = value.toUtf8();

    Location loc = locate(data, section, key);
    QByteArray out;
    if (loc.key) {
        // Only the line's own text changes; its stored key name and line end stay.
        const Line& l = *loc.key;
        QByteArray line = QByteArray(l.name.data(), l.name.size()) + '=' + entryValue;
        out = data.left(l.begin) + line + data.mid(l.end);
    } else if (loc.sectionLast) {
        const Line& l = *loc.sectionLast;
        QByteArray line = key.trimmed().toUtf8() + '=' + entryValue;
        if (l.next == l.end) // the last line of a file without a final line end
            out = data + eol + line;
        else
            out = data.left(l.next) + line + eol + data.mid(l.next);
    } else {
        out = data;
        if (!out.isEmpty() && !out.endsWith('\n')) out += eol;
        // A blank line between the last section and the new one.
        if (loc.lastLine && !isBlankLine(data, *loc.lastLine)) out += eol;
        out += '[' + section.trimmed().toUtf8() + ']' + eol;
        out += key.trimmed().toUtf8() + '=' + entryValue + eol;
    }
    return out;
}

bool writeFlushed(QFile& f, const QByteArray& bytes) {
    return f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
}

// Where the folder takes no new file but the file itself is writable: the old contents go
// to a flushed backup copy in the temporary folder first, then the file is rewritten in
// place and read back; the copy is removed only once the new contents read back whole.
bool rewriteInPlace(const QString& file, const QByteArray& old, const QByteArray& out,
                    QString* error) {
    QTemporaryFile backup(QDir::temp().filePath(QFileInfo(file).fileName() +
                                                QStringLiteral(".XXXXXX.bak")));
    if (!backup.open() || !writeFlushed(backup, old)) {
        if (error)
            *error = QStringLiteral("the folder takes no new file and no backup copy can be "
                                    "written (%1)")
                         .arg(backup.errorString());
        return false;
    }
    QFile f(file);
    bool ok = f.open(QIODevice::ReadWrite) && writeFlushed(f, out) && f.resize(out.size()) &&
              ::fsync(f.handle()) == 0;
    const QString why = f.errorString();
    f.close();
    QByteArray back;
    ok = ok && readAll(file, &back) && back == out;
    if (!ok) {
        QFile restore(file);
        const bool restored = restore.open(QIODevice::ReadWrite) && writeFlushed(restore, old) &&
                              restore.resize(old.size());
        if (!restored) backup.setAutoRemove(false); // the old contents stay in the copy
        if (error)
            *error = restored ? why
                              : QStringLiteral("%1; the old settings are kept in %2")
                                    .arg(why, backup.fileName());
        return false;
    }
    return true;
}

bool replaceFile(const QString& file, const QByteArray& old, const QByteArray& out,
                 QString* error) {
    QString why;
    const Error e = CatchError([&] {
        AtomicFile::ReplaceWithBytes(file, out, [&](int err, const QString& reason) {
            why = reason;
            throw Error(err, reason);
        });
    });
    if (e.number() == 0) return true;
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo::exists(file) && ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return rewriteInPlace(file, old, out, error);
    if (error) *error = why.isEmpty() ? e.text() : why;
    return false;
}

} // namespace

namespace Profile {

QString ReadBuffer(const QString& section, const QString& key, const QString& defaultValue,
                   int bufferLength, const QString& file) {
    if (bufferLength <= 0) return QString();
    QString value = defaultValue;
    QByteArray data;
    if (readAll(file, &data)) {
        Location loc = locate(data, section, key);
        if (loc.key) value = decode(loc.key->value);
    }
    QString buffer = value.left(bufferLength - 1) + QChar(0);
    buffer += QString(bufferLength - buffer.size(), QLatin1Char(' '));
    return buffer;
}

QString TextRule(const QString& buffer) {
    qsizetype b = 0, e = buffer.size();
    while (b < e && buffer[b] == QLatin1Char(' '))
        ++b;
    while (e > b && buffer[e - 1] == QLatin1Char(' '))
        --e;
    QString t = buffer.mid(b, e - b);
    if (t.endsWith(QChar(0))) t.chop(1);
    return t;
}

double NumberRule(const QString& buffer) {
    return LeadingNumber(buffer);
}

QString ReadText(const QString& section, const QString& key, const QString& defaultValue,
                 int bufferLength, const QString& file) {
    return TextRule(ReadBuffer(section, key, defaultValue, bufferLength, file));
}

double ReadNumber(const QString& section, const QString& key, const QString& defaultValue,
                  int bufferLength, const QString& file) {
    return NumberRule(ReadBuffer(section, key, defaultValue, bufferLength, file));
}

QString ReadWhole(const QString& section, const QString& key, const QString& defaultValue,
                  const QString& file) {
    QString value = defaultValue;
    QByteArray data;
    if (readAll(file, &data)) {
        Location loc = locate(data, section, key);
        if (loc.key) value = decode(loc.key->value);
    }
    qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0) value.truncate(nul);
    return value.trimmed();
}

bool Write(const QString& section, const QString& key, const QString& value, const QString& file) {
    return WriteAll({{section, key, value}}, file);
}

bool WriteAll(const QList<Entry>& entries, const QString& file, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    for (const Entry& e : entries)
        // A name or value with a line break would split its line and garble the file.
        if (e.section.trimmed().isEmpty() || e.key.trimmed().isEmpty() ||
            hasLineBreak(e.section) || hasLineBreak(e.key) || hasLineBreak(e.value) ||
            e.key.contains(QLatin1Char('=')) || e.section.contains(QLatin1Char(']')))
            return fail(QStringLiteral("the name or value of %1/%2 cannot be stored")
                            .arg(e.section, e.key));

    QByteArray data;
    QFileInfo info(file);
    if (info.exists()) {
        if (info.isDir()) return fail(QStringLiteral("it is a folder"));
        if (!info.isWritable()) return fail(QStringLiteral("the file is read-only"));
        if (!readAll(file, &data)) return fail(QStringLiteral("the file cannot be read"));
    }
    QByteArray out = data;
    for (const Entry& e : entries)
        out = withEntry(out, e.section, e.key, e.value);
    return replaceFile(file, data, out, error);
}

} // namespace Profile
