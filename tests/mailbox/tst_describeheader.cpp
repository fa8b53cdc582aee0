// The mail header description found from saved mails: stage A to B reads each sample
// under the description exactly as under a description written by hand, and a file
// that does not show enough gets no description.
#include "joining/Joining.h"
#include "joining/JoiningFixture.h"
#include "joining/MailHeader.h"
#include "mailbox/DescribeHeader.h"

#include <QtTest>

using namespace mailbox;

// Checks describeHeader, which works out a mail header description from saved mails, mostly by
// feeding its result to stage A to B and looking at what comes out. Sample files are joined twice,
// under the found description and under one written by hand, and both runs must agree in report
// and pieces. Mails built in the code then cover noisy files, where some mails are left out with a
// reason, and files that are refused with a text and an empty description. The fixture f holds the
// working files and is set up anew around each test row, while runs within a row share its files.
class TestDescribeHeader : public QObject {
    Q_OBJECT
    JoiningFixture f;

    // Stage A to B on the sample under an MH: its report and every piece file.
    QByteArray joinUnder(const QByteArray &mh, const QString &sample)
    {
        // RunA is given no description as an argument, so the description under test has to be on
        // disk before the call.
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), mh);
        // Pieces of an earlier run in the same row would otherwise be gathered below as if this
        // run had made them: describesTheSamples calls this function twice.
        for (const QString &piece : f.dataFiles(QStringLiteral("B-*")))
            QFile::remove(piece);
        const QString name = QStringLiteral("A-") + sample;
        f.writeData(name, JoiningFixture::fixture(QStringLiteral("describe/") + sample));
        joining::StageIO io;
        io.text = "1 " + name.toLatin1() + "\r\n";
        // A stopped run gives a text beginning with "stopped" in place of a report. The caller
        // must rule that out, because two runs stopped for the same reason would compare as equal.
        if (joining::RunA(f.m, *f.platform, io))
            return "stopped: " + io.message.toUtf8();
        QByteArray all = io.text;
        // The name of a piece goes in before its content, so that a difference in the number, the
        // names or the bytes of the pieces shows up in one comparison of the whole text.
        for (const QString &piece : f.dataFiles(QStringLiteral("B-*")))
            all += "== " + piece.toLatin1() + "\r\n" + f.readData(piece);
        return all;
    }

    // Writes the description to the fixed file and reads it back with the joining's own loader, so
    // that two descriptions can be compared by the values the loader makes of them and not by
    // their bytes.
    joining::MailHeader load(const QByteArray &mh)
    {
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), mh);
        joining::MailHeader h;
        joining::LoadMailHeader(f.m, *f.platform, h);
        return h;
    }

