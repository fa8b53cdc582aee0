/*
 * Feeds chat pieces to joining::RunB and checks the report, the HTML pages, the log and the
 * counters that come out. A test puts piece files in the fixture's data folder, hands their names
 * over as a numbered list in StageIO::text, and finds the report in that same field after a
 * finished run. A piece that overlaps the end of the piece before it extends the current page with
 * its new lines only, while one whose overlap fails opens the next page. Fixture, state and
 * choices are shared by the test and the run. init() sets them afresh before each test, so only
 * runs within one test see what an earlier run left.
 */
#include "JoiningFixture.h"
#include "joining/Joining.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

// The number becomes the two-digit minute, so 7 gives "2005-01-03_20_07_00". Numbers must stay
// below 60 to remain a time of day, and pagesHoldEveryPiece() reads the same two digits back to
// learn which piece a page line belongs to.
QByteArray stampOf(int k)
{
    return "2005-01-03_20_" + QByteArray::number(k).rightJustified(2, '0') + "_00";
}

// The date and time line that closes a piece in its page. Pages are compared byte for byte, so the
// blank after the day and the one before the time both count.
QByteArray marker(const char *day, const char *time)
{
    return QByteArray("== <font color=#0000ff>") + day + " </font><font color=#ff00ff> " + time + "</font> ==<br>";
}

// Every line gets its own CRLF, the last one included. An empty element therefore yields a bare
// CRLF, which is how the expected reports spell the blank line after each "Total records" line.
QByteArray lines(const QList<QByteArray> &list)
{
    QByteArray out;
    for (const QByteArray &line : list)
        out += line + "\r\n";
    return out;
}

} // namespace

class TestStageB : public QObject {
    Q_OBJECT
    JoiningFixture f;
    // RunB leaves its results in PageCount and LastPage. They outlive a run, which lets tests
    // check that a refused or stopped run keeps or changes them as expected.
    joining::JoiningState state;
    joining::JoinChoices choices;

    void run(joining::StageIO &io) { joining::RunB(f.m, *f.platform, state, choices, io); }

    // Three pieces of one day and one of the next, with templates set. The pieces are copied into
    // the data folder because a run without keepPieces deletes what it has joined.
    void setUpWorkedExample()
    {
        f.useWorkedTemplates();
        for (const char *piece : {"B-2005-01-03_20_15_07.txt", "B-2005-01-03_20_45_00.txt", "B-2005-01-03_21_15_00.txt",
                                  "B-2005-01-04_20_00_00.txt"})
            f.copyFixture(QStringLiteral("worked-b/") + QLatin1String(piece), f.dataDir);
    }
    static QByteArray worked(const char *name)
    {
        return JoiningFixture::fixture(QStringLiteral("worked-b/") + QLatin1String(name));
    }

    // Pieces given as comma-separated lines, named by consecutive minutes of one day.
    static QByteArray writePieces(const QList<QByteArray> &pieces)
    {
        QByteArray list;
        // Counting starts at 1 so that the list number, the minute in the file name and the number
        // in the report are all the same.
        for (int k = 1; k <= pieces.size(); ++k) {
            const QByteArray &piece = pieces.at(k - 1);
            const QByteArray name = "B-" + stampOf(k) + ".txt";
            // Splitting an empty array still gives one empty element, which lines() would turn
            // into a file holding one blank line. An empty piece has to be a file of zero bytes,
            // so it bypasses both.
            JoiningFixture::writeData(QString::fromLatin1(name),
                                      piece.isEmpty() ? QByteArray() : lines(piece.split(',')));
            list += QByteArray::number(k) + ' ' + name + "\r\n";
        }
        return list;
    }

private Q_SLOTS:
    void init()
    {
        f.setUp();
        // Counters and choices go back to their defaults, or a test that sets keepPieces or
        // nameByStamp would change the tests after it.
        state = joining::JoiningState();
        choices = joining::JoinChoices();
        choices.pagePrefix = QStringLiteral("czat-");
    }
    void cleanup() { f.tearDown(); }

