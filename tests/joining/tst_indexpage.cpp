// The index page: golden data directories, the rewrite that reads only changed pages,
// the reports, and the update at the end of stage B to C.
#include "JoiningFixture.h"
#include "joining/IndexPage.h"
#include "joining/Joining.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtTest>

#include <optional>

namespace {

// The time of change every golden page is given, as the golden indexes record it.
const QDateTime kPageTime(QDate(2005, 1, 1), QTime(0, 0), QTimeZone::utc());
// A fixed day handed to the index writer in place of the clock, so a template that prints the date
// gives the same bytes on each run.
const QByteArray kToday("2026-12-16");

// A failing QVERIFY in here records the failure but returns only from this helper, so the calling
// test carries on.
void setChangeTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    // ReadWrite opens the file without emptying it. WriteOnly alone would truncate the page and
    // change the size that the index records beside the time.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Copies one level of plain files by their bytes. Subfolders are left out, and a source folder
// that does not exist lists nothing, so nothing is copied. The copies do not keep the change time
// of the source; setUpRow sets it afterwards.
void copyFolder(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files))
        textfile::replaceFile(QDir(to).filePath(name), textfile::readAll(source.filePath(name)));
}

// The macro has to be a string literal, because it is joined to "/index/" when the code is
// compiled.
QString golden(const char *row)
{
    return QStringLiteral(ZORVIK_TEST_DATA "/index/") + QLatin1String(row);
}

// The exact shape of a date line: one blank after the day, one before the time and one before the
// closing equals signs. The rows of dateLineAndUtteranceCounts depart from it in one place at a
// time.
const char *const kDateLine = "== <font color=#0000ff>2005-01-03 </font><font color=#ff00ff> 20:15:07</font> ==<br>";

} // namespace

// The tests name pages relative to the current directory, which has to be the fixture's data
// directory: setUpRow copies pages into f.dataDir and then dates the files it finds in
// QDir::current().
class TestIndexPage : public QObject {
    Q_OBJECT
    JoiningFixture f;

    // The golden row's templates and pages in the fixed-files and data directories.
    void setUpRow(const QString &folder)
    {
        copyFolder(folder + QStringLiteral("/files"), f.filesDir);
        copyFolder(folder + QStringLiteral("/pages"), f.dataDir);
        // The golden indexes hold each page's time of change, so the copies need the agreed time
        // before an index is written.
        for (const QString &name : QDir::current().entryList(QDir::Files))
            setChangeTime(name, kPageTime);
        // Runs after the copy, so that the row's own files are in place by then.
        templates::CreateTHList(f.m);
    }

    // Reads the file again on each call, so a value kept from an earlier call can be compared with
    // the index as it stands now.
    static QByteArray index() { return JoiningFixture::readData(joining::IndexPageName()); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // pages or an index left by another.
    void init()
    {
        f.setUp();
        f.m.IHPath = f.filesDir + QStringLiteral("Zorvik_IH.zvt");
        f.m.ITPath = f.filesDir + QStringLiteral("Zorvik_IT.zvt");
    }
    void cleanup() { f.tearDown(); }

    void dataDirectories_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("unreadable");
        for (const char *row :
             {"no-page", "one-page", "several-ids", "numbered-pages", "stamp-names", "page-without-date-lines",
              "names-that-are-not-pages", "index-templates", "trailer-template-only"})
            QTest::newRow(row) << golden(row) << QString();
        QTest::newRow("page-that-cannot-be-read")
            << golden("page-that-cannot-be-read") << QStringLiteral("czat-2005-01-05.html");
    }
    void dataDirectories()
    {
        QFETCH(QString, folder);
        QFETCH(QString, unreadable);
        setUpRow(folder);
        if (!unreadable.isEmpty()) {
            // On Linux this file opens, but reading it from the start fails because nothing is
            // mapped at address zero. That gives a page that exists and opens yet yields an error.
            // Where it is absent, the row is skipped.
            if (!QFile::exists(QStringLiteral("/proc/self/mem")))
                QSKIP("needs a file that opens but cannot be read");
            // Linked only after setUpRow, whose loop would otherwise try to open the link and set
            // its change time.
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
        }
        const joining::IndexOutcome outcome = joining::WriteIndexPage(f.m, kToday);
        const QByteArray expected = textfile::readAll(folder + QStringLiteral("/index.html"));
        QCOMPARE(index(), expected);
        QCOMPARE(outcome.unreadable.size(), unreadable.isEmpty() ? 0 : 1);
        if (!unreadable.isEmpty())
            QCOMPARE(outcome.unreadable.at(0).name, unreadable);
        // Written again from the same pages, now through the entries it recorded.
        joining::WriteIndexPage(f.m, kToday);
        // The first pass had no index to draw on, while this one finds the entries just recorded.
        // Equal bytes show that an entry can be taken over without loss.
        QCOMPARE(index(), expected);
    }

