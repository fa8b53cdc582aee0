// The search page in a real browser: headless Chromium opens search.html?q=... from
// the disk and from a web server on the loopback address, and the hits, their marks,
// the count and the line for no hit are read from the page; a hit's link lands on its
// own utterance where the same text stands earlier in the page.
#include "JoiningFixture.h"
#include "joining/IndexPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

namespace {

// The path is handed to the CDP script as an argument, and initTestCase() skips the whole test
// where nothing exists at it.
const QString kChromium = QStringLiteral("/usr/bin/chromium");
// Debian's own, whatever else the PATH offers.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Lines are bytes, not QString, so that a test can mix raw Windows-1250 letters with character
// references. The closing date is the same on every page, yet the hits are expected under the day
// in the file name, so the two may differ.
QByteArray page(const QList<QByteArray> &body)
{
    QByteArray text = "<html><body>\r\n<h1>Czat</h1>\r\n";
    for (const QByteArray &line : body)
        text += line + "\r\n";
    // Every page's body ends with the date and time line of its last piece.
    return text + "== <font color=#0000ff>2005-01-01 </font><font color=#ff00ff> 23:59:59</font> ==<br>\r\n" +
           "</body></html>\r\n";
}

QByteArray dateLine(const QByteArray &day, const QByteArray &time)
{
    return "== <font color=#0000ff>" + day + " </font><font color=#ff00ff> " + time + "</font> ==<br>";
}

// Each hit as its day, a blank and its text with the marked words in brackets.
const char *const kResults = R"js(({
  status: document.getElementById("status").textContent,
  hits: [...document.querySelectorAll("#hits li")].map(li => li.querySelector("a").textContent + " " +
    [...li.querySelector(".text").childNodes].map(n => n.nodeName === "MARK" ? "[" + n.textContent + "]"
                                                                             : n.textContent).join("")),
  links: [...document.querySelectorAll("#hits a")].map(a => a.href)
}))js";

// Where the texts holding "hello there" stand, against the window.
const char *const kPlaces = R"js((() => {
  const places = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n; (n = walker.nextNode());) {
    if (!n.textContent.includes("hello there")) continue;
    const range = document.createRange();
    range.selectNodeContents(n);
    const top = range.getBoundingClientRect().top;
    places.push(top >= 0 && top < innerHeight);
  }
  return places;
})())js";

} // namespace

// Each test function and each data row gets its own site from init(). The tests reach the page
// through search() or browse(), which return empty values when the browser run fails, so the
// comparisons fail instead of crashing.
class TestSearchPage : public QObject {
    Q_OBJECT
    JoiningFixture f;
    // Never set back between tests, so each call of browse() gets a profile directory of its own,
    // also where one test opens several pages, as linkLandsOnItsUtterance() does.
    int profiles = 0;

    // Opens url, waits until wait is true and gives the value of expression.
    QJsonValue browse(const QString &url, const QString &wait, const QString &expression)
    {
        QProcess cdp;
        // Errors of the script go straight to the test's own error output, which leaves standard
        // output to the JSON parsed below.
        cdp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString profile = f.root->filePath(QStringLiteral("profile-%1").arg(++profiles));
        cdp.start(kPython,
                  {QStringLiteral(ZORVIK_CDP_PY), kChromium, profile, url, wait, expression, QStringLiteral("60")});
        // A script that cannot start, runs over 90 seconds or exits with an error gives Undefined.
        // toObject() and toArray() turn that into empty values, so a caller must also compare
        // something that is not empty: fromTheDisk() checks the status before a hit list that may
        // rightly be empty.
        if (!cdp.waitForFinished(90000) || cdp.exitCode() != 0)
            return QJsonValue::Undefined;
        // QJsonDocument holds only an object or an array at its top level, so the brackets let an
        // expression also yield a plain string, number or truth value. Output that does not parse
        // gives an empty array, whose at(0) is Undefined again.
        return QJsonDocument::fromJson("[" + cdp.readAllStandardOutput() + "]").array().at(0);
    }

    QJsonObject search(const QString &base, const QString &query)
    {
        // The query is encoded as UTF-8, so "ŁÓDŹ" becomes %C5%81%C3%93D%C5%B9, which is plain
        // ASCII and passes through fromLatin1() unharmed. base must come without a slash at its
        // end.
        const QString url =
            base + QStringLiteral("/search.html?q=") + QString::fromLatin1(QUrl::toPercentEncoding(query));
        // The page has to set data-done-ms whenever a search ends, also without a hit or with a
        // file missing, since the results are read only after that. Values of dataset are strings,
        // so even "0" counts as true.
        return browse(url, QStringLiteral("document.body.dataset.doneMs"), QString::fromLatin1(kResults)).toObject();
    }

