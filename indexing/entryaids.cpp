/*
 * Expands abbreviations typed in an entry box and prepares texts for the special-character list
 * and the search by leading characters. InsertAutoText drives the expansion: it opens the
 * database, cuts out the word before the caret, looks it up, adjusts the capital and replaces the
 * word. The open table is shared through AppState, and LookUpAutoText finds nothing until
 * OpenAutoText has succeeded.
 */
#include "entryaids.h"

#include "archive/dao.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "shell/appstate.h"
#include "system/filelocations.h"

#include <QLineEdit>

QString AutoTextPath() {
    return DataFile(App().Locations, QLatin1String(AutoTextFileName));
}

QString AutoTextWord(const QString& textBeforeCaret) {
    const QString tail = textBeforeCaret.right(12);
    // Stays -1 when the tail holds no blank, so mid(0) returns all of it. For "Dear mr sm" the
    // last blank is at 7 and the word is "sm".
    qsizetype cut = -1;
    for (QChar c : {QLatin1Char(' '), QLatin1Char('\t'), QLatin1Char('\n')})
        cut = qMax(cut, tail.lastIndexOf(c));
    return tail.mid(cut + 1);
}

QString MatchCapital(const QString& word, const QString& expansion) {
    if (word.isEmpty() || expansion.isEmpty()) return expansion;
    // Word "Abc" (A is 65) turns "american" into "American"; word "abc" (a is 97) leaves it as
    // stored.
    if (word[0].unicode() > 90 || expansion[0].unicode() <= 91) return expansion;
    QString e = expansion;
    e[0] = e[0].toUpper();
    return e;
}

bool OpenAutoText() {
    AppState& a = App();
    if (a.AutoTextOpen != 0) return true;
    const QString path = AutoTextPath();
    const Error e = CatchError([&] {
        auto workspace = a.DefaultWorkspace ? a.DefaultWorkspace : DefaultWorkspace();
        auto db = workspace->OpenDatabase(path, false, true);
        auto table = db->OpenTable(QLatin1String(AutoTextTable));
        table->SetIndex(QLatin1String(AutoTextIndex));
        // Stored only once the index is set, which Seek needs, so a failed opening leaves no
        // half-ready table behind.
        a.AutoTextDatabase = db;
        a.AutoTextRecordset = table;
    });
    if (e.number() != 0) {
        Dialogs().MsgBox(path.toUpper() + QStringLiteral(" database does not exist."),
                         MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    a.AutoTextOpen = 1;
    return true;
}

std::optional<QString> LookUpAutoText(const QString& word) {
    auto& rs = App().AutoTextRecordset;
    if (!rs) return std::nullopt;
    rs->Seek(QStringLiteral("="), word);
    if (rs->NoMatch()) return std::nullopt;
    return rs->Value(1).toString();
}

void InsertAutoText(QLineEdit* box) {
    if (!OpenAutoText()) return;
    if (!box) return;
    IgnoreErrors([&] {
        const int caret = box->cursorPosition();
        const QString word = AutoTextWord(box->text().left(caret));
        // A blank word is not looked up.
        const std::optional<QString> found =
            word.trimmed().isEmpty() ? std::nullopt : LookUpAutoText(word);
        if (!found) {
            Dialogs().Beep();
            return;
        }
        // With the caret at 10 and the word "sm", the selection starts at 8; insert then replaces
        // it.
        box->setSelection(caret - int(word.size()), int(word.size()));
        box->insert(MatchCapital(word, *found));
        Dialogs().SendKey(Qt::Key_Tab);
    });
}

QStringList SpecialCharacterRows() {
    QStringList rows{QStringLiteral("(none)")};
    for (int code = 161; code <= 255; ++code)
        rows.append(QLatin1Char(' ') + QChar(code));
    return rows;
}

// Row 1 gives code 161 and row 95 gives 255; row 0, "(none)", and rows out of range give a null
// character.
QChar SpecialCharacter(int row) {
    return row >= 1 && row <= 95 ? QChar(160 + row) : QChar();
}

QString LeadingCharactersPattern(const QString& text) {
    QString p;
    p.reserve(text.size() * 2 + 1);
    for (QChar c : text) {
        // The escape character must itself be escaped. "50%" becomes "50\%%", where only the last
        // "%" is a wildcard.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            p += QLatin1Char('\\');
        p += c;
    }
    return p + QLatin1Char('%');
}

QString SearchPrompt(const QString& fieldName) {
    return QStringLiteral("Enter one or several leading character(s).\r\n\r\nSearch field: ") +
           fieldName.toUpper();
}
