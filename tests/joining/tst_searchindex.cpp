// The archive search's files: what a query finds in a table of pages (Polish letters
// as bytes and as references, entities, tags, speakers), read back by a reader of our
// own; the update after a run equals the whole rewrite and touches only its months;
// the link in the index's header.
#include "JoiningFixture.h"
#include "SearchReader.h"
#include "joining/IndexPage.h"
#include "joining/SearchIndex.h"
#include "joining/SearchText.h"

#include <QtTest>

namespace {

// Puts the body between a header and a trailer as a real page has them. Their words "Archiwum" and
// "stopka" occur nowhere else in the test pages, so a query for either shows whether header or
// trailer got into the index. The date line at the end is the same whatever day is passed.
QByteArray page(const QByteArray &day, const QList<QByteArray> &body)
{
    QByteArray text = "<html><body>\r\n<h1>Archiwum czatu " + day + "</h1>\r\n";
    for (const QByteArray &line : body)
        text += line + "\r\n";
    // Every page's body ends with the date and time line of its last piece.
    return text + "== <font color=#0000ff>2005-01-01 </font><font color=#ff00ff> 23:59:59</font> ==<br>\r\n" +
           "<i>koniec stopka</i><br>\r\n</body></html>\r\n";
}

// A date line inside the body: its text is kept with the page, but its digits must not be found as
// words.
const QByteArray kDateLine = "== <font color=#0000ff>2005-01-03 </font><font color=#ff00ff> 20:15:07</font> ==<br>";

// "Zażółć gęślą jaźń" in Windows-1250 bytes.
const QByteArray kBytes = "<b>anna:</b> Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1<br>";

// Two pages of one January day and one of February. February is thus the newest month, whose words
// are in newest.js, while January's are in the files of the year 2005.
void writePages()
{
    // The same kinds of letters come as Windows-1250 bytes, as decimal and hexadecimal references
    // and as a named one, so a query has to reach them whichever way they were written.
    textfile::replaceFile(QStringLiteral("czat-2005-01-03.html"),
                          page("2005-01-03", {kBytes, "<b>piotr:</b> &#321;&#243;d&#378; &amp; Krak&oacute;w<br>",
                                              "<font color=#ff0000><b>ewa:</b></font> hello_world tom&amp;jerry<br>",
                                              kDateLine, "<b>anna:</b> ZA&#379;&#211;&#x141;&#262; again<br>"}));
    textfile::replaceFile(QStringLiteral("czat-2005-01-03_1.html"),
                          page("2005-01-03", {"<b>tomek:</b> hello there<br>",
                                              "<b>anna:</b> see <a href=\"http://example.com/lodz\">link</a><br>"}));
    // This page adds characters Windows-1250 has no byte for, one of them beyond the 16-bit range,
    // and the control character 2.
    textfile::replaceFile(
        QStringLiteral("czat-2005-02-10.html"),
        page("2005-02-10", {"<b>Ewa:</b> Hello &quot;world&quot; &nbsp;again<br>", "<b>anna:</b> 2005 was good<br>",
                            "<b>li:</b> &#20013;&#25991; &#x1F600; &#2;ok<br>"}));
    // Its name is not that of a page, so its words must stay out of the index.
    textfile::replaceFile(QStringLiteral("notes.html"), "<b>anna:</b> hello from no page<br>\r\n");
}

// A hit is written as the page's name, a colon and the line's text with tags removed and
// references resolved. The text keeps its capitals and marks; only the words compared with a query
// are folded.
const QString kAnna = QStringLiteral("czat-2005-01-03.html: anna: Zażółć gęślą jaźń");
const QString kAnnaCapitals = QStringLiteral("czat-2005-01-03.html: anna: ZAŻÓŁĆ again");
const QString kPiotr = QStringLiteral("czat-2005-01-03.html: piotr: Łódź & Kraków");
const QString kEwa = QStringLiteral("czat-2005-01-03.html: ewa: hello_world tom&jerry");
const QString kTomek = QStringLiteral("czat-2005-01-03_1.html: tomek: hello there");
const QString kLink = QStringLiteral("czat-2005-01-03_1.html: anna: see link");
// The reference &nbsp; becomes the character U+00A0, not a plain blank, so two blanks of different
// kinds stand here.
const QString kEwaFebruary = QStringLiteral("czat-2005-02-10.html: Ewa: Hello \"world\" \u00A0again");
const QString kAnnaFebruary = QStringLiteral("czat-2005-02-10.html: anna: 2005 was good");

} // namespace

class TestSearchIndex : public QObject {
    Q_OBJECT
    JoiningFixture f;

