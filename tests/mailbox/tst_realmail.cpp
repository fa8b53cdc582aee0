// The import on mail as mail programs and services really write it: whole html
// documents, damaged messages among sound ones, encoded words, odd charsets and
// headers. Each row is a fault once found on real mail.
#include "MailFixtures.h"
#include "common/TextFile.h"
#include "mailbox/EncodedWords.h"
#include "mailbox/Import.h"
#include "mailbox/ImportedMails.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace mailbox;
using namespace mailfixtures;

// Feeds mailboxes with realistic damage to the import and compares the saved mails, the problems
// (mails kept back) and the notes (mails imported with a remark) with what each row expects. Qt
// runs init() and cleanup() around each data row, so every row starts with an empty data folder
// and no list of imported mails. The mailbox tests write an mbox, import it and import again,
// because the list kept in the data folder must make the later run skip what the earlier one took.
// Two further tests check the decoding of encoded header words without a mailbox, one of them
// against the mail library's own result.
class TestRealMail : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;
    QString data_;
    // Built anew for each row by init(), inside that row's temporary folder, and passed to every
    // import; it tells the import how a transcript mail begins.
    joining::MailHeader header_;

    QString inData(const QString &name) const { return QDir(data_).filePath(name); }
    // Replaces the whole mailbox, so a second call within a row would discard the first content.
    // The mbox lies beside the data folder, not in it. The returned path is also what the import
    // puts before its problems and notes.
    QString writeMbox(const QByteArray &bytes) const
    {
        const QString path = root_->filePath(QStringLiteral("in.mbox"));
        textfile::replaceFile(path, bytes);
        return path;
    }

