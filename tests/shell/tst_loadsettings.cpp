/*
 * Feeds settings files to LoadSettings() and checks what arrives in App(): defaults, conversions,
 * rounding, cut-off values and the list of magnifications. The cases go through load(), which
 * resets the state and replaces the file, so nothing carries over from one to the next. The
 * table-driven tests put one raw value into a [Windows] section, and programWrittenKeys() uses
 * Profile directly.
 */
#include "system/profile.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/loadsettings.h"
#include "shellfixture.h"
#include "tests/testmain.h"

#include <QFile>
#include <QTest>
#include <cmath>

namespace {
// Expected window size: the percentage of the screen less a margin, halves rounded to even in the
// default rounding mode. A screen of 15360 at 75 percent with a margin of 60 gives 11460. The
// result must fit 16 bits.
int16_t percentOf(double screen, double percent, double margin) {
    return int16_t(std::nearbyint(screen * percent / 100 - margin));
}
// Turns the optional slots into plain numbers. An empty slot stays distinct from one holding 0,
// which the rows with unreadable entries depend on.
QList<double> listSlots() {
    QList<double> r;
    for (const auto& v : App().MagnificationList)
        r.append(v ? *v : -1); // -1: empty slot
    return r;
}
// Pads the expected values to the ten slots of the list: {32, 48} becomes 32, 48 and eight times
// -1.
QList<double> listOf(std::initializer_list<double> values) {
    QList<double> r(values);
    while (r.size() < 10)
        r.append(-1);
    return r;
}
} // namespace

class TestLoadSettings : public QObject {
    Q_OBJECT
    ProgramFolder folder;

    // A null array leaves no file at all, while an empty one that is not null writes an empty
    // file. IniFile is set after the reset and before LoadSettings(), which takes no path of its
    // own.
    void load(const QByteArray& ini) {
        ResetAppState();
        App().IniFile = folder.ini();
        QFile::remove(folder.ini());
        if (!ini.isNull()) folder.writeIni(ini);
        LoadSettings();
    }

private slots:
    void noFile() {
        load(QByteArray());
        const AppState& a = App();
        QCOMPARE(a.WidthSetting, 75.0f);
        QCOMPARE(a.HeightSetting, 90.0f);
        QCOMPARE(a.StartupWidth, percentOf(Twips::ScreenWidth(), 75, 60));
        QCOMPARE(a.StartupHeight, percentOf(Twips::ScreenHeight(), 90, 1020));
        QCOMPARE(a.WindowStateSetting, int16_t(2));
        QCOMPARE(a.MagnificationSetting, 48.0f);
        QCOMPARE(a.StartupWindow, int16_t(0));
        QCOMPARE(a.MagnificationListText, QString("32,48,96,150,200,300"));
        QCOMPARE(listSlots(), listOf({32, 48, 96, 150, 200, 300}));
        QCOMPARE(a.OptionsText, QString());
        QCOMPARE(a.ScaleMethod, int16_t(3));
        QCOMPARE(a.NewFrameMethod, int16_t(0));
        QCOMPARE(a.PrintOffsetLeft, 0.0f);
        QCOMPARE(a.PrintOffsetTop, 0.0f);
        QCOMPARE(a.DriveSubstitution, QString());
        QCOMPARE(a.FixedPath, QString());
    }

    void values() {
        // Section names match in any case, and the options come back in lower case without the
        // blanks around them.
        load("[windows]\r\nState=1\r\nMagnification=62.5\r\nStartup=2\r\n"
             "Options= NoSave,PRINTALL \r\nScaleMethod=1\r\nNewFrameMethod=1\r\n"
             "[PRINT]\r\nLeftOffset=1.5\r\nTopOffset=-0.5cm\r\n"
             "[Database]\r\nSubstitution=E:\r\nFixedPath=/archive/\r\n"
             "[Scanner]\r\nDevice=HP ScanJet\r\n");
        const AppState& a = App();
        QCOMPARE(a.WindowStateSetting, int16_t(1));
        QCOMPARE(a.MagnificationSetting, 62.5f);
        QCOMPARE(a.StartupWindow, int16_t(2));
        QCOMPARE(a.OptionsText, QString("nosave,printall"));
        QVERIFY(a.OptionsText.contains("nosave") && a.OptionsText.contains("printall"));
        QCOMPARE(a.ScaleMethod, int16_t(1));
        QCOMPARE(a.NewFrameMethod, int16_t(1));
        QCOMPARE(a.PrintOffsetLeft, 1.5f);
        // Reading stops at the first character that cannot belong to the number, so -0.5cm gives
        // -0.5.
        QCOMPARE(a.PrintOffsetTop, -0.5f);
        QCOMPARE(a.DriveSubstitution, QString("E:"));
        QCOMPARE(a.DriveSubstitutionSetting, QString("E:"));
        QCOMPARE(a.FixedPath, QString("/archive/"));
        QCOMPARE(a.ScannerDevice, QString("HP ScanJet"));
    }

