/*
 * Checks the reading, splitting and replacing of text files, and the NextLine and NextWord helpers
 * that eat their way through buffers in Module1. Splitting is tested on whole texts and through
 * the streaming reader, which must agree. Failures arrive as FileFailure exceptions carrying the
 * system's error number, and a failed replacement must leave the old file as it was.
 */
#include "common/Module1.h"
#include "common/TextFile.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using textfile::FileFailure;

class TestTextFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("lines");
        using L = QList<QByteArray>;
        QTest::newRow("empty") << QByteArray() << L{};
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << L{"a", "b"};
        QTest::newRow("no final end") << QByteArray("a\r\nb") << L{"a", "b"};
        QTest::newRow("lone cr ends") << QByteArray("a\rb\r") << L{"a", "b"};
        // CR and CR LF end a line but LF alone does not, so the whole text is one line with both
        // LFs in it.
        QTest::newRow("lone lf stays") << QByteArray("a\nb\n") << L{"a\nb\n"};
        QTest::newRow("empty lines") << QByteArray("\r\n\r\nx") << L{"", "", "x"};
        // The first CR ends "a". The second forms a pair with the LF and ends an empty line.
        QTest::newRow("cr then crlf") << QByteArray("a\r\r\n") << L{"a", ""};
        // The length is given because a plain literal would stop at the NUL byte: five bytes go
        // in, three remain without the CR LF.
        QTest::newRow("nul inside") << QByteArray("a\0b\r\n", 5) << L{QByteArray("a\0b", 3)};
    }
    void splitLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, lines);
        QCOMPARE(textfile::splitLines(text), lines);
        // The streaming reader agrees with the whole-text split.
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        textfile::LineReader reader(buffer);
        QList<QByteArray> read;
        QByteArray line;
        while (reader.next(line))
            read.append(line);
        QCOMPARE(read, lines);
    }

    void readerSplitsCrLfAcrossChunks()
    {
        // A CR LF pair that straddles the reader's 64 KiB chunk boundary counts once.
        QByteArray text(64 * 1024, 'x');
        // The CR is byte 65535, the last of the first chunk, and the LF opens the second. The
        // first line is thus 65535 bytes long, and an LF not recognised as part of the pair would
        // show up as "\nnext".
        text[64 * 1024 - 1] = '\r';
        text.append("\nnext");
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        textfile::LineReader reader(buffer);
        QByteArray line;
        QVERIFY(reader.next(line));
        QCOMPARE(line.size(), 64 * 1024 - 1);
        QVERIFY(reader.next(line));
        QCOMPARE(line, QByteArray("next"));
        QVERIFY(!reader.next(line));
    }

    void trimRemovesBlanksOnly()
    {
        // Only spaces are cut from the ends. Tabs stay, and they also shield the spaces inside
        // them.
        QCOMPARE(textfile::trimBlanks(QByteArray("  \ta b\t  ")), QByteArray("\ta b\t"));
        QCOMPARE(textfile::trimBlanks(QByteArray("    ")), QByteArray());
    }

    void nextLineAndWord()
    {
        Module1 m;
        // Unlike splitLines, NextLine ends a line at CR LF only, so the single CR stays inside
        // "two\rx".
        m.TextBuffer = "one\r\ntwo\rx\r\n";
        QCOMPARE(NextLine(m), QByteArray("one"));
        QCOMPARE(NextLine(m), QByteArray("two\rx"));
        QCOMPARE(NextLine(m), QByteArray());
        QCOMPARE(m.TextBuffer, QByteArray());
        m.TextBuffer = "last";
        QCOMPARE(NextLine(m), QByteArray("last"));
        QVERIFY(m.TextBuffer.isEmpty());

        m.WordBuffer = "Date:   Mon,\t3 Jan";
        // The whole run of spaces after a word is removed with it, so the next call starts at a
        // letter. A tab does not separate words.
        QCOMPARE(NextWord(m), QByteArray("Date:"));
        QCOMPARE(m.WordBuffer, QByteArray("Mon,\t3 Jan"));
        QCOMPARE(NextWord(m), QByteArray("Mon,\t3"));
        QCOMPARE(NextWord(m), QByteArray("Jan"));
        QCOMPARE(NextWord(m), QByteArray());
        m.WordBuffer = " lead";
        // A leading space gives an empty word and is used up, so an empty result does not by
        // itself mean that the buffer is finished.
        QCOMPARE(NextWord(m), QByteArray());
        QCOMPARE(m.WordBuffer, QByteArray("lead"));
    }

    void replaceKeepsOldFileOnFailureAndPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.html"));
        textfile::replaceFile(path, "old");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        textfile::replaceFile(path, "new\r\n");
        QCOMPARE(textfile::readAll(path), QByteArray("new\r\n"));
        // The mask leaves out the user bits, 0x0700, which Qt fills in for whoever runs the test
        // and which were not set above.
        QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

        // Write permission is taken away from the file, not the folder: the replacement must
        // respect a read-only file even where the folder would allow a new one.
        QFile::setPermissions(path, QFile::ReadOwner);
        bool failed = false;
        try {
            textfile::replaceFile(path, "lost");
        } catch (const FileFailure &f) {
            failed = true;
            QVERIFY(f.number != 0);
            QVERIFY(!f.description.isEmpty());
        }
        QVERIFY(failed);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(textfile::readAll(path), QByteArray("new\r\n"));
        // Hidden files are counted too, so a temporary file left behind by either replacement
        // would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void failuresCarryPlatformError()
    {
        QTemporaryDir dir;
        try {
            textfile::readAll(dir.filePath(QStringLiteral("missing.txt")));
            QFAIL("no failure");
        } catch (const FileFailure &f) {
            QCOMPARE(f.number, ENOENT);
        }
        try {
            textfile::readAll(dir.path());
            QFAIL("no failure");
        } catch (const FileFailure &f) {
            // A directory is reported with its own error number instead of being read as an empty
            // file.
            QCOMPARE(f.number, EISDIR);
        }
    }
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