    void onlyChangedPagesAreReadAgain()
    {
        setUpRow(golden("one-page"));
        const QString page = QStringLiteral("czat-2005-01-03.html");
        joining::WriteIndexPage(f.m, kToday);
        const QByteArray first = index();

        // Same size and time of change: the recorded entry stands.
        QByteArray bytes = f.readData(page);
        // Eight bytes replace eight, so the size stays the same and only the content differs.
        bytes.replace("20:15:07", "20:15:08");
        f.writeData(page, bytes);
        // Writing the page moved its change time to now. Without setting it back, the page would
        // count as changed and be read again.
        setChangeTime(page, kPageTime);
        joining::WriteIndexPage(f.m, kToday);
        // The index still says 20:15:07 although the page says 20:15:08, which shows that the page
        // was not opened for its facts.
        QCOMPARE(index(), first);

        // A later time of change: read again.
        setChangeTime(page, kPageTime.addSecs(60));
        joining::WriteIndexPage(f.m, kToday);
        QVERIFY(index().contains("20:15:08 - 21:15:00, 3 lines<!-- zorvik-index 1 "));
        // The entry must also record the new time, in milliseconds since 1970: 1104537600000 for
        // the golden time plus 60000 gives 1104537660000. With the old number left in place, the
        // page would be read again on each later write.
        QVERIFY(index().contains(" " + QByteArray::number(kPageTime.addSecs(60).toMSecsSinceEpoch()) + " --></li>"));
    }