    // Each text serves as both width and height. The rows put 2.5 and 100 on the percentage side,
    // 2 and 150 on the side of plain twips.
    void windowSize_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("percent"); // of the screen, or -1
        QTest::addColumn<int>("twips");      // when not a percentage
        QTest::newRow("twips") << QByteArray("150") << -1.0 << 150;
        QTest::newRow("whole screen") << QByteArray("100") << 100.0 << 0;
        QTest::newRow("fraction of a percent") << QByteArray("2.5") << 2.5 << 0;
        QTest::newRow("default size request") << QByteArray("2") << -1.0 << 2;
        QTest::newRow("word") << QByteArray("wide") << -1.0 << 0;
        // Only four characters are read: 123456 becomes 1234, too large for a percentage, and is
        // kept as it stands.
        QTest::newRow("cut to four characters") << QByteArray("123456") << -1.0 << 1234;
        QTest::newRow("too wide for 16 bits") << QByteArray("9e99") << -1.0 << 0;
    }
    void windowSize() {
        QFETCH(QByteArray, value);
        QFETCH(double, percent);
        QFETCH(int, twips);
        load("[Windows]\nWidth=" + value + "\nHeight=" + value + "\n");
        if (percent >= 0) {
            QCOMPARE(App().StartupWidth, percentOf(Twips::ScreenWidth(), percent, 60));
            QCOMPARE(App().StartupHeight, percentOf(Twips::ScreenHeight(), percent, 1020));
        } else {
            QCOMPARE(App().StartupWidth, int16_t(twips));
            QCOMPARE(App().StartupHeight, int16_t(twips));
        }
    }

    void roundedNumbers_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("number");
        QTest::newRow("half to even down") << QByteArray("2.5") << 2;
        QTest::newRow("half to even up") << QByteArray("3.5") << 4;
        QTest::newRow("negative") << QByteArray("-1") << -1;
        QTest::newRow("trailing text") << QByteArray("3 windows") << 3;
        QTest::newRow("word") << QByteArray("none") << 0;
        // A value outside the 16-bit range gives 0; it is neither clamped nor wrapped.
        QTest::newRow("does not fit 16 bits") << QByteArray("1234567890123456789") << 0;
    }
    void roundedNumbers() {
        QFETCH(QByteArray, value);
        QFETCH(int, number);
        load("[Windows]\nStartup=" + value + "\n");
        QCOMPARE(App().StartupWindow, int16_t(number));
    }

    void magnificationList_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QList<double>>("expected");
        // Two characters, not counting blanks around them, are no list and bring the six defaults,
        // just as an empty value does. The three characters of 150 already make a list of one.
        QTest::newRow("two characters") << QByteArray("50") << listOf({32, 48, 96, 150, 200, 300});
        QTest::newRow("blanks around two")
            << QByteArray("  50  ") << listOf({32, 48, 96, 150, 200, 300});
        QTest::newRow("empty") << QByteArray("") << listOf({32, 48, 96, 150, 200, 300});
        QTest::newRow("one value") << QByteArray("150") << listOf({150});
        QTest::newRow("trailing comma") << QByteArray("32,48,") << listOf({32, 48});
        QTest::newRow("word inside") << QByteArray("32,48,abc,300") << listOf({32, 48, 0, 300});
        // An unreadable entry inside the list holds its place as 0, but at the end it is dropped
        // and its slot stays empty.
        QTest::newRow("last reads as zero") << QByteArray("32,48,abc") << listOf({32, 48});
        QTest::newRow("blanks and fractions")
            << QByteArray("25, 62.5 ,400") << listOf({25, 62.5, 400});
        QTest::newRow("more than ten")
            << QByteArray("1,2,3,4,5,6,7,8,9,10,11,12") << listOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        // Three commas separate four empty entries: the first three give 0 and the last is
        // dropped.
        QTest::newRow("commas only") << QByteArray(",,,") << listOf({0, 0, 0});
        // The number 10, its comma and 95 blanks take 98 characters. The read ends with the 99th,
        // the first digit of 20, so the second slot holds 2.
        QTest::newRow("cut by the buffer")
            << QByteArray("10," + QByteArray(95, ' ') + "20,30") << listOf({10, 2});
    }
    void magnificationList() {
        QFETCH(QByteArray, value);
        QFETCH(QList<double>, expected);
        load("[Windows]\nMagnificationList=" + value + "\n");
        QCOMPARE(listSlots(), expected);
    }

    void garbageGivesDefaults() {
        QByteArray garbage;
        // As 131 is odd, the bytes run through all 256 values before repeating, so zero bytes,
        // line ends and brackets are among them.
        for (int i = 0; i < 5000; ++i)
            garbage.append(char((i * 131 + 7) % 256));
        load(garbage + "\n[Windows]\nMagnificationList=" + QByteArray(1 << 20, ',') + "\n[Windows");
        QCOMPARE(App().ScaleMethod, int16_t(3));
        QCOMPARE(App().MagnificationSetting, 48.0f);
        // The section after the garbage is still found, and its commas yield more than ten empty
        // entries, so every slot holds 0 and the defaults do not apply.
        QCOMPARE(listSlots(), listOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }

    // Keys that other windows write and read back through the same rules.
    void programWrittenKeys() {
        load(QByteArray());
        QVERIFY(Profile::Write("Querydefault", "Field1", "3", folder.ini()));
        QCOMPARE(Profile::ReadNumber("QueryDefault", "Field1", "0", 5, folder.ini()), 3.0);
        // Replaces the whole file, so Field1 is gone. The key is found in spite of its different
        // case, like the section.
        folder.writeIni("[QUERYDEFAULT]\nfield2=4\n");
        QCOMPARE(Profile::ReadNumber("QueryDefault", "Field2", "1", 5, folder.ini()), 4.0);
        // The blank before the digit must not keep the value from being read as 1.
        QVERIFY(Profile::Write("EditSetup", "AutoDub", " 1", folder.ini()));
        QCOMPARE(Profile::ReadNumber("EditSetup", "AutoDub", "0", 5, folder.ini()), 1.0);
    }
};
FILOMAT_TEST(TestLoadSettings)
#include "tst_loadsettings.moc"
