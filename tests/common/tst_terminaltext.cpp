/*
 * Checks how text is made harmless to print on a terminal: control characters become a visible
 * backslash, x and two hex digits. The QString form escapes line breaks too, while the byte form
 * works on Windows-1250 text and keeps each CR LF pair as a line end.
 */
#include "common/TerminalText.h"

#include <QtTest>

class TestTerminalText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void escaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("terminal title") << QStringLiteral("01 \x1b]0;owned\x07 Start")
                                        << QStringLiteral("01 \\x1b]0;owned\\x07 Start");
        QTest::newRow("clear screen") << QStringLiteral("\x1b[2J\x1b[H") << QStringLiteral("\\x1b[2J\\x1b[H");
        QTest::newRow("line breaks") << QStringLiteral("a\r\nb\nc\rd") << QStringLiteral("a\\x0d\\x0ab\\x0ac\\x0dd");
        QTest::newRow("tab and delete") << QStringLiteral("a\tb\x7f") << QStringLiteral("a\\x09b\\x7f");
        // The character is joined on separately because a hex escape in a literal takes every hex
        // digit after it, and would swallow the 31.
        QTest::newRow("C1 control sequence introducer")
            << QString(QChar(0x9b)) + QStringLiteral("31m") << QStringLiteral("\\x9b31m");
        // A backslash already in the text is not doubled, so escaped text cannot be turned back
        // unambiguously.
        QTest::newRow("letters and backslash stay")
            << QStringLiteral("Zażółć \\x1b gęślą") << QStringLiteral("Zażółć \\x1b gęślą");
    }
    void escaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(terminaltext::escaped(text), expected);
    }

    void escapedLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("line ends stay") << QByteArray("1 B-x.txt 2/2->2 a<br>\r\nTotal\r\n")
                                        << QByteArray("1 B-x.txt 2/2->2 a<br>\r\nTotal\r\n");
        QTest::newRow("escape inside a line") << QByteArray("1 B-x.txt 1/1->1 \x1b]2;x\x07<br>\r\n")
                                              << QByteArray("1 B-x.txt 1/1->1 \\x1b]2;x\\x07<br>\r\n");
        // Only the pair counts as a line end. A CR or LF standing alone is escaped like other
        // control characters.
        QTest::newRow("lone LF and lone CR") << QByteArray("a\nb\rc\r\n") << QByteArray("a\\x0ab\\x0dc\r\n");
        QTest::newRow("CR at the end") << QByteArray("a\r") << QByteArray("a\\x0d");
        QTest::newRow("undefined code page bytes")
            << QByteArray("\x81\x83\x88\x90\x98") << QByteArray("\\x81\\x83\\x88\\x90\\x98");
        // Four of these bytes lie between 0x80 and 0x9F but are letters in Windows-1250, so the
        // check must go by the decoded character and not by the byte's value.
        QTest::newRow("Polish letters stay")
            << QByteArray("\x9c\x9f\x8c\x8f\xb9\xea") << QByteArray("\x9c\x9f\x8c\x8f\xb9\xea");
    }
    void escapedLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(terminaltext::escapedLines(bytes), expected);
    }
};

QTEST_GUILESS_MAIN(TestTerminalText)
#include "tst_terminaltext.moc"