    void workedExample()
    {
        setUpWorkedExample();
        joining::StageIO io;
        io.text = worked("list.txt");
        QStringList seen;
        // The callback is expected once for each piece, four times here, and not once for each
        // page.
        io.progress = [&](const QString &name) { seen.append(name); };
        run(io);
        const QByteArray report = worked("report.txt");
        QCOMPARE(io.text, report);
        QVERIFY(io.textChanged);
        QVERIFY(io.finished);
        QCOMPARE(io.message, QStringLiteral("4 -> 2"));
        QCOMPARE(seen.size(), 4);
        QCOMPARE(f.readData(QStringLiteral("czat-2005-01-03.html")), worked("czat-2005-01-03.html"));
        QCOMPARE(f.readData(QStringLiteral("czat-2005-01-04.html")), worked("czat-2005-01-04.html"));
        QCOMPARE(state.PageCount, 2);
        QCOMPARE(state.LastPage, QStringLiteral("czat-2005-01-04.html"));
        // keepPieces is off by default, so a finished run removes the pieces it has joined.
        QVERIFY(f.dataFiles(QStringLiteral("B-*")).isEmpty());
        QVERIFY(f.platform->messages.isEmpty());
        // The log must equal a single entry with the report in it, so anything extra written
        // during the run would fail here too.
        QCOMPARE(f.readData(QStringLiteral("Zorvik.log")), f.logEntry(report));
    }

    // The first x of the second piece matches the window at its first line, but z does not follow
    // there. The overlap has to move on to the second x, where x, z, w runs to the end of the
    // window. Only v is new, hence 1/4->6: one new line out of four, six lines in the page so far.
    void repeatedLineMovesTheOverlap()
    {
        joining::StageIO io;
        io.text = writePieces({"x,y,x,z,w", "x,z,w,v"});
        run(io);
        // The total adds header lines, chat lines, one date and time line for each piece, and
        // trailer lines: 0 + 6 + 2 + 0 = 8.
        QCOMPARE(io.text, lines({"= (1) czat-2005-01-03.html", "1 B-2005-01-03_20_01_00.txt 5/5->5 x",
                                 "2 B-2005-01-03_20_02_00.txt 1/4->6 x", "Total records = 0 + 6 + 2 + 0 = 8", ""}));
        QCOMPARE(
            f.readData(QStringLiteral("czat-2005-01-03.html")),
            lines({"x", "y", "x", "z", "w", marker("2005-01-03", "20:01:00"), "v", marker("2005-01-03", "20:02:00")}));
    }

    // Here c is found in the window, but d should follow and x comes instead. An overlap counts
    // only if it reaches the end of the window or of the piece, so the second piece goes whole, c
    // included, to a new page. That page is of the same day, so its name gets _1.
    void overlapThatBreaksOffStartsAPage()
    {
        joining::StageIO io;
        io.text = writePieces({"a,b,c,d", "c,x,y"});
        run(io);
        QCOMPARE(io.text, lines({"= (1) czat-2005-01-03.html", "1 B-2005-01-03_20_01_00.txt 4/4->4 a",
                                 "Total records = 0 + 4 + 1 + 0 = 5", "", "= (2) czat-2005-01-03_1.html",
                                 "2 B-2005-01-03_20_02_00.txt 3/3->3 c", "Total records = 0 + 3 + 1 + 0 = 4", ""}));
        QCOMPARE(f.readData(QStringLiteral("czat-2005-01-03.html")),
                 lines({"a", "b", "c", "d", marker("2005-01-03", "20:01:00")}));
        QCOMPARE(f.readData(QStringLiteral("czat-2005-01-03_1.html")),
                 lines({"c", "x", "y", marker("2005-01-03", "20:02:00")}));
        QCOMPARE(io.message, QStringLiteral("2 -> 2"));
        QCOMPARE(state.LastPage, QStringLiteral("czat-2005-01-03_1.html"));
    }