    // Makes a new reader for each call, so nothing read before an update is carried into a check
    // made after it.
    SearchReader reader() const { return SearchReader{f.dataDir}; }

private Q_SLOTS:
    // QtTest calls this before each data row as well, so every row has a data directory of its
    // own.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // The order of the hits is part of what is checked: pages from the newest to the oldest, and
    // within one page the lines as they stand.
    void queries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("hits");
        // Polish letters are folded to plain ones and capitals to small letters, so one query
        // finds both the bytes of the first line and the references of the last.
        QTest::newRow("letters as bytes") << QStringLiteral("zazolc") << QStringList{kAnna, kAnnaCapitals};
        QTest::newRow("letters in the query") << QStringLiteral("ZAŻÓŁĆ") << QStringList{kAnna, kAnnaCapitals};
        QTest::newRow("beginning of a word") << QStringLiteral("gesl") << QStringList{kAnna};
        // A query word matches from the beginning of a word only, so "zolc" does not find
        // "zazolc".
        QTest::newRow("middle of a word") << QStringLiteral("zolc") << QStringList{};
        QTest::newRow("numeric references") << QStringLiteral("Lodz") << QStringList{kPiotr};
        QTest::newRow("named reference") << QStringLiteral("krakow") << QStringList{kPiotr};
        QTest::newRow("entity between words") << QStringLiteral("jerry") << QStringList{kEwa};
        // The second page of a day, with "_1" in its name, counts as newer than the first. "tom"
        // is also the beginning of "tomek".
        QTest::newRow("newest page first") << QStringLiteral("tom") << QStringList{kTomek, kEwa};
        QTest::newRow("underscore splits") << QStringLiteral("world") << QStringList{kEwaFebruary, kEwa};
        // The colon separates words and is dropped, and the speaker's name is a word like the
        // others, found as "Ewa" and as "ewa".
        QTest::newRow("speaker") << QStringLiteral("ewa:") << QStringList{kEwaFebruary, kEwa};
        QTest::newRow("word inside a tag") << QStringLiteral("ff0000") << QStringList{};
        QTest::newRow("link target") << QStringLiteral("example") << QStringList{};
        QTest::newRow("link text") << QStringLiteral("link") << QStringList{kLink};
        // Both words have to be on one line. The January line with "again" has no "hello", so only
        // the February one is left.
        QTest::newRow("all words on one line") << QStringLiteral("hello again") << QStringList{kEwaFebruary};
        // Both words are on the page of "tomek", but on different lines.
        QTest::newRow("words on two lines") << QStringLiteral("tomek see") << QStringList{};
        // "20" is the beginning of "2005", which every page's date lines hold. The only hit is the
        // line where somebody says it.
        QTest::newRow("digits, date line left out") << QStringLiteral("20") << QStringList{kAnnaFebruary};
        QTest::newRow("trailer left out") << QStringLiteral("stopka") << QStringList{};
        QTest::newRow("header left out") << QStringLiteral("archiwum") << QStringList{};
        QTest::newRow("file that is no page") << QStringLiteral("from") << QStringList{};
        QTest::newRow("letters Windows-1250 lacks")
            << QStringLiteral("中")
            << QStringList{QStringLiteral("czat-2005-02-10.html: li: 中文 \U0001F600 \u0002ok")};
        QTest::newRow("single letter") << QStringLiteral("j") << QStringList{kAnna, kEwa};
    }
    void queries()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, hits);
        writePages();
        joining::WriteSearchFiles(f.m);
        QCOMPARE(reader().hits(query), hits);
    }

    void filesAreAsciiAndNamedInAscii()
    {
        writePages();
        // Makes March the newest month. Its word is Czech and keeps its marks, so it can reach
        // newest.js only as an escape.
        textfile::replaceFile(QStringLiteral("czat-2005-03-01.html"), page("2005-03-01", {"<b>ala:</b> \xe8"
                                                                                          "esk\xfd<br>"}));
        joining::WriteSearchFiles(f.m);
        const QMap<QString, QByteArray> files = reader().files();
        // The number after the colon is the page's place in its month, counted from 0.
        QVERIFY(files.value(QStringLiteral("search/newest.js")).contains("\\u010desk\\u00fd:0")); // "český"
        // Words of the months before the newest are filed by year under their first two letters,
        // after the Polish letters are folded: "zażółć" goes to "za".
        QVERIFY(files.contains(QStringLiteral("search/2005/za.js"))); // "zażółć", in a year
        // Guards the loop below, which would pass without checking anything if no files were
        // found.
        QVERIFY(files.size() > 5);
        for (auto it = files.begin(); it != files.end(); ++it) {
            for (const QChar c : it.key())
                QVERIFY2(c.unicode() < 128, qPrintable(it.key()));
            // Where char is signed, a byte above 127 would be negative and pass the comparison
            // without the cast.
            for (const char c : it.value())
                QVERIFY2(static_cast<unsigned char>(c) < 128, qPrintable(it.key()));
        }
        QVERIFY(QFile::exists(joining::SearchPageName()));
    }

    // The starting state is that of writePages, with February 2005 as the newest month. Each row
    // names the pages written after that and the folders in which the update may neither write nor
    // remove anything.
    void update_data()
    {
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<QStringList>("untouched"); // folders of search/ the update leaves alone
        // The month that was the newest joins its year's word files, its texts stored as
        // tokens from then on.
        QTest::newRow("page of a new month")
            << QList<QByteArray>{"czat-2005-03-01.html"} << QStringList{QStringLiteral("search/2005-01/")};
        // The page belongs to the newest month, so neither January's texts nor the year's word
        // files have a reason to change.
        QTest::newRow("page at the end of its month")
            << QList<QByteArray>{"czat-2005-02-20.html"}
            << QStringList{QStringLiteral("search/2005-01/"), QStringLiteral("search/2005/")};
        // The new page moves the others of January one place on, which changes the words of the
        // year 2005 but nothing in February's folder.
        QTest::newRow("page before others of its month")
            << QList<QByteArray>{"czat-2005-01-02.html"} << QStringList{QStringLiteral("search/2005-02/")};
        QTest::newRow("page written anew")
            << QList<QByteArray>{"czat-2005-01-03_1.html"} << QStringList{QStringLiteral("search/2005-02/")};
        QTest::newRow("two months") << QList<QByteArray>{"czat-2005-02-10.html", "czat-2005-03-01.html"}
                                    << QStringList{QStringLiteral("search/2005-01/")};
        // February stops being the newest month and joins the files of 2005, while January, which
        // is there already, keeps its texts.
        QTest::newRow("page of a new year")
            << QList<QByteArray>{"czat-2006-01-01.html"} << QStringList{QStringLiteral("search/2005-01/")};
    }
    void update()
    {
        QFETCH(QList<QByteArray>, names);
        QFETCH(QStringList, untouched);
        writePages();
        joining::WriteSearchFiles(f.m);
        const QMap<QString, QByteArray> before = reader().files();

        QStringList written;
        for (const QByteArray &name : names) {
            // Ten characters from the sixth on are the day: "czat-2005-01-03_1.html" gives
            // "2005-01-03", without the number of the second page.
            textfile::replaceFile(QString::fromLatin1(name),
                                  page(name.mid(5, 10), {"<b>nowy:</b> " + name + " brings news<br>",
                                                         "<b>anna:</b> zupe\xb3nie nowe s\xb3owa<br>"}));
            written.append(QString::fromLatin1(name));
        }
        const std::optional<joining::SearchOutcome> outcome = joining::UpdateSearchFiles(f.m, written);
        // An empty result means that the update was refused, and the checks below need its lists.
        QVERIFY(outcome);
        const QMap<QString, QByteArray> updated = reader().files();
        for (const QString &path : outcome->written + outcome->removed)
            for (const QString &folder : untouched)
                QVERIFY2(!path.startsWith(folder), qPrintable(path));
        // A file that the outcome does not mention must have the same bytes as before. One that
        // vanished unmentioned fails too, since value() then gives an empty array.
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!outcome->written.contains(it.key()) && !outcome->removed.contains(it.key()))
                QCOMPARE(updated.value(it.key()), it.value());
        QVERIFY(!outcome->written.contains(QStringLiteral("search/search.js"))); // unchanged

        // With the folder gone the whole rewrite has nothing to build on, so it gives an
        // independent result for the comparison.
        QVERIFY(QDir(QStringLiteral("search")).removeRecursively());
        joining::WriteSearchFiles(f.m);
        const QMap<QString, QByteArray> whole = reader().files();
        // The lists of names are compared first, so that a file too many or too few shows on
        // either side; the loop then names the file whose bytes differ.
        QCOMPARE(updated.keys(), whole.keys());
        for (auto it = whole.begin(); it != whole.end(); ++it)
            QVERIFY2(updated.value(it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(reader().hits(QStringLiteral("zupelnie")).size(), names.size());
        // The names of a row stand in the order of their dates, so the last one is the newest page
        // and has to be the first hit.
        QVERIFY(reader().hits(QStringLiteral("news")).first().startsWith(QString::fromLatin1(names.last())));
    }

    void wholeRewriteRemovesFilesOfPagesGone()
    {
        writePages();
        // With March as the newest month, the February page that is removed below belongs to the
        // files of the year.
        textfile::replaceFile(QStringLiteral("czat-2005-03-01.html"), page("2005-03-01", {"<b>ola:</b> marzec<br>"}));
        joining::WriteSearchFiles(f.m);
        QVERIFY(QFile::exists(QStringLiteral("search/2005-02/p-czat-2005-02-10.js")));
        QVERIFY(QFile::remove(QStringLiteral("czat-2005-02-10.html")));
        const joining::SearchOutcome outcome = joining::WriteSearchFiles(f.m);
        QVERIFY(outcome.removed.contains(QStringLiteral("search/2005-02/p-czat-2005-02-10.js")));
        // The month had this one page, so its folder has to go along with the page's file.
        QVERIFY(!QDir(QStringLiteral("search/2005-02")).exists());
        QCOMPARE(reader().hits(QStringLiteral("world")), QStringList{kEwa});
        QVERIFY(outcome.written.contains(QStringLiteral("search/pages.js")));
        // January's texts are the same as before, and a file with unchanged content is not written
        // again.
        QVERIFY(!outcome.written.contains(QStringLiteral("search/2005-01/p-czat-2005-01-03.js")));
    }

    // A whole rewrite reads again only the months whose pages changed, and gives what
    // a rewrite from nothing gives.
    void wholeRewriteReadsChangedMonths()
    {
        writePages();
        joining::WriteSearchFiles(f.m);
        // Nothing changed since the rewrite before, so this one must not write a single file.
        QCOMPARE(joining::WriteSearchFiles(f.m).written, QStringList());
        textfile::replaceFile(QStringLiteral("czat-2005-02-10.html"), page("2005-02-10", {"<b>ola:</b> nowy<br>"}));
        textfile::replaceFile(QStringLiteral("czat-2005-03-01.html"), page("2005-03-01", {"<b>ola:</b> marzec<br>"}));
        const joining::SearchOutcome outcome = joining::WriteSearchFiles(f.m);
        for (const QString &path : outcome.written + outcome.removed)
            QVERIFY2(!path.startsWith(QStringLiteral("search/2005-01/")), qPrintable(path));
        // Keeps the files as the second rewrite left them, before the folder is removed and made
        // from nothing for the comparison.
        const QMap<QString, QByteArray> rewritten = reader().files();
        QVERIFY(QDir(QStringLiteral("search")).removeRecursively());
        joining::WriteSearchFiles(f.m);
        QCOMPARE(reader().files().keys(), rewritten.keys());
        QVERIFY(reader().files() == rewritten);
        QCOMPARE(reader().hits(QStringLiteral("ola")),
                 (QStringList{QStringLiteral("czat-2005-03-01.html: ola: marzec"),
                              QStringLiteral("czat-2005-02-10.html: ola: nowy")}));
    }

    // A page of a year changed in place: the whole rewrite reads that page again and
    // no other page of its year (one changed behind its back keeps its old words), and
    // gives what a rewrite from nothing gives for that page.
    void wholeRewriteReadsChangedPagesOfAYear()
    {
        writePages();
        // The page of March puts both January and February among the files of the year, the case
        // this test is about.
        textfile::replaceFile(QStringLiteral("czat-2005-03-01.html"), page("2005-03-01", {"<b>ola:</b> marzec<br>"}));
        joining::WriteSearchFiles(f.m);
        // Kept so that the January page can be given its old time again after its text is
        // replaced.
        const QDateTime unchanged = QFileInfo(QStringLiteral("czat-2005-01-03.html")).lastModified();
        textfile::replaceFile(QStringLiteral("czat-2005-01-03.html"), page("2005-01-03", {"<b>ola:</b> ukryty<br>"}));
        QFile behind(QStringLiteral("czat-2005-01-03.html"));
        // Qt sets a file's time only while it is open. With the old time the page looks unchanged
        // to the rewrite, though its text and its size are different.
        QVERIFY(behind.open(QIODevice::ReadWrite) && behind.setFileTime(unchanged, QFileDevice::FileModificationTime));
        behind.close();
        textfile::replaceFile(QStringLiteral("czat-2005-02-10.html"), page("2005-02-10", {"<b>ola:</b> nowy<br>"}));

        const joining::SearchOutcome outcome = joining::WriteSearchFiles(f.m);
        QVERIFY(outcome.written.contains(QStringLiteral("search/2005-02/p-czat-2005-02-10.js")));
        for (const QString &path : outcome.written + outcome.removed)
            QVERIFY2(!path.startsWith(QStringLiteral("search/2005-01/")) &&
                         !path.startsWith(QStringLiteral("search/2005-03/")),
                     qPrintable(path));
        QCOMPARE(reader().hits(QStringLiteral("nowy")), QStringList{QStringLiteral("czat-2005-02-10.html: ola: nowy")});
        // The old words of January are still there because the rewrite took them from its own
        // files. The "world" of February is gone, as that page was read anew.
        QCOMPARE(reader().hits(QStringLiteral("world")), QStringList{kEwa}); // not read again
        // The proof that the January page was not opened: the word now in it is found nowhere.
        QCOMPARE(reader().hits(QStringLiteral("ukryty")), QStringList());
    }

    // From 64 pages on, the texts' frequent tokens are numbers into a lexicon made from
    // the oldest pages: a run that writes newer pages leaves it and the other texts
    // alone; one that writes one of those pages writes everything anew. Both give what
    // the whole rewrite gives.
    void lexiconOfTheOldestPages_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("everything");
        // The archive has 70 pages, from 1 January to 11 March 2006. The oldest 64 end with 5
        // March, so a page of 25 March is outside the lexicon and one of 5 January is within it.
        QTest::newRow("newer page") << QByteArray("czat-2006-03-25.html") << false;
        QTest::newRow("one of the oldest pages") << QByteArray("czat-2006-01-05.html") << true;
    }
    void lexiconOfTheOldestPages()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, everything);
        // The literal is split after the escape because "a" is a hexadecimal digit too and would
        // be read as part of it.
        const QList<QByteArray> speakers{"anna", "piotr",
                                         "\xbf"
                                         "aneta",
                                         "ola"};
        for (int d = 0; d < 70; ++d) {
            const QByteArray day = QDate(2006, 1, 1).addDays(d).toString(Qt::ISODate).toLatin1();
            QList<QByteArray> body;
            // Lines whose number is divisible by three have two blanks before "dwie", so that the
            // texts also have to give back runs of blanks unchanged. The speaker moves on by one
            // with each line and each day.
            for (int i = 0; i < 20; ++i)
                body.append("<b>" + speakers.at((d + i) % 4) + ":</b> wiadomo\x9c\xe6 numer " + QByteArray::number(i) +
                            " dnia " + day + (i % 3 ? " ok" : "  dwie spacje") + "<br>");
            textfile::replaceFile(QStringLiteral("czat-%1.html").arg(QString::fromLatin1(day)), page(day, body));
        }
        joining::WriteSearchFiles(f.m);
        const QMap<QString, QByteArray> before = reader().files();
        QVERIFY(reader().payload(QStringLiteral("search/lexicon.js")).contains("wiadomo\x9c\xe6"));
        QCOMPARE(reader().hits(QStringLiteral("zaneta dnia 2006 01 05 numer 14")),
                 QStringList{QStringLiteral("czat-2006-01-05.html: żaneta: wiadomość numer 14 dnia 2006-01-05 ok")});
        QCOMPARE(
            reader().hits(QStringLiteral("dwie numer 3 dnia 2006 03 10")),
            QStringList{QStringLiteral("czat-2006-03-10.html: ola: wiadomość numer 3 dnia 2006-03-10  dwie spacje")});

        textfile::replaceFile(QString::fromLatin1(name),
                              page(name.mid(5, 10), {"<b>nowy:</b> zupe\xb3nie inne s\xb3owa<br>"}));
        const std::optional<joining::SearchOutcome> outcome =
            joining::UpdateSearchFiles(f.m, {QString::fromLatin1(name)});
        QVERIFY(outcome);
        QCOMPARE(outcome->written.contains(QStringLiteral("search/lexicon.js")), everything);
        // A page neither run touches: its text changes only if the lexicon's numbers do, so it
        // tells whether everything was written anew.
        QCOMPARE(outcome->written.contains(QStringLiteral("search/2006-02/p-czat-2006-02-01.js")), everything);
        const QMap<QString, QByteArray> updated = reader().files();
        QCOMPARE(reader().hits(QStringLiteral("zupelnie")),
                 QStringList{QString::fromLatin1(name) + QStringLiteral(": nowy: zupełnie inne słowa")});
        QVERIFY(QDir(QStringLiteral("search")).removeRecursively());
        joining::WriteSearchFiles(f.m);
        QCOMPARE(updated.keys(), reader().files().keys());
        QVERIFY(updated == reader().files());
        // Holds for the newer page only. With a new lexicon the other files have a reason to
        // change.
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!everything && !outcome->written.contains(it.key()))
                QCOMPARE(updated.value(it.key()), it.value());
    }

    // A year's key with many words is filed by one letter more; the update keeps to it.
    void largeKeyOfAYearIsSplit()
    {
        QList<QByteArray> body;
        // Makes 3000 different words of six letters under the key "ka". The four letters after it
        // are i in base 26, lowest digit first: i = 53 is 1 + 2 * 26 and gives "kabcaa".
        for (int i = 0; i < 3000; ++i) {
            QByteArray word = "ka";
            for (int n = i; word.size() < 6; n /= 26)
                word += char('a' + n % 26);
            body.append("<b>ala:</b> " + word + "<br>");
        }
        // Adds a word that is nothing but the key, and one of the neighbouring key "kb", which has
        // too few words to be split.
        body.append("<b>ala:</b> ka kb<br>");
        textfile::replaceFile(QStringLiteral("czat-2005-01-03.html"), page("2005-01-03", body));
        // Makes February the newest month, so that the many words of January go to the files of
        // the year.
        textfile::replaceFile(QStringLiteral("czat-2005-02-10.html"), page("2005-02-10", {"<b>ola:</b> kaczka<br>"}));
        joining::WriteSearchFiles(f.m);
        const QMap<QString, QByteArray> files = reader().files();
        QVERIFY(files.contains(QStringLiteral("search/2005/kab.js")));
        // A word of two letters has no third one to be filed by, so it stays in the file of the
        // key itself.
        QVERIFY(files.contains(QStringLiteral("search/2005/ka.js"))); // "ka" itself
        QVERIFY(files.contains(QStringLiteral("search/2005/kb.js")));
        QCOMPARE(reader().hits(QStringLiteral("kabcaa")),
                 QStringList{QStringLiteral("czat-2005-01-03.html: ala: kabcaa")});
        // The 3000 made words, the line "ka kb" and "kaczka" of February.
        QCOMPARE(reader().hits(QStringLiteral("ka")).size(), 3002);

        // A later page of January adds to a file that is already split, and "kot" to a key that is
        // not.
        textfile::replaceFile(QStringLiteral("czat-2005-01-04.html"),
                              page("2005-01-04", {"<b>ola:</b> kabcaa kot<br>"}));
        QVERIFY(joining::UpdateSearchFiles(f.m, {QStringLiteral("czat-2005-01-04.html")}));
        const QMap<QString, QByteArray> updated = reader().files();
        QCOMPARE(reader().hits(QStringLiteral("kabcaa")),
                 (QStringList{QStringLiteral("czat-2005-01-04.html: ola: kabcaa kot"),
                              QStringLiteral("czat-2005-01-03.html: ala: kabcaa")}));
        QVERIFY(QDir(QStringLiteral("search")).removeRecursively());
        joining::WriteSearchFiles(f.m);
        QCOMPARE(updated.keys(), reader().files().keys());
        QVERIFY(updated == reader().files());
    }

    // Once the years hold the pages the lexicon is made from, a run that writes pages of
    // the newest month reads and writes only newest.js and those pages' texts.
    void newestMonthOfALargeArchive_data()
    {
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::newRow("page at the end") << QList<QByteArray>{"czat-2005-01-20.html"};
        QTest::newRow("page written anew") << QList<QByteArray>{"czat-2005-01-05.html"};
        QTest::newRow("page before others") << QList<QByteArray>{"czat-2005-01-01.html"};
        QTest::newRow("second page of a day") << QList<QByteArray>{"czat-2005-01-05_1.html"};
        // The newer page is named first, so the order of the hits has to come from the dates and
        // not from the order of the list.
        QTest::newRow("two pages") << QList<QByteArray>{"czat-2005-01-21.html", "czat-2005-01-03.html"};
    }
    void newestMonthOfALargeArchive()
    {
        QFETCH(QList<QByteArray>, names);
        const int wednesdays = writeLargeArchive();
        const QMap<QString, QByteArray> before = reader().files();
        // Shows that the archive itself is searched correctly before the update; "sroda" is
        // written with a numeric reference in the pages.
        QCOMPARE(reader().hits(QStringLiteral("sroda 3")).size(), wednesdays);

        // The complete list of what may change. The list of pages and the year's word files are
        // not on it, so touching them fails the comparison below.
        QStringList written, expected{QStringLiteral("search/newest.js")};
        for (const QByteArray &name : names) {
            textfile::replaceFile(QString::fromLatin1(name),
                                  page(name.mid(5, 10), {"<b>nowy:</b> " + name + " zupe\xb3nie nowy<br>"}));
            written.append(QString::fromLatin1(name));
            // Takes ".html" off the name, as the file of a page's text is named after the rest of
            // it.
            expected.append(QStringLiteral("search/2005-01/p-") +
                            joining::SearchFileStem(QString::fromLatin1(name.chopped(5))) + QStringLiteral(".js"));
        }
        const std::optional<joining::SearchOutcome> outcome = joining::UpdateSearchFiles(f.m, written);
        QVERIFY(outcome);
        QStringList changed = outcome->written + outcome->removed;
        // Both lists are sorted because the order in which files are written is not what is
        // checked here.
        changed.sort();
        expected.sort();
        QCOMPARE(changed, expected);
        const QMap<QString, QByteArray> updated = reader().files();
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!changed.contains(it.key()))
                QCOMPARE(updated.value(it.key()), it.value());
        QCOMPARE(reader().hits(QStringLiteral("zupelnie")).size(), names.size());
        QVERIFY(reader()
                    .hits(QStringLiteral("zupelnie"))
                    .first()
                    .startsWith(
                        QString::fromLatin1(*std::max_element(names.begin(), names.end())))); // the newest page first
        // Comes last, since it removes the search folder and makes it again. The files to compare
        // were read before that.
        QVERIFY(equalsWholeRewrite(updated));
    }

    // The first page of a new month: the month before joins its year, its texts stored
    // as tokens; nothing of the years before changes, nor the lexicon.
    void newMonthOfALargeArchive()
    {
        writeLargeArchive();
        const QMap<QString, QByteArray> before = reader().files();
        textfile::replaceFile(QStringLiteral("czat-2005-02-01.html"),
                              page("2005-02-01", {"<b>nowy:</b> luty zupe\xb3nie nowy<br>"}));
        const std::optional<joining::SearchOutcome> outcome =
            joining::UpdateSearchFiles(f.m, {QStringLiteral("czat-2005-02-01.html")});
        QVERIFY(outcome);
        // January's texts are written again under their old names when the month joins its year,
        // so no file has to go.
        QVERIFY(outcome->removed.isEmpty());
        QVERIFY(outcome->written.contains(QStringLiteral("search/2005-01/p-czat-2005-01-05.js")));
        QVERIFY(outcome->written.contains(QStringLiteral("search/2005-02/p-czat-2005-02-01.js")));
        // The prefix "search/2005" covers both the year's word files and the folders of its
        // months. The lexicon or a file of 2004 would fail here.
        for (const QString &path : outcome->written)
            QVERIFY2(path == QStringLiteral("search/newest.js") || path == QStringLiteral("search/pages.js") ||
                         path.startsWith(QStringLiteral("search/2005")),
                     qPrintable(path));
        const QMap<QString, QByteArray> updated = reader().files();
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!outcome->written.contains(it.key()))
                QCOMPARE(updated.value(it.key()), it.value());
        QCOMPARE(reader().hits(QStringLiteral("luty")),
                 QStringList{QStringLiteral("czat-2005-02-01.html: nowy: luty zupełnie nowy")});
        // January has pages of the 5th, 10th and so on to the 30th, with d from 310 to 335 in
        // steps of five. d is odd on the 10th, 20th and 30th, which gives three hits;
        // "nieparzysty" does not begin with the word asked for.
        QCOMPARE(reader().hits(QStringLiteral("parzysty 2005")).size(), 3);
        QVERIFY(equalsWholeRewrite(updated));
    }

    // The search files made from nothing are these.
    bool equalsWholeRewrite(const QMap<QString, QByteArray> &files)
    {
        // Replaces the search files on disk, so a caller has to read the files it passes
        // beforehand. As it returns a value and takes an argument, QtTest does not run this slot
        // as a test.
        if (!QDir(QStringLiteral("search")).removeRecursively())
            return false;
        joining::WriteSearchFiles(f.m);
        const QMap<QString, QByteArray> whole = reader().files();
        for (auto it = whole.begin(); it != whole.end(); ++it)
            if (files.value(it.key()) != it.value())
                qWarning("%s differs", qPrintable(it.key()));
        // The loop above only names the files that differ. This comparison decides, and it also
        // fails on a file that the whole rewrite does not make.
        return files == whole;
    }

    // Pages from 2004-03-01 to 2005-01-31, in the newest month those of the 5th, 10th
    // and so on: the years hold more pages than the lexicon is made from. Returns the
    // number of pages with "sroda 3".
    int writeLargeArchive()
    {
        // Counts along while the pages are written, so that the expected number follows from the
        // same loop. It comes to 45: 44 up to the end of 2004, and 20 January, where d is 325.
        int wednesdays = 0;
        for (int d = 0; d < 337; ++d) { // 2004-03-01 to 2005-01-31
            const QDate date = QDate(2004, 3, 1).addDays(d);
            // Skips the day before it is counted, as no page is written for it.
            if (date.year() == 2005 && date.day() % 5)
                continue; // the newest month: the 5th, 10th, 15th
            wednesdays += d % 7 == 3;
            const QByteArray day = date.toString(Qt::ISODate).toLatin1();
            textfile::replaceFile(
                QStringLiteral("czat-%1.html").arg(QString::fromLatin1(day)),
                page(day, {"<b>ala:</b> dzie\xf1 " + day + (d % 2 ? " parzysty" : " nieparzysty") + "<br>",
                           "<b>ola:</b> &#346;roda &amp; czwartek " + QByteArray::number(d % 7) + "<br>"}));
        }
        joining::WriteSearchFiles(f.m);
        return wednesdays;
    }

    void updateWithoutFilesIsRefused()
    {
        writePages();
        // There are no search files yet, so an update has nothing to start from and returns an
        // empty result.
        QVERIFY(!joining::UpdateSearchFiles(f.m, {QStringLiteral("czat-2005-02-10.html")}));
        joining::WriteSearchFiles(f.m);
        // The page updated next has a line by "anna", whose words are filed under "an", so the
        // update has to read this file and finds that it does not hold what it should.
        textfile::replaceFile(QStringLiteral("search/2005/an.js"), "zorvikSearch.words(\"2005\",\"an\",\"AAAA\");\n");
        QVERIFY(!joining::UpdateSearchFiles(f.m, {QStringLiteral("czat-2005-01-03_1.html")}));
        // A refused update leaves the file it could not use as it was.
        QCOMPARE(textfile::readAll(QStringLiteral("search/2005/an.js")),
                 QByteArray("zorvikSearch.words(\"2005\",\"an\",\"AAAA\");\n"));

        // The newest month's words naming a page it does not have, or out of order.
        for (const QByteArray &damaged :
             {QByteArray("zorvikSearch.newest([\"2005-02\",2,[[\"czat-2005-02-10.html\",\"2005-02-10\"]]],\"a:1\");\n"),
              QByteArray(
                  "zorvikSearch.newest([\"2005-02\",2,[[\"czat-2005-02-10.html\",\"2005-02-10\"]]],\"b:0 a:0\");\n"),
              QByteArray("zorvikSearch.newest([\"2005-02\",2,[[\"czat-2005-01-10.html\",\"2005-01-10\"]]],\"a:0\");\n"),
              QByteArray("zorvikSearch.newest([\"2005-02\",2,[]],\"a:0\");")}) {
            // In turn: a word on page 1 where the month has page 0 only, words out of order, a
            // page of January listed under February, and a word on page 0 of a month without
            // pages.
            textfile::replaceFile(QStringLiteral("search/newest.js"), damaged);
            QVERIFY2(!joining::UpdateSearchFiles(f.m, {QStringLiteral("czat-2005-02-10.html")}), damaged.constData());
            QCOMPARE(textfile::readAll(QStringLiteral("search/newest.js")), damaged);
            // The whole rewrite, which the index's update falls back on, makes it anew.
            joining::WriteSearchFiles(f.m);
            // Words of February are found again, which come from newest.js, so the damaged file
            // was replaced.
            QCOMPARE(reader().hits(QStringLiteral("world")), (QStringList{kEwaFebruary, kEwa}));
        }
    }

    // The index's writers bring the search along; the update after a run falls back on
    // the whole rewrite when the search files are damaged.
    void indexWritesTheSearch()
    {
        writePages();
        joining::WriteIndexPage(f.m, "2026-01-01");
        QCOMPARE(reader().hits(QStringLiteral("tom")), (QStringList{kTomek, kEwa}));
        QVERIFY(textfile::readAll(joining::IndexPageName()).contains("<a href=\"search.html\">Search</a>"));
        textfile::replaceFile(QStringLiteral("czat-2005-02-11.html"), page("2005-02-11", {"<b>tom:</b> late<br>"}));
        // Without the list of pages the update of the search is refused, so the new page can be
        // found below only if the whole rewrite took over.
        QFile::remove(QStringLiteral("search/pages.js"));
        QVERIFY(joining::UpdateIndexEntries(f.m, "2026-01-01", {QStringLiteral("czat-2005-02-11.html")}));
        QCOMPARE(reader().hits(QStringLiteral("tom")),
                 (QStringList{QStringLiteral("czat-2005-02-11.html: tom: late"), kTomek, kEwa}));
    }

    void placeholderInTheUsersHeader_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("placeholder") << QByteArray("<p>Archiwum <!--zorvik-search--></p>")
                                     << QByteArray("<p>Archiwum <a href=\"search.html\">Search</a></p>");
        QTest::newRow("none") << QByteArray("<p>Archiwum</p>") << QByteArray("<p>Archiwum</p>");
    }
    void placeholderInTheUsersHeader()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, line);
        // Points the index to a header of the user's own, which is then written under that path.
        f.m.IHPath = f.filesDir + QStringLiteral("Zorvik_IH.zvt");
        f.writeFixed(QStringLiteral("Zorvik_IH.zvt"), "<html><body>\r\n" + header + "\r\n");
        joining::WriteIndexPage(f.m, "2026-01-01");
        const QList<QByteArray> lines = textfile::splitLines(textfile::readAll(joining::IndexPageName()));
        // The header's first line is "<html><body>", so the line under test is the second. Without
        // the placeholder it has to come through unchanged.
        QCOMPARE(lines.at(1), line);
        // The search page is made even if the header has no link to it.
        QVERIFY(QFile::exists(joining::SearchPageName()));
    }

    // Each row gives a line as bytes, its text and its words. The words are in small letters, in
    // the order they first appear, and each is listed once.
    void lineText_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        // A tag is removed without a blank in its place, so "ann" and "a" on its two sides make
        // one word.
        QTest::newRow("tags leave no space")
            << QByteArray("<b>ann</b>a<i>!</i>") << QStringLiteral("anna!") << QStringList{QStringLiteral("anna")};
        // A less-than sign followed by a blank or a digit does not open a tag.
        QTest::newRow("a lone less-than is text")
            << QByteArray("1 < 2 <3") << QStringLiteral("1 < 2 <3")
            << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        QTest::newRow("unclosed tag") << QByteArray("ok <b class=x") << QStringLiteral("ok ")
                                      << QStringList{QStringLiteral("ok")};
        // A name that is not known, a missing semicolon or digits that are none leave the
        // reference as it was typed, and its letters count as words. Number 0 is well formed but
        // is no character, so it becomes U+FFFD.
        QTest::newRow("unknown and unfinished references")
            << QByteArray("&bogus; &amp &#xZZ; &#0;") << QStringLiteral("&bogus; &amp &#xZZ; \uFFFD")
            << QStringList{QStringLiteral("bogus"), QStringLiteral("amp"), QStringLiteral("xzz")};
        // Tags are taken out before references are resolved; the other way round "&lt;b&gt;" would
        // turn into a tag and vanish.
        QTest::newRow("escaped tag is text") << QByteArray("&lt;b&gt;bold") << QStringLiteral("<b>bold")
                                             << QStringList{QStringLiteral("b"), QStringLiteral("bold")};
        QTest::newRow("other letters keep their marks")
            << QByteArray("\xc8"
                          "esk\xfd &Uuml;ber")
            << QStringLiteral("Český Über") << QStringList{QStringLiteral("český"), QStringLiteral("über")};
        // The stored texts end each line with a line feed, so one inside a line has to become a
        // blank.
        QTest::newRow("line feed inside a line")
            << QByteArray("a\nb") << QStringLiteral("a b") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("numeric references")
            << QByteArray("&#321;&#243;d&#x17A; &#X4E2D;&#20013;x &#128512;!")
            << QStringLiteral("Łódź 中中x \U0001F600!") << QStringList{QStringLiteral("lodz"), QStringLiteral("中中x")};
        // Once the tags are out, the rest reads "&#321;a", which is "Ła".
        QTest::newRow("reference through a tag")
            << QByteArray("&#3<b>2</b>1;a") << QStringLiteral("Ła") << QStringList{QStringLiteral("la")};
        // Half of a surrogate pair, 1114112 as the first number past the last code point, and zero
        // each become U+FFFD, which also separates words.
        QTest::newRow("references to no character")
            << QByteArray("a&#xD800;b&#1114112;c&#00;d") << QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd")
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        // Signs, blanks and a number of nine digits leave the reference as text, while the seven
        // digits of the row before are still read as a number. "65" occurs twice and is listed
        // once.
        QTest::newRow("signs and blanks in a number")
            << QByteArray("&#+65; &#-65; &#123456789; &#x 41;") << QStringLiteral("&#+65; &#-65; &#123456789; &#x 41;")
            << QStringList{QStringLiteral("65"), QStringLiteral("123456789"), QStringLiteral("x"),
                           QStringLiteral("41")};
        QTest::newRow("control characters")
            << QByteArray("a\x01"
                          "b\x1f\x7f&#2;c")
            << QStringLiteral("a\u0001b\u001f\u007f\u0002c")
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        // The expected text comes from the conversion table itself; what the row fixes is that
        // such bytes separate words.
        QTest::newRow("bytes Windows-1250 leaves undefined")
            << QByteArray("x\x81\x83\x88\x90\x98y") << cp1250::toUnicode(QByteArray("x\x81\x83\x88\x90\x98y"))
            << QStringList{QStringLiteral("x"), QStringLiteral("y")};
    }
    // A line's text and words, and the same line as a page's only body line: the page's
    // texts and words, read in one pass over its bytes, are the same.
    void lineText()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(joining::SearchLineText(line), text);
        QCOMPARE(joining::SearchWords(joining::SearchLineText(line)), words);

        // The line is put in twice, so the page's words equal those of the single line only if
        // repeated ones are listed once. The date line before it must add none.
        textfile::replaceFile(QStringLiteral("czat-2005-01-03.html"), page("2005-01-03", {kDateLine, line, line}));
        const joining::SearchPage read = joining::ReadSearchPage(QStringLiteral("czat-2005-01-03.html"));
        QCOMPARE(read.words, words);
        QByteArray stored; // Windows-1250, another character or a control character as 2, its number and ";"
        // Goes by code points, so that a character beyond the 16-bit range is written as one
        // number: U+1F600 becomes the byte 2 and "128512;".
        for (const char32_t c : text.toUcs4()) {
            // Control characters are written as numbers as well, because the bytes 1, 2 and the
            // line feed have a meaning of their own in the stored texts.
            const int byte = c < 0x20 ? -1 : cp1250::fromUnicode(c);
            stored += byte >= 0 ? QByteArray(1, char(byte)) : "\x02" + QByteArray::number(uint(c)) + ';';
        }
        // Date lines are kept with a leading byte 1 that tells them from what was said. The last
        // one is from page(), and nothing of the trailer after it is stored.
        QCOMPARE(read.texts,
                 "\x01== 2005-01-03 20:15:07 ==\n" + stored + '\n' + stored + "\n\x01== 2005-01-01 23:59:59 ==\n");
    }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
