/*
 * Checks reading and writing of an ini file, byte for byte where writing is concerned. Reads go
 * through a buffer of a given length: ReadBuffer returns it whole with its NUL and padding, and
 * ReadText and ReadNumber give the text or number taken from it. Writes change one line or add
 * what is missing, and must leave all other bytes alone or, on failure, the whole file. The tests
 * share one folder and one ini path; init() deletes that file, so each test and data row starts
 * without it.
 */
#include "system/profile.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestProfile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString ini() const { return dir.filePath("filomat.ini"); }

private slots:
    // Removes the ini file only. Other files and folders a test makes stay until the end, which
    // matters to tests that list the folder.
    void init() { QFile::remove(ini()); }

    void buffer() {
        const QString nul(QChar(0));
        // Missing file: the default, cut to one less than the buffer, then NUL and blanks.
        QCOMPARE(Profile::ReadBuffer("Windows", "Width", "75", 5, ini()), "75" + nul + "  ");
        QCOMPARE(Profile::ReadBuffer("Windows", "Width", "123456", 5, ini()), "1234" + nul);
        // With room for one character only the NUL fits, and with no room not even that.
        QCOMPARE(Profile::ReadBuffer("Windows", "Width", "75", 1, ini()), nul);
        QCOMPARE(Profile::ReadBuffer("Windows", "Width", "75", 0, ini()), QString());
        // The text ends at the NUL and loses its outer blanks; the blank between "ab" and "c"
        // stays.
        QCOMPARE(Profile::TextRule("  ab c" + nul + "   "), QString("ab c"));
        QCOMPARE(Profile::NumberRule(" 48" + nul + "  "), 48.0);
        QCOMPARE(Profile::NumberRule("x" + nul), 0.0);
    }

    void read_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("[Windows]\nWidth=150\n") << "Windows"
                               << "Width" << 5 << "150";
        QTest::newRow("case of names") << QByteArray("[querydefault]\nFIELD1=3\n") << "QueryDefault"
                                       << "Field1" << 5 << "3";
        // Blanks around the header's name, the key and the value are dropped, but the one inside
        // "7 5" is part of the value.
        QTest::newRow("blanks around")
            << QByteArray("  [ Windows ]  \n  Width  =  7 5  \n") << "Windows"
            << "Width" << 10 << "7 5";
        QTest::newRow("crlf") << QByteArray("[A]\r\nk=v\r\n[B]\r\nk=w\r\n") << "B"
                              << "k" << 10 << "w";
        QTest::newRow("first duplicate wins") << QByteArray("[A]\nk=1\nk=2\n[A]\nk=3\n") << "A"
                                              << "k" << 5 << "1";
        // The search must go on past the first [A], which lacks the key, to the later [a], which
        // matches regardless of case.
        QTest::newRow("later duplicate section") << QByteArray("[A]\nx=1\n[B]\n[a]\nk=3\n") << "A"
                                                 << "k" << 5 << "3";
        QTest::newRow("other section") << QByteArray("[B]\nk=1\n") << "A"
                                       << "k" << 5 << "dflt";
        QTest::newRow("key before any section") << QByteArray("k=1\n[A]\n") << "A"
                                                << "k" << 5 << "dflt";
        // Of the 11 places one goes to the NUL, which leaves the 10 characters of "/very/long".
        QTest::newRow("cut by the buffer")
            << QByteArray("[Database]\nDatabase=/very/long/path/archive.db\n") << "Database"
            << "Database" << 11 << "/very/long";
        // A key that is present but empty gives an empty text, not the default.
        QTest::newRow("empty value") << QByteArray("[A]\nk=\n") << "A"
                                     << "k" << 5 << "";
        QTest::newRow("comment not a key") << QByteArray("[A]\n;k=1\nk=2\n") << "A"
                                           << "k" << 5 << "2";
        // Unless the three mark bytes are skipped, the first line does not start with "[" and its
        // section is missed.
        QTest::newRow("utf-8 mark at the start") << QByteArray("\xEF\xBB\xBF[A]\r\nk=v\r\n") << "A"
                                                 << "k" << 5 << "v";
        QTest::newRow("no final newline") << QByteArray("[A]\nk=tail") << "A"
                                          << "k" << 10 << "tail";
        QTest::newRow("unclosed header") << QByteArray("[A]\nk=1\n[B\nk=2\n") << "A"
                                         << "k" << 5 << "1";
        // The length is given because the bytes contain a NUL, at which the constructor would
        // otherwise stop.
        QTest::newRow("NUL ends a value") << QByteArray("[A]\nk=ab\0cd\n", 12) << "A"
                                          << "k" << 9 << "ab";
        // The byte FC followed by "l" is not valid UTF-8, so the value is taken as Latin-1. The
        // next row holds the same word as valid UTF-8, and both must read alike.
        QTest::newRow("latin-1 value") << QByteArray("[A]\nk=M\xfcller\n") << "A"
                                       << "k" << 10 << QString::fromUtf8("M\xc3\xbcller");
        QTest::newRow("utf-8 value") << QByteArray("[A]\nk=M\xc3\xbcller\n") << "A"
                                     << "k" << 10 << QString::fromUtf8("M\xc3\xbcller");
    }
    void read() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(int, length);
        QFETCH(QString, text);
        writeFile(ini(), file);
        // The default "dflt" occurs in none of the files, so it shows that the key was not found.
        QCOMPARE(Profile::ReadText(section, key, "dflt", length, ini()), text);
    }

    void readNeverFails() {
        QByteArray garbage;
        // 7919 is odd, so every run of 256 steps yields each byte value once, NUL and line ends
        // included.
        for (int i = 0; i < 70000; ++i)
            garbage.append(char((i * 7919) % 256));
        // A value of 1 MiB with another key behind it, to see that a very long line does not hide
        // what follows.
        QByteArray huge = "[A]\nk=" + QByteArray(1 << 20, 'x') + "\nn=5";
        for (const QByteArray& bytes :
             {garbage, huge, QByteArray("[A"), QByteArray("\r\r\n=\n[]")}) {
            writeFile(ini(), bytes);
            // The buffer has its full length whatever the file holds. The ReadNumber call after it
            // only has to return.
            QCOMPARE(Profile::ReadBuffer("A", "zz", "d", 5, ini()).size(), 5);
            Profile::ReadNumber("A", "k", "0", 5, ini());
        }
        // Written again because the loop ended with a different file.
        writeFile(ini(), huge);
        QCOMPARE(Profile::ReadNumber("A", "n", "0", 5, ini()), 5.0);
        // A length of 5 leaves four characters of the long value.
        QCOMPARE(Profile::ReadText("A", "k", "", 5, ini()), QString("xxxx"));
        // A folder in place of the file reads as a missing file.
        QCOMPARE(Profile::ReadText("A", "k", "d", 5, dir.path()), QString("d"));
    }

    void write_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        const QByteArray file = "; settings\n[Windows]\nWidth = 75\nHeight=90\n\n[Print]\n"
                                "junk line\nLeftOffset=0\n";
        // The names match regardless of case, but the file's own spelling "Width" is kept. The
        // blanks around its "=" are not.
        QTest::newRow("own line only")
            << file << "WINDOWS"
            << "width"
            << "150"
            << QByteArray("; settings\n[Windows]\nWidth=150\nHeight=90\n\n[Print]\n"
                          "junk line\nLeftOffset=0\n");
        // The new key goes right after Height, before the blank line that separates the sections.
        QTest::newRow("key added at end of its section")
            << file << "Windows"
            << "State"
            << "2"
            << QByteArray("; settings\n[Windows]\nWidth = 75\nHeight=90\nState=2\n\n[Print]\n"
                          "junk line\nLeftOffset=0\n");
        // A blank line is put before the new header, and an empty value still gets its "List="
        // line.
        QTest::newRow("section added at end")
            << file << "Querydefault"
            << "List"
            << "" << QByteArray(file + "\n[Querydefault]\nList=\n");
        // The new line takes the file's CRLF ending, and the value's leading blank is stored as
        // given.
        QTest::newRow("crlf kept") << QByteArray("[A]\r\nk=1\r\n") << "A"
                                   << "j"
                                   << " 1" << QByteArray("[A]\r\nk=1\r\nj= 1\r\n");
        QTest::newRow("crlf new section") << QByteArray("[A]\r\nk=1\r\n") << "B"
                                          << "j"
                                          << "x" << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\nj=x\r\n");
        // The last line needs a line end before the new key can follow, but the file still ends
        // without one.
        QTest::newRow("no final newline") << QByteArray("[A]\nk=1") << "A"
                                          << "j"
                                          << "2" << QByteArray("[A]\nk=1\nj=2");
        // Changes the same duplicate that reading returns; otherwise a written value could not be
        // read back.
        QTest::newRow("first duplicate changed") << QByteArray("[A]\nk=1\nk=2\n") << "a"
                                                 << "K"
                                                 << "3" << QByteArray("[A]\nk=3\nk=2\n");
        // The bytes are not valid UTF-8 and must come back unchanged, so the file cannot simply be
        // decoded and encoded again.
        QTest::newRow("garbage kept") << QByteArray("\x01\x02\xff\n[A\n[A]\nk=1\n", 15) << "A"
                                      << "k"
                                      << "9" << QByteArray("\x01\x02\xff\n[A\n[A]\nk=9\n", 15);
    }
    void write() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        writeFile(ini(), before);
        QVERIFY(Profile::Write(section, key, value, ini()));
        QCOMPARE(readFile(ini()), after);
        // Reading drops outer blanks, so the stored " 1" comes back as "1".
        QCOMPARE(Profile::ReadText(section, key, "dflt", 100, ini()), value.trimmed());
    }

    void writeCreatesFile() {
        QVERIFY(Profile::Write("Database", "Database", "/data/archive.db", ini()));
        QVERIFY(Profile::Write("Database", "Table", "Letters", ini()));
        QCOMPARE(readFile(ini()),
                 QByteArray("[Database]\nDatabase=/data/archive.db\nTable=Letters\n"));
        // Expects no other visible file in the shared folder, so this test has to run before those
        // that leave "plain" and "locked" there.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"filomat.ini"});
    }

    void writeFailureLeavesNothing() {
        // A missing folder, and a regular file where the folder should be.
        QVERIFY(!Profile::Write("A", "k", "1", dir.filePath("missing/filomat.ini")));
        writeFile(dir.filePath("plain"), "x");
        QVERIFY(!Profile::Write("A", "k", "1", dir.filePath("plain/filomat.ini")));
        // A value that would break its line is refused; the file stays as it was.
        writeFile(ini(), "[A]\nk=1\n");
        // Stored as it is, the line break would start a new section in the file.
        QVERIFY(!Profile::Write("A", "k", "1\n[B]", ini()));
        QCOMPARE(readFile(ini()), QByteArray("[A]\nk=1\n"));

        // An unwritable folder (only meaningful when permissions are enforced for us).
        QDir(dir.path()).mkdir("locked");
        const QString locked = dir.filePath("locked");
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(locked + "/probe");
        // Creating a file is the real test of the permissions, as a privileged user can do it in
        // spite of the mode.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            // QSKIP leaves the function, so the folder must be made writable first or it would
            // stay locked.
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("permissions are not enforced for this user");
        }
        QVERIFY(!Profile::Write("A", "k", "1", locked + "/filomat.ini"));
        // Hidden files are included, so a temporary left by the failed write would be seen.
        QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList());
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Several keys go in one replacement: all of them, in order, or none.
    void writeAllOrNothing() {
        writeFile(ini(), "; kept\n[A]\nk=1\n");
        // "new" comes after the entry for B but still lands in [A], ahead of the new section. The
        // blanks around "y" are stored.
        QVERIFY(Profile::WriteAll({{"A", "k", "2"}, {"B", "x", " y "}, {"A", "new", ""}}, ini()));
        QCOMPARE(readFile(ini()), QByteArray("; kept\n[A]\nk=2\nnew=\n\n[B]\nx= y \n"));

        const QByteArray before = readFile(ini());
        QString why;
        // The first entry could be stored by itself; the line break in the second must hold back
        // both.
        QVERIFY(!Profile::WriteAll({{"A", "k", "3"}, {"A", "broken", "a\nb"}}, ini(), &why));
        QCOMPARE(why, QString("the name or value of A/broken cannot be stored"));
        QCOMPARE(readFile(ini()), before);

        QDir(dir.path()).mkdir("folder.ini");
        QVERIFY(!Profile::WriteAll({{"A", "k", "3"}}, dir.filePath("folder.ini"), &why));
        QCOMPARE(why, QString("it is a folder"));
        // The replacement must not have put a file inside the folder either.
        QCOMPARE(
            QDir(dir.filePath("folder.ini")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList());
    }

    void readOnlyFileKept() {
        writeFile(ini(), "[A]\nk=1\n");
        // The folder stays writable, so a rename over the file would succeed. Write has to respect
        // the file's own mode to refuse.
        QFile::setPermissions(ini(), QFile::ReadOwner);
        QFile probe(ini());
        // Opening for reading and writing does not truncate, so the contents survive the probe
        // even when it succeeds.
        const bool enforced = !probe.open(QIODevice::ReadWrite);
        probe.close();
        if (enforced) {
            QVERIFY(!Profile::Write("A", "k", "2", ini()));
            QCOMPARE(readFile(ini()), QByteArray("[A]\nk=1\n"));
        }
        // Made writable again before the skip, which leaves the function.
        QFile::setPermissions(ini(), QFile::ReadOwner | QFile::WriteOwner);
        if (!enforced) QSKIP("permissions are not enforced for this user");
    }
};
FILOMAT_TEST(TestProfile)
#include "tst_profile.moc"
