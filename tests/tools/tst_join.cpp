// End-to-end runs of the command-line joiner on small fixtures.
#include "common/TextFile.h"
#include "support/JoinRun.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Runs the zorvik-join executable on small fixtures and checks its exit code, both output streams
// and the files it leaves behind. Before each test function and each data row, init() builds a new
// set of folders with one mail file, A-chat.txt; a test then adjusts the folders, calls join() and
// compares bytes with stored fixtures. Stage a cuts A files into B pieces and stage b joins the
// pieces into html pages, so many checks follow that chain through the counts in the closing
// message. The folder paths are shared state that is valid only between init() and cleanup().
class TestJoinTool : public QObject {
    Q_OBJECT
    std::unique_ptr<jointool::Folders> folders_;
    // Holds the mail header, page header and other .zvt files. Like data_, it is a copy of a path
    // taken from folders_ in init(), so it must not be used once cleanup() has run.
    QString files_;
    // The directory the program works in: A files, B pieces, pages, the index and Zorvik.log all
    // appear here, and relative names in the arguments are looked up here.
    QString data_;

    // The directory macro must be a string literal, because it is pasted to "/join/" at compile
    // time. The content comes back as bytes, so comparisons with it also cover line ends.
    static QByteArray fixture(const char *name)
    {
        return textfile::readAll(QStringLiteral(ZORVIK_TEST_DATA "/join/") + QLatin1String(name));
    }
    // A second fixture set for the mailbox and header description tests. It has its own
    // Zorvik_MH.zvt, so tests that use its mails install that file first.
    static QByteArray mailboxFixture(const char *name)
    {
        return textfile::readAll(QStringLiteral(ZORVIK_MAILBOX_DATA "/") + QLatin1String(name));
    }
    QString inData(const QString &name) const { return folders_->inData(name); }
    QByteArray readData(const char *name) const { return textfile::readAll(inData(QLatin1String(name))); }
    // Sorted by name so that results can be compared with literal lists. Only plain files that are
    // not hidden are returned: a directory with a matching name, as in stageBStoppedAfterStageA(),
    // is not counted.
    QStringList dataFiles(const char *pattern) const
    {
        return QDir(data_).entryList({QLatin1String(pattern)}, QDir::Files, QDir::Name);
    }

    using Result = jointool::Run;
    // With withFiles false the program gets just the arguments given here, which the tests of the
    // default directory, of --files itself and of options that need no .zvt files rely on.
    Result join(const QStringList &args, bool withFiles = true) const
    {
        return withFiles ? folders_->join(QStringLiteral(ZORVIK_JOIN_EXE), args)
                         : jointool::run(QStringLiteral(ZORVIK_JOIN_EXE), data_, args);
    }

private Q_SLOTS:
    // The Folders object has to come first, since the paths and inData() are read from it. Tests
    // count on this exact start: four files in files_ and A-chat.txt alone in data_.
    void init()
    {
        folders_ = std::make_unique<jointool::Folders>();
        files_ = folders_->files();
        data_ = folders_->data();
        folders_->copyFixed(QStringLiteral(ZORVIK_TEST_DATA "/join"),
                            {"Zorvik_MH.zvt", "Zorvik_TH-czat.zvt", "Zorvik_TH-klub.zvt", "Zorvik_TT.zvt"});
        textfile::replaceFile(inData(QStringLiteral("A-chat.txt")), fixture("A-chat.txt"));
    }
    void cleanup() { folders_.reset(); }

    void bothStages()
    {
        const Result r = join({});
        QCOMPARE(r.exitCode, 0);
        // The report of stage a comes first, followed directly by that of stage b, with nothing
        // between them.
        QCOMPARE(r.out, fixture("report-a.txt") + fixture("report-b.txt"));
        // Each pair is files read -> files made: one A file gives two pieces, and these two pieces
        // give one page.
        QCOMPARE(r.err, QStringLiteral("message: A: 1 -> 2, B: 2 -> 1\n"));
        QCOMPARE(readData("czat-2005-01-03.html"), fixture("czat-2005-01-03.html"));
        // Pieces are only a step between the stages: without --keep-pieces they are gone once
        // their page is written.
        QVERIFY(dataFiles("B-*").isEmpty());
        const QByteArray log = readData("Zorvik.log");
        QVERIFY(log.startsWith("=== Zorvik " ZORVIK_VERSION "  "));
        // The last two bytes of the first report are left out, so the log may continue differently
        // from standard output at that point.
        QVERIFY(log.contains(fixture("report-a.txt").chopped(2)));
        QVERIFY(log.contains(fixture("report-b.txt")));
    }