private Q_SLOTS:
    // Qt Test calls init and cleanup around each data row, so files written for one sample are
    // gone or renewed before the next.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void describesTheSamples_data()
    {
        QTest::addColumn<QString>("sample");
        // The number of transcript mails, which is also the number of B files the join must make;
        // others counts the mails that are not transcripts, such as the personal letter in the
        // first sample.
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("others");
        QTest::newRow("English, after a personal letter") << QStringLiteral("english") << 2 << 1;
        QTest::newRow("long English form") << QStringLiteral("long-english") << 2 << 0;
        QTest::newRow("Polish genitive months") << QStringLiteral("polish") << 2 << 0;
        QTest::newRow("date on the line after its key") << QStringLiteral("next-line") << 2 << 0;
        QTest::newRow("numeric date") << QStringLiteral("numeric") << 2 << 0;
        QTest::newRow("Polish nominative capitals") << QStringLiteral("nominative") << 2 << 0;
    }
    void describesTheSamples()
    {
        QFETCH(QString, sample);
        QFETCH(int, pieces);
        QFETCH(int, others);
        // A sample is a pair of files with one base name: the saved mails in .txt and the
        // description written by hand in .zvt.
        const QString saved = sample + QStringLiteral(".txt");
        const Description d =
            describeHeader(textfile::splitLines(JoiningFixture::fixture(QStringLiteral("describe/") + saved)));
        QCOMPARE(d.missing, QString());
        QCOMPARE(d.mails, pieces);
        QCOMPARE(d.others, others);

        const QByteArray byHand =
            JoiningFixture::fixture(QStringLiteral("describe/") + sample + QStringLiteral(".zvt"));
        const QByteArray joinByHand = joinUnder(byHand, saved);
        // Without this check a description by hand that stops the stage could let the comparison
        // below pass on two equal error texts.
        QVERIFY2(!joinByHand.startsWith("stopped"), joinByHand.constData());
        // Has to come before the second joinUnder, which removes these pieces and writes its own.
        QCOMPARE(f.dataFiles(QStringLiteral("B-*")).size(), pieces);
        QCOMPARE(joinUnder(d.mh, saved), joinByHand);

        // The month names the mails do not show are completed in the same form.
        const joining::MailHeader described = load(d.mh);
        const joining::MailHeader hand = load(byHand);
        QCOMPARE(described.MonthsGiven, hand.MonthsGiven);
        // Month names are counted from 1, so the loop runs from 1 to 12 and leaves index 0 out.
        for (int k = 1; k <= 12; ++k)
            QCOMPARE(described.MonthNames[k], hand.MonthNames[k]);
        QVERIFY(f.platform->messages.isEmpty());
    }

    void saysWhatIsMissing_data()
    {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("missing");
        QTest::newRow("no transcript mail")
            << crlfLines({"Subject: hello", "Date: Mon, 3 Jan 2005 20:15:07 +0100", "", "See you."})
            << QStringLiteral("no transcript mail: no mail header with a date followed by lines ending with <br>");
        // The dates start with 03 01 and 04 01, so both numbers could be a day or a month. A value
        // such as 13 in one of the places would settle it.
        QTest::newRow("day or month")
            << crlfLines({"Subject: chat", "Date: 03 01 2005 20:15", "", "a<br>", "Subject: chat",
                          "Date: 04 01 2005 20:15", "", "b<br>"})
            << QStringLiteral("the numeric dates cannot tell the day from the month: no mail shows a day above 12");
        // "mar" is the short form of March in English and in Polish alike, so this one mail leaves
        // two sets of month names possible.
        QTest::newRow("English or Polish abbreviation")
            << crlfLines({"Subject: chat", "Date: 3 mar 2005 20:15", "", "a<br>"})
            << QStringLiteral("the month words (mar) fit more than one form of month names; a mail of another "
                              "month would decide");
        QTest::newRow("12-hour clock")
            << crlfLines({"Subject: chat", "Sent: Monday, January 3, 2005 8:15 PM", "", "a<br>"})
            << QStringLiteral("the dates use a 12-hour clock (AM/PM), which stage A to B cannot read");
        // Both headers have three lines, so the count does not tell them apart; the third line
        // does. With one mail of each shape there is no majority to follow.
        QTest::newRow("headers of two shapes")
            << crlfLines({"Subject: chat", "Date: 3 Jan 2005 20:15", "To: me", "", "a<br>", "Subject: chat",
                          "Date: 4 Jan 2005 20:15", "Cc: you", "", "b<br>"})
            << QStringLiteral("the headers of the transcript mails differ: \"To: me\" in one mail, \"Cc: you\" in "
                              "another");
        // Subject and date differ between the two mails, and a start line must read the same in
        // all the transcript mails.
        QTest::newRow("no shared line")
            << crlfLines({"Subject: chat one", "Date: 3 Jan 2005 20:15", "", "a<br>", "Subject: chat two",
                          "Date: 4 Jan 2005 20:15", "", "b<br>"})
            << QStringLiteral("no header line is the same in every transcript mail, to start each mail");
        // The letter shares its first line with the transcript but has no line ending with <br>.
        // Leaving it out needs at least two agreeing transcript mails, and here there is one.
        QTest::newRow("start line also in a letter")
            << crlfLines({"From: chat", "Date: 2 Jan 2005 10:00", "", "hello", "From: chat", "Date: 3 Jan 2005 20:15",
                          "", "a<br>"})
            << QStringLiteral("too few transcript mails agree (1) to leave out the mail at line 1: it holds no "
                              "utterance; stage A to B makes an empty piece of it");
    }
    // Noisy files: the description is found from the mails that agree (all of them, or
    // the clear majority of two thirds and at least two). Every mail left out is named
    // with its line and why, and stage A to B under the description reports it or makes
    // an empty piece of it, and reads every mail before it right: each piece begins with
    // its mail's first utterance, with no header or document head glued to it.
    void noisyFilesAreDescribed_data()
    {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QByteArray>("mh");
        QTest::addColumn<QStringList>("leftOut");
        QTest::addColumn<bool>("reported");
        // One mail for file() below. The members have defaults, so a row names just the leading
        // ones up to the one it changes: {"20:10:00", {}, false} is an ordinary mail without its
        // To line.
        struct Mail {
            const char *time;
            QList<QByteArray> extra{};
            bool withTo = true;
            QList<QByteArray> head{};
            QList<QByteArray> body{"piotr: hi<br>"};
            const char *month = "Jan";
            QList<QByteArray> tail{};
        };
        const auto file = [](std::initializer_list<Mail> mails) {
            QList<QByteArray> lines;
            for (const Mail &m : mails) {
                lines +=
                    {"Subject: chat transcript", QByteArray("Date: Mon, 3 ") + m.month + " 2005 " + m.time + " +0100",
                     "From: chat@example.pl"};
                lines += m.extra;
                if (m.withTo)
                    lines.append("To: operator@example.pl");
                lines.append(QByteArray());
                lines += m.head;
                // An empty body drops this utterance as well, so that the mail holds no transcript
                // at all. Otherwise it is the first utterance, and the test looks for its "anna:
                // at " at the start of the pieces.
                if (!m.body.isEmpty())
                    lines.append(QByteArray("anna: at ") + m.time + "<br>");
                lines += m.body;
                lines += m.tail;
            }
            // join puts line ends between the lines only, so the last line needs one of its own,
            // or a text appended after this one would run into it.
            return lines.join("\r\n") + "\r\n";
        };
        const QByteArray plain =
            crlfLines({"Date: 03214", "", "Subject: chat transcript", "Date:", "From:", "To:", ""});
        // The stage's own words follow this in the text found, so the expected texts hold just the
        // beginning.
        const QString reports = QStringLiteral("; stage A to B reports it: ");
        const QByteArray html = "<html><head><title>Pod Lipa</title></head><body bgcolor=\"#FFFFFF\">";

        QTest::newRow("one with an extra header line")
            << file({{"20:00:00"}, {"20:10:00"}, {"20:20:00", {"X-Spam: yes"}}, {"20:30:00"}}) << plain
            << QStringList{QStringLiteral("the mail at line 15: its header has 5 lines where the others have 4") +
                           reports}
            << true;
        QTest::newRow("one lacking a header line")
            << file({{"20:00:00"}, {"20:10:00", {}, false}, {"20:20:00"}, {"20:30:00"}}) << plain
            << QStringList{QStringLiteral("the mail at line 8: its header has 3 lines where the others have 4") +
                           reports}
            << true;
        QTest::newRow("two of seven")
            << file({{"20:00:00", {"X-Spam: yes"}},
                     {"20:10:00"},
                     {"20:20:00", {"X-Spam: no"}},
                     {"20:30:00"},
                     {"20:40:00"},
                     {"20:50:00"},
                     {"20:55:00"}})
            << plain
            << QStringList{QStringLiteral("the mail at line 1: its header has 5 lines where the others have 4") +
                               reports,
                           QStringLiteral("the mail at line 16: its header has 5 lines where the others have 4") +
                               reports}
            << true;
        QTest::newRow("one with a damaged date")
            << file({{"20:00:00"}, {"20:10:00"}, {"20:20:00", {}, true, {}, {"piotr: hi<br>"}, "Jxn"}, {"20:30:00"}})
            << plain << QStringList{QStringLiteral("the mail at line 15: its date cannot be read") + reports} << true;
        // The header of this mail is in order, so the stage does not report it: it goes on and
        // writes an empty piece, hence false in the last column.
        QTest::newRow("one with an empty transcript")
            << file({{"20:00:00"}, {"20:10:00"}, {"20:20:00", {}, true, {}, {}}, {"20:30:00"}}) << plain
            << QStringList{QStringLiteral(
                   "the mail at line 15: it holds no utterance; stage A to B makes an empty piece of it")}
            << false;
        QTest::newRow("the start line quoted in a letter after them")
            << file({{"20:00:00"}, {"20:10:00"}, {"20:20:00"}, {"20:30:00"}}) +
                   crlfLines({"From: friend@example.pl", "Date: Mon, 3 Jan 2005 21:00:00 +0100", "Subject: Re: chat",
                              "", "Look at this", "Subject: chat transcript", "Date: Mon, 3 Jan 2005 20:00:00 +0100",
                              "", "What do you think?"})
            << plain << QStringList{QStringLiteral("the mail at line 34: its line 34 repeats the start line") + reports}
            << true;
        // A head that is the same in the mails becomes part of the description, after the empty
        // line that ends the header fields.
        QTest::newRow("a document head before the transcript")
            << file({{"20:00:00", {}, true, {html}, {"piotr: hi<br>"}, "Jan", {"</body></html>"}},
                     {"20:10:00", {}, true, {html}, {"piotr: hi<br>"}, "Jan", {"</body></html>"}},
                     {"20:20:00", {}, true, {html}, {"piotr: hi<br>"}, "Jan", {"</body></html>"}}})
            << plain + html + "\r\n"
            << QStringList{} << false;
        // The titles differ from the minutes on, 20:00 against 20:10, so the description keeps
        // that line just as far as the mails agree: "<head><title>chat at 20:".
        QTest::newRow("a document head over three lines")
            << file({{"20:00:00", {}, true, {"<html>", "<head><title>chat at 20:00</title></head>", "<body>"}},
                     {"20:10:00", {}, true, {"<html>", "<head><title>chat at 20:10</title></head>", "<body>"}}})
            << plain + crlfLines({"<html>", "<head><title>chat at 20:", "<body>"}) << QStringList{} << false;
        QTest::newRow("one without the document head the others have")
            << file({{"20:00:00", {}, true, {html}},
                     {"20:10:00", {}, true, {html}},
                     {"20:20:00"},
                     {"20:30:00", {}, true, {html}}})
            << plain + html + "\r\n"
            << QStringList{QStringLiteral("the mail at line 17: it has 0 lines between its header and its first "
                                          "utterance where the others have 1") +
                           reports}
            << true;
        // The Subject line also stands between two utterances here, so it cannot mark where a mail
        // begins. The From line, which is the same in both mails and is not quoted, takes its
        // place in the expected description.
        QTest::newRow("the start line quoted inside a transcript")
            << crlfLines({"Subject: chat transcript", "From: chat@example.pl", "Date: Mon, 3 Jan 2005 20:00:00 +0100",
                          "", "anna: at 20:00:00<br>", "Subject: chat transcript", "piotr: hi<br>",
                          "Subject: chat transcript", "From: chat@example.pl", "Date: Mon, 3 Jan 2005 20:10:00 +0100",
                          "", "anna: at 20:10:00<br>"})
            << crlfLines({"Date: 03214", "", "From: chat@example.pl", "Date:", ""}) << QStringList{} << false;
    }
    void noisyFilesAreDescribed()
    {
        QFETCH(QByteArray, saved);
        QFETCH(QByteArray, mh);
        QFETCH(QStringList, leftOut);
        QFETCH(bool, reported);
        const Description d = describeHeader(textfile::splitLines(saved));
        QCOMPARE(d.missing, QString());
        QCOMPARE(d.mh, mh);
        QCOMPARE(d.leftOut.size(), leftOut.size());
        // Compares beginnings, since a reported mail's text goes on with the message of the stage,
        // which the rows do not spell out.
        for (qsizetype i = 0; i < leftOut.size(); ++i)
            QVERIFY2(d.leftOut.at(i).startsWith(leftOut.at(i)) && d.leftOut.at(i).size() >= leftOut.at(i).size(),
                     qPrintable(d.leftOut.at(i)));

        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), d.mh);
        f.writeData(QStringLiteral("A-noisy.txt"), saved);
        joining::StageIO io;
        io.text = "1 A-noisy.txt\r\n";
        joining::RunA(f.m, *f.platform, io);
        // A report line starting with "=! " is the sign that the stage met a mail it could not
        // read under the description. It must be there exactly when the row says so.
        QVERIFY2(io.text.contains("\r\n=! ") == reported, io.text.constData());
        const QStringList pieces = f.dataFiles(QStringLiteral("B-*"));
        // A mail that stage A to B reports ends its reading of the file.
        if (!reported)
            QCOMPARE(pieces.size(), d.mails + d.leftOut.size()); // an empty piece for each mail left out
        for (const QString &piece : pieces) {
            const QByteArray text = f.readData(piece);
            // An empty piece is allowed, as a mail without utterances gives one. Any other piece
            // must start with the first utterance, which shows that no header or head line was
            // taken into the text.
            QVERIFY2(text.isEmpty() || text.startsWith("anna: at "), text.constData());
            QVERIFY2(!text.contains("X-Spam") && !text.contains("To: ") && !text.contains("<html") &&
                         !text.contains("Date:"),
                     text.constData());
        }
    }

    // Without a clear majority the file is refused, naming the two kinds of mail.
    void noClearMajorityIsRefused()
    {
        const auto mail = [](const char *time, const char *extra) {
            return crlfLines({"Subject: chat transcript"}) + "Date: Mon, 3 Jan 2005 " + time + " +0100\r\n" + extra +
                   "\r\n\r\nanna: hi<br>\r\n";
        };
        // Two mails against two is half, short of the two thirds needed, so neither kind may be
        // left out in favour of the other.
        const Description d =
            describeHeader(textfile::splitLines(mail("20:00:00", "To: me") + mail("20:10:00", "To: me") +
                                                mail("20:20:00", "Cc: you") + mail("20:30:00", "Cc: you")));
        QCOMPARE(d.mh, QByteArray());
        QVERIFY(d.leftOut.isEmpty());
        QCOMPARE(d.missing, QStringLiteral("the transcript mails are of two kinds, and a description of either would "
                                           "read only its own: 2 mails like the mail at line 1, 2 like the mail at "
                                           "line 11; keep each kind in a file of its own"));
    }

    void saysWhatIsMissing()
    {
        QFETCH(QByteArray, saved);
        QFETCH(QString, missing);
        const Description d = describeHeader(textfile::splitLines(saved));
        QCOMPARE(d.missing, missing);
        // A refusal must not come with a half-made description that a caller could save.
        QCOMPARE(d.mh, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestDescribeHeader)
#include "tst_describeheader.moc"