private Q_SLOTS:
    // A failed check here makes Qt skip the test function for that row, so a header that did not
    // load shows up as one clear failure instead of many wrong comparisons.
    void init()
    {
        root_ = std::make_unique<QTemporaryDir>();
        QDir(root_->path()).mkpath(QStringLiteral("data"));
        data_ = root_->filePath(QStringLiteral("data"));
        header_ = transcriptHeader(root_->path());
        QVERIFY(header_.HeaderCount == 4);
    }
    // Deleting the QTemporaryDir removes the mbox, the A files and the list of imported mails
    // together.
    void cleanup() { root_.reset(); }

    void realMailFaults_data()
    {
        QTest::addColumn<QByteArray>("mbox");
        // Compared byte for byte, so rows must spell out the CR LF line ends of the saved file
        // although the mails themselves are written with LF.
        QTest::addColumn<QByteArray>("written"); // the A file; empty: none is written
        // Problems and notes are given here without the mailbox path, which differs from run to
        // run; realMailFaults() puts it in front.
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<QStringList>("notes");
        const QByteArray t1 = savedHeader("20:00:00");
        const QByteArray h1 = transcriptFields("h1@example.pl", "20:00:00") + htmlFields();
        const QByteArray h2 = transcriptFields("h2@example.pl", "20:10:00") + htmlFields();
        const QByteArray good1 = message(h1, "anna: hi<br>\n");
        const QByteArray good2 = message(h2, "piotr: yo<br>\n");
        // The expected file when both sound mails come through: saved in mailbox order, each under
        // its own header. Rows that put a damaged message before or between them use it to show
        // that the damage does not spread to its neighbours.
        const QByteArray bothWritten = t1 + "anna: hi<br>\r\n" + savedHeader("20:10:00") + "piotr: yo<br>\r\n";

        // Everything up to the end of the body tag and from the closing tag on is dropped, but the
        // line end right after the opening tag belongs to the text. That is why the expected text
        // starts with an empty line.
        QTest::newRow("html document, body tag on a line of its own")
            << message(h1, "<html><head><title>Czat</title></head>\n<BODY bgcolor=\"#ffffff\" text='#000000'>\n"
                           "anna: hi<br>\npiotr: yo<br>\n</body></html>\n")
            << t1 + "\r\nanna: hi<br>\r\npiotr: yo<br>\r\n"
            << QStringList() << QStringList();
        // The > inside the quoted class value must not end the tag, or b"> would land in the saved
        // text. The closing tag has other letter case and a blank, and no line end before it, yet
        // the last saved line still ends in CR LF.
        QTest::newRow("html document, body tag before the first utterance")
            << message(h1, "<html><head><style>b>i{}</style></head><body class=\"a>b\">anna: hi<br>\n"
                           "piotr: yo<br></Body >\n</html>\n")
            << t1 + "anna: hi<br>\r\npiotr: yo<br>\r\n"
            << QStringList() << QStringList();
        // A tag that merely starts with the letters of body must not count as one. Without a real
        // body tag the text is kept whole, even the closing html tag.
        QTest::newRow("html without a body tag")
            << message(h1, "anna: hi<br>\n<bodyguard>\n</html>\n") << t1 + "anna: hi<br>\r\n<bodyguard>\r\n</html>\r\n"
            << QStringList() << QStringList();

        // An envelope line followed by a line without a colon. The problem names the byte where
        // the envelope line starts, which is good1.size() when one sound mail precedes it.
        const QByteArray noHeader = "From czat@example.pl Tue Jan  4 20:05:00 2005\nthis is no header\n\n";
        QTest::newRow("a message without header fields between two")
            << good1 + noHeader + good2 << bothWritten
            << QStringList{QStringLiteral("message 2 (byte %1): the message cannot be parsed (no header at its start)")
                               .arg(good1.size())}
            << QStringList();
        QTest::newRow("a message without header fields first")
            << noHeader + good1 + good2 << bothWritten
            << QStringList{QStringLiteral("message 1 (byte 0): the message cannot be parsed (no header at its start)")}
            << QStringList();
        // The empty line directly after the envelope line ends the header before it has a field,
        // so the Subject line is already text. This gets its own wording, unlike a header that
        // cannot be parsed.
        const QByteArray blankFirst = message("\nSubject: chat transcript\n", "anna: lost?<br>\n");
        QTest::newRow("a message beginning with an empty line")
            << good1 + blankFirst + good2 << bothWritten
            << QStringList{QStringLiteral("message 2 (byte %1): the message has no header fields").arg(good1.size())}
            << QStringList();
        // Three blanks are not an empty line: they do not end the header but make its start
        // unparsable, hence the other message than in the row above.
        const QByteArray blanksFirst = message("   \n" + h2, "piotr: lost?<br>\n");
        QTest::newRow("a message beginning with a line of blanks")
            << good1 + blanksFirst << t1 + "anna: hi<br>\r\n"
            << QStringList{QStringLiteral("message 2 (byte %1): the message cannot be parsed (no header at its start)")
                               .arg(good1.size())}
            << QStringList();
        QTest::newRow("blank lines before the first From line")
            << "\n \r\n\t\n" + good1 + good2 << bothWritten << QStringList() << QStringList();
        QTest::newRow("a body line beginning From that was not escaped")
            << message(h1, "anna: hi<br>\nFrom now on, piotr said<br>\n") + good2
            << t1 + "anna: hi<br>\r\nFrom now on, piotr said<br>\r\n" + savedHeader("20:10:00") + "piotr: yo<br>\r\n"
            << QStringList() << QStringList();
        // Here the quoted line follows an empty line and has the full envelope form, so it does
        // split the mail. The part before it is imported as a mail, and the rest is reported as
        // message 2, at the offset of the quoted line, since no header follows it.
        const QByteArray quoted = message(h1, "anna: hi<br>\n\nFrom bounce@example.pl Tue Jan  4 19:00:00 2005\n"
                                              "quoted text<br>\n");
        QTest::newRow("an envelope line quoted in a body")
            << quoted + good2 << t1 + "anna: hi<br>\r\n" + savedHeader("20:10:00") + "piotr: yo<br>\r\n"
            << QStringList{QStringLiteral("message 2 (byte %1): the message cannot be parsed (no header at its start)")
                               .arg(quoted.indexOf("From bounce"))}
            << QStringList();

        // Both words end in padding. If the text after the first padding were lost, the subject
        // would no longer equal the start line and the mail would not be taken for a transcript.
        QTest::newRow("adjacent base64 words with padding")
            << message("Message-ID: <b1@example.pl>\nSubject: =?utf-8?B?Y2hhdA==?= =?utf-8?B?IHRyYW5zY3JpcHQ=?=\n"
                       "Date: Tue, 4 Jan 2005 20:00:00 +0100\nFrom: Chat Server <czat@example.pl>\n" +
                           htmlFields(),
                       "anna: hi<br>\n")
            << t1 + "anna: hi<br>\r\n"
            << QStringList() << QStringList();
        // The saved file is a run of mails, each found by its start line, so such a line inside a
        // text would split the mail when read back. The whole mail is therefore kept back; lines
        // of the text count from 1, which makes the Subject line number 2.
        QTest::newRow("a text line equal to the start line")
            << message(h1, "anna: hi<br>\nSubject: chat transcript\nDate: Mon, 3 Jan 2005 10:00:00 +0100\n") + good2
            << savedHeader("20:10:00") + "piotr: yo<br>\r\n"
            << QStringList{QStringLiteral(
                   "message 1 (byte 0): line 2 of its text equals the mail start line \"Subject: "
                   "chat transcript\", so it would be taken for the start of another mail")}
            << QStringList();
        // The only mail is kept back, so the expected file is empty, which stands for no A file at
        // all.
        QTest::newRow("a mail without a Date field")
            << message("Message-ID: <d1@example.pl>\nSubject: chat transcript\nFrom: Chat Server <czat@example.pl>\n",
                       "anna: hi<br>\n")
            << QByteArray()
            << QStringList{QStringLiteral(
                   "message 1 (byte 0): the mail has no Date field, which its date is read from")}
            << QStringList();
        QTest::newRow("a field given twice")
            << message(transcriptFields("c1@example.pl", "20:00:00", "Cc: a@example.pl\nCc: b@example.pl\n") +
                           htmlFields(),
                       "anna: hi<br>\n")
            << t1 + "anna: hi<br>\r\n"
            << QStringList() << QStringList();
        // Two boundaries in a row make a part with nothing in it, and the attached message has a
        // header that cannot be parsed. Neither may stop the html part from being imported, and
        // the attachment's text must not be added to it.
        QTest::newRow("an empty MIME part and a broken attached message")
            << message(transcriptFields("m1@example.pl", "20:00:00") +
                           "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n",
                       "--b\nContent-Type: text/html; charset=us-ascii\n\nanna: hi<br>\n--b\n--b\n"
                       "Content-Type: message/rfc822\n\nBroken Header Line\nSub ject: x\n\nold<br>\n--b--\n")
            << t1 + "anna: hi<br>\r\n"
            << QStringList() << QStringList();
        QTest::newRow("Content-Type text without a subtype")
            << message(transcriptFields("p1@example.pl", "20:00:00", "Content-Type: text\n"), "anna: hi<br>\n")
            << t1 + "anna: hi<br>\r\n"
            << QStringList() << QStringList();

        // Mail built to hurt is not built whole; a text of many "--" lines is no such mail.
        QTest::newRow("more MIME parts than a transcript ever has")
            << message(transcriptFields("x1@example.pl", "20:00:00") +
                           "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n",
                       "--b\nContent-Type: text/html\n\nanna: hi<br>\n" + QByteArray("--b\n\n").repeated(10000) +
                           "--b--\n") +
                   good2
            << savedHeader("20:10:00") + "piotr: yo<br>\r\n"
            << QStringList{QStringLiteral(
                   "message 1 (byte 0): more than 10000 MIME part boundaries; the message is not read")}
            << QStringList();
        // One line more than the limit of 10000 boundaries, but this mail is not multipart, so the
        // lines are plain text and all 10001 must be saved.
        QTest::newRow("a text of many lines beginning with two dashes")
            << message(h1, QByteArray("-- anna: hi<br>\n").repeated(10001))
            << t1 + QByteArray("-- anna: hi<br>\r\n").repeated(10001) << QStringList() << QStringList();
        // The 10000 added lines come on top of the ordinary fields, which takes the header over
        // the limit. The mail behind it must still be found and imported.
        QTest::newRow("a header of more lines than any mail has")
            << message(transcriptFields("x2@example.pl", "20:00:00") + QByteArray("X-Noise: x\n").repeated(10000),
                       "anna: hi<br>\n") +
                   good2
            << savedHeader("20:10:00") + "piotr: yo<br>\r\n"
            << QStringList{QStringLiteral(
                   "message 1 (byte 0): a header of more than 10000 lines; the message is not read")}
            << QStringList();

        // The count is of bytes, not of places in the text: two bad bytes side by side count as 2
        // and give two replacements. This is a note, not a problem, because the mail is imported
        // all the same.
        const auto undecodable = [](int bytes) {
            return QStringList{QStringLiteral("message 1 (byte 0): imported; %1 byte(s) of its text that its charset "
                                              "cannot decode written as &#65533;")
                                   .arg(bytes)};
        };
        // Byte 0x81 has no character in windows-1250, while 0xb9 has one and comes out unchanged,
        // as the saved text uses the same charset.
        QTest::newRow("undecodable windows-1250")
            << message(transcriptFields("u1@example.pl", "20:00:00", "Content-Type: text/html; charset=windows-1250\n"),
                       "anna: a\x81\xb9<br>\n")
            << t1 + "anna: a&#65533;\xb9<br>\r\n"
            << QStringList() << undecodable(1);
        // 0xc5 opens a two-byte letter but y cannot complete it, and 0xff and 0xfe never occur in
        // UTF-8, which makes 3 bad bytes; the y itself survives. The sound pair 0xc5 0x82 is saved
        // as the single byte 0xb3.
        QTest::newRow("undecodable utf-8")
            << message(transcriptFields("u2@example.pl", "20:00:00", "Content-Type: text/html; charset=utf-8\n"),
                       "anna: x\xc5y \xff\xfez \xc5\x82<br>\n")
            << t1 + "anna: x&#65533;y &#65533;&#65533;z \xb3<br>\r\n"
            << QStringList() << undecodable(3);
        QTest::newRow("undecodable us-ascii")
            << message(transcriptFields("u3@example.pl", "20:00:00", "Content-Type: text/html; charset=us-ascii\n"),
                       "anna: caf\xe9\xe9<br>\n")
            << t1 + "anna: caf&#65533;&#65533;<br>\r\n"
            << QStringList() << undecodable(2);
    }
    void realMailFaults()
    {
        QFETCH(QByteArray, mbox);
        QFETCH(QByteArray, written);
        QFETCH(QStringList, problems);
        QFETCH(QStringList, notes);
        const QString path = writeMbox(mbox);
        // Takes the list by value, so the caller's expected lines stay as fetched while the copy
        // gets the path in front.
        const auto prefixed = [&](QStringList lines) {
            for (QString &line : lines)
                line.prepend(path + QStringLiteral(", "));
            return lines;
        };
        const ImportResult r = importMails(path, header_, data_);
        QCOMPARE(failureOf(r), QString());
        QCOMPARE(r.problems, prefixed(problems));
        QCOMPARE(r.notes, prefixed(notes));
        // With no mail imported, neither an A file nor the list of imported mails may appear.
        if (written.isEmpty()) {
            QCOMPARE(r.aFile, QString());
            QVERIFY(!QFile::exists(inData(kImportedMailsFile)));
        } else {
            QCOMPARE(textfile::readAll(inData(r.aFile)), written);
        }
        // The mails kept back are not remembered: they are reported again, and the
        // others are not imported again.
        const ImportResult again = importMails(path, header_, data_);
        QCOMPARE(again.imported, 0);
        // Equal problems also mean equal message numbers and byte offsets, so the first run must
        // have left the mailbox as it was. Notes are not compared, as they belong to mails the
        // second run skips.
        QCOMPARE(again.problems, r.problems);
    }

    void encodedWords_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("decoded"); // UTF-8
        QTest::newRow("two padded words") << QByteArray("=?utf-8?B?YQ==?= =?utf-8?B?Yg==?=") << QByteArray("ab");
        QTest::newRow("three words over folded lines")
            << QByteArray(" =?utf-8?B?YWI=?=\n =?utf-8?B?Yw==?=\n\t=?UTF-8?b?ZA==?=") << QByteArray("abcd");
        // Each word carries one byte of a two-byte UTF-8 letter. Converting the words one at a
        // time would give two broken characters, so their bytes must be joined first.
        QTest::newRow("a letter split between two words")
            << QByteArray("=?utf-8?B?xQ==?= =?utf-8?B?gg==?=") << QByteArray("\xc5\x82");
        // Bytes in different charsets cannot be joined before conversion, yet the blank between
        // the two words must still vanish.
        QTest::newRow("other charsets stay apart")
            << QByteArray("=?utf-8?B?YQ==?= =?iso-8859-2?B?sQ==?=") << QByteArray("a\xc4\x85");
        QTest::newRow("quoted-printable words") << QByteArray("=?utf-8?Q?a?= =?utf-8?Q?b?=") << QByteArray("ab");
        // Blanks are dropped only between neighbouring encoded words; next to plain text they are
        // part of the header's text.
        QTest::newRow("text between the words")
            << QByteArray("=?utf-8?B?YQ==?= x =?utf-8?B?Yg==?=") << QByteArray("a x b");
        QTest::newRow("no encoded word") << QByteArray("chat =? transcript ?=") << QByteArray("chat =? transcript ?=");
    }
    void encodedWords()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, decoded);
        QCOMPARE(decodedHeaderText(raw), decoded);
        // Merging words that are already merged must change nothing, whatever the row, including
        // text without any encoded word.
        QCOMPARE(mergeBase64Words(mergeBase64Words(raw)), mergeBase64Words(raw));
    }

    // The work-around is used exactly where the plain library call loses the text.
    void theLibraryIsProbed()
    {
        // Calls the library without the work-around. The probe must agree with what this call
        // really returns, so the test holds with a library that decodes both words as well as with
        // one that stops after the first.
        const QByteArray plain = libraryHeaderText("=?utf-8?B?YQ==?= =?utf-8?B?Yg==?=");
        QCOMPARE(libraryLosesTextAfterPadding(), plain != "ab");
        if (libraryLosesTextAfterPadding())
            QCOMPARE(plain, QByteArray("a")); // GMime before 3.2.14, as Debian 12 ships it
    }

    // Random mailboxes with damaged messages mixed in: every sound transcript mail is
    // imported exactly once, over one run or two, and a rerun imports nothing.
    void randomMailboxesLoseNothing_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds give the same sequence of draws on each run, so a failing row can be
        // repeated.
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void randomMailboxesLoseNothing()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        QList<QByteArray> messages;
        // Markers of the messages that must be imported exactly once. The other kinds are held to
        // a weaker rule in the final loop.
        QList<QByteArray> goodMarkers;
        int cutShort = 0; // messages whose text ends at an envelope line in their body: imported without it
        for (int i = 0; i < 40; ++i) {
            // One minute per message: number 5 gets 20:05:00 and the last, number 39, gets
            // 20:39:00. The hour stays 20 as long as there are at most 60 messages.
            const QByteArray time =
                "2" + QByteArray::number(i / 60) + ":" + QByteArray::number(i % 60).rightJustified(2, '0') + ":00";
            const QByteArray marker = "mail-" + QByteArray::number(i);
            const QByteArray body = "anna: " + marker + " one<br>\npiotr: " + marker + " two<br>\n";
            // Draws 0 to 7: five values give damaged or unreadable messages, 5 gives a mail
            // without an ID, and 6 and 7 share the default branch.
            switch (random.bounded(8)) {
            case 0: // no header at all
                messages.append("From x@example.pl Tue Jan  4 19:00:00 2005\n" + body + "\n");
                break;
            case 1: // a line of blanks before the header
                messages.append(message("   \n" + transcriptFields(marker + "@example.pl", time), body));
                break;
            case 2: // an empty line before the header
                messages.append(message("\n" + transcriptFields(marker + "@example.pl", time), body));
                break;
            case 3: // an envelope line not escaped: the rest is a message of its own, without header
                // The text starts with the envelope line, so the mail itself is imported without
                // any utterance, and its marker lines end up in the headerless message behind it.
                // It counts in cutShort, not in goodMarkers.
                messages.append(message(transcriptFields(marker + "@example.pl", time) + htmlFields(),
                                        "\nFrom x@example.pl Tue Jan  4 19:00:00 2005\n" + body));
                ++cutShort;
                break;
            case 4: // a charset no one knows
                messages.append(message(
                    transcriptFields(marker + "@example.pl", time, "Content-Type: text/html; charset=x-unknown\n"),
                    body));
                break;
            case 5: // sound, without a Message-ID
                // Known again by its digest alone; the marker in the text keeps the digests of two
                // such mails apart.
                messages.append(message(transcriptFields(QByteArray(), time) + htmlFields(), body));
                goodMarkers.append(marker);
                break;
            default: // sound, some of it base64
                if (random.bounded(2)) {
                    // The encoded text fits on one line: a body with a two-digit number has 45
                    // bytes, which makes 60 base64 characters.
                    messages.append(message(transcriptFields(marker + "@example.pl", time) +
                                                "Content-Type: text/html; charset=utf-8\n"
                                                "Content-Transfer-Encoding: base64\n",
                                            body.toBase64() + "\n"));
                } else {
                    messages.append(message(transcriptFields(marker + "@example.pl", time) + htmlFields(), body));
                }
                goodMarkers.append(marker);
            }
        }
        // The upper bound is exclusive, so cut runs from 0 to 40. At 0 the first run reads an
        // empty mailbox, which must not count as a failure; at 40 nothing is appended. The cut
        // falls between list entries, never inside one.
        const int cut = static_cast<int>(random.bounded(messages.size() + 1));
        const QString path = writeMbox(messages.mid(0, cut).join());
        const ImportResult first = importMails(path, header_, data_);
        QCOMPARE(failureOf(first), QString());
        textfile::appendToFile(path, messages.mid(cut).join());
        const ImportResult second = importMails(path, header_, data_);
        QCOMPARE(failureOf(second), QString());

        QByteArray written;
        // Each run names its own A file, and a run that wrote none has an empty name, so both are
        // joined before counting.
        for (const QString &name : {first.aFile, second.aFile}) {
            if (!name.isEmpty())
                written += textfile::readAll(inData(name));
        }
        // A damaged message may be read as far as it can be (a line of blanks before
        // its header, a text cut short at an envelope line), never twice.
        for (int i = 0; i < messages.size(); ++i) {
            const QByteArray marker = "mail-" + QByteArray::number(i);
            // The blank after the marker matters: without it mail-1 would also match mail-10. For
            // a damaged message the expected count is simply what was found, so the real checks
            // are that it is at most 1 and that both lines of the text were saved equally often.
            const int expected = goodMarkers.contains(marker) ? 1 : written.count("anna: " + marker + " one<br>\r\n");
            QVERIFY(expected <= 1);
            QCOMPARE(written.count("anna: " + marker + " one<br>\r\n"), expected);
            QCOMPARE(written.count("piotr: " + marker + " two<br>\r\n"), expected);
        }
        // A lower bound, because damaged messages may be imported too, as far as they can be read.
        QVERIFY(first.imported + second.imported >= goodMarkers.size() + cutShort);
        const ImportResult rerun = importMails(path, header_, data_);
        QCOMPARE(rerun.imported, 0);
        // Known mails must match the imports of both runs exactly: none forgotten, and no
        // kept-back message counted among them.
        QCOMPARE(rerun.known, first.imported + second.imported);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestRealMail)
#include "tst_realmail.moc"