    // The report shows mail text: its control characters reach the terminal escaped,
    // while the pages keep the utterance as the mail had it.
    void controlCharactersInMailTextAreEscaped()
    {
        // The bare \n before "hi" is part of the utterance, as lines of this mail end with \r\n.
        // It tests a control character that could be mistaken for a line end.
        textfile::replaceFile(inData(QStringLiteral("A-chat.txt")), "Subject: chat transcript\r\n"
                                                                    "Date: Mon, 3 Jan 2005 20:15:07 +0100\r\n"
                                                                    "From: chat server\r\n"
                                                                    "anna: \x1b]0;owned\x07\x1b[2J\nhi<br>\r\n"
                                                                    "</body>\r\n");
        const Result r = join({});
        QCOMPARE(r.exitCode, 0);
        // The inner \n is shown as \x0a while the closing \r\n stays a real line end, so one
        // utterance remains one line on the terminal.
        QVERIFY2(r.out.contains("anna: \\x1b]0;owned\\x07\\x1b[2J\\x0ahi<br>\r\n"), r.out.constData());
        QVERIFY(!r.out.contains('\x1b') && !r.out.contains('\x07'));
        QVERIFY(readData("czat-2005-01-03.html").contains("anna: \x1b]0;owned\x07\x1b[2J\nhi<br>\r\n"));
    }

    void stagesOneByOneWithChoices()
    {
        const Result a = join({QStringLiteral("--stage"), QStringLiteral("a")});
        QCOMPARE(a.exitCode, 0);
        QCOMPARE(a.out, fixture("report-a.txt"));
        // A stage run alone reports its counts without the "A:" or "B:" label that a run of both
        // stages prints.
        QCOMPARE(a.err, QStringLiteral("message: 1 -> 2\n"));
        // The report of stage a doubles as the input list of stage b, so it is saved just as it
        // was printed.
        textfile::replaceFile(inData(QStringLiteral("list.txt")), a.out);

        // Also covers the --stage=b spelling; the call before it passes the value as a separate
        // argument.
        const Result b = join({QStringLiteral("--stage=b"), QStringLiteral("--keep-pieces"),
                               QStringLiteral("--stamp-names"), QStringLiteral("--list"), QStringLiteral("list.txt")});
        QCOMPARE(b.exitCode, 0);
        QByteArray expected = fixture("report-b.txt");
        // With --stamp-names the time of the mail joins the date in the page name: 20:15:07
        // becomes _20_15_07. Nothing else in the report may change.
        expected.replace("czat-2005-01-03.html", "czat-2005-01-03_20_15_07.html");
        QCOMPARE(b.out, expected);
        QCOMPARE(b.err, QStringLiteral("message: 2 -> 1\n"));
        QCOMPARE(readData("czat-2005-01-03_20_15_07.html"), fixture("czat-2005-01-03.html"));
        // Both pieces must survive here, because the next run has no other input.
        QCOMPARE(dataFiles("B-*").size(), 2);

        // Without a list, stage b alone takes the B files of the directory.
        const Result again =
            join({QStringLiteral("--stage"), QStringLiteral("b"), QStringLiteral("--header"), QStringLiteral("KLUB")});
        QCOMPARE(again.exitCode, 0);
        QByteArray klub = fixture("czat-2005-01-03.html");
        klub.replace("<h1>czat ", "<h1>klub ");
        QCOMPARE(readData("klub-2005-01-03.html"), klub);
        // This run did not ask to keep the pieces, so the two kept by the run before are now
        // removed.
        QVERIFY(dataFiles("B-*").isEmpty());
    }