    // The update after a run puts the pages it wrote where a full listing puts them:
    // each page of a golden directory is left out of the index and then written.
    void updatePlacesWrittenPagesAsAFullListing_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("headerTemplate");
        for (const char *row : {"one-page", "several-ids", "numbered-pages", "stamp-names", "page-without-date-lines",
                                "names-that-are-not-pages", "index-templates"})
            QTest::newRow(row) << golden(row) << QByteArray();
        // The second link's text starts with a day, much like a page entry. The update must leave
        // the template's own list alone and place pages only among the real entries.
        QTest::newRow("header with a list of links")
            << golden("several-ids")
            << crlfLines({"<ul>", "<li><a href=\"../\">Home</a></li>", "<li><a href=\"a.html\">2005-01-03 x</a></li>",
                          "</ul>"});
    }
    void updatePlacesWrittenPagesAsAFullListing()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, headerTemplate);
        setUpRow(folder);
        if (!headerTemplate.isEmpty())
            textfile::replaceFile(f.m.IHPath, headerTemplate);
        // The full listing is the yardstick. It is taken after the header template is replaced, so
        // both ways of writing use the same header.
        joining::WriteIndexPage(f.m, kToday);
        const QByteArray expected = index();
        QStringList pages;
        for (const QString &name : QDir::current().entryList(QDir::Files)) {
            // The directory also holds the index just written, and some rows hold names that are
            // not pages. Those are not taken away and put back.
            if (!joining::ParsePageName(name, f.m.THIds))
                continue;
            pages.append(name);
            const QByteArray bytes = f.readData(name);
            QVERIFY(QFile::remove(name));
            // With the page gone, this writes an index that lacks its entry, which is the state a
            // run finds before it adds a new page.
            joining::WriteIndexPage(f.m, kToday);
            f.writeData(name, bytes);
            // The entry records the change time, so the rewritten page needs the golden time again
            // or the comparison with the full listing would fail.
            setChangeTime(name, kPageTime);
            const std::optional<joining::IndexOutcome> outcome = joining::UpdateIndexEntries(f.m, kToday, {name});
            QVERIFY2(outcome, qPrintable(name));
            QVERIFY2(index() == expected, qPrintable(name));
            // The count covers pages only. In the row with a header of links, the index has two
            // more links than pages, and the template's two list items are taken off again.
            QCOMPARE(outcome->pages, expected.count("<li><a href=\"") - headerTemplate.count("<li>"));
        }
        // Pages the index lists already take the place of their old entries.
        QVERIFY(joining::UpdateIndexEntries(f.m, kToday, pages));
        QCOMPARE(index(), expected);
    }

    // An index whose entries cannot be placed among is listed anew from every page.
    void updateOfAnIndexItCannotPlaceAmongListsEveryPage()
    {
        setUpRow(golden("numbered-pages"));
        // Month 13 and day 45 make no date, so a new entry has nothing to be ordered against.
        f.writeData(joining::IndexPageName(),
                    crlfLines({"<ul>", "<li><a href=\"czat-2005-13-45.html\">2005-13-45</a> czat</li>", "</ul>"}));
        // An empty result tells the caller that nothing was placed. The one list item counted next
        // shows that the index was left as it was.
        QVERIFY(!joining::UpdateIndexEntries(f.m, kToday, {QStringLiteral("czat-2005-01-04.html")}));
        QCOMPARE(index().count("<li>"), 1);
        // UpdateIndexPage takes the day from the platform's clock, so the clock is set to the day
        // of kToday before comparing with the golden index.
        f.platform->clock = QDateTime(QDate(2026, 12, 16), QTime(12, 0));
        joining::UpdateIndexPage(f.m, *f.platform, {QStringLiteral("czat-2005-01-04.html")});
        QCOMPARE(index(), textfile::readAll(golden("numbered-pages") + QStringLiteral("/index.html")));
        QVERIFY(f.platform->messages.isEmpty());
    }

    void unreadablePageIsReportedAndTheIndexWritten()
    {
        if (!QFile::exists(QStringLiteral("/proc/self/mem")))
            QSKIP("needs a file that opens but cannot be read");
        setUpRow(golden("page-that-cannot-be-read"));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), QStringLiteral("czat-2005-01-05.html")));
        // An unreadable page does not make the call fail: it returns true, the index is written,
        // and the page is named in one warning and in the log.
        QVERIFY(joining::CreateIndexPage(f.m, *f.platform));
        QCOMPARE(f.platform->messages.size(), 1);
        QCOMPARE(f.platform->messages.at(0).icon, Platform::Icon::Warning);
        QVERIFY(f.platform->lastText().endsWith(
            QStringLiteral("\r\nWhen reading page for index: \r\nczat-2005-01-05.html")));
        QCOMPARE(index(), textfile::readAll(golden("page-that-cannot-be-read") + QStringLiteral("/index.html")));
        QVERIFY(f.readData(QStringLiteral("Zorvik.log")).contains("When reading page for index: "));
    }

    void indexThatCannotBeWrittenStaysAndIsReported()
    {
        setUpRow(golden("one-page"));
        f.writeData(joining::IndexPageName(), "old");
        // Takes away the right to write. On Unix a process running as root ignores these bits, so
        // the test needs an ordinary user.
        QVERIFY(QFile::setPermissions(joining::IndexPageName(), QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(!joining::CreateIndexPage(f.m, *f.platform));
        // Given back before the checks, because a failing QCOMPARE leaves the function at once and
        // the file would stay read-only.
        QFile::setPermissions(joining::IndexPageName(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(index(), QByteArray("old"));
        QCOMPARE(f.platform->messages.size(), 1);
        QVERIFY(f.platform->lastText().endsWith(QStringLiteral("\r\nWhen creating index page: \r\nindex.html")));
    }

    void templateDateIsToday()
    {
        setUpRow(golden("index-templates"));
        f.platform->clock = QDateTime(QDate(2027, 3, 4), QTime(1, 2, 3));
        QVERIFY(joining::CreateIndexPage(f.m, *f.platform));
        QVERIFY(index().endsWith("<p>Stan na 2027-03-04</p>\r\n</body></html>\r\n"));
        QVERIFY(f.platform->messages.isEmpty());
    }

    // Stage B to C keeps an index up to date, also when it stops on a piece after
    // writing a page, and makes none where none was.
    void stageBUpdatesAnExistingIndex_data()
    {
        QTest::addColumn<bool>("indexBefore");
        QTest::addColumn<bool>("stopsOnSecondPiece");
        QTest::newRow("index present") << true << false;
        QTest::newRow("no index") << false << false;
        QTest::newRow("index present, run stops") << true << true;
    }
    void stageBUpdatesAnExistingIndex()
    {
        QFETCH(bool, indexBefore);
        QFETCH(bool, stopsOnSecondPiece);
        setUpRow(golden("one-page"));
        if (indexBefore)
            joining::WriteIndexPage(f.m, kToday);
        f.writeData(QStringLiteral("B-2005-01-04_20_00_00.txt"), crlfLines({"<b>ewa:</b> p<br>", "<b>jan:</b> q<br>"}));
        joining::StageIO io;
        // The run takes its list of pieces from this text, one per line, as a number, a blank and
        // the file name.
        io.text = "1 B-2005-01-04_20_00_00.txt\r\n";
        if (stopsOnSecondPiece) {
            if (!QFile::exists(QStringLiteral("/proc/self/mem")))
                QSKIP("needs a file that opens but cannot be read");
            // The second piece opens but cannot be read, so the run stops after the first piece's
            // page is written. The checks below are the same for both endings, as the index must
            // hold that page either way.
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), QStringLiteral("B-2005-01-05_20_00_00.txt")));
            io.text += "2 B-2005-01-05_20_00_00.txt\r\n";
        }
        joining::JoiningState state;
        joining::JoinChoices choices;
        choices.pagePrefix = QStringLiteral("czat-");
        joining::RunB(f.m, *f.platform, state, choices, io);
        QCOMPARE(io.failed, stopsOnSecondPiece);
        QCOMPARE(f.platform->messages.size(), stopsOnSecondPiece ? 1 : 0);
        QCOMPARE(QFile::exists(joining::IndexPageName()), indexBefore);
        if (!indexBefore)
            return;
        // The new page on top with its facts, the old one as it was recorded.
        const QList<QByteArray> lines = index().split('\n');
        // Splitting at LF leaves the CR of each line ending in place, hence the trailing \r here
        // and below.
        QCOMPARE(lines.at(7), QByteArray("<p><a href=\"search.html\">Search</a></p>\r"));
        QCOMPARE(lines.at(8), QByteArray("<h2>2005-01</h2>\r"));
        // The size is taken from the page on disk. Its change time is the moment of the run and
        // cannot be foreseen, so the comparison stops at the blank before it.
        const QByteArray size = QByteArray::number(QFileInfo(QStringLiteral("czat-2005-01-04.html")).size());
        QVERIFY(lines.at(10).startsWith(
            "<li><a href=\"czat-2005-01-04.html\">2005-01-04</a> czat, 20:00:00, 2 lines<!-- zorvik-index 1 " + size +
            " "));
        QVERIFY(
            lines.at(11).startsWith("<li><a href=\"czat-2005-01-03.html\">2005-01-03</a> czat, 20:15:07 - 21:15:00"));
        // A second month heading or a doubled entry would raise this number, which the checks of
        // single lines would not notice.
        QCOMPARE(lines.size(), 16);
    }

    void dateLineAndUtteranceCounts_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("utterances");
        QTest::addColumn<QByteArray>("first");
        QTest::newRow("date line is no utterance") << crlfLines({"a<br>", kDateLine}) << 1 << QByteArray("20:15:07");
        // Only "b<br>" counts: the first line has no break, and in the third the break is not at
        // the end.
        QTest::newRow("line without br") << crlfLines({"a", "b<br>", "<br> c"}) << 1 << QByteArray();
        // Two blanks before the closing signs spoil the shape, so the line counts as an utterance
        // and gives no time.
        QTest::newRow("date line with a blank more")
            << crlfLines({"== <font color=#0000ff>2005-01-03 </font><font color=#ff00ff> 20:15:07</font>  ==<br>"}) << 1
            << QByteArray();
        // Only CRLF ends a line. This is one line that ends in a break and counts once; splitting
        // at LF would give two.
        QTest::newRow("lone LF stays in the line") << QByteArray("a<br>\nb<br>\r\n") << 1 << QByteArray();
        // A mailed line of the date line's shape is an utterance unless its day and time
        // are digits where the stage writes digits.
        QTest::newRow("markup as the time")
            << crlfLines({"== <font color=#0000ff>2005-01-03 </font><font color=#ff00ff> <script></font> ==<br>"}) << 1
            << QByteArray();
        // The markup between the font tags is ten characters long, just like a day, so a check of
        // length alone would let it through.
        QTest::newRow("markup as the day")
            << crlfLines({"== <font color=#0000ff><b>x</b>ab </font><font color=#ff00ff> 20:15:07</font> ==<br>"}) << 1
            << QByteArray();
        // A capital O and a small L stand where digits belong, with the colons in their right
        // places.
        QTest::newRow("letters as the time")
            << crlfLines({"== <font color=#0000ff>2005-01-03 </font><font color=#ff00ff> 2O:l5:07</font> ==<br>"}) << 1
            << QByteArray();
        QTest::newRow("colon as the date's hyphen")
            << crlfLines({"== <font color=#0000ff>2005:01:03 </font><font color=#ff00ff> 20:15:07</font> ==<br>"}) << 1
            << QByteArray();
    }

    // A transcript mailed with markup where the date line has its time reaches the index
    // as text, never as markup.
    void mailTextNeverBecomesMarkupInTheIndex()
    {
        // The markup has the length of what it replaces: eight characters for the time, ten for
        // the day. Both such lines count as utterances, which with "a" makes the three lines
        // expected below, and only the last line supplies a time.
        f.writeData(
            QStringLiteral("czat-2005-01-03.html"),
            crlfLines({"a<br>", "== <font color=#0000ff>2005-01-03 </font><font color=#ff00ff> <script></font> ==<br>",
                       "== <font color=#0000ff><img src=x </font><font color=#ff00ff> 20:15:07</font> ==<br>",
                       kDateLine}));
        joining::WriteIndexPage(f.m, kToday);
        const QByteArray text = index();
        QVERIFY2(!text.contains("<script>") && !text.contains("<img"), text.constData());
        QVERIFY(text.contains("<li><a href=\"czat-2005-01-03.html\">2005-01-03</a> czat, 20:15:07, 3 lines<!-- "));
    }
    void dateLineAndUtteranceCounts()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, utterances);
        QFETCH(QByteArray, first);
        f.writeData(QStringLiteral("p.html"), page);
        const joining::PageFacts facts = joining::ReadPageFacts(QStringLiteral("p.html"));
        QCOMPARE(facts.utteranceLines, utterances);
        QCOMPARE(facts.firstTime, first);
    }
};

// Runs without a GUI application, so no display is needed. The include after it brings in the moc
// output, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestIndexPage)
#include "tst_indexpage.moc"
