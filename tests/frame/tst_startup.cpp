/*
 * Follows a command-line argument through start-up: SetDirAndFiles splits it into a directory to
 * enter and a document name, fills the paths in Module1 and tells the user about directories it
 * made or could not enter. DispatchOnDocPath then picks the first action from the document name.
 * The cases compare the resulting current directory, paths and messages, with FakePlatform
 * recording the messages and supplying the answers to prompts. Two directories matter throughout:
 * one for the program's fixed files, and the data directory, which becomes the current one.
 */
#include "frame/Startup.h"
#include "support/FakePlatform.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Start-up works on the process's current directory; each case starts in a fresh
// start directory beside a program directory.
class TestStartup : public QObject {
    Q_OBJECT
    QTemporaryDir root_;
    QString start_, prog_, chats_;
    Module1 m_;
    FakePlatform p_;

    static QString nat(const QString &path) { return QDir::toNativeSeparators(path); }
    static QString sep() { return QString(QDir::separator()); }
    // The system reports the current directory with links resolved, so the cases compare it with a
    // canonicalPath. A temporary directory reached through a link would fail a comparison with its
    // plain path.
    static QString cwd() { return nat(QDir::currentPath()); }

private Q_SLOTS:
    void init()
    {
        // init also runs before each data row, so the counter gives every row its own tree (1, 2,
        // and so on) and a D made by one row is not found by the next.
        static int n = 0;
        const QString base = root_.filePath(QString::number(++n));
        start_ = base + QStringLiteral("/start");
        prog_ = base + QStringLiteral("/prog");
        chats_ = start_ + QStringLiteral("/Chats");
        QDir().mkpath(start_);
        QDir().mkpath(prog_);
        QDir().mkpath(chats_);
        // Has to follow the mkpath calls, since a directory must exist before it can be entered.
        QDir::setCurrent(start_);
        m_ = Module1{};
        p_ = FakePlatform{};
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("docPath");
        QTest::addColumn<QString>("filesDir"); // "prog" or "start"
        QTest::addColumn<QString>("dataDir");  // "chats" or "root"
        QTest::addColumn<int>("action");
        // The directory part is entered and the name alone stays in DocPath, with its letter case
        // kept.
        QTest::newRow("page, case ignored")
            << QStringLiteral("Chats/day.HTML") << QStringLiteral("day.HTML") << QStringLiteral("prog")
            << QStringLiteral("chats") << int(frame::StartAction::LoadPage);
        QTest::newRow("htm with blanks around")
            << QStringLiteral("  Chats/day.htm  ") << QStringLiteral("day.htm") << QStringLiteral("prog")
            << QStringLiteral("chats") << int(frame::StartAction::LoadPage);
        // The quotes go, but the blank inside the name stays.
        QTest::newRow("quoted") << QStringLiteral("\"Chats/my day.html\"") << QStringLiteral("my day.html")
                                << QStringLiteral("prog") << QStringLiteral("chats")
                                << int(frame::StartAction::LoadPage);
        // For a mail file the name ends up in SentFile, and DocPath is empty once both calls have
        // run.
        QTest::newRow("mail file") << QStringLiteral("Chats/A-mail.TXT") << QString() << QStringLiteral("prog")
                                   << QStringLiteral("chats") << int(frame::StartAction::JoinSentFile);
        // With no file name after the separator, the fixed files are looked for in the start
        // directory instead of the program's.
        QTest::newRow("directory only") << QStringLiteral("Chats/") << QString() << QStringLiteral("start")
                                        << QStringLiteral("chats") << int(frame::StartAction::Nothing);
        // An unknown extension still enters the directory and keeps DocPath; it just starts no
        // action.
        QTest::newRow("other extension") << QStringLiteral("Chats/notes.doc") << QStringLiteral("notes.doc")
                                         << QStringLiteral("prog") << QStringLiteral("chats")
                                         << int(frame::StartAction::Nothing);
        // A name without a directory part makes the file system's root the data directory, not the
        // start directory.
        QTest::newRow("bare name goes to the root")
            << QStringLiteral("day.html") << QStringLiteral("day.html") << QStringLiteral("prog")
            << QStringLiteral("root") << int(frame::StartAction::LoadPage);
    }
    void commandLine()
    {
        QFETCH(QString, argument);
        QFETCH(QString, docPath);
        QFETCH(QString, filesDir);
        QFETCH(QString, dataDir);
        QFETCH(int, action);
        // Relative directory parts are relative to the start directory.
        argument.replace(QLatin1Char('/'), QDir::separator());
        // The current directory is changed by this call, so expected values have to come from the
        // stored absolute paths, not from relative names.
        frame::SetDirAndFiles(m_, p_, argument, prog_);
        const QString expectedFiles = nat(filesDir == QLatin1String("prog") ? prog_ : start_) + sep();
        QCOMPARE(m_.FilesDir, expectedFiles);
        QCOMPARE(cwd(), dataDir == QLatin1String("root") ? nat(QDir::rootPath()) : nat(QDir(chats_).canonicalPath()));
        // Dispatching comes before the DocPath check on purpose: the mail row expects the state
        // that both calls leave behind.
        QCOMPARE(int(frame::DispatchOnDocPath(m_)), action);
        QCOMPARE(m_.DocPath, docPath);
        if (action == int(frame::StartAction::JoinSentFile))
            QCOMPARE(m_.SentFile, QStringLiteral("A-mail.TXT"));
        // The fixed files get full paths, which stay valid after the change to the data directory.
        QCOMPARE(m_.IniPath, expectedFiles + QStringLiteral("Zorvik.ini"));
        QCOMPARE(m_.MHPath, expectedFiles + QStringLiteral("Zorvik_MH.zvt"));
        QCOMPARE(m_.TTPath, expectedFiles + QStringLiteral("Zorvik_TT.zvt"));
        QCOMPARE(m_.GHPath, expectedFiles + QStringLiteral("Zorvik_GH.zvt"));
        QCOMPARE(m_.GTPath, expectedFiles + QStringLiteral("Zorvik_GT.zvt"));
        QCOMPARE(m_.IHPath, expectedFiles + QStringLiteral("Zorvik_IH.zvt"));
        QCOMPARE(m_.ITPath, expectedFiles + QStringLiteral("Zorvik_IT.zvt"));
        // This prefix and the gg.txt name below carry no directory, so they resolve in whatever
        // directory is current, that is, the data directory.
        QCOMPARE(m_.THPrefix, QStringLiteral("Zorvik_TH-"));
        QCOMPARE(m_.GGPath, QStringLiteral("gg.txt"));
        // The help viewer is looked for beside the program in all rows, also where FilesDir is the
        // start directory. The rest of the command is left open here.
        QVERIFY(m_.HelpCommand.startsWith(nat(prog_) + sep() + QStringLiteral("ZorvikHelp")));
        QVERIFY(p_.messages.isEmpty());
    }

