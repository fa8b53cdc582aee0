// The main window's File menu and file label reach the job windows, and what a job
// makes comes back into the editor: checked on the sample templates and mails.
#include "app/Jobs.h"
#include "common/TextFile.h"
#include "editor/frmFile.h"
#include "editor/frmMain.h"
#include "joining/DataLock.h"
#include "joining/frmGetMail.h"
#include "mailbox/MailboxPath.h"
#include "mailbox/frmDescribe.h"
#include "mailbox/frmMailSource.h"
#include "support/FakePlatform.h"
#include "support/TestFolders.h"
#include "templates/frmE.h"

#include "common/TextFile.h"
#include "frame/ClickableLabel.h"
#include "joining/PictureButton.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

// Adjacent literals join before the prefix is applied, so S(ZORVIK_MAILBOX_DATA "/chat.mbox") is
// one string built at compile time. A run-time value cannot go inside and is added with +.
#define S(text) QStringLiteral(text)

// Each test runs against its own temporary copy of the examples, set up by init. The usual order
// is start, then queueing one handler for each modal window the action will open, then triggering
// a menu action and checking the Module1 state, the editor and the files on disk. Handlers run in
// the order they were queued, so that order must match the order of the windows.
class TestJobs : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    // Made in init and not in start, so that a test can queue handlers for windows that open while
    // the program is still starting.
    std::unique_ptr<FakePlatform> platform_;
    std::unique_ptr<Module1> m_;
    std::unique_ptr<joining::JoiningState> joining_;
    // Declared after the objects it is built on, so member destruction also takes the window down
    // before them.
    std::unique_ptr<frmMain> w_;
    // The fixed-files directory, with native separators, and its subdirectory D with the pages and
    // mails. Both are set by init.
    QString prog_, data_;

    // Started from the fixed-files directory, as a shortcut would: without an
    // argument its subdirectory D is the data directory.
    void start(const QString &argument)
    {
        QDir::setCurrent(prog_);
        m_ = std::make_unique<Module1>();
        joining_ = std::make_unique<joining::JoiningState>();
        w_ = std::make_unique<frmMain>(*m_, *platform_, prog_);
        // Wiring must come before Form_Load: a mail file given as the argument opens the joining
        // window from inside that call.
        WireJobs(*w_, *m_, *platform_, *joining_);
        w_->Form_Load(argument);
    }

    static QByteArray mailboxFixture(const QString &name)
    {
        // Returns the raw bytes, which serve both as input files and as the expected output of
        // byte-for-byte comparisons. A missing fixture throws textfile::FileFailure.
        return textfile::readAll(S(ZORVIK_MAILBOX_DATA "/") + name);
    }
    // The mail source window: types the path and clicks OK.
    static std::function<void(QWidget &)> answerSource(const QString &path)
    {
        // The path is captured by value because the handler runs only later, when the window
        // opens, long after this function has returned.
        return [path](QWidget &window) {
            auto *source = qobject_cast<frmMailSource *>(&window);
            // On failure QVERIFY records the error and returns from this handler only, which is
            // why handlers return void. The test function itself goes on.
            QVERIFY(source);
            source->txtPath->setText(path);
            QTest::mouseClick(source->cmdOK, Qt::LeftButton);
        };
    }

    static void clickBear(QWidget &window)
    {
        auto *joining = qobject_cast<frmGetMail *>(&window);
        QVERIFY(joining);
        // The joining run is over when mouseClick returns, so callers may read lblMsg or the
        // resulting page straight after it.
        QTest::mouseClick(joining->imgEasy, Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        // Native separators here because captions and THPath are later compared with prog_
        // followed by QDir::separator().
        prog_ = QDir::toNativeSeparators(dir_->filePath(S("prog")));
        data_ = dir_->filePath(S("prog/D"));
        testfolders::copyExamples(QStringLiteral(ZORVIK_EXAMPLES), dir_->filePath(S("prog")), data_);
        platform_ = std::make_unique<FakePlatform>();
    }

    void cleanup()
    {
        // The window goes first, while the state and platform it was built on still exist. Only
        // then may the directory it worked in disappear.
        w_.reset();
        // start moved the whole process into the temporary directory. It has to leave again before
        // the directory is removed, and the next test must not begin in a folder that is gone.
        QDir::setCurrent(QDir::tempPath());
        dir_.reset();
    }

    void mailFileOnTheCommandLineIsJoinedBeforeTheWindowShows()
    {
        QString seen;
        // Queued before start, since the window opens during Form_Load. The captured variable is
        // filled by the time start returns.
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            auto *joining = qobject_cast<frmGetMail *>(&window);
            QVERIFY(joining);
            seen = joining->txtA->toPlainText();
            clickBear(window);
            QCOMPARE(joining->lblMsg->text(), S("A: 1 -> 2, B: 2 -> 1"));
        });
        start(QDir::toNativeSeparators(data_ + S("/A-2026-12-14.txt")));
        // The list shows the mail file by its bare name although the argument was a full path.
        QCOMPARE(seen, S("1 A-2026-12-14.txt"));
        // Neither start nor the joining run shows the main window, yet the page is already loaded
        // into its controls.
        QVERIFY(!w_->isVisible());
        QCOMPARE(m_->DocPath, S("czat-2026-12-14.html"));
        // Only the beginning is compared: for a loaded page more text follows the name and two
        // blanks.
        QVERIFY(w_->lblFile->text().startsWith(S("czat-2026-12-14.html  ")));
        QCOMPARE(w_->lstA->count(), 1);
        QVERIFY(w_->txtA[0]->toPlainText().contains(S("Cześć wszystkim :)")));
    }

    void createPFromFileLoadsTheLastPage()
    {
        start(QString());
        platform_->modalHandlers.enqueue([](QWidget &window) { clickBear(window); });
        w_->mnuFileCreatePF->trigger();
        // modalWindows keeps counting over the whole test, so one entry means that this trigger
        // opened the joining window and nothing else.
        QCOMPARE(platform_->modalWindows.size(), 1);
        QCOMPARE(m_->DocPath, S("czat-2026-12-15.html"));
        QVERIFY(w_->lblFile->text().startsWith(S("czat-2026-12-15.html  ")));
        // The run made pages for two days. The earlier one stays on disk while the later one,
        // 2026-12-15, is loaded.
        QVERIFY(QFile::exists(data_ + S("/czat-2026-12-14.html")));
        // A second opening without a run hands the same page back.
        platform_->modalHandlers.enqueue([](QWidget &) {});
        w_->mnuFileCreatePF->trigger();
        QCOMPARE(m_->DocPath, S("czat-2026-12-15.html"));
    }

    void fileLabelChoosesThePage()
    {
        start(QString());
        // Without an argument the program starts on czat.html, which the chooser then offers as
        // its initial text.
        QCOMPARE(m_->DocPath, S("czat.html"));
        platform_->modalHandlers.enqueue([](QWidget &window) {
            auto *chooser = qobject_cast<frmFile *>(&window);
            QVERIFY(chooser);
            QCOMPARE(chooser->txtA->text(), S("czat.html"));
            // No button is clicked: the text left in the field when the handler returns is taken.
            // The blanks around it check the trimming, "  other.html " becoming "other.html".
            chooser->txtA->setText(S("  other.html "));
        });
        QTest::mouseClick(w_->lblFile, Qt::LeftButton);
        QCOMPARE(m_->DocPath, S("other.html"));
        // The label is the bare name here, without the two blanks and further text that a loaded
        // page gets, and the list is empty.
        QCOMPARE(w_->lblFile->text(), S("other.html"));
        QCOMPARE(w_->lstA->count(), 0);
    }

    void mailboxEntriesFollowTheProgramsOwnBehindASeparator()
    {
        start(QString());
        const QList<QAction *> entries = w_->mnuFile->actions();
        // Positions are counted from Exit, so entries added above it do not disturb the test.
        // Expected after it are a separator at +1, the two mailbox entries at +2 and +3, and a
        // separator at +4.
        const qsizetype exit = entries.indexOf(w_->mnuFileExit);
        // The index entries follow in a block of their own.
        QVERIFY(entries.size() > exit + 4);
        QVERIFY(entries.at(exit + 4)->isSeparator());
        QVERIFY(entries.at(exit + 1)->isSeparator());
        QCOMPARE(entries.at(exit + 2)->text(), S("Import Mails..."));
        QCOMPARE(entries.at(exit + 3)->text(), S("Describe Mail Header..."));
        QVERIFY(entries.at(exit + 2)->isEnabled() && entries.at(exit + 3)->isEnabled());
    }

    // The new A file goes to the joining window, where one click on the bear makes the
    // page; a second import finds no new mail and opens nothing.
    void importMailsOpensTheJoiningWindowWithTheNewFile()
    {
        // The fixture templates replace those copied by init, because the finished page is
        // compared byte for byte with a fixture page made for these templates.
        for (const QString &name : {S("Zorvik_MH.zvt"), S("Zorvik_TH-czat.zvt"), S("Zorvik_TT.zvt")})
            textfile::replaceFile(prog_ + S("/") + name, mailboxFixture(name));
        start(QString());
        const QString mbox = S(ZORVIK_MAILBOX_DATA "/chat.mbox");
        QString listed;
        // A single trigger opens both windows, first the mail source and then the joining window,
        // so the two handlers are queued in that order.
        platform_->modalHandlers.enqueue(answerSource(mbox));
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            listed = qobject_cast<frmGetMail *>(&window)->txtA->toPlainText();
            clickBear(window);
        });
        w_->mnuFileImportMails->trigger();
        QCOMPARE(listed, S("1 A-mail-000001.txt"));
        QCOMPARE(platform_->messages.size(), 1);
        // Only the first line of the message is fixed here: the number of mails, the mailbox and
        // the new file's name, ended by CR LF.
        QVERIFY(platform_->messages.first().text.startsWith(S("4 new mails from ") + mbox +
                                                            S(" in A-mail-000001.txt\r\n")));
        QCOMPARE(platform_->messages.first().icon, Platform::Icon::Warning); // two messages passed over
        QCOMPARE(m_->DocPath, S("czat-2005-01-03.html"));
        QCOMPARE(textfile::readAll(data_ + S("/czat-2005-01-03.html")), mailboxFixture(S("czat-2005-01-03.html")));
        QCOMPARE(m_->SentFile, QString());
        // The mailbox is remembered under FilesDir, and the second import below depends on that.
        QCOMPARE(mailbox::rememberedMailbox(m_->FilesDir), mbox);

        // The remembered mailbox is offered; nothing new, so no joining window.
        QString offered;
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            auto *source = qobject_cast<frmMailSource *>(&window);
            offered = source->txtPath->text();
            QTest::mouseClick(source->cmdOK, Qt::LeftButton);
        });
        w_->mnuFileImportMails->trigger();
        QCOMPARE(offered, mbox);
        // Two windows from the first import and only the source window from the second make three.
        QCOMPARE(platform_->modalWindows.size(), 3);
        QVERIFY(platform_->lastText().startsWith(S("No new mail in ") + mbox));
    }

    // The import takes the data directory's lock as the stages do: while another run
    // (zorvik-join from cron) holds it, nothing is imported and the user is told who.
    void importMailsWaitsForNoOtherRun()
    {
        for (const QString &name : {S("Zorvik_MH.zvt"), S("Zorvik_TH-czat.zvt"), S("Zorvik_TT.zvt")})
            textfile::replaceFile(prog_ + S("/") + name, mailboxFixture(name));
        start(QString());
        // The lock is given no folder, so it is taken after start, which sets the process's
        // current directory.
        joining::DataLock other;
        QVERIFY(other.tryLock());
        platform_->modalHandlers.enqueue(answerSource(S(ZORVIK_MAILBOX_DATA "/chat.mbox")));
        w_->mnuFileImportMails->trigger();
        QCOMPARE(platform_->messages.size(), 1);
        // Both holders live in this test process, so the lock has to exclude a second holder in
        // the same process too, and the process number in the message is our own.
        QVERIFY2(platform_->lastText().startsWith(S("Another joining run is working in this data directory: process ") +
                                                  QString::number(QCoreApplication::applicationPid())),
                 qPrintable(platform_->lastText()));
        // The one window is the mail source: the lock is tried only after the user has confirmed
        // the mailbox.
        QCOMPARE(platform_->modalWindows.size(), 1); // no joining window
        // A refused import must leave neither a mail file nor a record of imported mails. With a
        // record, the next import would pass over mails that were never joined.
        QVERIFY(QDir(data_).entryList({S("A-mail-*"), S("Zorvik_Imported*")}, QDir::Files).isEmpty());
    }

    // An import whose joining was not finished (the joining window closed before the
    // bear was clicked) is offered again with the next import, with or without new mail.
    void unjoinedImportIsOfferedAgain()
    {
        for (const QString &name : {S("Zorvik_MH.zvt"), S("Zorvik_TH-czat.zvt"), S("Zorvik_TT.zvt")})
            textfile::replaceFile(prog_ + S("/") + name, mailboxFixture(name));
        start(QString());
        const QString mbox = S(ZORVIK_MAILBOX_DATA "/chat.mbox");
        QStringList listed;
        // The first run imports the mails and leaves the joining window without a click. The
        // second finds nothing new, yet must offer the same A file again.
        for (int run = 0; run < 2; ++run) {
            platform_->modalHandlers.enqueue(answerSource(mbox));
            platform_->modalHandlers.enqueue([&](QWidget &window) {
                auto *joining = qobject_cast<frmGetMail *>(&window);
                listed.append(joining->txtA->toPlainText());
                // The size is 1 in the first run, so the window just closes. It is 2 in the
                // second, and the bear is clicked.
                if (listed.size() == 2)
                    clickBear(window);
            });
            w_->mnuFileImportMails->trigger();
        }
        QCOMPARE(listed, (QStringList{S("1 A-mail-000001.txt"), S("1 A-mail-000001.txt")}));
        QVERIFY(platform_->lastText().startsWith(S("No new mail in ") + mbox));
        QCOMPARE(m_->DocPath, S("czat-2005-01-03.html"));
        // Joined now: a third import has nothing to offer.
        platform_->modalHandlers.enqueue(answerSource(mbox));
        // Counted before the trigger: two runs with two windows each give 4, and the third import
        // may add only its source window, making 5.
        const qsizetype windows = platform_->modalWindows.size();
        w_->mnuFileImportMails->trigger();
        QCOMPARE(platform_->modalWindows.size(), windows + 1);
    }

    void describeMailHeaderStoresTheProposal()
    {
        start(QString());
        // Read before the trigger, because confirming the proposal overwrites the template. These
        // bytes must turn up again in the .bak file.
        const QByteArray before = textfile::readAll(m_->MHPath);
        QString mailShown;
        platform_->modalHandlers.enqueue(answerSource(S(ZORVIK_MAILBOX_DATA "/describe/polish.txt")));
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            auto *describe = qobject_cast<frmDescribe *>(&window);
            QVERIFY(describe);
            mailShown = describe->txtMail->toPlainText();
            QTest::mouseClick(describe->cmdOK, Qt::LeftButton);
        });
        w_->mnuFileDescribeMH->trigger();
        QVERIFY(mailShown.startsWith(S("Od: Czat <czat@example.pl>\nDo: operator@example.pl\nData: poniedziałek")));
        // The stored template is compared as raw bytes, so its encoding and line ends count as
        // well as its text.
        QCOMPARE(textfile::readAll(m_->MHPath), mailboxFixture(S("describe/polish.zvt")));
        QCOMPARE(textfile::readAll(m_->MHPath + S(".bak")), before);
    }

    void describeMailHeaderFromTheMailboxOrNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("proposed");
        QTest::newRow("first transcript mail of the mailbox") << S(ZORVIK_MAILBOX_DATA "/chat.mbox") << true;
        // The second source is itself a template and not a mail, so the window must open with an
        // explanation and with OK disabled.
        QTest::newRow("a file without transcript mails") << S(ZORVIK_MAILBOX_DATA "/describe/polish.zvt") << false;
    }
    void describeMailHeaderFromTheMailboxOrNothing()
    {
        QFETCH(QString, source);
        QFETCH(bool, proposed);
        start(QString());
        const QByteArray before = textfile::readAll(m_->MHPath);
        // Starts as the opposite of what is expected, so the comparison fails if the describe
        // window never opens and the handler never runs.
        bool okEnabled = !proposed;
        QString proposal;
        QString message;
        platform_->modalHandlers.enqueue(answerSource(source));
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            auto *describe = qobject_cast<frmDescribe *>(&window);
            okEnabled = describe->cmdOK->isEnabled();
            proposal = describe->txtMH->toPlainText();
            message = describe->lblMsg->text();
            // Cancel is clicked even when a proposal was made, so the template must stay unchanged
            // and no .bak file may appear in either row.
            QTest::mouseClick(describe->cmdCancel, Qt::LeftButton);
        });
        w_->mnuFileDescribeMH->trigger();
        QCOMPARE(okEnabled, proposed);
        QCOMPARE(message.startsWith(S("No description: ")), !proposed);
        if (proposed)
            QVERIFY2(proposal.startsWith(S("Date: 03214\n\nReturn-Path: <czat@example.pl>\n")), qPrintable(proposal));
        QCOMPARE(textfile::readAll(m_->MHPath), before);
        QVERIFY(!QFile::exists(m_->MHPath + S(".bak")));
    }

    void templateEntriesOpenTheEditor_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("caption");
        // Rows name the entries by text because Qt Test calls the data function before init, when
        // no window or action exists yet. %1 stands for the fixed-files directory with its closing
        // separator.
        QTest::newRow("MH") << S("MH") << S("Mail Header = %1Zorvik_MH.zvt");
        QTest::newRow("TH 1") << S("TH1") << S("TH: %1Zorvik_TH-klub.zvt");
        QTest::newRow("TT") << S("TT") << S("Transcript Trailer = %1Zorvik_TT.zvt");
        QTest::newRow("GH") << S("GH") << S("GG Header = %1Zorvik_GH.zvt");
        QTest::newRow("GT") << S("GT") << S("GG Trailer = %1Zorvik_GT.zvt");
        QTest::newRow("IH") << S("IH") << S("Index Header = %1Zorvik_IH.zvt");
        QTest::newRow("IT") << S("IT") << S("Index Trailer = %1Zorvik_IT.zvt");
    }
    void templateEntriesOpenTheEditor()
    {
        QFETCH(QString, entry);
        QFETCH(QString, caption);
        start(QString());
        QString title;
        QString text;
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            auto *editor = qobject_cast<frmE *>(&window);
            QVERIFY(editor);
            title = editor->windowTitle();
            text = editor->txtE->toPlainText();
        });
        // Names that match no branch end at mnuFileGT, so a new row needs a branch of its own.
        // value(1) yields a null pointer when there is no such TH entry, and the check below
        // catches that before the trigger.
        QAction *action = entry == S("MH")    ? w_->mnuFileMH
                          : entry == S("TH1") ? w_->mnuFileTH.value(1)
                          : entry == S("TT")  ? w_->mnuFileTT
                          : entry == S("GH")  ? w_->mnuFileGH
                          : entry == S("IH")  ? w_->mnuFileIH
                          : entry == S("IT")  ? w_->mnuFileIT
                                              : w_->mnuFileGT;
        QVERIFY(action && action->isEnabled());
        action->trigger();
        QCOMPARE(title, caption.arg(prog_ + QDir::separator()));
        QVERIFY(!text.isEmpty());
        // Opening a TH entry also makes that template the current one, so its index and full path
        // are checked in Module1.
        if (entry == S("TH1")) {
            QCOMPARE(m_->THIndex, 1);
            QCOMPARE(m_->THPath, prog_ + QDir::separator() + S("Zorvik_TH-klub.zvt"));
        }
    }

    void createIndexPageListsThePagesAndLoadsIt()
    {
        start(QString());
        platform_->modalHandlers.enqueue([](QWidget &window) { clickBear(window); });
        w_->mnuFileCreatePF->trigger();
        // The joining run makes pages but no index, so the index found later comes from the second
        // action alone.
        QVERIFY(!QFile::exists(data_ + S("/index.html")));

        w_->mnuFileCreateIndex->trigger();
        QVERIFY(platform_->messages.isEmpty());
        QCOMPARE(m_->DocPath, S("index.html"));
        QVERIFY(w_->lblFile->text().startsWith(S("index.html  ")));
        const QString text = w_->txtA[0]->toPlainText();
        QVERIFY(text.startsWith(S("<html>\n")));
        QVERIFY(text.contains(S("<h1>Czat Pod Lipą - archiwum rozmów</h1>\n<h2>2026-12</h2>\n<ul>\n")));
        // Within a month the newest page comes first: the link to 2026-12-15 must stand before the
        // one to 2026-12-14.
        QVERIFY(text.indexOf(S("<a href=\"czat-2026-12-15.html\">2026-12-15</a> czat, ")) <
                text.indexOf(S("<a href=\"czat-2026-12-14.html\">2026-12-14</a> czat, ")));
        // The expected date is fixed, so the page's date must not come from the machine's clock.
        QVERIFY(text.contains(S("<p><small>Stan na 2005-01-03.</small></p>")));
    }

    void createIndexPageAsksAboutUnsavedChanges()
    {
        start(QString());
        // Typing one letter marks the page as changed, which is what brings up the question
        // answered by the queued Cancel.
        QTest::keyClicks(w_->txtA[0], S("x"));
        platform_->answers.enqueue(Platform::Answer::Cancel);
        w_->mnuFileCreateIndex->trigger();
        QCOMPARE(platform_->lastText(), S("Save changes?"));
        QVERIFY(!QFile::exists(data_ + S("/index.html")));
        QCOMPARE(m_->DocPath, S("czat.html"));
    }

    void showInBrowserOpensThePageFile_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<Platform::Answer>("answer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("saved");
        // The answer in this row is never used, since no question is asked about an unchanged
        // page.
        QTest::newRow("no changes") << false << Platform::Answer::Yes << true << false;
        QTest::newRow("changes saved") << true << Platform::Answer::Yes << true << true;
        // Declining to save still opens the browser, which then shows the old text from disk. Only
        // Cancel stops the whole action.
        QTest::newRow("changes not saved") << true << Platform::Answer::No << true << false;
        QTest::newRow("cancelled") << true << Platform::Answer::Cancel << false << false;
    }
    void showInBrowserOpensThePageFile()
    {
        QFETCH(bool, edited);
        QFETCH(Platform::Answer, answer);
        QFETCH(bool, opened);
        QFETCH(bool, saved);
        start(QString());
        const QByteArray before = textfile::readAll(data_ + S("/czat.html"));
        if (edited) {
            QTest::keyClicks(w_->txtA[0], S("x"));
            // Queued only when the question will come. One message is expected in that case and
            // none otherwise.
            platform_->answers.enqueue(answer);
        }
        w_->mnuFileShowInBrowser->trigger();
        QCOMPARE(platform_->messages.size(), edited ? 1 : 0);
        const QList<QUrl> expected{QUrl::fromLocalFile(QFileInfo(data_ + S("/czat.html")).absoluteFilePath())};
        QCOMPARE(platform_->openedUrls, opened ? expected : QList<QUrl>());
        // The file may differ from its first state only in the row that answers Yes after an edit.
        QCOMPARE(textfile::readAll(data_ + S("/czat.html")) != before, saved);
    }

    void showInBrowserReportsWhatItCannotOpen_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<QString>("message");
        QTest::newRow("no document") << QString() << true << S("No page to show in the browser: \r\n");
        QTest::newRow("missing file") << S("gone.html") << true << S("No page to show in the browser: \r\ngone.html");
        QTest::newRow("no browser") << S("czat.html") << false << S("When showing in browser: \r\nczat.html");
    }
    void showInBrowserReportsWhatItCannotOpen()
    {
        QFETCH(QString, document);
        QFETCH(bool, browser);
        QFETCH(QString, message);
        start(document.isEmpty() ? QString() : data_ + S("/") + document);
        // Set by hand because starting with an empty argument loads czat.html, while the first row
        // needs no document at all.
        m_->DocPath = document;
        platform_->openUrlSucceeds = browser;
        w_->mnuFileShowInBrowser->trigger();
        QCOMPARE(platform_->messages.size(), 1);
        QCOMPARE(platform_->lastText(), message);
        QCOMPARE(platform_->messages.last().icon, Platform::Icon::Warning);
        // The platform records an address even when opening fails, so the row without a browser
        // counts one attempt. The other two rows stop before asking the platform.
        QCOMPARE(platform_->openedUrls.size(), browser ? 0 : 1);
    }
};

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestJobs)
#include "tst_jobs.moc"