    QString fileBase() const { return QUrl::fromLocalFile(f.dataDir).toString(); }

    static QStringList strings(const QJsonValue &value)
    {
        // A missing or undefined value gives an empty list, and an item that is no string an empty
        // string.
        QStringList list;
        for (const QJsonValue &item : value.toArray())
            list.append(item.toString());
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFile::exists(kChromium))
            QSKIP("needs Chromium (scripts/install-deps.sh test)");
    }

    void init()
    {
        f.setUp();
        // Three ways to write Polish letters: single Windows-1250 bytes (\x9c is ś, \xb9 is ą),
        // numeric references (&#321; is Ł) and a named one (&oacute;). The date line in the middle
        // must not turn up as a hit or in the text of one.
        JoiningFixture::writeData(
            QStringLiteral("czat-2005-01-03.html"),
            page({"<b>anna:</b> Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1<br>",
                  "<b>piotr:</b> &#321;&#243;d&#378; &amp; Krak&oacute;w<br>", dateLine("2005-01-03", "20:15:07"),
                  "<font color=#ff0000><b>ewa:</b></font> hello_world &lt;3<br>"}));
        // A second page of the same day, for the order of hits within a day.
        JoiningFixture::writeData(QStringLiteral("czat-2005-01-03_1.html"),
                                  page({"<b>tomek:</b> Hello there, &#379;aneta<br>"}));
        // Two utterances with the same speaker and text, told apart only by the lines next to
        // them. The 150 filler lines between them keep the second out of the window while the
        // first is shown.
        QList<QByteArray> long_{"<b>anna:</b> hello there<br>", "<b>piotr:</b> first neighbour<br>"};
        for (int i = 0; i < 150; ++i)
            long_.append("<b>x:</b> filler line " + QByteArray::number(i) + "<br>");
        long_ +=
            {"<b>ewa:</b> second neighbour<br>", "<b>anna:</b> hello there<br>", dateLine("2005-02-01", "21:00:00")};
        for (int i = 0; i < 150; ++i)
            long_.append("<b>y:</b> more filler " + QByteArray::number(i) + "<br>");
        JoiningFixture::writeData(QStringLiteral("czat-2005-02-01.html"), page(long_));
        // Comes after the pages it has to cover; a test that adds pages must call it again before
        // it searches.
        joining::WriteIndexPage(f.m, "2026-01-01");
    }
    void cleanup() { f.tearDown(); }

    void fromTheDisk_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("hits");
        // Marks are ignored on both sides, including ł, which has no Unicode decomposition and so
        // needs a rule of its own to match l.
        QTest::newRow("letters as bytes, query without marks")
            << QStringLiteral("zazolc gesla") << QStringLiteral("1 hit for \u201Czazolc gesla\u201D.")
            << QStringList{QStringLiteral("2005-01-03 anna: [Zażółć] [gęślą] jaźń")};
        QTest::newRow("references, query with marks")
            << QStringLiteral("ŁÓDŹ") << QStringLiteral("1 hit for \u201CŁÓDŹ\u201D.")
            << QStringList{QStringLiteral("2005-01-03 piotr: [Łódź] & Kraków")};
        // "hel" matches the beginning of a word, but the whole word is marked, and the underscore
        // ends it: [hello]_world. The later day comes first.
        QTest::newRow("newest first, _1 before the page without number")
            << QStringLiteral("hel") << QStringLiteral("4 hits for \u201Chel\u201D.")
            << QStringList{QStringLiteral("2005-02-01 anna: [hello] there"),
                           QStringLiteral("2005-02-01 anna: [hello] there"),
                           QStringLiteral("2005-01-03 tomek: [Hello] there, Żaneta"),
                           QStringLiteral("2005-01-03 ewa: [hello]_world <3")};
        // The word stands in the font tags of the pages but in no utterance, so a hit here would
        // mean that markup is searched.
        QTest::newRow("nothing matches") << QStringLiteral("color")
                                         << QStringLiteral("Nothing found: no utterance holds \u201Ccolor\u201D.")
                                         << QStringList{};
        // The other "hello there" lines hold only one of the two words and must stay out. Marks go
        // to the matched words alone, so Hello has none.
        QTest::newRow("all words of the query")
            << QStringLiteral("there zan") << QStringLiteral("1 hit for \u201Cthere zan\u201D.")
            << QStringList{QStringLiteral("2005-01-03 tomek: Hello [there], [Żaneta]")};
    }
    void fromTheDisk()
    {
        QFETCH(QString, query);
        QFETCH(QString, status);
        QFETCH(QStringList, hits);
        const QJsonObject results = search(fileBase(), query);
        QCOMPARE(results.value(QStringLiteral("status")).toString(), status);
        QCOMPARE(strings(results.value(QStringLiteral("hits"))), hits);
    }

    // The second "hello there" stands far below the first: each link shows its own.
    void linkLandsOnItsUtterance()
    {
        const QStringList links =
            strings(search(fileBase(), QStringLiteral("hello there")).value(QStringLiteral("links")));
        // Two from the February page and tomek's from January; ewa's hello_world lacks "there".
        // The first two links are those of the February page, top to bottom.
        QCOMPARE(links.size(), 3);
        // A chat page sets no sign that it is done, so the browser gets 300 ms to scroll to the
        // link's target.
        const QString wait = QStringLiteral("new Promise(done => setTimeout(() => done(true), 300))");
        // kPlaces lists the two texts in page order, true for the one in the window. A page left
        // at its top gives true, false as well, so it is the second link that proves the jump.
        QCOMPARE(browse(links.at(0), wait, QString::fromLatin1(kPlaces)).toArray(), (QJsonArray{true, false}));
        QCOMPARE(browse(links.at(1), wait, QString::fromLatin1(kPlaces)).toArray(), (QJsonArray{false, true}));
    }

    // Many hits come in batches, newest first, each "More hits" the next; the pages are
    // enough for the texts to be stored against a lexicon.
    void hitsInBatches()
    {
        // One hit a page, numbered by its day: d = 0 is 2007-01-01 and d = 69 is 2007-03-11. The
        // other lines repeat the same words on every page.
        for (int d = 0; d < 70; ++d) {
            const QByteArray day = QDate(2007, 1, 1).addDays(d).toString(Qt::ISODate).toLatin1();
            JoiningFixture::writeData(QStringLiteral("czat-%1.html").arg(QString::fromLatin1(day)),
                                      page({"<b>ala:</b> Ma kot&#243;w " + QByteArray::number(d) + " i psa<br>",
                                            "<b>ola:</b> a ja mam rybki, tak<br>", "<b>ala:</b> rybki? tak<br>"}));
        }
        joining::WriteIndexPage(f.m, "2026-01-01");
        const QString url = fileBase() + QStringLiteral("/search.html?q=kot");
        // Takes a snapshot of the results, then clicks and takes another until the "more" button
        // is hidden. The batch counter is read before the click, and each snapshot waits for it to
        // change, or it could catch the old list. arg() fills in kResults at both places of %1.
        const QString batches = QStringLiteral(R"js(new Promise(done => {
              const results = [%1];
              const next = () => {
                if (document.getElementById("more").hidden) return done(results);
                const count = document.body.dataset.batches;
                document.getElementById("more").click();
                const wait = setInterval(() => {
                  if (document.body.dataset.batches === count) return;
                  clearInterval(wait);
                  results.push(%1);
                  next();
                }, 20);
              };
              next();
            }))js")
                                    .arg(QString::fromLatin1(kResults));
        const QJsonArray results = browse(url, QStringLiteral("document.body.dataset.doneMs"), batches).toArray();
        // The list grows with each batch: 25, 50 and then all 70 hits, the last batch bringing 20.
        QCOMPARE(results.size(), 3);
        const QJsonObject first = results.at(0).toObject();
        QCOMPARE(
            first.value(QStringLiteral("status")).toString(),
            QStringLiteral("25 hits for \u201Ckot\u201D so far, from the newest pages; older ones may hold more."));
        QCOMPARE(strings(first.value(QStringLiteral("hits"))).first(),
                 QStringLiteral("2007-03-11 ala: Ma [kotów] 69 i psa"));
        QCOMPARE(strings(results.at(1).toObject().value(QStringLiteral("hits"))).size(), 50);
        const QJsonObject last = results.at(2).toObject();
        QCOMPARE(last.value(QStringLiteral("status")).toString(), QStringLiteral("70 hits for \u201Ckot\u201D."));
        const QStringList hits = strings(last.value(QStringLiteral("hits")));
        QCOMPARE(hits.size(), 70);
        // The seam between the first two batches: with the newest first, index i holds d = 69 - i,
        // so 24 and 25 hold 45 and 44. A hit lost or shown twice there would shift them.
        QCOMPARE(hits.mid(24, 2), (QStringList{QStringLiteral("2007-02-15 ala: Ma [kotów] 45 i psa"),
                                               QStringLiteral("2007-02-14 ala: Ma [kotów] 44 i psa")}));
        QCOMPARE(hits.last(), QStringLiteral("2007-01-01 ala: Ma [kotów] 0 i psa"));
        // The three pages of init() already give a lexicon file, as missingFile() removes one, so
        // the size is checked and not merely that it exists.
        QVERIFY(textfile::readAll(QStringLiteral("search/lexicon.js")).size() > 100);
    }

    // Hits only in a year behind others without any: the years are read on until one
    // holds them, and the count is final.
    void hitsOnlyInAnOlderYear()
    {
        // The pages of 2004 and 2005 hold no zebra, so the search must pass both years before it
        // reaches 2003.
        JoiningFixture::writeData(QStringLiteral("czat-2003-05-05.html"), page({"<b>ola:</b> zebra w zoo<br>"}));
        JoiningFixture::writeData(QStringLiteral("czat-2004-06-06.html"), page({"<b>ola:</b> lew w zoo<br>"}));
        joining::WriteIndexPage(f.m, "2026-01-01");
        const QJsonObject results = search(fileBase(), QStringLiteral("zebra"));
        QCOMPARE(results.value(QStringLiteral("status")).toString(), QStringLiteral("1 hit for \u201Czebra\u201D."));
        QCOMPARE(strings(results.value(QStringLiteral("hits"))),
                 QStringList{QStringLiteral("2003-05-05 ola: [zebra] w zoo")});
    }

    // A search file gone: the page names it, whether the page or its script reads it.
    void missingFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("query");
        // "lodz" has its only hit in the January page, while "hello" also has hits in February,
        // the newest month here.
        QTest::newRow("the years' list") << QStringLiteral("pages.js") << QStringLiteral("lodz");
        QTest::newRow("the newest month") << QStringLiteral("newest.js") << QStringLiteral("hello");
        QTest::newRow("the lexicon") << QStringLiteral("lexicon.js") << QStringLiteral("lodz");
    }
    void missingFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, query);
        // The file goes after init() has written it; should the index stop writing a file of that
        // name, this line fails first.
        QVERIFY(QFile::remove(f.dataDir + QStringLiteral("/search/") + file));
        QCOMPARE(search(fileBase(), query).value(QStringLiteral("status")).toString(),
                 QStringLiteral("The search files are missing: search/%1 could not be read.").arg(file));
    }

    void overHttp()
    {
        // The server runs as an unprivileged user, who must be able to read the site.
        for (const QString &dir : {f.root->path(), f.dataDir})
            QVERIFY(QFile::setPermissions(
                dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                         QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        // Port 0: the system gives a free one, which the server names when it listens.
        QStringList command{kPython,
                            QStringLiteral("-u"),
                            QStringLiteral("-m"),
                            QStringLiteral("http.server"),
                            QStringLiteral("--bind"),
                            QStringLiteral("127.0.0.1"),
                            QStringLiteral("--directory"),
                            f.dataDir,
                            QStringLiteral("0")};
        // setpriv becomes the program and the Python command its arguments, so the server gives up
        // root before it starts.
        if (geteuid() == 0)
            command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"),
                                  QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups")} +
                      command;
        QProcess server;
        server.setStandardErrorFile(QProcess::nullDevice()); // its log of requests
        // start() takes the arguments by reference, so it sees the list without the program's
        // name, whichever of the two is evaluated first.
        server.start(command.takeFirst(), command);
        QVERIFY(server.waitForStarted());
        QByteArray said;
        // The line may come in pieces, so reading goes on until its end, or until 10 seconds pass
        // with nothing new or the server quits. Without -u Python would hold the line back in its
        // buffer, as its output is a pipe.
        while (!said.contains('\n') && server.waitForReadyRead(10000))
            said += server.readAllStandardOutput();
        static const QRegularExpression portOf(QStringLiteral(" port (\\d+) "));
        const QRegularExpressionMatch match = portOf.match(QString::fromLatin1(said));
        QVERIFY2(match.hasMatch(), said.constData());
        const int port = match.captured(1).toInt();
        const QJsonObject results = search(QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("lodz"));
        // Stopped before the comparisons, because a failing QCOMPARE returns from the function at
        // once.
        server.terminate();
        server.waitForFinished();
        QCOMPARE(results.value(QStringLiteral("status")).toString(), QStringLiteral("1 hit for \u201Clodz\u201D."));
        QCOMPARE(strings(results.value(QStringLiteral("hits"))),
                 QStringList{QStringLiteral("2005-01-03 piotr: [Łódź] & Kraków")});
        // The link keeps the server's address and ends in a text fragment, which is what makes the
        // browser scroll to the utterance.
        QVERIFY(strings(results.value(QStringLiteral("links")))
                    .first()
                    .startsWith(QStringLiteral("http://127.0.0.1:%1/czat-2005-01-03.html#:~:text=").arg(port)));
    }
};

// No GUI application is needed, as the browser runs in a process of its own.
QTEST_GUILESS_MAIN(TestSearchPage)
#include "tst_searchpage.moc"