    void headerFileNamedInOtherLetters()
    {
        // Prefix, id and extension all change case, and the id becomes Lato, so the file can be
        // found only if its name is matched without regard to case.
        QVERIFY(QFile::rename(QDir(files_).filePath(QStringLiteral("Zorvik_TH-klub.zvt")),
                              QDir(files_).filePath(QStringLiteral("zorvik_th-Lato.ZVT"))));
        const Result r = join({QStringLiteral("--header"), QStringLiteral("Lato")});
        QCOMPARE(r.exitCode, 0);
        QByteArray page = fixture("czat-2005-01-03.html");
        // The heading stays "klub" because it comes from the content of the header file, which the
        // rename did not touch; only the page name follows the new id.
        page.replace("<h1>czat ", "<h1>klub ");
        QCOMPARE(readData("Lato-2005-01-03.html"), page);
        QCOMPARE(QDir(files_).entryList(QDir::Files).size(), 4); // no second header file
    }

    void blanksInListedNamesAreReplaced()
    {
        QVERIFY(QFile::rename(inData(QStringLiteral("A-chat.txt")), inData(QStringLiteral("A-my chat.txt"))));
        const Result r = join({QStringLiteral("--stage"), QStringLiteral("a")});
        QCOMPARE(r.exitCode, 0);
        // The report must already show the replaced name, since it can serve as the list for stage
        // b.
        QVERIFY(r.out.startsWith("= A-my_chat.txt -> 2\r\n"));
        // The file on disk is renamed as well, not just its name in the report; otherwise the
        // listed name would point to nothing.
        QCOMPARE(dataFiles("A-*"), QStringList{QStringLiteral("A-my_chat.txt")});
    }

