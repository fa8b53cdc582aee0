// The joining's formats, each written and read back through its one home: the mail
// header description, one mail's header checked against it, the piece and page
// names, the date and time line, the page's body and the list line.
#include "joining/FileFormats.h"
#include "joining/MailHeader.h"

#include "common/TextFile.h"

#include <QtTest>

using joining::HeaderMatch;

namespace {

// A refusal only warns here and the header is still returned. Its HeaderCount is then 0, as
// descriptionRefused checks, so a caller can tell by that.
joining::MailHeader parsed(const QByteArray &text)
{
    joining::MailHeader header;
    const joining::MailHeaderFault fault = joining::ParseMailHeader(textfile::splitLines(text), header);
    if (fault.kind != joining::MailHeaderFault::Kind::None)
        qWarning("description refused");
    return header;
}

// The five digits of the sequence are set against the five words of a date such as "Mon, 14 Dec
// 2026 20:31:05". No month names are given, and the rows below read "Dec" with it.
const QByteArray kEnglish("Date: 03214\r\n\r\nSubject: Transkrypt czatu\r\nDate:\r\nFrom:\r\n\r\n");
// Twelve month names stand between the first line and the empty one. The tenth contains the single
// byte 0xBC, which is not valid UTF-8, so the round trip also covers names that are plain bytes.
const QByteArray
    kPolish("Data: 03214\r\nsty\r\nlut\r\nmar\r\nkwi\r\nmaj\r\ncze\r\nlip\r\nsie\r\nwrz\r\npa\xbc\r\nlis\r\n"
            "gru\r\n\r\nTemat: transkrypt czatu\r\nData:\r\nOd:\r\nDo:\r\n\r\n");

} // namespace

class TestFileFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void descriptionRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("english, no months") << kEnglish;
        QTest::newRow("polish months, date on the next line") << kPolish;
        QTest::newRow("blanks kept in header lines")
            << QByteArray("Date: 0321 4\r\n\r\nSubject:  x \r\n   \r\nDate:\r\n");
    }
    void descriptionRoundTrip()
    {
        QFETCH(QByteArray, text);
        const joining::MailHeader header = parsed(text);
        // Without this check a refused description could pass, since two empty readings would
        // agree with each other.
        QVERIFY(header.HeaderCount > 0);
        // The written text need not equal the given one; what must hold is that it reads back to
        // the same fields and that writing those again gives the same bytes.
        const QByteArray written = joining::MailHeaderText(header);
        const joining::MailHeader again = parsed(written);
        QCOMPARE(again.DateKey, header.DateKey);
        QCOMPARE(again.DateSequence, header.DateSequence);
        QCOMPARE(again.MonthsGiven, header.MonthsGiven);
        QCOMPARE(again.MonthNames, header.MonthNames);
        QCOMPARE(again.HeaderLines, header.HeaderLines);
        QCOMPARE(joining::MailHeaderText(again), written);
    }

    void descriptionRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("months");
        using K = joining::MailHeaderFault::Kind;
        QTest::newRow("empty") << QByteArray() << int(K::EmptyLine1) << 0;
        QTest::newRow("no sequence") << QByteArray("Date:\r\n\r\nS\r\n") << int(K::MissingSequence) << 0;
        // The digits 0 to 4 are accepted in the descriptions above; a 5 makes the whole sequence
        // bad.
        QTest::newRow("digit 5") << QByteArray("Date: 035\r\n\r\nS\r\n") << int(K::BadSequence) << 0;
        // The names a to k are eleven. The accepted descriptions give either none or twelve, and
        // the fault carries the count that was found.
        QTest::newRow("eleven months")
            << QByteArray("D: 1\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\n\r\nS\r\n")
            << int(K::MonthCount) << 11;
    }
    void descriptionRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, kind);
        QFETCH(int, months);
        joining::MailHeader header;
        // The 7 is there so that the 0 expected at the end proves that a refused parse resets the
        // count, not that it was never touched.
        header.HeaderCount = 7;
        const joining::MailHeaderFault fault = joining::ParseMailHeader(textfile::splitLines(text), header);
        QCOMPARE(int(fault.kind), kind);
        QCOMPARE(fault.months, months);
        QCOMPARE(header.HeaderCount, 0);
    }

    void headerMatch_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QByteArray>("mail"); // after the start line
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QByteArray>("when");
        using F = HeaderMatch::Fault;
        // The mail column leaves out the Subject line, which headerMatch puts in front. The zone
        // after the fifth word does not shift the time, and the text after the empty line plays no
        // part.
        QTest::newRow("read") << kEnglish
                              << QByteArray("Date: Mon, 14 Dec 2026 20:31:05 +0100\r\nFrom: x\r\n\r\nHi<br>\r\n")
                              << int(F::None) << QString() << QByteArray("2026-12-14_20_31_05");
        // "Data:" stands alone, so the date is taken from the line after it, and "Od:" is then
        // expected one line later. "gru" is the twelfth name of the description, hence month 12.
        QTest::newRow("date on its own line")
            << kPolish << QByteArray("Data:\r\nwt, 15 gru 2026 20:25:00\r\nOd: a\r\nDo: b\r\n\r\n") << int(F::None)
            << QString() << QByteArray("2026-12-15_20_25_00");
        // The date line matches, but the next one begins with "To:" where the description has
        // "From:"; the message quotes both.
        QTest::newRow("other line") << kEnglish << QByteArray("Date: Mon, 14 Dec 2026 20:31:05\r\nTo: x\r\n\r\n")
                                    << int(F::LineMismatch)
                                    << QStringLiteral("header line \"From:\" expected, \"To: x\" found")
                                    << QByteArray();
        // The same fault kind as a wrong line, but worded differently, because there is no line to
        // quote.
        QTest::newRow("mail ends") << kEnglish << QByteArray("Date: Mon, 14 Dec 2026 20:31:05") << int(F::LineMismatch)
                                   << QStringLiteral("the mail ends where its header line \"From:\" is expected")
                                   << QByteArray();
        // "Mon, 14 Dec" has three words for five digits.
        QTest::newRow("too short") << kEnglish << QByteArray("Date: Mon, 14 Dec\r\nFrom: x\r\n\r\n")
                                   << int(F::DateTooShort)
                                   << QStringLiteral("the date line \"Date: Mon, 14 Dec\" has fewer words than 03214")
                                   << QByteArray();
        // The description brings its own month names, so the English "Dec" is unknown although
        // kEnglish accepts it.
        QTest::newRow("unknown month") << kPolish << QByteArray("Data: wt, 15 Dec 2026 20:25:00\r\nOd:\r\nDo:\r\n\r\n")
                                       << int(F::UnknownMonth)
                                       << QStringLiteral("unknown month \"Dec\" in \"Data: wt, 15 Dec 2026 20:25:00\"")
                                       << QByteArray();
        // There are enough words and the month is known, yet February has no day 31, so the fault
        // appears only when the date is put together.
        QTest::newRow("unreadable") << kEnglish << QByteArray("Date: Mon, 31 Feb 2026 20:31:05\r\nFrom: x\r\n\r\n")
                                    << int(F::DateUnreadable)
                                    << QStringLiteral("the date in \"Date: Mon, 31 Feb 2026 20:31:05\" does not read")
                                    << QByteArray();
        // Both header lines match the mail. The fault lies in the description, whose key "Date:"
        // is not among its own header lines.
        QTest::newRow("no date line") << QByteArray("Date: 03214\r\n\r\nSubject: x\r\nFrom:\r\n")
                                      << QByteArray("From: y\r\n") << int(F::NoDateLine)
                                      << QStringLiteral("no date line (Date:)") << QByteArray();
    }
    void headerMatch()
    {
        QFETCH(QByteArray, description);
        QFETCH(QByteArray, mail);
        QFETCH(int, fault);
        QFETCH(QString, problem);
        QFETCH(QByteArray, when);
        const joining::MailHeader header = parsed(description);
        // The start line is the description's first header line, here at index 0, which is the
        // position handed to MatchMailHeader.
        QList<QByteArray> lines{header.HeaderLines.first()};
        lines += textfile::splitLines(mail);
        const HeaderMatch match = joining::MatchMailHeader(header, lines, 0);
        QCOMPARE(int(match.fault), fault);
        QCOMPARE(joining::HeaderMatchProblem(header, match), problem);
        // Rows that expect a fault leave this column empty, so the date is compared only where one
        // was read.
        if (!when.isEmpty())
            QCOMPARE(joining::PieceStampOf(match.when), when);
        // The reading from a source of lines gives the same, with the end read as endText.
        qsizetype at = 1;
        // This form is given no start index: its source begins with the line after the start line,
        // which is why at starts at 1. Faults and the number of lines read must still agree with
        // the first form.
        const HeaderMatch streamed = joining::MatchMailHeader(
            header,
            [&](QByteArray &line) {
                // False tells the reader that the mail has ended; line is left untouched, so the
                // end text checked below does not come from here.
                if (at >= lines.size())
                    return false;
                line = lines.at(at++);
                return true;
            },
            "!!! End");
        QCOMPARE(int(streamed.fault), fault);
        QCOMPARE(streamed.linesRead, match.linesRead);
        if (match.mailEnded)
            QCOMPARE(streamed.line, QByteArray("!!! End"));
    }

    void dateTimeLine_data()
    {
        QTest::addColumn<QByteArray>("stamp");
        QTest::newRow("evening") << QByteArray("2026-12-14_20_31_05");
        QTest::newRow("midnight") << QByteArray("2000-01-01_00_00_00");
    }
    void dateTimeLine()
    {
        QFETCH(QByteArray, stamp);
        const QByteArray line = joining::DateTimeLine(stamp);
        // A date and time line also counts as an utterance, so code that tells the two apart has
        // to try ReadDateTimeLine as well.
        QVERIFY(joining::IsUtterance(line));
        QByteArray day, time;
        QVERIFY(joining::ReadDateTimeLine(line, day, time));
        QCOMPARE(day, stamp.left(10));
        // The stamp "2026-12-14_20_31_05" splits into its first ten bytes for the day and its last
        // eight, "20_31_05", which the line shows as "20:31:05".
        QByteArray expectedTime = stamp.right(8);
        expectedTime.replace('_', ':');
        QCOMPARE(time, expectedTime);
        // One byte more or less is an utterance like any other.
        QVERIFY(!joining::ReadDateTimeLine(line.chopped(5) + " ==<br>", day, time));
        // A colour that differs in one digit is enough to refuse the line. The copy is needed
        // because replace changes its object and line is const.
        QVERIFY(!joining::ReadDateTimeLine(QByteArray(line).replace("#ff00ff", "#ff00fe"), day, time));
    }

    void pageNames_data()
    {
        QTest::addColumn<QByteArray>("stamp");
        QTest::addColumn<bool>("byStamp");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("by day") << QByteArray("2026-12-14_20_31_05") << false << 0 << "czat-2026-12-14.html";
        QTest::newRow("by day, _2") << QByteArray("2026-12-14_20_31_05") << false << 2 << "czat-2026-12-14_2.html";
        QTest::newRow("by stamp") << QByteArray("2026-12-14_20_31_05") << true << 0 << "czat-2026-12-14_20_31_05.html";
    }
    void pageNames()
    {
        QFETCH(QByteArray, stamp);
        QFETCH(bool, byStamp);
        QFETCH(int, number);
        QFETCH(QString, name);
        const QString prefix = QStringLiteral("czat-");
        // Number 0 stands for a name without a suffix, so it goes through PageFileName; 2 gives
        // "_2" through NumberedPageName.
        const QString made = number == 0 ? joining::PageFileName(prefix, stamp, byStamp)
                                         : joining::NumberedPageName(prefix, stamp, byStamp, number);
        QCOMPARE(made, name);
        // The prefix ends in a hyphen, but the ids given to ParsePageName do not.
        const std::optional<joining::PageName> read = joining::ParsePageName(made, {QStringLiteral("czat")});
        QVERIFY(read);
        QCOMPARE(read->id, QStringLiteral("czat"));
        QCOMPARE(read->day, QDate(2026, 12, 14));
        QCOMPARE(read->number, number);
        // A name made from the day alone must come back with an invalid time, not with midnight,
        // or the two kinds could not be told apart.
        QCOMPARE(read->time.isValid(), byStamp);
        if (byStamp)
            QCOMPARE(read->time, QTime(20, 31, 5));
    }

    void notPageNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("other id") << "gg-2026-12-14.html";
        QTest::newRow("no day") << "czat-2026-12.html";
        // Number 0 already means no suffix, so a written "_0" is refused.
        QTest::newRow("_0") << "czat-2026-12-14_0.html";
        // The three groups have the form of a time, but hour 25 does not exist; the next row does
        // the same for the day.
        QTest::newRow("bad time") << "czat-2026-12-14_25_00_00.html";
        QTest::newRow("feb 30") << "czat-2026-02-30.html";
        QTest::newRow("index") << "index.html";
    }
    void notPageNames()
    {
        QFETCH(QString, name);
        QVERIFY(!joining::ParsePageName(name, {QStringLiteral("czat")}));
    }

    void bFileName()
    {
        const joining::MailDateTime when{QDate(2026, 12, 14), QTime(20, 31, 5)};
        const QByteArray name = joining::BFileName(when);
        QCOMPARE(name, QByteArray("B-2026-12-14_20_31_05.txt"));
        // The stamp comes back out of the name without "B-" and ".txt", in the same form that
        // PieceStampOf gives.
        QCOMPARE(joining::BFileStamp(name), joining::PieceStampOf(when));
        // The name has 2 + 19 + 4 = 25 bytes, and the shortest length allowed must not exceed
        // that, or real names would fall below it.
        QVERIFY(name.size() >= joining::kShortestBFileName);
    }

    void pageBody_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("end");
        const QByteArray date1 = joining::DateTimeLine("2026-12-14_20_31_05");
        const QByteArray date2 = joining::DateTimeLine("2026-12-14_21_00_00");
        QTest::newRow("two pieces") << "<html>\r\n<body>\r\na<br>\r\nb<br>\r\n" + date1 + "\r\nc<br>\r\n" + date2 +
                                           "\r\n</body>\r\n</html>\r\n"
                                    << 2 << 7;
        // With nothing before the first utterance the body starts at 0 and ends after the date
        // line at 1.
        QTest::newRow("no header") << "a<br>\r\n" + date1 + "\r\n" << 0 << 2;
        // The utterance alone does not make a body: without a date line both bounds are 0, an
        // empty range.
        QTest::newRow("no date line") << QByteArray("<html>\r\na<br>\r\n</html>\r\n") << 0 << 0;
    }
    void pageBody()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, first);
        QFETCH(int, end);
        const joining::PageBody body = joining::FindPageBody(textfile::splitLineViews(page));
        QCOMPARE(body.first, qsizetype(first));
        QCOMPARE(body.end, qsizetype(end));
    }

    void listLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QByteArray>("name");
        // This row joins writer and reader. The number comes back as the bytes "12", not as an
        // integer.
        QTest::newRow("as written") << joining::ListLine(12, "A-1.txt") << true << QByteArray("12")
                                    << QByteArray("A-1.txt");
        // Leading blanks are passed over, and what follows the name is ignored.
        QTest::newRow("report line") << QByteArray("  3 B-2026-12-14_20_31_05.txt  20  a<br>") << true
                                     << QByteArray("3") << QByteArray("B-2026-12-14_20_31_05.txt");
        // A missing name is no error: the entry is read and its name is empty.
        QTest::newRow("number only") << QByteArray("7") << true << QByteArray("7") << QByteArray();
        // The number must begin with a digit, so a plus sign makes the whole line unread.
        QTest::newRow("signed") << QByteArray("+1 A-1.txt") << false << QByteArray() << QByteArray();
        QTest::newRow("report heading") << QByteArray("= A-1.txt -> 2") << false << QByteArray() << QByteArray();
        // Only a blank can end the number, so the tab leaves "1" joined to what follows and the
        // line is refused.
        QTest::newRow("tab is no blank") << QByteArray("1\tA-1.txt") << false << QByteArray() << QByteArray();
    }
    void listLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, read);
        QFETCH(QByteArray, number);
        QFETCH(QByteArray, name);
        const std::optional<joining::ListEntry> entry = joining::ReadListLine(line);
        QCOMPARE(bool(entry), read);
        // An unread line has no entry to look into, so the empty columns of those rows are never
        // compared.
        if (entry) {
            QCOMPARE(entry->number, number);
            QCOMPARE(entry->name, name);
        }
    }
};

QTEST_GUILESS_MAIN(TestFileFormats)
#include "tst_fileformats.moc"
