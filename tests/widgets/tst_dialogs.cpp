// The real message and input boxes show their texts as typed, never as markup.
#include "widgets/dialogs.h"
#include "tests/testmain.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>

// Opens a real modal box with text that looks like markup and inspects the labels it shows. A
// callback queued before the blocking call collects the non-empty labels and rejects the box,
// which lets the call return so that the checks can run on what was collected.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void plainText_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("heading in a file name") << "MsgBox" << "/data/<h1>Big.MDB is missing.";
        QTest::newRow("bold and ampersand") << "MsgBox" << "Miller <b>&amp;</b> Sons & Co";
        QTest::newRow("line break tag") << "MsgBox" << "first<br>second";
        QTest::newRow("input box prompt") << "InputBox" << "Name for <i>C:\\<h1>scans</i>";
    }
    // The box's label holds the text exactly and takes it as plain text.
    void plainText() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QtDialogs dialogs;
        QStringList shown;
        QList<Qt::TextFormat> formats;
        // Must be queued before the box opens: the call below blocks in the box's own event loop,
        // and that loop runs this callback.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text().isEmpty()) continue;
                shown << label->text();
                formats << label->textFormat();
            }
            if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
        });
        if (kind == "MsgBox")
            dialogs.MsgBox(text, MsgButtons::OK, MsgIcon::Exclamation, "Title");
        else
            dialogs.InputBox(text, "Title", "default", nullptr);
        QVERIFY2(shown.contains(text), qPrintable(shown.join(" / ")));
        // The two lists grow in step, so the text's index also finds its format.
        QCOMPARE(formats.value(shown.indexOf(text)), Qt::PlainText);
    }
};
FILOMAT_TEST(TestDialogs)
#include "tst_dialogs.moc"