    // The report of each row; its pages are counted. No templates: 0 header and trailer lines.
    void joinStates_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<int>("pages");
        const QByteArray page1 = "= (1) czat-2005-01-03.html\r\n";
        const QByteArray page2 = "= (2) czat-2005-01-03_1.html\r\n";
        QTest::newRow("single piece") << QList<QByteArray>{"a,b,c"}
                                      << page1 + lines({"1 B-2005-01-03_20_01_00.txt 3/3->3 a",
                                                        "Total records = 0 + 3 + 1 + 0 = 4", ""})
                                      << 1;
        // The piece ends exactly where the window ends and brings nothing new. It still gets its
        // own report line and its date and time line, so the total grows by one while the page's
        // line count stays at 3.
        QTest::newRow("piece inside the window")
            << QList<QByteArray>{"a,b,c", "b,c"}
            << page1 + lines({"1 B-2005-01-03_20_01_00.txt 3/3->3 a", "2 B-2005-01-03_20_02_00.txt 0/2->3 b",
                              "Total records = 0 + 3 + 2 + 0 = 5", ""})
            << 1;
        // An empty piece has no first line to show, so its report line ends in a blank after
        // "0->0". The page it opened stays open, and the next piece joins it although there is
        // nothing to overlap.
        QTest::newRow("empty first piece opens the page")
            << QList<QByteArray>{"", "a,b"}
            << page1 + lines({"1 B-2005-01-03_20_01_00.txt 0/0->0 ", "2 B-2005-01-03_20_02_00.txt 2/2->2 a",
                              "Total records = 0 + 2 + 2 + 0 = 4", ""})
            << 1;
        QTest::newRow("two empty pieces share one page")
            << QList<QByteArray>{"", ""}
            << page1 + lines({"1 B-2005-01-03_20_01_00.txt 0/0->0 ", "2 B-2005-01-03_20_02_00.txt 0/0->0 ",
                              "Total records = 0 + 0 + 2 + 0 = 2", ""})
            << 1;
        QTest::newRow("unrelated piece on the same day")
            << QList<QByteArray>{"a,b", "x,y"}
            << page1 + lines({"1 B-2005-01-03_20_01_00.txt 2/2->2 a", "Total records = 0 + 2 + 1 + 0 = 3", ""}) +
                   page2 + lines({"2 B-2005-01-03_20_02_00.txt 2/2->2 x", "Total records = 0 + 2 + 1 + 0 = 3", ""})
            << 2;
        // The match of s at the first place fails because a follows, not b. The search must go on
        // to the very last place where the whole piece still fits, the third line.
        QTest::newRow("repeat found at the last place")
            << QList<QByteArray>{"s,a,s,b", "s,b"}
            << page1 + lines({"1 B-2005-01-03_20_01_00.txt 4/4->4 s", "2 B-2005-01-03_20_02_00.txt 0/2->4 s",
                              "Total records = 0 + 4 + 2 + 0 = 6", ""})
            << 1;
        // Two lines, a and b, match at the start before c meets a. The search has to fall back to
        // the repeat at the third line, where a, b, c fits to the end and leaves d as the only new
        // line.
        QTest::newRow("longer match moves to its repeat")
            << QList<QByteArray>{"a,b,a,b,c", "a,b,c,d"}
            << page1 + lines({"1 B-2005-01-03_20_01_00.txt 5/5->5 a", "2 B-2005-01-03_20_02_00.txt 1/4->6 a",
                              "Total records = 0 + 6 + 2 + 0 = 8", ""})
            << 1;
        // After the second piece the window is b, c, d, so the third piece finds c, d there and
        // adds e. The page grows 3, 4, 5 while each piece adds one line.
        QTest::newRow("window follows the pieces")
            << QList<QByteArray>{"a,b,c", "b,c,d", "c,d,e"}
            << page1 + lines({"1 B-2005-01-03_20_01_00.txt 3/3->3 a", "2 B-2005-01-03_20_02_00.txt 1/3->4 b",
                              "3 B-2005-01-03_20_03_00.txt 1/3->5 c", "Total records = 0 + 5 + 3 + 0 = 8", ""})
            << 1;
        // The page already holds a, b, but the window is the second piece alone: c, d, e. Since a
        // is not in it, the third piece opens a page instead of being matched against older lines.
        QTest::newRow("window holds only the last piece")
            << QList<QByteArray>{"a,b,c,d", "c,d,e", "a,b,x"}
            << page1 +
                   lines({"1 B-2005-01-03_20_01_00.txt 4/4->4 a", "2 B-2005-01-03_20_02_00.txt 1/3->5 c",
                          "Total records = 0 + 5 + 2 + 0 = 7", ""}) +
                   page2 + lines({"3 B-2005-01-03_20_03_00.txt 3/3->3 a", "Total records = 0 + 3 + 1 + 0 = 4", ""})
            << 2;
        // The third piece repeats the whole page and adds f, yet its first line a is outside the
        // window c, d, e. All six lines are written again on a new page, 6/6->6.
        QTest::newRow("older lines leave the window")
            << QList<QByteArray>{"a,b,c,d", "c,d,e", "a,b,c,d,e,f"}
            << page1 +
                   lines({"1 B-2005-01-03_20_01_00.txt 4/4->4 a", "2 B-2005-01-03_20_02_00.txt 1/3->5 c",
                          "Total records = 0 + 5 + 2 + 0 = 7", ""}) +
                   page2 + lines({"3 B-2005-01-03_20_03_00.txt 6/6->6 a", "Total records = 0 + 6 + 1 + 0 = 7", ""})
            << 2;
        // The overlap fails at its second line, as x stands where c should follow b. The matched b
        // must not be dropped: it is written again as the first line of the new page, so the count
        // is 2/2.
        QTest::newRow("match broken at once")
            << QList<QByteArray>{"a,b,c", "b,x"}
            << page1 + lines({"1 B-2005-01-03_20_01_00.txt 3/3->3 a", "Total records = 0 + 3 + 1 + 0 = 4", ""}) +
                   page2 + lines({"2 B-2005-01-03_20_02_00.txt 2/2->2 b", "Total records = 0 + 2 + 1 + 0 = 3", ""})
            << 2;
    }
    void joinStates()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, report);
        QFETCH(int, pages);
        joining::StageIO io;
        io.text = writePieces(pieces);
        run(io);
        QCOMPARE(io.text, report);
        // The page count is checked twice, from the files on disk and from the counter, so a page
        // that is counted but not written would show up.
        QCOMPARE(f.dataFiles(QStringLiteral("czat-*.html")).size(), pages);
        QCOMPARE(state.PageCount, pages);
    }

    // Chats made of a few short lines that repeat all the time: whatever the pieces,
    // each page holds every piece's lines, one after the other, before the piece's
    // date and time line; a piece that brought new lines ends right at that line.
    void pagesHoldEveryPiece_data()
    {
        QTest::addColumn<quint32>("seed");
        // A fixed seed makes the generator give the same pieces each time, so a failing row can be
        // repeated by its name.
        for (quint32 seed = 1; seed <= 25; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void pagesHoldEveryPiece()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        // Just four different lines, so that false starts and repeated overlaps come up often.
        const QList<QByteArray> words{":)", ":D", "a", "b"};
        QList<QList<QByteArray>> pieces;
        QList<QByteArray> chat;
        for (int k = 0; k < 40; ++k) {
            // Mostly the last lines of a growing chat, now and then something unrelated.
            for (int n = random.bounded(0, 4); n > 0; --n)
                chat.append(words.at(random.bounded(4)));
            const qsizetype length = random.bounded(0, 7);
            // About one piece in six is a single random word instead of the end of the chat. It
            // may still happen to match the window, which is a case worth having.
            QList<QByteArray> piece = random.bounded(6) == 0 ? QList<QByteArray>{words.at(random.bounded(4))}
                                                             : chat.mid(chat.size() - length);
            pieces.append(piece);
        }
        QList<QByteArray> comma;
        for (const auto &piece : std::as_const(pieces))
            comma.append(piece.join(','));
        joining::StageIO io;
        io.text = writePieces(comma);
        // The pieces stay on disk, but the checks below compare the pages with the lists in
        // memory.
        choices.keepPieces = true;
        run(io);
        QVERIFY(io.finished);

        int markers = 0;
        for (const QString &page : f.dataFiles(QStringLiteral("czat-*.html"))) {
            // A fresh transcript for each page, because a piece must be found within its own page.
            // The date and time lines are left out of it, so that a piece overlapping an earlier
            // one can be compared as unbroken lines.
            QList<QByteArray> transcript;
            qsizetype sinceMarker = 0;
            for (const QByteArray &line : textfile::splitLines(f.readData(page))) {
                if (!line.startsWith("== <font color=#0000ff>")) {
                    transcript.append(line);
                    ++sinceMarker;
                    continue;
                }
                // The hour is 20 in every piece name, so "> 20:" is found in the date and time
                // line just before the minute. Skipping those five characters leaves the two
                // digits of the piece number: "> 20:07:00" gives 7.
                const int k = line.mid(line.indexOf("> 20:") + 5, 2).toInt();
                QVERIFY(k >= 1 && k <= pieces.size());
                const QList<QByteArray> &piece = pieces.at(k - 1);
                ++markers;
                // Lines since the last date and time line mean that this piece added something, so
                // it has to end exactly here. Overlapped lines come from further up, which is why
                // the comparison takes the whole piece's length from the end of the transcript.
                if (sinceMarker > 0) {
                    QCOMPARE(transcript.mid(transcript.size() - piece.size()), piece);
                } else if (!piece.isEmpty()) {
                    // A piece that added nothing may lie anywhere in the page so far, so each
                    // place where it fits is tried. An empty piece is skipped, as there is nothing
                    // to look for.
                    bool found = false;
                    for (qsizetype at = 0; !found && at + piece.size() <= transcript.size(); ++at)
                        found = transcript.mid(at, piece.size()) == piece;
                    QVERIFY2(found, qPrintable(QStringLiteral("piece %1 not in its page").arg(k)));
                }
                sinceMarker = 0;
            }
        }
        // Each piece must leave exactly one date and time line over all pages, whether or not it
        // added lines.
        QCOMPARE(markers, pieces.size());
    }

    // The second listing overlaps the first completely, so it adds no lines but still counts as a
    // piece: "2 -> 1" and 0/2->2. Both entries name one file, so deletion must cope with a file
    // that is already gone.
    void samePieceListedTwice()
    {
        f.writeData(QStringLiteral("B-2005-01-03_20_01_00.txt"), lines({"a", "b"}));
        joining::StageIO io;
        io.text = "1 B-2005-01-03_20_01_00.txt\r\n2 B-2005-01-03_20_01_00.txt\r\n";
        run(io);
        QCOMPARE(io.text, lines({"= (1) czat-2005-01-03.html", "1 B-2005-01-03_20_01_00.txt 2/2->2 a",
                                 "2 B-2005-01-03_20_01_00.txt 0/2->2 a", "Total records = 0 + 2 + 2 + 0 = 4", ""}));
        QCOMPARE(io.message, QStringLiteral("2 -> 1"));
        QVERIFY(f.dataFiles(QStringLiteral("B-*")).isEmpty());
    }

    // Without nameByStamp a taken page name is left alone and the next free number is used. Two
    // runs leave the plain name and _1, so the third writes _2 for both days, and the first pages
    // must be unchanged afterwards.
    void rerunInGreenNamingAddsNumberedPages()
    {
        setUpWorkedExample();
        // Without this the first run would delete the pieces that the later runs need.
        choices.keepPieces = true;
        const QByteArray list = worked("list.txt");
        for (int rerun = 1; rerun <= 2; ++rerun) {
            joining::StageIO first;
            first.text = list;
            run(first);
        }
        joining::StageIO io;
        io.text = list;
        run(io);
        QByteArray expected = worked("report.txt");
        expected.replace("czat-2005-01-03.html", "czat-2005-01-03_2.html");
        expected.replace("czat-2005-01-04.html", "czat-2005-01-04_2.html");
        QCOMPARE(io.text, expected);
        QCOMPARE(f.dataFiles(QStringLiteral("czat-*.html")),
                 (QStringList{QStringLiteral("czat-2005-01-03.html"), QStringLiteral("czat-2005-01-03_1.html"),
                              QStringLiteral("czat-2005-01-03_2.html"), QStringLiteral("czat-2005-01-04.html"),
                              QStringLiteral("czat-2005-01-04_1.html"), QStringLiteral("czat-2005-01-04_2.html")}));
        QCOMPARE(f.readData(QStringLiteral("czat-2005-01-03_2.html")), worked("czat-2005-01-03.html"));
        QCOMPARE(f.readData(QStringLiteral("czat-2005-01-03.html")), worked("czat-2005-01-03.html"));
        QCOMPARE(state.LastPage, QStringLiteral("czat-2005-01-04_2.html"));
    }

    // With nameByStamp a page takes the full date and time of its first piece, so a rerun arrives
    // at the same name and writes over the page, edits by hand included. The page headings and
    // totals in the report do not disturb its use as a list: only the piece lines count.
    void rerunInCyanNamingReplacesPages()
    {
        setUpWorkedExample();
        choices.keepPieces = true;
        choices.nameByStamp = true;
        joining::StageIO first;
        first.text = worked("list.txt");
        run(first);
        QByteArray expected = worked("report.txt");
        expected.replace("czat-2005-01-03.html", "czat-2005-01-03_20_15_07.html");
        expected.replace("czat-2005-01-04.html", "czat-2005-01-04_20_00_00.html");
        QCOMPARE(first.text, expected);

        f.writeData(QStringLiteral("czat-2005-01-03_20_15_07.html"), "edited by hand");
        joining::StageIO again;
        again.text = first.text; // the report is the next run's list
        run(again);
        QCOMPARE(again.text, expected);
        QCOMPARE(f.dataFiles(QStringLiteral("czat-*.html")),
                 (QStringList{QStringLiteral("czat-2005-01-03_20_15_07.html"),
                              QStringLiteral("czat-2005-01-04_20_00_00.html")}));
        QCOMPARE(f.readData(QStringLiteral("czat-2005-01-03_20_15_07.html")), worked("czat-2005-01-03.html"));
        QCOMPARE(f.dataFiles(QStringLiteral("B-*")).size(), 4);
    }

    // The run stops at the first name in the list that has no file. It puts the reason in message,
    // selects that name in the text through selectStart and selectLength, and leaves the text
    // itself alone.
    void deletedPiecesCannotBeJoinedAgain()
    {
        setUpWorkedExample();
        joining::StageIO first;
        first.text = worked("list.txt");
        run(first);
        QVERIFY(f.dataFiles(QStringLiteral("B-*")).isEmpty());

        joining::StageIO again;
        again.text = first.text;
        run(again);
        const QByteArray name = "B-2005-01-03_20_15_07.txt";
        QCOMPARE(again.message, QStringLiteral("No such file ") + QString::fromLatin1(name));
        QCOMPARE(again.text.mid(again.selectStart, again.selectLength), name);
        QCOMPARE(again.selectStart, first.text.indexOf(name));
        QVERIFY(!again.textChanged);
        QVERIFY(!again.finished);
        // The stopped run leaves the counters of the run before.
        QCOMPARE(state.PageCount, 2);
        QCOMPARE(state.LastPage, QStringLiteral("czat-2005-01-04.html"));
    }

    // The first piece is good and listed first, yet no page appears. The names are therefore
    // checked before anything is written. The 7 and "before" are set only to show that the refused
    // run touches neither the counter nor the message.
    void nameTooShortIsRefused()
    {
        f.writeData(QStringLiteral("B-2005-01-03_20_01_00.txt"), lines({"a"}));
        f.writeData(QStringLiteral("B-1.txt"), lines({"b"}));
        state.PageCount = 7;
        joining::StageIO io;
        io.text = "1 B-2005-01-03_20_01_00.txt\r\n2 B-1.txt\r\n";
        io.message = QStringLiteral("before");
        run(io);
        QCOMPARE(f.platform->messages.size(), 1);
        QCOMPARE(f.platform->lastText(),
                 QString::fromLocal8Bit(std::strerror(EINVAL)) + QStringLiteral(" (") + QString::number(EINVAL) +
                     QStringLiteral(")\r\nB -> C: B-1.txt\r\nThe name is too short for a date and time "
                                    "(B-yyyy-mm-dd_HH_nn_ss)"));
        QVERIFY(f.dataFiles(QStringLiteral("czat-*")).isEmpty());
        QCOMPARE(f.dataFiles(QStringLiteral("B-*")).size(), 2);
        QVERIFY(!io.textChanged);
        QVERIFY(!io.finished);
        QCOMPARE(io.message, QStringLiteral("before"));
        QCOMPARE(state.PageCount, 7);
    }

    // A directory with the page's name makes opening it for writing fail with EISDIR. nameByStamp
    // is needed for this, since it uses a name even when it is taken.
    void pageThatCannotBeCreatedStopsTheStage()
    {
        setUpWorkedExample();
        choices.nameByStamp = true;
        QDir::current().mkpath(QStringLiteral("czat-2005-01-04_20_00_00.html"));
        joining::StageIO io;
        io.text = worked("list.txt");
        io.message = QStringLiteral("before");
        run(io);
        const QString text = QString::fromLocal8Bit(std::strerror(EISDIR)) + QStringLiteral(" (") +
                             QString::number(EISDIR) +
                             QStringLiteral(")\r\nB -> C: B-2005-01-04_20_00_00.txt\r\nczat-2005-01-04_20_00_00.html");
        QCOMPARE(f.platform->messages.size(), 1);
        QCOMPARE(f.platform->lastText(), text);
        // The finished page stays whole; no piece is deleted; the report is not shown.
        QCOMPARE(f.readData(QStringLiteral("czat-2005-01-03_20_15_07.html")), worked("czat-2005-01-03.html"));
        // Even the pieces of the finished first page are still there, so pieces are deleted only
        // after the last page has succeeded.
        QCOMPARE(f.dataFiles(QStringLiteral("B-*")).size(), 4);
        QVERIFY(!io.textChanged);
        QCOMPARE(io.text, worked("list.txt"));
        QVERIFY(!io.finished);
        QCOMPARE(io.message, QStringLiteral("before"));
        QCOMPARE(state.LastPage, QStringLiteral("czat-2005-01-03_20_15_07.html"));
        QCOMPARE(f.readData(QStringLiteral("Zorvik.log")),
                 f.logEntry((QStringLiteral("=!! ") + text + QStringLiteral("\r\n!!!\r\n")).toLatin1()));
    }

    // /proc/self/mem can be opened, but reading it from offset 0 fails, as nothing is mapped
    // there. The link takes the place of the second piece, so the error comes while the first page
    // is half done.
    void unreadablePieceStopsTheStage()
    {
        if (!QFile::exists(QStringLiteral("/proc/self/mem")))
            QSKIP("needs a file that opens but cannot be read");
        setUpWorkedExample();
        QFile::remove(QStringLiteral("B-2005-01-03_20_45_00.txt"));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), QStringLiteral("B-2005-01-03_20_45_00.txt")));
        joining::StageIO io;
        io.text = worked("list.txt");
        run(io);
        QCOMPARE(f.platform->messages.size(), 1);
        QVERIFY(f.platform->lastText().endsWith(
            QStringLiteral("\r\nB -> C: B-2005-01-03_20_45_00.txt\r\nczat-2005-01-03.html")));
        // Everything of the first piece is on disk.
        const QList<QByteArray> page = worked("czat-2005-01-03.html").split('\n');
        QByteArray firstPiece;
        // The split drops only the LF and leaves the CR on each line, so adding '\n' restores the
        // bytes. The page must equal these first eight lines exactly, with nothing of the second
        // piece and no trailer.
        for (int i = 0; i < 8; ++i)
            firstPiece += page.at(i) + '\n';
        QCOMPARE(f.readData(QStringLiteral("czat-2005-01-03.html")), firstPiece);
        QVERIFY(!io.textChanged);
    }
};

QTEST_GUILESS_MAIN(TestStageB)
#include "tst_stageb.moc"
