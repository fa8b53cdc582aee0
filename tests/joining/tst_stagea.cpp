/*
 * Exercises the step that cuts mail files named "A-…" into dated "B-…" piece files and replaces
 * the list of inputs with a report. Most tests prepare a header description and mail files through
 * the shared fixture, call RunA with a StageIO, and then check the report, status message,
 * selection, message boxes, log and files left behind. The date parser, the list reader and the
 * directory listing are also called directly. Relative file names must resolve to the fixture's
 * data directory, because the tests mix fixture calls with plain QFile and QDir calls.
 */
#include "JoiningFixture.h"
#include "joining/FileList.h"
#include "joining/Joining.h"
#include "joining/MailDate.h"

#include <QFile>
#include <QtTest>

// Qt Test pairs a slot with its rows by name: mails() runs once per row of mails_data(), so both
// must be renamed together. Column names must likewise match the QFETCH variables.
class TestStageA : public QObject {
    Q_OBJECT
    JoiningFixture f;

    // Returns the description as bytes, so a test can write it out unchanged or put it in a row
    // beside variants.
    static QByteArray workedMH() { return JoiningFixture::fixture(QStringLiteral("worked-a/Zorvik_MH.zvt")); }

    // True means the run needs attention, not just that it broke off: a run that finishes without
    // making a piece returns true as well.
    bool run(joining::StageIO &io) { return joining::RunA(f.m, *f.platform, io); }

private Q_SLOTS:
    // Runs before every data row too, and so does cleanup(), so rows can reuse names such as
    // A-1.txt without seeing each other's pieces or log.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void workedExample()
    {
        // The description and the mail go to different directories: fixed files in filesDir, A and
        // B files in dataDir.
        f.copyFixture(QStringLiteral("worked-a/Zorvik_MH.zvt"), f.filesDir);
        f.copyFixture(QStringLiteral("worked-a/A-1.txt"), f.dataDir);
        joining::StageIO io;
        // The text is input and output at once: the numbered list goes in, and the report takes
        // its place.
        io.text = "1 A-1.txt\r\n";
        QStringList seen;
        io.progress = [&](const QString &name) { seen.append(name); };
        QVERIFY(!run(io));
        const QByteArray report = JoiningFixture::fixture(QStringLiteral("worked-a/report.txt"));
        QCOMPARE(io.text, report);
        QVERIFY(io.textChanged);
        QVERIFY(io.finished);
        // The message reads "A files -> pieces": one mail file gave two pieces.
        QCOMPARE(io.message, QStringLiteral("1 -> 2"));
        QCOMPARE(seen, QStringList{QStringLiteral("A-1.txt")});
        // A piece is named after its mail's date and time, so 3 Jan 2005 20:15:07 becomes
        // B-2005-01-03_20_15_07.txt.
        for (const char *piece : {"B-2005-01-03_20_15_07.txt", "B-2005-01-03_21_00_30.txt"})
            QCOMPARE(f.readData(QLatin1String(piece)),
                     JoiningFixture::fixture(QStringLiteral("worked-a/") + QLatin1String(piece)));
        QVERIFY(f.platform->messages.isEmpty());
        // The log holds the A file's report; the empty line after it is the window's.
        QCOMPARE(f.readData(QStringLiteral("Zorvik.log")), f.logEntry(report.chopped(2)));
    }

