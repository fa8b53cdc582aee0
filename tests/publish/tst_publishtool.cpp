// zorvik-join --publish: the command line of a cron job, against real servers.
#include "TestServers.h"
#include "common/TextFile.h"
#include "support/JoinRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testservers::FtpServer;
using testservers::SshServer;
using testservers::TestUser;

// Each test runs the real zorvik-join program as a separate process and checks what a cron job
// would see: exit code, standard output, standard error and the log in the data directory. It then
// looks into the server's folder on disk. init() makes new folders for each test or data row, and
// each test starts the server it needs.
class TestPublishTool : public QObject {
    Q_OBJECT
    std::unique_ptr<jointool::Folders> folders_;
    // Holds the files of whichever server the test starts. It is declared before the servers, so
    // it is destroyed after them.
    std::unique_ptr<QTemporaryDir> serverDir_;
    FtpServer ftp_;
    TestUser account_; // outlives the server that runs as it
    SshServer ssh_;
    QString files_;
    QString data_;

    using Result = jointool::Run;
    // Runs the program and waits for its result. env replaces the whole environment, so the SFTP
    // tests start from a copy of the system's and change single variables.
    Result join(const QStringList &args,
                const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) const
    {
        return folders_->join(QStringLiteral(ZORVIK_JOIN_EXE), args, QString(), env);
    }
    QString inData(const QString &name) const { return QDir(data_).filePath(name); }
    // The data directory's log, and its last line.
    QByteArray log() const
    {
        // A log that was never written reads as empty, which lets refusals() check that a refused
        // command line leaves none.
        return QFileInfo::exists(inData(QStringLiteral("Zorvik.log")))
                   ? textfile::readAll(inData(QStringLiteral("Zorvik.log")))
                   : QByteArray();
    }
    QString lastLogLine() const
    {
        // The check for an empty list is needed because constLast() must not be called on one.
        const QList<QByteArray> lines = textfile::splitLines(log());
        return lines.isEmpty() ? QString() : QString::fromLatin1(lines.constLast());
    }
    void writePage(const QString &name, const QByteArray &bytes) const { textfile::replaceFile(inData(name), bytes); }
    // The path is the same on each call, so a second call replaces the file and its permissions,
    // as the "group" and "others" rows of refusals() do. The FTP server must be prepared first,
    // because its password is what gets written. The line ends in CRLF, which the program has to
    // strip before it logs in.
    QString passwordFile(QFileDevice::Permissions permissions) const
    {
        const QString path = QDir(folders_->root()).filePath(QStringLiteral("ftp-password"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(ftp_.password() + "\r\n");
        f.close();
        f.setPermissions(permissions);
        return path;
    }
    void startFtp(bool tls)
    {
        serverDir_ = std::make_unique<QTemporaryDir>();
        QString why;
        QVERIFY2(ftp_.prepare(serverDir_->path(), tls, why), qPrintable(why));
        QVERIFY2(ftp_.start(why), qPrintable(why));
    }
    QString ftpUrl(const char *scheme) const
    {
        return QStringLiteral("%1://%2@127.0.0.1:%3/site/").arg(QLatin1String(scheme), ftp_.user()).arg(ftp_.port());
    }
    // If the site folder was never made, the list is empty too, so an empty list means that
    // nothing was published in either case.
    QStringList onServer() const
    {
        return QDir(ftp_.root() + QStringLiteral("/site")).entryList(QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void init()
    {
        folders_ = std::make_unique<jointool::Folders>();
        files_ = folders_->files();
        data_ = folders_->data();
        folders_->copyFixed(QStringLiteral(ZORVIK_TOOLS_DATA "/join"),
                            {"Zorvik_MH.zvt", "Zorvik_TH-czat.zvt", "Zorvik_TT.zvt"});
    }
    // Runs after a failed test as well. The servers stop first, then the account that sshd may
    // have run as goes, and the folders last, since the servers use files in them.
    void cleanup()
    {
        ftp_.stop();
        ssh_.stop();
        account_.remove();
        serverDir_.reset();
        folders_.reset();
    }

    // The cron job: the mails joined, then the new page and the older ones up.
    void joinThenPublish()
    {
        startFtp(true);
        textfile::replaceFile(inData(QStringLiteral("A-chat.txt")),
                              textfile::readAll(QStringLiteral(ZORVIK_TOOLS_DATA "/join/A-chat.txt")));
        // A page from an earlier day that no mail of this run produces. With the page joined from
        // A-chat.txt it makes the two that are published.
        writePage(QStringLiteral("czat-2004-12-31.html"), "<html>old</html>\r\n");
        const QString password = passwordFile(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QStringList args{QStringLiteral("--publish"),       ftpUrl("ftps"),
                               QStringLiteral("--password-file"), password,
                               QStringLiteral("--cacert"),        ftp_.certificate()};
        const Result r = join(args);
        QCOMPARE(r.exitCode, 0);
        // Only the end is compared, because the stages print their own lines before it.
        QVERIFY2(
            r.outText().endsWith(QStringLiteral("published 2 of 2 pages to ") + ftpUrl("ftps") + QLatin1Char('\n')),
            qPrintable(r.outText()));
        // The stages' message is all that may stand here; an exact comparison also shows that ftps
        // gives no warning about unencrypted sending.
        QCOMPARE(r.err, QStringLiteral("message: A: 1 -> 2, B: 2 -> 1\n"));
        QCOMPARE(onServer(),
                 QStringList({QStringLiteral("czat-2004-12-31.html"), QStringLiteral("czat-2005-01-03.html")}));
        QCOMPARE(textfile::readAll(ftp_.root() + QStringLiteral("/site/czat-2005-01-03.html")),
                 textfile::readAll(inData(QStringLiteral("czat-2005-01-03.html"))));
        QVERIFY(!r.outText().contains(QString::fromLatin1(ftp_.password())));
        // The run's line in the log, after the stages' entries.
        QCOMPARE(lastLogLine(), QStringLiteral("published 2 of 2 pages to ") + ftpUrl("ftps"));
        QVERIFY(log().contains("= (1) czat-2005-01-03.html"));

        // Only publishing: nothing changed, nothing goes; the run is logged all the same.
        const qsizetype logged = log().count("published ");
        // The same arguments with the stages switched off: both pages are already in the manifest,
        // so 0 of 2 go.
        const Result again = join(QStringList{QStringLiteral("--stage"), QStringLiteral("none")} + args);
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.outText(), QStringLiteral("published 0 of 2 pages to ") + ftpUrl("ftps") + QLatin1Char('\n'));
        QCOMPARE(again.err, QString());
        QCOMPARE(lastLogLine(), QStringLiteral("published 0 of 2 pages to ") + ftpUrl("ftps"));
        QCOMPARE(log().count("published "), logged + 1);
        QVERIFY(!log().contains(ftp_.password()));
    }

    // A stage that stops: nothing is published.
    void stoppedStagePublishesNothing()
    {
        startFtp(true);
        // There is a page ready to go, so an empty server afterwards shows that the failed stage
        // held it back.
        writePage(QStringLiteral("czat-2004-12-31.html"), "<html>old</html>\r\n");
        const Result r =
            join({QStringLiteral("--stage"), QStringLiteral("b"), QStringLiteral("--publish"), ftpUrl("ftps"),
                  QStringLiteral("--password-file"), passwordFile(QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                  QStringLiteral("--cacert"), ftp_.certificate()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!r.outText().contains(QStringLiteral("published")));
        QCOMPARE(onServer(), QStringList());
    }

    void plainFtpWarns()
    {
        startFtp(false);
        for (int i = 1; i <= 3; ++i)
            writePage(QStringLiteral("p%1.html").arg(i), "<p>" + QByteArray::number(i) + "</p>\r\n");
        // Plain FTP is allowed but warned about: the exit code stays 0, the pages go, and the
        // warning appears on standard error only, leaving standard output exact.
        const Result r =
            join({QStringLiteral("--stage"), QStringLiteral("none"), QStringLiteral("--publish"), ftpUrl("ftp"),
                  QStringLiteral("--password-file"), passwordFile(QFileDevice::ReadOwner | QFileDevice::WriteOwner)});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outText(), QStringLiteral("published 3 of 3 pages to ") + ftpUrl("ftp") + QLatin1Char('\n'));
        QVERIFY2(r.err.startsWith(QStringLiteral("zorvik-join: warning: ftp:// sends the password and the pages "
                                                 "unencrypted")),
                 qPrintable(r.err));
        QCOMPARE(onServer().size(), 3);
    }

    // Status 2 is a command line refused before any run, status 1 a run that was made and failed.
    // The message needs only to occur somewhere in standard error.
    void refusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("password in the address") << "url" << 2 << "the address holds a password";
        QTest::newRow("password file readable by the group") << "group" << 2 << "--password-file: ";
        QTest::newRow("password file readable by others") << "others" << 2 << "--password-file: ";
        QTest::newRow("wrong password") << "wrong" << 1 << "zorvik-join: publish: ";
        QTest::newRow("untrusted certificate") << "certificate" << 1 << "zorvik-join: publish: ";
        QTest::newRow("stage none alone") << "none" << 2 << "--stage none joins nothing";
    }
    // Builds a set of arguments that would work and then spoils the one thing the row names, so
    // the refusal can have no other cause.
    void refusals()
    {
        QFETCH(QString, what);
        QFETCH(int, status);
        QFETCH(QString, message);
        startFtp(true);
        writePage(QStringLiteral("p.html"), "<p>page</p>\r\n");
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QString url = ftpUrl("ftps");
        QString password = passwordFile(owner);
        QString cacert = ftp_.certificate();
        if (what == QStringLiteral("url"))
            url.replace(QStringLiteral("publisher@"),
                        QStringLiteral("publisher:") + QString::fromLatin1(ftp_.password()) + QLatin1Char('@'));
        else if (what == QStringLiteral("group"))
            password = passwordFile(owner | QFileDevice::ReadGroup);
        else if (what == QStringLiteral("others"))
            password = passwordFile(owner | QFileDevice::ReadOther);
        else if (what == QStringLiteral("certificate"))
            cacert = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
        else if (what == QStringLiteral("wrong")) {
            // Rewriting an existing file keeps its permissions, so it is still readable by its
            // owner only, and the refusal comes from the server's login, not from the check of the
            // file.
            QFile f(password);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("wrong-password\n");
        }
        QStringList args{QStringLiteral("--stage"), QStringLiteral("none")};
        // The "none" row passes no publishing options at all: with no stage and no publishing
        // there is nothing to do, which is an error of its own.
        if (what != QStringLiteral("none"))
            args += {QStringLiteral("--publish"), url,   QStringLiteral("--password-file"), password,
                     QStringLiteral("--cacert"),  cacert};
        const Result r = join(args);
        QCOMPARE(r.exitCode, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Holds for each row: the real password may not appear in either output or in the log,
        // whatever the refusal.
        QVERIFY(!r.err.contains(QString::fromLatin1(ftp_.password())));
        QVERIFY(!r.outText().contains(QString::fromLatin1(ftp_.password())));
        QVERIFY(!log().contains(ftp_.password()));
        QCOMPARE(onServer(), QStringList());
        // A run that was made is logged with what failed; a refused command line is no run.
        if (status == 1) {
            // The log marks the failed run with "=!", counts the one page that did not go and
            // gives the reason after "failed: ". The count of one also checks the singular "page".
            QVERIFY2(lastLogLine().startsWith(QStringLiteral("=! published 0 of 1 page to ") + ftpUrl("ftps") +
                                              QStringLiteral(" (1 not sent); failed: ")),
                     qPrintable(lastLogLine()));
            QVERIFY(!log().contains("wrong-password"));
        } else {
            QCOMPARE(log(), QByteArray());
        }
    }

    // SFTP with a key and a known-hosts file with hashed names; an unknown key is
    // refused with its fingerprint on stderr.
    void sftpWithKey()
    {
        serverDir_ = std::make_unique<QTemporaryDir>();
        QString why;
        QVERIFY2(ssh_.prepare(serverDir_->path(), why), qPrintable(why));
        QVERIFY2(ssh_.start(why), qPrintable(why));
        const QString knownHosts = QDir(folders_->root()).filePath(QStringLiteral("known_hosts"));
        QVERIFY2(ssh_.writeKnownHosts(knownHosts, why), qPrintable(why));
        // "|1|" starts a hashed host name in OpenSSH's known_hosts format. The check makes sure
        // that the lookup of hashed names is what this test really uses.
        QVERIFY(textfile::readAll(knownHosts).startsWith("|1|"));
        writePage(QStringLiteral("index.html"), "<p>index</p>\r\n");
        writePage(QStringLiteral("czat-2005-01-03.html"), "<p>page</p>\r\n");
        const QString url =
            QStringLiteral("sftp://%1@127.0.0.1:%2%3/pages/").arg(ssh_.user()).arg(ssh_.port()).arg(ssh_.root());
        // The known-hosts option is left out here, because each run below adds its own.
        const QStringList args{QStringLiteral("--stage"),    QStringLiteral("none"), QStringLiteral("--publish"), url,
                               QStringLiteral("--identity"), ssh_.userKey()};
        const QString empty = QDir(folders_->root()).filePath(QStringLiteral("empty_known_hosts"));
        textfile::replaceFile(empty, QByteArray());
        // An empty file and a path that does not exist must end alike: the host is unknown, and
        // the user gets the fingerprint to compare.
        for (const QString &unknown : {empty, QDir(folders_->root()).filePath(QStringLiteral("no_such_known_hosts"))}) {
            const Result refused = join(args + QStringList{QStringLiteral("--known-hosts"), unknown});
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.contains(ssh_.fingerprint()), qPrintable(refused.err));
            QVERIFY2(refused.err.contains(QStringLiteral("unknown")), qPrintable(refused.err));
        }
        // Checked before the good run, which creates this folder: the two refused runs must not
        // have made it.
        QVERIFY(!QFileInfo::exists(ssh_.root() + QStringLiteral("/pages")));

        const Result r = join(args + QStringList{QStringLiteral("--known-hosts"), knownHosts});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outText(), QStringLiteral("published 2 of 2 pages to ") + url + QLatin1Char('\n'));
        QCOMPARE(QDir(ssh_.root() + QStringLiteral("/pages")).entryList(QDir::Files, QDir::Name),
                 QStringList({QStringLiteral("czat-2005-01-03.html"), QStringLiteral("index.html")}));
    }

    // SFTP with a password from a file only its owner reads, against a server that
    // takes passwords only; the password appears nowhere.
    void sftpWithPasswordFile()
    {
        if (!TestUser::possible())
            QSKIP("sshd run by an unprivileged user checks only its own user's password (PAM's unix_chkpwd), "
                  "and only root can make a user with a password of the test's own (CI runs as root)");
        serverDir_ = std::make_unique<QTemporaryDir>();
        QString why;
        // The account is made before prepare(), which sets the server up for that user.
        QVERIFY2(account_.create(serverDir_->filePath(QStringLiteral("www")), why), qPrintable(why));
        QVERIFY2(ssh_.prepare(serverDir_->path(), SshServer::Login::Password, account_.user(), why), qPrintable(why));
        QVERIFY2(ssh_.start(why), qPrintable(why));
        const QString knownHosts = QDir(folders_->root()).filePath(QStringLiteral("known_hosts"));
        QVERIFY2(ssh_.writeKnownHosts(knownHosts, why), qPrintable(why));
        // A file of its own, since the member function of this name writes the FTP server's
        // password.
        const QString passwordFile = QDir(folders_->root()).filePath(QStringLiteral("sftp-password"));
        {
            // The block closes the file before the program reads it; without that, the password
            // could still sit in the buffer. The permissions are set before the password is
            // written, so others cannot open the file while it holds it.
            QFile f(passwordFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            f.write(account_.password() + '\n');
        }
        writePage(QStringLiteral("index.html"), "<p>index</p>\r\n");
        writePage(QStringLiteral("czat-2005-01-03.html"), "<p>page</p>\r\n");
        const QString url =
            QStringLiteral("sftp://%1@127.0.0.1:%2%3/pages/").arg(ssh_.user()).arg(ssh_.port()).arg(ssh_.root());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without this variable the program finds no SSH agent, so keys of whoever runs the tests
        // play no part in the login.
        env.remove(QStringLiteral("SSH_AUTH_SOCK"));
        const Result r =
            join({QStringLiteral("--stage"), QStringLiteral("none"), QStringLiteral("--publish"), url,
                  QStringLiteral("--known-hosts"), knownHosts, QStringLiteral("--password-file"), passwordFile},
                 env);
        // Standard error is compared first, so if the run fails, the test's output shows the
        // program's message and not just an exit code.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outText(), QStringLiteral("published 2 of 2 pages to ") + url + QLatin1Char('\n'));
        QCOMPARE(textfile::readAll(ssh_.root() + QStringLiteral("/pages/czat-2005-01-03.html")),
                 QByteArray("<p>page</p>\r\n"));
        // The server is stopped before its output is read, so the log is complete. The line looked
        // for shows that it was the password that got in.
        ssh_.stop();
        QVERIFY2(ssh_.output().contains("Accepted password for " + account_.user().name.toLatin1()),
                 ssh_.output().constData());
        QVERIFY(!ssh_.output().contains(account_.password()));
        QCOMPARE(lastLogLine(), QStringLiteral("published 2 of 2 pages to ") + url);
        QVERIFY(!log().contains(account_.password()));
    }

    // No key file named: the SSH agent logs in, and the host key is looked up in
    // ~/.ssh/known_hosts.
    void sftpWithTheAgentAndTheUsualKnownHosts()
    {
        serverDir_ = std::make_unique<QTemporaryDir>();
        QString why;
        QVERIFY2(ssh_.prepare(serverDir_->path(), why), qPrintable(why));
        QVERIFY2(ssh_.start(why), qPrintable(why));
        // A home directory inside the test's folders, so the known_hosts of whoever runs the tests
        // is neither read nor changed.
        const QString home = QDir(folders_->root()).filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.ssh")));
        QVERIFY2(ssh_.writeKnownHosts(home + QStringLiteral("/.ssh/known_hosts"), why), qPrintable(why));
        const QString socket = QDir(folders_->root()).filePath(QStringLiteral("agent.sock"));
        QProcess agent;
        // With -D the agent stays in the foreground, so it remains this QProcess and can be ended
        // below; without it, it would fork away. -a fixes the socket's path, so it need not be
        // read from the agent's output.
        agent.start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), socket});
        QVERIFY(agent.waitForStarted());
        // waitForStarted() tells only that the process runs, not that its socket is there. This
        // waits in steps of 50 ms, for about 5 seconds at most.
        for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i)
            QTest::qWait(50);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("SSH_AUTH_SOCK"), socket);
        QProcess add;
        // ssh-add finds the agent through SSH_AUTH_SOCK, so it needs the same environment that the
        // program gets later.
        add.setProcessEnvironment(env);
        add.start(QStringLiteral("ssh-add"), {QStringLiteral("-q"), ssh_.userKey()});
        QVERIFY(add.waitForFinished());
        QCOMPARE(add.exitCode(), 0);
        writePage(QStringLiteral("index.html"), "<p>index</p>\r\n");
        const QString url =
            QStringLiteral("sftp://%1@127.0.0.1:%2%3/pages/").arg(ssh_.user()).arg(ssh_.port()).arg(ssh_.root());
        // Neither --identity nor --known-hosts is given: the key has to come from the agent and
        // the host key from the file under HOME.
        const Result r =
            join({QStringLiteral("--stage"), QStringLiteral("none"), QStringLiteral("--publish"), url}, env);
        // The agent is ended before the checks, because a failing QCOMPARE returns at once and
        // would leave it running until the QProcess is destroyed.
        agent.kill();
        agent.waitForFinished();
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outText(), QStringLiteral("published 1 of 1 page to ") + url + QLatin1Char('\n'));
        QVERIFY(QFileInfo::exists(ssh_.root() + QStringLiteral("/pages/index.html")));
    }
};

// Like the program under test, this needs no display, so it can run where a cron job would.
QTEST_GUILESS_MAIN(TestPublishTool)
#include "tst_publishtool.moc"