    void noArgumentCreatesD()
    {
        // An argument of blanks counts as none: the data directory becomes D under the start
        // directory, and the document gets the default name czat.html.
        frame::SetDirAndFiles(m_, p_, QStringLiteral("   "), prog_);
        const QString d = nat(start_) + sep() + QStringLiteral("D");
        QCOMPARE(m_.FilesDir, nat(start_) + sep());
        QCOMPARE(m_.DocPath, QStringLiteral("czat.html"));
        QCOMPARE(p_.messages.size(), 1);
        QCOMPARE(p_.messages[0].text, QStringLiteral("New directory created:\n") + d);
        QCOMPARE(p_.messages[0].icon, Platform::Icon::Information);
        QCOMPARE(cwd(), nat(QDir(d).canonicalPath()));
    }

    void noArgumentExistingD()
    {
        // Made by its bare name, because init has left the process in the start directory. An
        // existing D is entered without a message or a prompt.
        QDir().mkdir(QStringLiteral("D"));
        frame::SetDirAndFiles(m_, p_, QString(), prog_);
        QVERIFY(p_.messages.isEmpty());
        QVERIFY(p_.prompts.isEmpty());
        QCOMPARE(QDir::current().dirName(), QStringLiteral("D"));
    }

    void fileNamedDCancelled()
    {
        // A plain file called D blocks the making of a directory with that name, which leads to
        // the prompt. No answer is queued, so the prompt comes back as cancelled and the process
        // stays in the start directory.
        QFile f(QStringLiteral("D"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        frame::SetDirAndFiles(m_, p_, QString(), prog_);
        QCOMPARE(p_.prompts, QStringList{QStringLiteral("Select a different name for a Data Directory")});
        QCOMPARE(p_.defaults, QStringList{nat(start_) + sep() + QStringLiteral("D")});
        QCOMPARE(p_.messages.size(), 1);
        QCOMPARE(p_.messages[0].text, QStringLiteral("Data Directory not created, files will be written to:\n") +
                                          nat(QDir(start_).canonicalPath()));
        QCOMPARE(cwd(), nat(QDir(start_).canonicalPath()));
    }

    void fileNamedDOtherNameChosen()
    {
        QFile f(QStringLiteral("D"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Blanks around the typed name are cut off, and the message repeats the name as typed,
        // relative to the start directory.
        p_.inputAnswers.enqueue(QStringLiteral("  Data2  "));
        frame::SetDirAndFiles(m_, p_, QString(), prog_);
        QCOMPARE(p_.messages.size(), 1);
        QCOMPARE(p_.messages[0].text, QStringLiteral("New directory created:\nData2"));
        QCOMPARE(QDir::current().dirName(), QStringLiteral("Data2"));
    }

    void missingDirectoryStaysInStart()
    {
        // A file name follows the directory here, so the missing directory is reported and not
        // made, and day.html is dropped from DocPath as well.
        frame::SetDirAndFiles(m_, p_, QStringLiteral("Nowhere") + sep() + QStringLiteral("day.html"), prog_);
        QCOMPARE(cwd(), nat(QDir(start_).canonicalPath()));
        QCOMPARE(p_.messages.size(), 1);
        QCOMPARE(p_.messages[0].icon, Platform::Icon::Warning);
        QVERIFY(p_.messages[0].text.startsWith(QStringLiteral("Cannot enter the directory:\nNowhere")));
        QCOMPARE(m_.DocPath, QString());
    }

    void missingDirectoryAloneIsMade_data()
    {
        QTest::addColumn<bool>("withExamples");
        QTest::newRow("plain") << false;
        QTest::newRow("installed, with sample data") << true;
    }
    void missingDirectoryAloneIsMade()
    {
        QFETCH(bool, withExamples);
        const QString examples = nat(root_.filePath(QStringLiteral("examples")));
        // The folder exists in both rows, so the environment variable alone decides whether the
        // message mentions sample data.
        QVERIFY(QDir().mkpath(examples));
        if (withExamples)
            qputenv("ZORVIK_EXAMPLES", examples.toLocal8Bit());
        // The separator at the end makes this a directory with no file name, the form for which a
        // missing directory is created.
        const QString argument = nat(start_ + QStringLiteral("/Zorvik/"));
        frame::SetDirAndFiles(m_, p_, argument, prog_);
        // Removed before the comparisons, because a failed QCOMPARE returns at once and would
        // leave the variable set for later cases.
        qunsetenv("ZORVIK_EXAMPLES");
        QCOMPARE(cwd(), nat(QDir(start_ + QStringLiteral("/Zorvik")).canonicalPath()));
        QCOMPARE(m_.FilesDir, nat(start_) + sep());
        QCOMPARE(m_.DocPath, QString());
        QCOMPARE(p_.messages.size(), 1);
        QCOMPARE(p_.messages[0].icon, Platform::Icon::Information);
        QString expected = QStringLiteral("New directory created:\n") + argument;
        if (withExamples)
            expected += QStringLiteral("\n\nSample data to try: ") + examples +
                        QStringLiteral("\nCopy the A- files of its D folder here, then choose Create P from File.");
        QCOMPARE(p_.messages[0].text, expected);
    }

    void missingParentIsNotMade()
    {
        // Two levels are missing. Just the last level of a path may be created, so neither is made
        // and the user gets the warning.
        const QString argument = QStringLiteral("Nowhere") + sep() + QStringLiteral("Zorvik") + sep();
        frame::SetDirAndFiles(m_, p_, argument, prog_);
        QVERIFY(!QFileInfo::exists(start_ + QStringLiteral("/Nowhere")));
        QCOMPARE(cwd(), nat(QDir(start_).canonicalPath()));
        QCOMPARE(p_.messages.size(), 1);
        QCOMPARE(p_.messages[0].icon, Platform::Icon::Warning);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