    void reportsOfSeveralFilesNumberOn()
    {
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), workedMH());
        f.copyFixture(QStringLiteral("worked-a/A-1.txt"), f.dataDir);
        // A-0.txt is listed second but sorts first, so the test shows both that files are handled
        // in sorted order and that the list's own numbers are ignored.
        f.writeData(QStringLiteral("A-0.txt"), crlfLines({"Subject: chat transcript",
                                                          "Date: Sun, 2 Jan 2005 10:00:00 +0100", "From: x", "x<br>"}));
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n2 A-0.txt\r\n";
        QVERIFY(!run(io));
        // Piece numbers run on across files: A-0.txt takes 1 and A-1.txt goes on with 2 and 3.
        // After the name come the count of finished transcript lines and the first of them.
        QCOMPARE(io.text, crlfLines({"= A-0.txt -> 1", "1 B-2005-01-02_10_00_00.txt  1  x<br>", "", "= A-1.txt -> 2",
                                     "2 B-2005-01-03_20_15_07.txt  2  anna: hello<br>",
                                     "3 B-2005-01-03_21_00_30.txt  3  ewa: one<br>", ""}));
        QCOMPARE(io.message, QStringLiteral("2 -> 3"));
    }

    // Each row is one A file read with the worked example's header description
    // (or the row's own); the report and the one piece file it names are checked.
    void mails_data()
    {
        QTest::addColumn<QByteArray>("mh");
        QTest::addColumn<QByteArray>("mail");
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QByteArray>("piece"); // content of the piece file named "B-2005-01-03_20_15_07.txt"

        const QByteArray mh = workedMH();
        // A complete header that fits the worked description. The zone "+0100" is a sixth word
        // beyond the five the date sequence names, and it is ignored.
        const QByteArray head =
            crlfLines({"Subject: chat transcript", "Date: Mon, 3 Jan 2005 20:15:07 +0100", "From: someone"});
        // Start of the report for exactly one piece; a row appends the line count and the first
        // transcript line.
        const QByteArray one = "= A-1.txt -> 1\r\n1 B-2005-01-03_20_15_07.txt  ";

        // Header lines are compared in order, each as the beginning of a mail line. The "?" line
        // gives what was expected, the "=" line what stood there.
        QTest::newRow("header line differs")
            << mh << crlfLines({"Subject: chat transcript", "Date: Mon, 3 Jan 2005 20:15:07", "To: x", "a<br>"})
            << crlfLines({"= A-1.txt -> 0", "=! Line ? From:", "=! Line = To: x"}) << QByteArray();
        // With no line left to quote, the report shows a fixed marker instead. Its spelling is
        // part of the compared text.
        QTest::newRow("file ends inside the header")
            << mh << crlfLines({"Subject: chat transcript", "Date: Mon, 3 Jan 2005 20:15:07"})
            << crlfLines({"= A-1.txt -> 0", "=! Line ? From:", "=! Line = !!! End od file"}) << QByteArray();
        // Each digit of the sequence 03214 gives the role of the date word at its place: 0 skip, 3
        // day, 2 month, 1 year, 4 time. "Mon, 3 Jan" has three words where five are needed.
        QTest::newRow("date record too short")
            << mh << crlfLines({"Subject: chat transcript", "Date: Mon, 3 Jan", "From: x", "a<br>"})
            << crlfLines(
                   {"= A-1.txt -> 0", "=! Date record too short (5 fields expected: 03214), Line = Date: Mon, 3 Jan"})
            << QByteArray();
        // When nothing follows the date prefix, the next line supplies the value and the header
        // comparison goes on after it, here with "From:".
        QTest::newRow("value on the next line")
            << mh
            << crlfLines({"Subject: chat transcript", "Date:", "Mon, 3 Jan 2005 20:15:07 +0100", "From: x", "a<br>"})
            << one + crlfLines({"1  a<br>"}) << crlfLines({"a<br>"});
        // The leading blank alone makes the difference from the row above: the line is refused as
        // too short although five words can be seen. The report quotes it with its blank.
        QTest::newRow("value on the next line begins with a blank")
            << mh << crlfLines({"Subject: chat transcript", "Date:", " Mon, 3 Jan 2005 20:15:07", "From: x"})
            << crlfLines({"= A-1.txt -> 0",
                          "=! Date record too short (5 fields expected: 03214), Line =  Mon, 3 Jan 2005 20:15:07"})
            << QByteArray();
        // After the arrow the report lists the values as they were assigned, in the order year,
        // month, day, time, which shows how the sequence was applied.
        QTest::newRow("month 99") << mh
                                  << crlfLines({"Subject: chat transcript", "Date: Mon, 3 99 2005 20:15:07", "From: x"})
                                  << crlfLines(
                                         {"= A-1.txt -> 0",
                                          "=! Date Error, Line = Date: Mon, 3 99 2005 20:15:07 -> 2005 99 3 20:15:07"})
                                  << QByteArray();
        // 033214 names the day twice: the words 9 and 3 both go to it, and the later one wins,
        // giving 2005-01-03.
        QTest::newRow("a digit twice keeps the later word")
            << QByteArray("Date: 033214\r\n\r\nSubject: chat transcript\r\nDate:\r\nFrom:\r\n")
            << crlfLines({"Subject: chat transcript", "Date: Mon, 9 3 Jan 2005 20:15:07", "From: x", "a<br>"})
            << one + crlfLines({"1  a<br>"}) << crlfLines({"a<br>"});
        // The description's "From: " is not trimmed, so a mail line "From:" is too short to begin
        // with it.
        QTest::newRow("header line keeps its trailing blank")
            << QByteArray("Date: 03214\r\n\r\nSubject: chat transcript\r\nDate:\r\nFrom: \r\n")
            << crlfLines({"Subject: chat transcript", "Date: Mon, 3 Jan 2005 20:15:07", "From:", "a<br>"})
            << crlfLines({"= A-1.txt -> 0", "=! Line ? From: ", "=! Line = From:"}) << QByteArray();
        // An empty line in the header description is no wildcard: it accepts a line of blanks
        // only. Compared as a plain prefix it would accept everything, which the next row rules
        // out.
        QTest::newRow("empty header line takes a blank line")
            << QByteArray("Date: 03214\r\n\r\nSubject: chat transcript\r\nDate:\r\n\r\n")
            << crlfLines({"Subject: chat transcript", "Date: Mon, 3 Jan 2005 20:15:07", "   ", "a<br>"})
            << one + crlfLines({"1  a<br>"}) << crlfLines({"a<br>"});
        QTest::newRow("empty header line refuses text")
            << QByteArray("Date: 03214\r\n\r\nSubject: chat transcript\r\nDate:\r\n\r\n")
            << crlfLines({"Subject: chat transcript", "Date: Mon, 3 Jan 2005 20:15:07", " x", "a<br>"})
            << crlfLines({"= A-1.txt -> 0", "=! Line ? ", "=! Line =  x"}) << QByteArray();
        // Without a 4 in the sequence the time stays empty, which the date parser refuses. The
        // blank at the end of the expected line is where the time would stand.
        QTest::newRow("no time in the sequence")
            << QByteArray("Date: 0321\r\n\r\nSubject: chat transcript\r\nDate:\r\nFrom:\r\n") << head
            << crlfLines(
                   {"= A-1.txt -> 0", "=! Date Error, Line = Date: Mon, 3 Jan 2005 20:15:07 +0100 -> 2005 Jan 3 "})
            << QByteArray();

        // Twelve month names may follow the sequence line, and their position gives the month:
        // "sty" comes first and stands for 1. The date prefix comes from the description too, here
        // "Data:".
        QByteArray polish = "Data: 03214\r\n";
        for (const char *name : {"sty", "lut", "mar", "kwi", "maj", "cze", "lip", "sie", "wrz", "paz", "lis", "gru"})
            polish += QByteArray(name) + "\r\n";
        polish += "\r\nTemat: czat\r\nData:\r\n";
        QTest::newRow("month name of the description")
            << polish << crlfLines({"Temat: czat", "Data: pon, 3 sty 2005 20:15:07", "a<br>"})
            << one + crlfLines({"1  a<br>"}) << crlfLines({"a<br>"});
        // Names given by the description must match in exact letter case, unlike the built-in
        // English ones.
        QTest::newRow("month name in other letter case")
            << polish << crlfLines({"Temat: czat", "Data: pon, 3 STY 2005 20:15:07", "a<br>"})
            << crlfLines({"= A-1.txt -> 0", "=! Unknown month: STY (03214), Line = Data: pon, 3 STY 2005 20:15:07"})
            << QByteArray();
        // Once a description brings its own names, the English ones no longer count.
        QTest::newRow("English name refused when names are given")
            << polish << crlfLines({"Temat: czat", "Data: pon, 3 Jan 2005 20:15:07", "a<br>"})
            << crlfLines({"= A-1.txt -> 0", "=! Unknown month: Jan (03214), Line = Data: pon, 3 Jan 2005 20:15:07"})
            << QByteArray();

        // Lines are joined with one blank until one ends in <br>. The empty line between "anna: a"
        // and "long one<br>" therefore leaves two blanks, while empty lines before "b<br>" leave
        // nothing. The unfinished "</body>" at the end is dropped, so the count is 2.
        QTest::newRow("lines joined until <br>")
            << mh << head + crlfLines({"<html><body>", "anna: a", "", "long one<br>", "", "", "b<br>", "</body>"})
            << one + crlfLines({"2  <html><body> anna: a  long one<br>"})
            << crlfLines({"<html><body> anna: a  long one<br>", "b<br>"});
        // The header alone is enough to create the piece: its file exists but is empty, the count
        // is 0 and the first-line field is blank.
        QTest::newRow("capital <BR> ends nothing")
            << mh << head + crlfLines({"a<BR>", "b<BR>"}) << one + crlfLines({"0  "}) << QByteArray();
        QTest::newRow("lines before the first mail ignored")
            << mh << crlfLines({"a<br>", "From: x"}) + head + crlfLines({"b<br>"}) << one + crlfLines({"1  b<br>"})
            << crlfLines({"b<br>"});
        // Both mails are reported and counted, but they share one file name, so the second piece
        // replaces the first and only one file remains.
        QTest::newRow("same date twice: the later mail stays")
            << mh << head + crlfLines({"first<br>"}) + head + crlfLines({"second<br>", "third<br>"})
            << crlfLines({"= A-1.txt -> 2", "1 B-2005-01-03_20_15_07.txt  1  first<br>",
                          "2 B-2005-01-03_20_15_07.txt  2  second<br>"})
            << crlfLines({"second<br>", "third<br>"});
        QTest::newRow("no mail start") << mh << crlfLines({"a<br>", "b<br>"}) << crlfLines({"= A-1.txt -> 0"})
                                       << QByteArray();
        // The first header line starts a new mail wherever it appears. "b<br>" is then checked
        // against "Date:" and fails, while the piece already begun keeps its "a<br>".
        QTest::newRow("transcript line equal to the mail start")
            << mh << head + crlfLines({"a<br>", "Subject: chat transcript", "b<br>"})
            << one + crlfLines({"1  a<br>", "=! Line ? Date:", "=! Line = b<br>"}) << crlfLines({"a<br>"});
        // Only CR LF ends a line; the single LF passes through into the report and the piece
        // unchanged.
        QTest::newRow("a lone LF stays inside a line") << mh << head + "a\nb<br>\r\n"
                                                       << one + "1  a\nb<br>\r\n"
                                                       << QByteArray("a\nb<br>\r\n");

        // A header whose date line is optional: the mail without one must not take
        // another mail's name.
        const QByteArray optionalDate = "Date: 03214\r\n\r\nSubject: chat transcript\r\nD\r\n";
        // The header line "D" fits both "Date:" and "Delivered-To:", so the second mail passes the
        // header check without a date. Reading of this A file stops there: the first piece stays
        // and the third mail is not reached.
        QTest::newRow("mail without a date line")
            << optionalDate
            << crlfLines({"Subject: chat transcript", "Date: Mon, 3 Jan 2005 20:15:07", "kept<br>",
                          "Subject: chat transcript", "Delivered-To: x", "lost<br>", "Subject: chat transcript",
                          "Date: Mon, 3 Jan 2005 21:00:00", "never read<br>"})
            << crlfLines({"= A-1.txt -> 1", "1 B-2005-01-03_20_15_07.txt  1  kept<br>", "=! Missing date line (Date:)"})
            << crlfLines({"kept<br>"});
        // The same stop with no earlier mail whose name could be reused: no piece is made.
        QTest::newRow("first mail without a date line")
            << optionalDate << crlfLines({"Subject: chat transcript", "Delivered-To: x", "lost<br>"})
            << crlfLines({"= A-1.txt -> 0", "=! Missing date line (Date:)"}) << QByteArray();
    }
    void mails()
    {
        QFETCH(QByteArray, mh);
        QFETCH(QByteArray, mail);
        QFETCH(QByteArray, report);
        QFETCH(QByteArray, piece);
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), mh);
        f.writeData(QStringLiteral("A-1.txt"), mail);
        joining::StageIO io;
        // No line end here, so the last list line is shown to count without one.
        io.text = "1 A-1.txt";
        run(io);
        // Each file's report is followed by an empty line, which the rows leave out.
        QCOMPARE(io.text, report + "\r\n");
        const QString name = QStringLiteral("B-2005-01-03_20_15_07.txt");
        // The expected report itself decides whether the piece must exist. A new row has to use
        // this date, or the checks below look for the wrong file.
        const bool made = report.contains("B-2005-01-03_20_15_07.txt");
        QCOMPARE(QFile::exists(name), made);
        if (made)
            QCOMPARE(f.readData(name), piece);
        // Also catches stray pieces under other names, which the check of the one known name would
        // miss.
        QCOMPARE(f.dataFiles(QStringLiteral("B-*")).size(), made ? 1 : 0);
        // "=! " lines go to the report and the log only, never to a message box,
        // except the closing warning of a run that made no piece at all.
        for (const auto &shown : std::as_const(f.platform->messages))
            QVERIFY(shown.text.startsWith(QStringLiteral("No output B files")));
        QCOMPARE(f.platform->messages.size(), made ? 0 : 1);
    }

    // Rows go straight to ParseMailDate, with the words already assigned to their roles. The
    // "english" flag says whether English month names are allowed beside numbers.
    void dateForms_data()
    {
        QTest::addColumn<QByteArray>("year");
        QTest::addColumn<QByteArray>("month");
        QTest::addColumn<QByteArray>("day");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QByteArray>("stamp"); // empty: refused
        QTest::newRow("numbers") << QByteArray("2005") << QByteArray("1") << QByteArray("3") << QByteArray("20:15:07")
                                 << true << QByteArray("2005-01-03_20_15_07");
        QTest::newRow("leading zeros") << QByteArray("2005") << QByteArray("01") << QByteArray("03")
                                       << QByteArray("08:05:09") << false << QByteArray("2005-01-03_08_05_09");
        QTest::newRow("full name any case") << QByteArray("2005") << QByteArray("sEPTEMBER") << QByteArray("30")
                                            << QByteArray("23:59:59") << true << QByteArray("2005-09-30_23_59_59");
        // Seconds may be missing and count as 00, and a one-digit hour is padded: "0:00" gives
        // 00_00_00.
        QTest::newRow("abbreviation") << QByteArray("2004") << QByteArray("DEC") << QByteArray("31")
                                      << QByteArray("0:00") << true << QByteArray("2004-12-31_00_00_00");
        // One comma at the end of year, month or day is dropped. Two commas, or one after the
        // time, are refused by rows further down.
        QTest::newRow("commas after the words") << QByteArray("2005,") << QByteArray("Jan,") << QByteArray("3,")
                                                << QByteArray("20:15") << true << QByteArray("2005-01-03_20_15_00");
        QTest::newRow("leap day") << QByteArray("2004") << QByteArray("2") << QByteArray("29") << QByteArray("1:2:3")
                                  << true << QByteArray("2004-02-29_01_02_03");
        // The date must exist in the calendar: 29 February passes for 2004 above and fails for
        // 2005.
        QTest::newRow("no leap day") << QByteArray("2005") << QByteArray("Feb") << QByteArray("29")
                                     << QByteArray("12:00") << true << QByteArray();
        QTest::newRow("month 99") << QByteArray("2005") << QByteArray("99") << QByteArray("3") << QByteArray("12:00")
                                  << true << QByteArray();
        QTest::newRow("month 0") << QByteArray("2005") << QByteArray("0") << QByteArray("3") << QByteArray("12:00")
                                 << true << QByteArray();
        QTest::newRow("day 32") << QByteArray("2005") << QByteArray("1") << QByteArray("32") << QByteArray("12:00")
                                << true << QByteArray();
        QTest::newRow("two-digit year") << QByteArray("05") << QByteArray("1") << QByteArray("3") << QByteArray("12:00")
                                        << true << QByteArray();
        // With the flag off only numbers are accepted as a month; this is the counterpart of
        // "leading zeros", which passes with the flag off.
        QTest::newRow("name not allowed") << QByteArray("2005") << QByteArray("Jan") << QByteArray("3")
                                          << QByteArray("12:00") << false << QByteArray();
        QTest::newRow("abbreviation with a dot") << QByteArray("2005") << QByteArray("Jan.") << QByteArray("3")
                                                 << QByteArray("12:00") << true << QByteArray();
        QTest::newRow("two commas") << QByteArray("2005") << QByteArray("1") << QByteArray("3,,") << QByteArray("12:00")
                                    << true << QByteArray();
        QTest::newRow("comma after the time")
            << QByteArray("2005") << QByteArray("1") << QByteArray("3") << QByteArray("12:00,") << true << QByteArray();
        QTest::newRow("hour 24") << QByteArray("2005") << QByteArray("1") << QByteArray("3") << QByteArray("24:00")
                                 << true << QByteArray();
        // Hours and minutes are the least a time can have; only the seconds are optional.
        QTest::newRow("hours only") << QByteArray("2005") << QByteArray("1") << QByteArray("3") << QByteArray("20")
                                    << true << QByteArray();
        QTest::newRow("empty time") << QByteArray("2005") << QByteArray("1") << QByteArray("3") << QByteArray() << true
                                    << QByteArray();
        QTest::newRow("empty year") << QByteArray() << QByteArray("1") << QByteArray("3") << QByteArray("12:00") << true
                                    << QByteArray();
        QTest::newRow("year 0000") << QByteArray("0000") << QByteArray("1") << QByteArray("3") << QByteArray("12:00")
                                   << true << QByteArray();
    }
    void dateForms()
    {
        QFETCH(QByteArray, year);
        QFETCH(QByteArray, month);
        QFETCH(QByteArray, day);
        QFETCH(QByteArray, time);
        QFETCH(bool, english);
        QFETCH(QByteArray, stamp);
        const auto parsed = joining::ParseMailDate(year, month, day, time, english);
        // An empty stamp stands for a refusal, so a row cannot pass by parsing into some
        // unexpected date.
        QCOMPARE(parsed.has_value(), !stamp.isEmpty());
        if (parsed)
            QCOMPARE(joining::PieceStampOf(*parsed), stamp);
    }

    void listLines_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("names");
        const QStringList some{QStringLiteral("A-1.txt"), QStringLiteral("A-2.txt")};
        // A line counts when its first word is a number and its second begins with the prefix;
        // later words such as "extra" are ignored. Report lines, notes, empty lines and "7
        // B-1.txt" drop out, and the rest comes back sorted.
        QTest::newRow("other lines passed over")
            << some
            << QByteArray("= A-1.txt -> 2\r\n2 A-2.txt\r\nnote A-1.txt\r\n\r\n  1   A-1.txt  extra \r\n7 B-1.txt")
            << QList<QByteArray>{"A-1.txt", "A-2.txt"};
        // In byte order the capital B would put A-B2.txt first; without regard to case it comes
        // last.
        QTest::newRow("sorted without regard to case")
            << QStringList{QStringLiteral("A-b.txt"), QStringLiteral("A-a.txt"), QStringLiteral("A-B2.txt")}
            << QByteArray("1 A-b.txt\r\n2 A-B2.txt\r\n3 A-a.txt\r\n")
            << QList<QByteArray>{"A-a.txt", "A-b.txt", "A-B2.txt"};
        // Duplicates are kept, so a file listed twice appears twice in the result.
        QTest::newRow("listed twice") << some << QByteArray("1 A-1.txt\r\n2 A-1.txt\r\n")
                                      << QList<QByteArray>{"A-1.txt", "A-1.txt"};
        // The number must consist of digits alone: signs, fractions and exponents disqualify the
        // line, and only "12 A-2.txt" is left.
        QTest::newRow("only plain numbers")
            << some << QByteArray("-1 A-1.txt\r\n+1 A-1.txt\r\n1.0 A-1.txt\r\n1e1 A-1.txt\r\nx A-1.txt\r\n12 A-2.txt")
            << QList<QByteArray>{"A-2.txt"};
    }
    void listLines()
    {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, names);
        // The files have to exist first, since a listed name without a file is an error, as
        // noSuchFile() shows.
        for (const QString &name : files)
            f.writeData(name, "x");
        joining::StageIO io;
        io.text = text;
        QList<QByteArray> lstB;
        // False is the good result here as well, and a selection start of -1 means that nothing is
        // to be marked in the text.
        QVERIFY(!joining::GetFileList(f.m, "A-", io, lstB));
        QCOMPARE(lstB, names);
        QCOMPARE(io.selectStart, qsizetype(-1));
    }

    void listingOfTheDataDirectory()
    {
        for (const char *name : {"A-b.txt", "a-A.TXT", "A-with blanks.txt", "B-1.txt", "A-c.html"})
            f.writeData(QLatin1String(name), "x");
        // A directory whose name fits the pattern, to show that it is not listed.
        QDir::current().mkpath(QStringLiteral("A-dir.txt"));
        const joining::FileListing listing = joining::ListJoiningFiles(f.m, *f.platform, QStringLiteral("A-*.txt"));
        // The pattern ignores case, so a-A.TXT is included, and it sorts before A-b.txt in the
        // same way.
        QCOMPARE(listing.text, crlfLines({"1 a-A.TXT", "2 A-b.txt", "3 A-with_blanks.txt"}));
        QCOMPARE(listing.count, 3);
        QVERIFY(listing.passedOver.isEmpty());
        // The blank is replaced on disk, not just in the listing. List lines are split at blanks,
        // so a name containing one could not be read back from the text.
        QVERIFY(QFile::exists(QStringLiteral("A-with_blanks.txt")));
        QVERIFY(!QFile::exists(QStringLiteral("A-with blanks.txt")));
    }

    void noSuchFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("missing");
        QTest::addColumn<qsizetype>("start");
        // Only the first missing name is reported. "1 A-1.txt" with its CR LF takes 11 characters
        // and "2 " two more, so A-9.txt starts at 13.
        QTest::newRow("missing name") << QByteArray("1 A-1.txt\r\n2 A-9.txt\r\n3 A-8.txt\r\n") << QByteArray("A-9.txt")
                                      << qsizetype(13);
        // The start counts the real blanks: 11 for the first line, then two blanks, "22" and three
        // blanks make 18.
        QTest::newRow("blanks around the number")
            << QByteArray("1 A-1.txt\r\n  22   A-9.txt \r\n") << QByteArray("A-9.txt") << qsizetype(18);
        QTest::newRow("a directory") << QByteArray("1 A-dir.txt\r\n") << QByteArray("A-dir.txt") << qsizetype(2);
        QTest::newRow("a name with a separator")
            << QByteArray("1 A-dir.txt/A-1.txt\r\n") << QByteArray("A-dir.txt/A-1.txt") << qsizetype(2);
        QTest::newRow("a name with a backslash")
            << QByteArray("1 A-dir.txt\\A-1.txt\r\n") << QByteArray("A-dir.txt\\A-1.txt") << qsizetype(2);
    }
    void noSuchFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, missing);
        QFETCH(qsizetype, start);
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), workedMH());
        f.writeData(QStringLiteral("A-1.txt"), "x");
        QDir::current().mkpath(QStringLiteral("A-dir.txt"));
        // This file exists, so the row with the separator is refused for the form of its name, not
        // for want of a file.
        f.writeData(QStringLiteral("A-dir.txt/A-1.txt"), "x");
        joining::StageIO io;
        io.text = text;
        io.message = QStringLiteral("before");
        // The whole list is checked before any work starts: A-1.txt is present, yet there is no
        // report, no piece and no log.
        QVERIFY(run(io));
        QCOMPARE(io.message, QStringLiteral("No such file ") + QString::fromLatin1(missing));
        QCOMPARE(io.selectStart, start);
        QCOMPARE(io.selectLength, missing.size());
        // Ties the offsets to the text itself: the selection must cover exactly the missing name.
        QCOMPARE(text.mid(io.selectStart, io.selectLength), missing);
        QCOMPARE(io.text, text);
        QVERIFY(!io.textChanged);
        QVERIFY(!io.finished);
        QVERIFY(f.dataFiles(QStringLiteral("B-*")).isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral("Zorvik.log")));
    }

    void noFilesToProcess_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty text") << QByteArray();
        // The prefix is compared in exact case. The test creates a-1.txt, so the line is passed
        // over because of its prefix and not because the file is absent.
        QTest::newRow("prefix in small letters") << QByteArray("1 a-1.txt\r\n");
        QTest::newRow("report lines only") << QByteArray("= A-1.txt -> 0\r\n\r\n");
    }
    void noFilesToProcess()
    {
        QFETCH(QByteArray, text);
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), workedMH());
        f.writeData(QStringLiteral("a-1.txt"), "x");
        joining::StageIO io;
        io.text = text;
        QVERIFY(run(io));
        QCOMPARE(io.message, QStringLiteral("No files to process"));
        QVERIFY(!io.textChanged);
        QVERIFY(f.platform->messages.isEmpty());
    }

    void noPieceAtAll()
    {
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), workedMH());
        f.writeData(QStringLiteral("A-1.txt"), crlfLines({"Subject: other", "a<br>"}));
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n";
        // The run is complete, so the report is shown and "finished" is set, yet it returns true
        // because no piece came out.
        QVERIFY(run(io));
        QCOMPARE(io.text, QByteArray("= A-1.txt -> 0\r\n\r\n"));
        QVERIFY(io.finished);
        QCOMPARE(io.message, QStringLiteral("1 -> 0"));
        QCOMPARE(f.platform->messages.size(), 1);
        // The warning quotes the first header line of the description, the one that no line of the
        // mail matched.
        QCOMPARE(
            f.platform->lastText(),
            QStringLiteral("No output B files, Problem with Header File?\r\nFirst line = Subject: chat transcript"));
        QCOMPARE(f.platform->messages.at(0).icon, Platform::Icon::Warning);
    }

    void unusableHeaderDescription()
    {
        // A date sequence with no header lines after the empty line: nothing could mark the start
        // of a mail, so the description is refused before a mail file is read.
        const QByteArray mh = "Date: 03214\r\n\r\n";
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), mh);
        f.writeData(QStringLiteral("A-1.txt"), "x");
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n";
        QVERIFY(run(io));
        QCOMPARE(io.message, QStringLiteral("Mail Header File Problem"));
        QVERIFY(!io.textChanged);
        QCOMPARE(f.platform->messages.size(), 1);
        const QString text = QStringLiteral("Mail Header File Problem\r\n") + f.m.MHPath;
        QCOMPARE(f.platform->lastText(), text);
        // Two log entries are expected in this order: the message, marked "=! " and closed by
        // "!!", and then the content of the refused description.
        QCOMPARE(f.readData(QStringLiteral("Zorvik.log")),
                 f.logEntry((QStringLiteral("=! ") + text + QStringLiteral("\r\n!!\r\n")).toLatin1()) + f.logEntry(mh));
    }

    void missingHeaderDescription()
    {
        f.writeData(QStringLiteral("A-1.txt"), "x");
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n";
        QVERIFY(run(io));
        // The status message is the same as for an unusable description; only the message box
        // tells that opening the file failed.
        QCOMPARE(io.message, QStringLiteral("Mail Header File Problem"));
        QCOMPARE(f.platform->messages.size(), 1);
        QVERIFY(f.platform->lastText().contains(QStringLiteral("\r\nOpening Mail Header\r\nFile: ")));
    }

    void unreadableMailFileEndsTheRun()
    {
        if (!QFile::exists(QStringLiteral("/proc/self/mem")))
            QSKIP("needs a file that opens but cannot be read");
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), workedMH());
        f.copyFixture(QStringLiteral("worked-a/A-1.txt"), f.dataDir);
        // On Linux this file passes as a regular file and opens, but reading from its start fails.
        // The link therefore gets through the list check and breaks only when it is read.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), QStringLiteral("A-2.txt")));
        // A good mail behind the bad one: it would add to the report if the run went on after the
        // failure.
        f.writeData(QStringLiteral("A-3.txt"), JoiningFixture::fixture(QStringLiteral("worked-a/A-1.txt")));
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n2 A-2.txt\r\n3 A-3.txt\r\n";
        io.message = QStringLiteral("before");
        QVERIFY(run(io));
        QCOMPARE(f.platform->messages.size(), 1);
        QVERIFY(f.platform->lastText().endsWith(QStringLiteral("\r\nA -> B: A-2.txt\r\n")));
        // The finished report of A-1.txt is kept, and the failed file gets its own line with 0
        // pieces.
        QCOMPARE(io.text, JoiningFixture::fixture(QStringLiteral("worked-a/report.txt")) + "= A-2.txt -> 0\r\n\r\n");
        QVERIFY(!io.finished);
        QVERIFY(io.failed);
        // The message and the letters agree with the report now in the box: two A
        // files reported, two pieces.
        QCOMPARE(io.message, QStringLiteral("2 -> 2"));
        QVERIFY(io.showsReport);
        QCOMPARE(f.dataFiles(QStringLiteral("B-*")).size(), 2);
        QVERIFY(f.readData(QStringLiteral("Zorvik.log")).contains("=!! "));
    }

    void pieceThatCannotBeWrittenEndsTheRun()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("needs a device that refuses writes");
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), workedMH());
        f.copyFixture(QStringLiteral("worked-a/A-1.txt"), f.dataDir);
        f.writeData(QStringLiteral("A-2.txt"), "x");
        // The link takes the name of the second piece, so the first is already complete when the
        // run meets it.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), QStringLiteral("B-2005-01-03_21_00_30.txt")));
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n2 A-2.txt\r\n";
        QVERIFY(run(io));
        QCOMPARE(f.platform->messages.size(), 1);
        QVERIFY(f.platform->lastText().endsWith(QStringLiteral("\r\nA -> B: A-1.txt\r\nB-2005-01-03_21_00_30.txt")));
        // The target is refused for its kind before any data is written, so the error is not the
        // one the device would give for a full disk.
        QVERIFY(f.platform->lastText().startsWith(QStringLiteral("Not a regular file (22)\r\n")));
        // The device is never written; the piece meant for its name is neither kept
        // nor listed; the complete one is.
        QCOMPARE(io.text, crlfLines({"= A-1.txt -> 1", "1 B-2005-01-03_20_15_07.txt  2  anna: hello<br>", ""}));
        // The link still counts as a B file in the directory, though the report does not list it.
        QCOMPARE(f.dataFiles(QStringLiteral("B-*")), (QStringList{QStringLiteral("B-2005-01-03_20_15_07.txt"),
                                                                  QStringLiteral("B-2005-01-03_21_00_30.txt")}));
        QVERIFY(QFileInfo(QStringLiteral("B-2005-01-03_21_00_30.txt")).isSymLink());
        QCOMPARE(f.readData(QStringLiteral("B-2005-01-03_20_15_07.txt")),
                 JoiningFixture::fixture(QStringLiteral("worked-a/B-2005-01-03_20_15_07.txt")));
    }

    void pieceThatCannotBeCreated()
    {
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), workedMH());
        f.copyFixture(QStringLiteral("worked-a/A-1.txt"), f.dataDir);
        // A directory in the place of the first piece stops the run at once, so the second piece
        // must not appear either.
        QDir::current().mkpath(QStringLiteral("B-2005-01-03_20_15_07.txt"));
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n";
        QVERIFY(run(io));
        QCOMPARE(f.platform->messages.size(), 1);
        QVERIFY(f.platform->lastText().endsWith(QStringLiteral("\r\nA -> B: A-1.txt\r\nB-2005-01-03_20_15_07.txt")));
        QCOMPARE(io.text, QByteArray("= A-1.txt -> 0\r\n\r\n"));
        QVERIFY(QFileInfo(QStringLiteral("B-2005-01-03_20_15_07.txt")).isDir());
        QVERIFY(!QFile::exists(QStringLiteral("B-2005-01-03_21_00_30.txt")));
    }

    void arbitraryBytesNeverStopTheRun()
    {
        f.writeFixed(QStringLiteral("Zorvik_MH.zvt"), workedMH());
        QByteArray noise;
        // A fixed formula instead of random numbers keeps the bytes the same in every run, so a
        // failure can be repeated.
        for (int i = 0; i < 20000; ++i)
            noise += char((i * 7919 + i / 13) & 0xff);
        QByteArray longLine(50 * 1024 * 1024, 'x');
        // The noise after the start line does not fit the "Date:" header line, so this file gives
        // no piece and the total is "2 -> 1".
        f.writeData(QStringLiteral("A-1.txt"), noise + "\r\nSubject: chat transcript\r\n" + noise);
        f.writeData(QStringLiteral("A-2.txt"),
                    crlfLines({"Subject: chat transcript", "Date: Mon, 3 Jan 2005 20:15:07", "From: x"}) + longLine +
                        "<br>\r\n");
        // Frees the 50 MB before the run, which needs memory of its own for the same line.
        longLine.clear();
        joining::StageIO io;
        io.text = "1 A-1.txt\r\n2 A-2.txt\r\n";
        QVERIFY(!run(io));
        QVERIFY(io.finished);
        QCOMPARE(io.message, QStringLiteral("2 -> 1"));
        // The long line must arrive whole: its 50 MB plus six bytes for "<br>" and CR LF.
        QCOMPARE(QFileInfo(QStringLiteral("B-2005-01-03_20_15_07.txt")).size(), 50 * 1024 * 1024 + 6);
    }
};

// Starts without a GUI application, so no display is needed. The .moc include must follow the
// class, because Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(TestStageA)
#include "tst_stagea.moc"