    void stoppedStages_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("mh");
        QTest::addColumn<QString>("err");
        const QByteArray mh = fixture("Zorvik_MH.zvt");
        // The fresh data directory has an A file but no B files, so stage b finds nothing.
        QTest::newRow("no files to process") << QStringList{QStringLiteral("--stage"), QStringLiteral("b")} << mh
                                             << QStringLiteral("message: No files to process\n");
        // A mail file given as the list is readable, but none of its lines names a file to
        // process.
        QTest::newRow("list without file lines") << QStringList{QStringLiteral("--list"), QStringLiteral("A-chat.txt")}
                                                 << mh << QStringLiteral("message: No files to process\n");
        QTest::newRow("message boxes on stderr")
            << QStringList{} << QByteArray()
            << QStringLiteral(
                   "File: %1\nLine 1 is empty\nMail Header File Problem\n%1\nmessage: Mail Header File Problem\n");
    }
    void stoppedStages()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, mh);
        QFETCH(QString, err);
        const QString mhPath = QDir::toNativeSeparators(QDir(files_).filePath(QStringLiteral("Zorvik_MH.zvt")));
        textfile::replaceFile(mhPath, mh);
        const Result r = join(args);
        QCOMPARE(r.exitCode, 1);
        // One arg() call fills both %1 marks. Rows without a mark skip it, as QString::arg()
        // prints a warning when there is nothing to replace.
        QCOMPARE(r.err, err.contains(QStringLiteral("%1")) ? err.arg(mhPath) : err);
        QCOMPARE(r.out, QByteArray());
        QVERIFY(dataFiles("*.html").isEmpty());
    }

    void stageBStoppedAfterStageA()
    {
        // A directory takes the very name that --stamp-names gives the page, so writing the page
        // must fail while stage a still succeeds.
        QDir(data_).mkpath(QStringLiteral("czat-2005-01-03_20_15_07.html"));
        const Result r = join({QStringLiteral("--stamp-names")});
        QCOMPARE(r.exitCode, 1);
        // Stage A's report is printed; stage B got past its list, so the text box,
        // unchanged by the failure, is printed again.
        QCOMPARE(r.out, fixture("report-a.txt") + fixture("report-a.txt"));
        QVERIFY(r.err.contains(QStringLiteral("\nB -> C: B-2005-01-03_20_15_07.txt\nczat-2005-01-03_20_15_07.html\n")));
        QVERIFY(r.err.endsWith(QStringLiteral("message: A: 1 -> 2, B: stopped\n")));
        // The pieces of a page that could not be written are kept, so nothing from stage a is
        // lost.
        QCOMPARE(dataFiles("B-*").size(), 2);
    }

    void defaultFilesDirectoryIsTheProgramDirectory()
    {
        // No files directory is passed, so the program looks beside its own executable. The test
        // needs Zorvik_MH.zvt to be absent there; the error then shows the path that was tried.
        const Result r = join({QStringLiteral("--stage"), QStringLiteral("a")}, false);
        QCOMPARE(r.exitCode, 1);
        const QString mh = QDir::toNativeSeparators(QFileInfo(QStringLiteral(ZORVIK_JOIN_EXE)).absolutePath() +
                                                    QStringLiteral("/Zorvik_MH.zvt"));
        QVERIFY2(r.err.contains(QStringLiteral("\nOpening Mail Header\nFile: ") + mh + QLatin1Char('\n')),
                 qPrintable(r.err));
    }

    // An index is made on request only; once there, every run that writes pages keeps it up to date.
    void indexOnRequestThenKeptUpToDate()
    {
        // A plain run writes the page but must not create an index by itself.
        QCOMPARE(join({}).exitCode, 0);
        QVERIFY(!QFileInfo::exists(inData(QStringLiteral("index.html"))));

        const Result r = join({QStringLiteral("--index")});
        QCOMPARE(r.exitCode, 0);
        // Making the index joins nothing, so there is no report; the only word about it goes to
        // standard error.
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, QStringLiteral("message: index.html written\n"));
        const QByteArray first = readData("index.html");
        QVERIFY(first.contains("\r\n<li><a href=\"czat-2005-01-03.html\">2005-01-03</a> czat, "));
        QVERIFY(!first.contains("czat-2005-01-03_1.html"));
        // The page, the index and the search page beside it.
        QCOMPARE(dataFiles("*.html"), (QStringList{QStringLiteral("czat-2005-01-03.html"), QStringLiteral("index.html"),
                                                   QStringLiteral("search.html")}));

        // A-chat.txt is still there, so it is joined again. The page name is taken, and the second
        // page gets the suffix _1 instead of replacing the first.
        QCOMPARE(join({}).exitCode, 0);
        const QByteArray second = readData("index.html");
        const qsizetype newer = second.indexOf("<li><a href=\"czat-2005-01-03_1.html\">2005-01-03</a> czat, ");
        // indexOf() gives -1 when the text is not found, so this must hold before the positions
        // are compared. The later page has to stand above the earlier one.
        QVERIFY(newer > 0);
        QVERIFY(newer < second.indexOf("<li><a href=\"czat-2005-01-03.html\">"));
    }

    // Qt Test finds help_data() by its name, so it may be declared after the function it feeds.
    void help()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, start);
        const Result r = join(args, false);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(start), r.out.constData());
        QVERIFY(r.err.isEmpty());
        // Not even Zorvik.log may appear: these options end the program before it touches the data
        // directory.
        QCOMPARE(dataFiles("*"), QStringList{QStringLiteral("A-chat.txt")});
    }
    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << QByteArray("Usage: zorvik-join [options]\n");
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QByteArray("Usage: zorvik-join [options]\n");
        // --help comes after the invalid stage here, so the program must look for it before it
        // complains about other values.
        QTest::newRow("help wins over a bad stage")
            << QStringList{QStringLiteral("--stage"), QStringLiteral("x"), QStringLiteral("--help")}
            << QByteArray("Usage: zorvik-join [options]\n");
        QTest::newRow("version") << QStringList{QStringLiteral("--version")}
                                 << QByteArray("zorvik-join " ZORVIK_VERSION "\n");
    }

    void badUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("problem");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")}
                                        << QStringLiteral("Unknown option 'bogus'.");
        QTest::newRow("stray argument") << QStringList{QStringLiteral("A-chat.txt")}
                                        << QStringLiteral("unexpected argument: A-chat.txt");
        QTest::newRow("bad stage") << QStringList{QStringLiteral("--stage"), QStringLiteral("c")}
                                   << QStringLiteral("--stage must be a, b, ab or none");
        QTest::newRow("missing value") << QStringList{QStringLiteral("--list")}
                                       << QStringLiteral("Missing value after '--list'.");
        // An empty value after "=" is a different case from the missing value above and has its
        // own message.
        QTest::newRow("empty value") << QStringList{QStringLiteral("--list=")}
                                     << QStringLiteral("--list needs a value");
        QTest::newRow("value for a flag") << QStringList{QStringLiteral("--keep-pieces=yes")}
                                          << QStringLiteral("Unexpected value after '--keep-pieces'.");
        QTest::newRow("unknown header") << QStringList{QStringLiteral("--header"), QStringLiteral("wiosna")}
                                        << QStringLiteral("unknown header id: wiosna (known: czat, klub)");
        QTest::newRow("index with a stage") << QStringList{QStringLiteral("--index"), QStringLiteral("--stage=b")}
                                            << QStringLiteral("--index joins nothing and takes only --files");
        QTest::newRow("mailbox with a list")
            << QStringList{QStringLiteral("--mailbox"), QStringLiteral("x.mbox"), QStringLiteral("--list"),
                           QStringLiteral("A-chat.txt")}
            << QStringLiteral("--mailbox makes the list itself and runs stage a or ab");
        QTest::newRow("mailbox with stage b")
            << QStringList{QStringLiteral("--mailbox"), QStringLiteral("x.mbox"), QStringLiteral("--stage"),
                           QStringLiteral("b")}
            << QStringLiteral("--mailbox makes the list itself and runs stage a or ab");
        // The text stops after the colon because the reason that follows comes from outside the
        // test's control; badUsage() compares only the beginning.
        QTest::newRow("missing list") << QStringList{QStringLiteral("--list"), QStringLiteral("nothing.txt")}
                                      << QStringLiteral("cannot read nothing.txt: ");
    }
    void badUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, problem);
        const Result r = join(args);
        // Exit code 2 marks a wrong call, while 1 is used for a run that started and then stopped.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.startsWith(QStringLiteral("zorvik-join: ") + problem), qPrintable(r.err));
        QVERIFY(r.err.endsWith(QStringLiteral("\nTry 'zorvik-join --help' for more information.\n")));
        QVERIFY(r.out.isEmpty());
        // A refused call leaves the directory as it was, without a log or a renamed file.
        QCOMPARE(dataFiles("*"), QStringList{QStringLiteral("A-chat.txt")});
    }

    // From a mailbox to pages: the pages equal those made from the same mails saved
    // as text by a mail program, and the A files already in the directory are left alone.
    void mailboxToPages_data()
    {
        QTest::addColumn<QString>("mailbox");
        // The number of messages in the mailbox that the program must report on standard error,
        // one line for each.
        QTest::addColumn<int>("problems");
        QTest::newRow("mbox") << QStringLiteral(ZORVIK_MAILBOX_DATA "/chat.mbox") << 2;
        QTest::newRow("maildir") << QStringLiteral(ZORVIK_MAILBOX_DATA "/maildir") << 0;
        // An empty mailbox path selects the branch that joins a saved text file, which gives the
        // page the other two rows have to equal.
        QTest::newRow("saved as text") << QString() << 0;
    }
    void mailboxToPages()
    {
        QFETCH(QString, mailbox);
        QFETCH(int, problems);
        folders_->copyFixed(QStringLiteral(ZORVIK_MAILBOX_DATA),
                            {"Zorvik_MH.zvt", "Zorvik_TH-czat.zvt", "Zorvik_TT.zvt"});
        Result r;
        if (mailbox.isEmpty()) {
            // Without --mailbox every A file in the directory is joined, so the default one has to
            // go. In the mailbox branch it stays on purpose, and the count "A: 1" below shows that
            // it was not taken.
            QFile::remove(inData(QStringLiteral("A-chat.txt")));
            textfile::replaceFile(inData(QStringLiteral("A-saved.txt")), mailboxFixture("A-saved.txt"));
            r = join({});
        } else {
            r = join({QStringLiteral("--mailbox"), mailbox});
            QVERIFY(r.out.startsWith(
                QStringLiteral("4 new mails from %1 in A-mail-000001.txt\n= A-mail-000001.txt -> 4\r\n")
                    .arg(mailbox)
                    .toUtf8()));
            QCOMPARE(r.err.count(QStringLiteral("zorvik-join: ") + mailbox + QStringLiteral(", message ")), problems);
            // Compares the imported A file itself, so a difference in the conversion shows up here
            // and not only in the finished page.
            QCOMPARE(readData("A-mail-000001.txt"), mailboxFixture("A-mail-expected.txt"));
            QVERIFY(readData("Zorvik.log").contains(QStringLiteral("4 new mails from %1").arg(mailbox).toUtf8()));
        }
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.endsWith(QStringLiteral("message: A: 1 -> 4, B: 4 -> 1\n")));
        QCOMPARE(dataFiles("*.html"), QStringList{QStringLiteral("czat-2005-01-03.html")});
        QCOMPARE(readData("czat-2005-01-03.html"), mailboxFixture("czat-2005-01-03.html"));
    }

    void noNewMailRunsNoStage()
    {
        textfile::replaceFile(QDir(files_).filePath(QStringLiteral("Zorvik_MH.zvt")), mailboxFixture("Zorvik_MH.zvt"));
        const QString mailbox = QStringLiteral(ZORVIK_MAILBOX_DATA "/maildir");
        QCOMPARE(join({QStringLiteral("--mailbox"), mailbox}).exitCode, 0);
        // Taken after the first import, which has recorded its mails. The second run must add or
        // remove no file; only names are compared, not contents.
        const QStringList before = dataFiles("*");
        const Result r = join({QStringLiteral("--mailbox"), mailbox});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("No new mail in %1\n").arg(mailbox).toUtf8());
        QCOMPARE(r.err, QString());
        QCOMPARE(dataFiles("*"), before);
    }

    // Mail services send the transcript as a whole html document: only its body's
    // content is imported, so two mails overlapping by 10 of their 20 lines make one page.
    void wrappedHtmlMailsMakeOnePage()
    {
        folders_->copyFixed(QStringLiteral(ZORVIK_MAILBOX_DATA),
                            {"Zorvik_MH.zvt", "Zorvik_TH-czat.zvt", "Zorvik_TT.zvt"});
        QFile::remove(inData(QStringLiteral("A-chat.txt")));
        // Builds one mbox message with 20 numbered lines from first on. The blank line at its end
        // separates it from the "From " line of the next message, and the id keeps the two mails
        // distinct.
        const auto mail = [](const QByteArray &id, const QByteArray &time, int first) {
            QByteArray lines;
            for (int i = first; i < first + 20; ++i)
                lines += "<b>anna:</b> line " + QByteArray::number(i) + "<br>\n";
            return "From czat@example.pl Tue Jan  4 20:00:00 2005\nMessage-ID: <" + id +
                   ">\nSubject: chat transcript\nDate: Tue, 4 Jan 2005 " + time +
                   " +0100\nFrom: Chat Server <czat@example.pl>\nMIME-Version: 1.0\n"
                   "Content-Type: text/html; charset=utf-8\n\n"
                   "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Czat</title></head>\n"
                   "<BODY style=\"font-family: sans-serif\">" +
                   lines + "</body>\n</html>\n\n";
        };
        const QString mbox = QDir(folders_->root()).filePath(QStringLiteral("wrapped.mbox"));
        textfile::replaceFile(mbox, mail("w1@example.pl", "20:00:00", 1) + mail("w2@example.pl", "20:10:00", 11));
        const Result r = join({QStringLiteral("--mailbox"), mbox});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.endsWith(QStringLiteral("message: A: 1 -> 2, B: 2 -> 1\n")), qPrintable(r.err));
        QCOMPARE(dataFiles("*.html"), QStringList{QStringLiteral("czat-2005-01-04.html")});
        const QByteArray page = readData("czat-2005-01-04.html");
        for (int i = 1; i <= 30; ++i)
            QCOMPARE(page.count("<b>anna:</b> line " + QByteArray::number(i) + "<br>\r\n"), 1);
        QVERIFY(!page.contains("<title>Czat"));
    }

    // The lines about passed-over mails quote the mail (its Date line) and the
    // Maildir's file names: control characters reach the terminal as \xHH.
    void passedOverMailsAreEscaped_data()
    {
        QTest::addColumn<QString>("where"); // "mbox" or "maildir"
        QTest::addColumn<QString>("expected");
        QTest::newRow("a Date line") << QStringLiteral("mbox")
                                     << QStringLiteral("the date in \"Date: Tue, 4 Jan 2005 \\x1b[2J20:00:00 "
                                                       "+0100\" does not read");
        QTest::newRow("a Maildir file name")
            << QStringLiteral("maildir")
            << QStringLiteral("message 1 (new/1\\x1b]0;owned\\x07): the message cannot be parsed (no header at its "
                              "start)");
    }
    void passedOverMailsAreEscaped()
    {
        QFETCH(QString, where);
        QFETCH(QString, expected);
        textfile::replaceFile(QDir(files_).filePath(QStringLiteral("Zorvik_MH.zvt")), mailboxFixture("Zorvik_MH.zvt"));
        QString mailbox = QDir(folders_->root()).filePath(QStringLiteral("box"));
        if (where == QStringLiteral("mbox")) {
            mailbox += QStringLiteral(".mbox");
            // The escape sequence stands inside the time, so the date cannot be read and the
            // message that quotes it has to print the control character.
            textfile::replaceFile(mailbox, "From czat@example.pl Tue Jan  4 20:00:00 2005\nSubject: chat transcript\n"
                                           "Date: Tue, 4 Jan 2005 \x1b[2J20:00:00 +0100\nFrom: Chat Server\n\n"
                                           "anna: hi<br>\n");
        } else {
            QDir(mailbox).mkpath(QStringLiteral("new"));
            // Here the control characters are in the file name, and the content has no mail
            // header, so the program has to name the file in its message.
            textfile::replaceFile(mailbox + QStringLiteral("/new/1\x1b]0;owned\x07"), "no header here\n");
        }
        const Result r = join({QStringLiteral("--mailbox"), mailbox});
        // A mail that is passed over is reported but does not make the run fail.
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains(QStringLiteral("zorvik-join: ") + mailbox + QStringLiteral(", ")), qPrintable(r.err));
        QVERIFY2(r.err.contains(expected), qPrintable(r.err));
        QVERIFY(!r.err.contains(QLatin1Char('\x1b')));
        QVERIFY(!r.err.contains(QLatin1Char('\x07')));
    }

    void unreadableMailbox()
    {
        const Result r = join({QStringLiteral("--mailbox"), QStringLiteral("nothing.mbox")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err, QStringLiteral("zorvik-join: Cannot read mailbox nothing.mbox: no such file or directory\n"));
        // Unlike a wrong call, this run got far enough to open its log. The A file already present
        // is not joined in place of the mailbox.
        QCOMPARE(dataFiles("*"), (QStringList{QStringLiteral("A-chat.txt"), QStringLiteral("Zorvik.log")}));
    }

    void describeHeader()
    {
        const Result r = join(
            {QStringLiteral("--describe-header"), QStringLiteral(ZORVIK_MAILBOX_DATA "/describe/polish.txt")}, false);
        QCOMPARE(r.exitCode, 0);
        // Standard output carries only the description, so it can be redirected into a .zvt file;
        // the summary goes to standard error.
        QCOMPARE(r.out, mailboxFixture("describe/polish.zvt"));
        QCOMPARE(r.err, QStringLiteral("described from 2 transcript mail(s); 0 other mail(s) passed over\n"));

        // This letter has a header with a date, but its text line does not end with <br>, so it
        // does not count as a transcript.
        textfile::replaceFile(inData(QStringLiteral("letter.txt")),
                              "Subject: hello\r\nDate: 3 Jan 2005 20:15\r\n\r\nHi\r\n");
        const Result none = join({QStringLiteral("--describe-header"), QStringLiteral("letter.txt")}, false);
        QCOMPARE(none.exitCode, 1);
        QCOMPARE(none.out, QByteArray());
        QCOMPARE(none.err, QStringLiteral("zorvik-join: cannot describe the mail header from letter.txt: no transcript "
                                          "mail: no mail header with a date followed by lines ending with <br>\n"));
    }

    void filesDirectoryMustExist()
    {
        // Passes --files itself, so join() is told not to supply the usual directory.
        const Result r = join({QStringLiteral("--files"), QStringLiteral("no-such-dir")}, false);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.startsWith(QStringLiteral("zorvik-join: not a directory: ")));
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestJoinTool)
#include "tst_join.moc"
