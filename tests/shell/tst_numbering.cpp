/*
 * Runs three name and number helpers against tables of inputs and expected results. Each _data
 * slot fills a table, and Qt Test then calls the slot of the same name once per row, where QFETCH
 * reads the columns by name. StepFileNumber and ReadsAsNumber are judged by their return value
 * alone, IncrementImageFileName also by the messages and beeps that the scripted dialogs record.
 */
#include "widgets/dialogs.h"
#include "shell/numbering.h"
#include "tests/testmain.h"

#include <QTest>

class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    // The number is the run of digits at the very end, so "A0012B" has none. After a letter prefix
    // it keeps its width ("AB0099" to "AB0100") or grows ("AB99" to "AB100"), while an all-digit
    // text counts as a plain number and "0099" becomes "100". Failure comes back as the text
    // "error".
    void stepFileNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("result");
        QTest::newRow("carry keeps width") << "AB0099" << 1 << "AB0100";
        QTest::newRow("carry grows name") << "AB99" << 1 << "AB100";
        QTest::newRow("down keeps width") << "AB0100" << -1 << "AB0099";
        QTest::newRow("below zero") << "AB00" << -1 << "error";
        QTest::newRow("no number") << "ABC" << 1 << "error";
        QTest::newRow("all number loses zeros") << "0099" << 1 << "100";
        QTest::newRow("zero") << "0" << 1 << "error";
        QTest::newRow("plain down") << "5" << -1 << "4";
        QTest::newRow("empty") << "" << 1 << "error";
        QTest::newRow("path") << "/docs/A0012" << -1 << "/docs/A0011";
        QTest::newRow("letter after number") << "A0012B" << -1 << "error";
    }
    void stepFileNumber() {
        QFETCH(QString, text);
        QFETCH(int, step);
        QFETCH(QString, result);
        QCOMPARE(StepFileNumber(text, step), result);
    }

    void incrementImageFileName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("beeps");
        QTest::newRow("eight digits") << "/D/AB000017.TIF"
                                      << "/D/AB000018.TIF"
                                      << "" << 0;
        QTest::newRow("four digits carry") << "/DOCS/AB0099.TIF"
                                           << "/DOCS/AB0100.TIF"
                                           << "" << 0;
        QTest::newRow("whole base name") << "/DOCS/12345678.TIF"
                                         << "/DOCS/12345679.TIF"
                                         << "" << 0;
        // Unlike in StepFileNumber, the width may not grow here: 99 in two digits would step to
        // 00, so the path comes back unchanged with a message but no beep.
        QTest::newRow("wraps to zero") << "/DOCS/AB99.TIF"
                                       << "/DOCS/AB99.TIF"
                                       << "Please check serial number in file name." << 0;
        QTest::newRow("no number") << "/DOCS/SCANS.TIF"
                                   << "/DOCS/SCANS.TIF"
                                   << "This file name cannot be incremented." << 1;
        // An empty result with a beep and no message is a separate kind of refusal from handing
        // the path back unchanged.
        QTest::newRow("too short") << "/1.TIF"
                                   << ""
                                   << "" << 1;
    }
    void incrementImageFileName() {
        QFETCH(QString, path);
        QFETCH(QString, result);
        QFETCH(QString, message);
        QFETCH(int, beeps);
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        QCOMPARE(IncrementImageFileName(path), result);
        QCOMPARE(dialogs.beeps(), beeps);
        const auto messages = dialogs.messages();
        if (message.isEmpty()) {
            QVERIFY(messages.isEmpty());
        } else {
            // The count is compared first because a failing QCOMPARE leaves the slot, so
            // messages[0] is not read from an empty list.
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, message);
            QCOMPARE(messages[0].icon, MsgIcon::Exclamation);
        }
    }

    // Blanks are accepted around the number but not within it, and an exponent needs digits after
    // the e.
    void readsAsNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("blanks and sign") << " -12.5 " << true;
        QTest::newRow("exponent") << "1e3" << true;
        QTest::newRow("lonely exponent") << "1e" << false;
        QTest::newRow("point only") << "." << false;
        QTest::newRow("inner blank") << "1 2" << false;
        QTest::newRow("path separator") << "/12" << false;
    }
    void readsAsNumber() {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(ReadsAsNumber(text), number);
    }
};
FILOMAT_TEST(TestNumbering)
#include "tst_numbering.moc"
