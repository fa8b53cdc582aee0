/*
 * Takes the GG conversion through its whole chain: LoadFile turns an input into a list of names,
 * SpeakersFromList reads such a list back, and ConvertGG writes the page with those speakers. The
 * folder rows run the chain and compare bytes, while the remaining tests take LoadFile,
 * PossiblyAddName and SpeakersFromList singly. They share one temporary directory that lives as
 * long as the test object, so a file left by one row is still there for the next and has to be
 * overwritten.
 */
#include "gg/GGConversion.h"

#include "support/TestFolders.h"
#include <QDir>
#include <QTemporaryDir>

#include <QtTest>

// Each folder of data holds a GG input (gg.txt), the name list it gives (list.txt),
// optionally the list as the user edited it (names.txt), and the page lines (page.txt).
class TestGGConversion : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void conversion_data() { testfolders::addFolderRows(QStringLiteral(ZORVIK_TEST_DATA)); }
    void conversion()
    {
        QFETCH(QString, folder);
        const QString input = folder + QStringLiteral("/gg.txt");
        const QByteArray list = gg::LoadFile(input);
        QCOMPARE(list, textfile::readAll(folder + QStringLiteral("/list.txt")));
        const QString edited = folder + QStringLiteral("/names.txt");
        // Without names.txt the list that LoadFile has just made goes straight back in, as if the
        // user had accepted it unchanged.
        const QByteArray names = QFileInfo::exists(edited) ? textfile::readAll(edited) : list;
        {
            // Truncate matters because each folder row writes the same page.html; the block ends
            // the file object's life before the page is read back.
            textfile::OutputFile page(path("page.html"), textfile::OutputFile::Truncate);
            gg::ConvertGG(gg::GGTags{}, gg::SpeakersFromList(names), input, page);
            page.close();
        }
        QCOMPARE(textfile::readAll(path("page.html")), textfile::readAll(folder + QStringLiteral("/page.txt")));
    }

    void loadFileLists_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("list");
        // The odd lines are "", "" and "X"; the second empty one is a duplicate, so two entries
        // remain.
        QTest::newRow("empty odd line listed once") << QByteArray("\r\na\r\n\r\nb\r\nX\r\n") << QByteArray("\r\nX\r\n");
        QTest::newRow("blank-led odd line gives empty word") << QByteArray(" X 1\r\na\r\n") << QByteArray("\r\n");
        QTest::newRow("letter case counts") << QByteArray("x\r\n1\r\nX\r\n2\r\n") << QByteArray("x\r\nX\r\n");
        // The word runs to the first blank, so the tab and the 1 belong to it and only " 2" is cut
        // off.
        QTest::newRow("tab is no separator") << QByteArray("X\t1 2\r\n") << QByteArray("X\t1\r\n");
        QTest::newRow("lone lf stays in the line") << QByteArray("X\ny\r\nz\r\n") << QByteArray("X\ny\r\n");
        QTest::newRow("empty input") << QByteArray() << QByteArray();
    }
    void loadFileLists()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, list);
        textfile::replaceFile(path("in.txt"), input);
        QCOMPARE(gg::LoadFile(path("in.txt")), list);
    }

    void missingInputGivesEmptyList() { QCOMPARE(gg::LoadFile(path("none.txt")), QByteArray()); }

    void inputThatIsNoFileCountsAsMissing()
    {
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("dir.txt")));
        QCOMPARE(gg::LoadFile(path("dir.txt")), QByteArray());
    }

    void unreadableInputThrows()
    {
        // On Linux this file opens, but reading from its start fails because address 0 is not
        // mapped.
        if (!QFile::exists(QStringLiteral("/proc/self/mem")))
            QSKIP("needs a file that opens but cannot be read");
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path("mem.txt")));
        QVERIFY_THROWS_EXCEPTION(textfile::FileFailure, gg::LoadFile(path("mem.txt")));
    }

    void namesAndAliases_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("alias");
        QTest::newRow("name alone") << QByteArray("Ola") << QByteArray("Ola") << QByteArray("Ola");
        // The first blank ends the name and the run of three is dropped, but the two blanks inside
        // the alias stay.
        QTest::newRow("alias with blanks")
            << QByteArray("X   Ann  Smith") << QByteArray("X") << QByteArray("Ann  Smith");
        QTest::newRow("tab stays in the name") << QByteArray("X\tY") << QByteArray("X\tY") << QByteArray("X\tY");
    }
    void namesAndAliases()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, alias);
        QList<gg::Speaker> speakers;
        gg::PossiblyAddName(speakers, line);
        // An empty line must add nothing, which the size of 1 below confirms.
        gg::PossiblyAddName(speakers, QByteArray());
        QCOMPARE(speakers.size(), 1);
        QCOMPARE(speakers[0].name, name);
        QCOMPARE(speakers[0].alias, alias);
    }

    void listLinesAreTrimmedAndEmptyOnesSkipped()
    {
        // The second line is empty once trimmed, so B becomes the second speaker, not the fourth.
        const QList<gg::Speaker> speakers = gg::SpeakersFromList("  A  a1 \r\n   \r\n\r\nB\r\n");
        QCOMPARE(speakers.size(), 2);
        QCOMPARE(speakers[0].alias, QByteArray("a1"));
        QCOMPARE(speakers[1].name, QByteArray("B"));
    }
};

QTEST_GUILESS_MAIN(TestGGConversion)
#include "tst_ggconversion.moc"
