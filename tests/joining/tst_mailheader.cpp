/*
 * Checks how LoadMailHeader reads the mail header description: a first line with a date key and a
 * digit sequence, an optional block of month names closed by a blank line, then the header lines.
 * Each case writes its own description into the fixed-files directory, loads it and compares the
 * resulting MailHeader with the messages shown and, for refusals, the log. A description that is
 * refused must leave no header lines and a count of 0. The fixture is set up anew for each test
 * and each data row, so messages and log entries never carry over.
 */
#include "JoiningFixture.h"
#include "joining/MailHeader.h"

#include <QtTest>

#include <cerrno>
#include <cstring>

class TestMailHeader : public QObject {
    Q_OBJECT
    JoiningFixture f;

    joining::MailHeader load(const QByteArray &mh)
    {
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), mh);
        joining::MailHeader header;
        // A stale count on purpose: the refused cases expect 0, which shows that the loader resets
        // the field itself rather than relying on a fresh struct.
        header.HeaderCount = 99;
        joining::LoadMailHeader(f.m, *f.platform, header);
        return header;
    }

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("mh");
        QTest::addColumn<QString>("second"); // empty: no message at all
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("Line 1 is empty");
        QTest::newRow("blank line 1") << QByteArray("   \r\n\r\nSubject: x\r\n") << QStringLiteral("Line 1 is empty");
        QTest::newRow("one word") << QByteArray("  Date:  \r\n\r\nSubject: x\r\n")
                                  << QStringLiteral("Line 1, Missing date sequence\r\n  Date:  ");
        QTest::newRow("tab is no separator") << QByteArray("Date:\t03214\r\n\r\nSubject: x\r\n")
                                             << QStringLiteral("Line 1, Missing date sequence\r\nDate:\t03214");
        QTest::newRow("letter in sequence")
            << QByteArray("Date: 0321x\r\n\r\nSubject: x\r\n")
            << QStringLiteral("Line 1, Date sequence string must consist of numbers 0-4\r\nDate: 0321x");
        QTest::newRow("digit 5") << QByteArray("Date: 5\r\n\r\nSubject: x\r\n")
                                 << QStringLiteral(
                                        "Line 1, Date sequence string must consist of numbers 0-4\r\nDate: 5");
        // Only the second word is checked as the sequence, yet the message quotes the whole line,
        // "extra" included.
        QTest::newRow("hyphen") << QByteArray("Date: 0-3 extra\r\n\r\nSubject: x\r\n")
                                << QStringLiteral(
                                       "Line 1, Date sequence string must consist of numbers 0-4\r\nDate: 0-3 extra");
        QTest::newRow("one month") << QByteArray("Data: 03214\r\nstyczen\r\n\r\nSubject: x\r\n")
                                   << QStringLiteral("Months count = 1");
        QTest::newRow("header lines taken for months")
            << QByteArray("Date: 03214\r\nSubject: x\r\nDate:\r\nFrom:\r\n") << QStringLiteral("Months count = 3");
        QTest::newRow("eleven months") << QByteArray(
                                              "Data: 03214\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11"
                                              "\r\n\r\nSubject: x\r\n")
                                       << QStringLiteral("Months count = 11");
        // Fourteen names are given but 13 is reported, as counting stops at the first name too
        // many.
        QTest::newRow("more than twelve")
            << QByteArray(
                   "Data: 03214\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n\r\nS")
            << QStringLiteral("Months count = 13");
        QTest::newRow("nothing after the month block") << QByteArray("Date: 03214\r\n\r\n") << QString();
        // Twelve names are a valid count, so nothing is reported, but the file ends before any
        // header line and the count stays 0.
        QTest::newRow("twelve months then the end")
            << QByteArray("Data: 03214\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n")
            << QString();
    }
    void refused()
    {
        QFETCH(QByteArray, mh);
        QFETCH(QString, second);
        const joining::MailHeader header = load(mh);
        QCOMPARE(header.HeaderCount, 0);
        QVERIFY(header.HeaderLines.isEmpty());
        if (second.isEmpty()) {
            QVERIFY(f.platform->messages.isEmpty());
            return;
        }
        QCOMPARE(f.platform->messages.size(), 1);
        const QString text = QStringLiteral("File: ") + f.m.MHPath + QStringLiteral("\r\n") + second;
        QCOMPARE(f.platform->messages.at(0).text, text);
        QCOMPARE(f.platform->messages.at(0).icon, Platform::Icon::Warning);
        // Compares the whole log, so a second entry for the same refusal would fail as well.
        QCOMPARE(f.readData(QStringLiteral("Zorvik.log")),
                 f.logEntry((QStringLiteral("=! ") + text + QStringLiteral("\r\n!!\r\n")).toLatin1()));
    }

    // Does not go through load(), which would create the very file that has to be missing.
    void missingFileIsAnError()
    {
        joining::MailHeader header;
        header.HeaderCount = 5;
        joining::LoadMailHeader(f.m, *f.platform, header);
        QCOMPARE(header.HeaderCount, 0);
        QCOMPARE(f.platform->messages.size(), 1);
        QCOMPARE(f.platform->lastText(), QString::fromLocal8Bit(std::strerror(ENOENT)) + QStringLiteral(" (") +
                                             QString::number(ENOENT) +
                                             QStringLiteral(")\r\nOpening Mail Header\r\nFile: ") + f.m.MHPath);
    }

    void wordsOfLineOne()
    {
        const joining::MailHeader header = load("   Date:    03214   extra\r\n\r\nSubject: chat transcript\r\n");
        QCOMPARE(header.DateKey, QByteArray("Date:"));
        QCOMPARE(header.DateSequence, QByteArray("03214"));
        QVERIFY(!header.MonthsGiven);
        QCOMPARE(header.HeaderLines, QList<QByteArray>{"Subject: chat transcript"});
        QCOMPARE(header.HeaderCount, 1);
        QVERIFY(f.platform->messages.isEmpty());
    }

    void monthNamesTrimmedHeaderLinesKept()
    {
        // The blank inside "0321 4" ends the sequence, so the 4 is dropped and four digits are
        // accepted.
        QByteArray mh = "Data: 0321 4\r\n";
        const char *months[] = {"  stycznia ", "lutego",   "marca",    "kwietnia",     "maja",      "czerwca",
                                "lipca",       "sierpnia", "wrzesnia", "pazdziernika", "listopada", " grudnia"};
        for (const char *name : months)
            mh += QByteArray(name) + "\r\n";
        // The line of three blanks closes the month block just as an empty one does. After "Data:"
        // come two empty lines, which bring the header lines to four.
        mh += "   \r\nTemat: czat \r\nData:\r\n\r\n\r\n";
        const joining::MailHeader header = load(mh);
        QVERIFY(header.MonthsGiven);
        QCOMPARE(header.MonthNames[1], QByteArray("stycznia"));
        // Month names are indexed from 1, so December is at 12.
        QCOMPARE(header.MonthNames[12], QByteArray("grudnia"));
        QCOMPARE(header.DateSequence, QByteArray("0321"));
        // Trailing blanks and the empty lines at the end are header lines too.
        QCOMPARE(header.HeaderLines, (QList<QByteArray>{"Temat: czat ", "Data:", "", ""}));
        QCOMPARE(header.HeaderCount, 4);
    }
};

QTEST_GUILESS_MAIN(TestMailHeader)
#include "tst_mailheader.moc"
