// Publishing to real servers on the loopback address: OpenSSH's sshd (SFTP) and
// pyftpdlib (FTP with and without TLS), each started by the test in its own folder.
#include "TestServers.h"
#include "publish/Publish.h"

#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace publish;
using testservers::FtpServer;
using testservers::SmallDisk;
using testservers::SshServer;
using testservers::TestUser;

namespace {

// The same title and line count give the same bytes, so a test can rebuild what a page held
// instead of keeping a copy, as neverHalfWritten does with page("index", 5). The CRLF line ends
// and the bytes above ASCII make a transfer that converts text or character sets show up in a byte
// comparison.
QByteArray page(const QByteArray &title, int lines)
{
    QByteArray text = "<html><body>\r\n<h1>" + title + "</h1>\r\n";
    for (int i = 0; i < lines; ++i)
        text += "<b>nick:</b> line " + QByteArray::number(i) + " of " + title + " \xb9\xe6\xea<br>\r\n";
    return text + "</body></html>\r\n";
}

using testfolders::writeFile;

// A file that cannot be opened reads as "<missing>", so it differs from an empty file. Two files
// that are both absent compare equal, so a test that needs a file to exist must check that as
// well.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Name -> bytes of the files directly in dir.
QMap<QString, QByteArray> filesIn(const QString &dir)
{
    // Hidden files are listed too, so a leftover with a dot name cannot slip past a comparison. A
    // folder that does not exist gives an empty map, the same as an empty folder.
    QMap<QString, QByteArray> files;
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
        files.insert(info.fileName(), readFile(info.filePath()));
    return files;
}

// The expected content of the server after a complete run: the *.html files at the top of dir, not
// those in subfolders. Comparing it with filesIn() of the server's folder finds missing and
// changed pages as well as files that should not have gone.
QMap<QString, QByteArray> htmlIn(const QString &dir)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &info : QDir(dir).entryInfoList({QStringLiteral("*.html")}, QDir::Files))
        files.insert(info.fileName(), readFile(info.filePath()));
    return files;
}

} // namespace

// Each test starts its own server, fills a data directory, publishes through the library and then
// reads the server's folder straight from the disk, so the result does not rest on what the client
// reports. init() and cleanup() run around each data row, so rows share no server, pages or
// manifest.
class TestPublishServers : public QObject {
    Q_OBJECT

    enum class Kind { Sftp, Ftps, Ftp };

    // One server of the row's kind, its address and credentials.
    struct Server {
        // Members are destroyed in reverse order, so this folder, declared first, is removed only
        // after the servers, the disk and the account are gone.
        std::unique_ptr<QTemporaryDir> dir;
        TestUser account; // the login by password: outlives the server that runs as it
        SmallDisk disk;   // the server's disk, when a test gives it one
        // Both server objects are there in each Server, but only the one that kind selects is
        // prepared and started; Ftps and Ftp share ftp.
        SshServer ssh;
        FtpServer ftp;
        Kind kind = Kind::Sftp;
        Address address;
        Credentials credentials;
        QString folder; // the folder on the server's disk that the address names
        // Starts the server startServer has already prepared. It can be called again after stop(),
        // and address must then still lead to the server, which serverStoppedThenRerun needs for
        // its second run.
        bool start(QString &why) { return kind == Kind::Sftp ? ssh.start(why) : ftp.start(why); }
        void stop() { kind == Kind::Sftp ? ssh.stop() : ftp.stop(); }
    };

    // Null until startServer is called, so a test that skips before that leaves it null for
    // cleanup().
    std::unique_ptr<Server> server_;
    std::unique_ptr<QTemporaryDir> data_;

    QString dataDir() const { return data_->path(); }

    // Starts a server of kind; sub is the folder below its root the address names.
    // An SFTP login other than by key runs the server as a user made for the test,
    // whose password is the credentials' (root only).
    QString skipWhy_; // set by startServer when the test cannot be run here

    // QSKIP returns only from the function it stands in, so a helper cannot skip for its caller.
    // The reason is kept in skipWhy_, and the test itself looks at it and skips.
    void noDisk(const QString &why)
    {
        skipWhy_ = QStringLiteral("no small disk for the server (") + why +
                   QStringLiteral("); a full disk is tested where root may mount one, as in CI");
    }

    // diskBytes > 0: the server's folder is a disk of that size, or skipWhy_ says
    // why none can be mounted here.
    void startServer(Kind kind, const QString &sub = QStringLiteral("site/pages"),
                     SshServer::Login login = SshServer::Login::Key, qint64 diskBytes = 0)
    {
        server_ = std::make_unique<Server>();
        server_->dir = std::make_unique<QTemporaryDir>();
        // A QVERIFY that fails here leaves only startServer, not the test. That is why
        // diskFullThenRerun and sftpPassword ask QTest::currentTestFailed() before they go on.
        QVERIFY(server_->dir->isValid());
        server_->kind = kind;
        const QString base = server_->dir->path();
        QString why;
        QString text;
        if (kind == Kind::Sftp) {
            if (login == SshServer::Login::Key) {
                QVERIFY2(server_->ssh.prepare(base, why), qPrintable(why));
                server_->credentials.identity = server_->ssh.userKey();
            } else {
                // The account comes before the server's setup, because prepare() needs the user
                // that the login is for.
                QVERIFY2(server_->account.create(base + QStringLiteral("/www"), why), qPrintable(why));
                QVERIFY2(server_->ssh.prepare(base, login, server_->account.user(), why), qPrintable(why));
                server_->credentials.password = server_->account.password();
            }
            // The disk is mounted between prepare() and start(), so the server comes up with the
            // small disk already in place as its root.
            if (diskBytes > 0 && !server_->disk.mount(server_->ssh.root(), diskBytes, testservers::serverUser(), why))
                return noDisk(why);
            QVERIFY2(server_->ssh.start(why), qPrintable(why));
            // The client refuses a host key it does not know, so the server's own key is written
            // down here. unknownHostKeyRefused later points the credentials at another file.
            const QString knownHosts = base + QStringLiteral("/known_hosts");
            QVERIFY2(server_->ssh.writeKnownHosts(knownHosts, why), qPrintable(why));
            server_->credentials.knownHosts = knownHosts;
            // The folder is only named, not made. The first upload has to create it, and the
            // refusal tests take its absence as proof that nothing was done on the server.
            server_->folder = server_->ssh.root() + QLatin1Char('/') + sub;
            text = QStringLiteral("sftp://%1@127.0.0.1:%2%3/%4/")
                       .arg(server_->ssh.user())
                       .arg(server_->ssh.port())
                       .arg(server_->ssh.root(), sub);
        } else {
            // One FTP server class serves both rows; the flag turns TLS on for ftps.
            QVERIFY2(server_->ftp.prepare(base, kind == Kind::Ftps, why), qPrintable(why));
            if (diskBytes > 0 && !server_->disk.mount(server_->ftp.root(), diskBytes, testservers::serverUser(), why))
                return noDisk(why);
            QVERIFY2(server_->ftp.start(why), qPrintable(why));
            server_->credentials.password = server_->ftp.password();
            // The test's certificate is not signed by a CA the system knows, so the client is told
            // to accept it through caFile. untrustedCertificateRefused clears this field again.
            if (kind == Kind::Ftps)
                server_->credentials.caFile = server_->ftp.certificate();
            server_->folder = server_->ftp.root() + QLatin1Char('/') + sub;
            // Unlike the SFTP address, this one holds only sub: FTP paths start at the login's
            // root, while folder above needs the full path on the disk.
            text = QStringLiteral("%1://%2@127.0.0.1:%3/%4/")
                       .arg(kind == Kind::Ftps ? QStringLiteral("ftps") : QStringLiteral("ftp"), server_->ftp.user())
                       .arg(server_->ftp.port())
                       .arg(sub);
        }
        const AddressReading reading = ParseAddress(text);
        QVERIFY2(reading.ok(), qPrintable(reading.problem));
        server_->address = reading.address;
    }

    // The kind travels as an int, so the private enum need not be registered as a meta type; each
    // test casts it back with Kind(kind).
    void addKinds()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sftp") << int(Kind::Sftp);
        QTest::newRow("ftps") << int(Kind::Ftps);
        QTest::newRow("ftp") << int(Kind::Ftp);
    }

    // Reads address and credentials at the time of the call, so a test can alter them after
    // startServer to provoke a refusal.
    Outcome publishNow(const Watch &watch = Watch())
    {
        return Publish(dataDir(), server_->address, server_->credentials, watch);
    }

    // The data directory as a join leaves it: pages, index, and files that are no pages.
    void makePages(int count)
    {
        // Numbers are padded to two digits, so the order of names is the order of days: 5 gives
        // czat-2026-01-05.html with 25 lines. The tests that check the sending order rely on this.
        // Counts above 31 give names that are no real dates, which does not matter here.
        for (int i = 1; i <= count; ++i)
            writeFile(QDir(dataDir()).filePath(QStringLiteral("czat-2026-01-%1.html").arg(i, 2, 10, QLatin1Char('0'))),
                      page("day " + QByteArray::number(i), 20 + i));
        // The index counts as a page too, so makePages(12) leaves 13 pages to publish.
        writeFile(QDir(dataDir()).filePath(QStringLiteral("index.html")), page("index", 5));
        writeFile(QDir(dataDir()).filePath(QStringLiteral("A-1.txt")), "From: chat\r\n");
        writeFile(QDir(dataDir()).filePath(QStringLiteral("B-2026-01-01_20_00_00.txt")), "a<br>\r\n");
        writeFile(QDir(dataDir()).filePath(QStringLiteral("Zorvik.log")), "log\r\n");
        // Two near misses for the choice of pages: a name ending in .htm instead of .html, and
        // below it a real .html file in a subfolder.
        writeFile(QDir(dataDir()).filePath(QStringLiteral("notes.htm")), "no page\r\n");
        QDir(dataDir()).mkdir(QStringLiteral("old"));
        writeFile(QDir(dataDir()).filePath(QStringLiteral("old/czat-2020-01-01.html")), page("old", 3));
    }

private Q_SLOTS:
    void init()
    {
        skipWhy_.clear();
        data_ = std::make_unique<QTemporaryDir>();
        QVERIFY(data_->isValid());
    }
    // Runs after a failed or skipped test as well, so server_ may be null. The server is stopped
    // before its folder and the data directory are removed.
    void cleanup()
    {
        if (server_)
            server_->stop();
        server_.reset();
        data_.reset();
    }

    void firstSecondAndChanged_data() { addKinds(); }
    void firstSecondAndChanged()
    {
        QFETCH(int, kind);
        startServer(Kind(kind));
        makePages(12);

        // The first run: exactly the .html files at the top, byte for byte, made folder and all.
        const Outcome first = publishNow();
        QVERIFY2(first.ok(), qPrintable(first.failures.join(QLatin1Char('\n'))));
        QCOMPARE(first.uploaded, 13);
        QCOMPARE(first.pages, 13);
        // Comparing whole maps also proves that the text files, the log, notes.htm, the old
        // folder's page and the manifest stayed at home.
        QCOMPARE(filesIn(server_->folder), htmlIn(dataDir()));
        QVERIFY(QFile::exists(QDir(dataDir()).filePath(QString::fromLatin1(kManifestName))));

        // Nothing changed: nothing goes.
        const Outcome second = publishNow();
        QVERIFY(second.ok());
        QCOMPARE(second.uploaded, 0);
        QCOMPARE(second.chosen, 0);

        // A page touched without a change goes neither.
        QFile touched(QDir(dataDir()).filePath(QStringLiteral("czat-2026-01-03.html")));
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // The time moves back an hour while the bytes stay the same, so a choice made by
        // modification time alone would send the page again. setFileTime needs an open file, and
        // ReadWrite opens it without truncating.
        QVERIFY(touched.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        touched.close();
        QCOMPARE(publishNow().uploaded, 0);

        // One changed page and one new one: those two only, and nothing else touched.
        const QString changed = QDir(dataDir()).filePath(QStringLiteral("czat-2026-01-05.html"));
        writeFile(changed, page("day 5, corrected", 30));
        writeFile(QDir(dataDir()).filePath(QStringLiteral("czat-2026-01-13.html")), page("day 13", 7));
        // A server file of the same name as a page that did not change stays as the server has it.
        const QString serverOnly = server_->folder + QStringLiteral("/czat-2026-01-07.html");
        // Page 7 did not change locally, so the run must not send it. The altered server copy
        // would be overwritten if it did, which the check after the run would see.
        writeFile(serverOnly, "edited on the server");
        QStringList order;
        Watch watch;
        watch.starting = [&](int, int, const QString &name) { order.append(name); };
        const Outcome third = publishNow(watch);
        QVERIFY2(third.ok(), qPrintable(third.failures.join(QLatin1Char('\n'))));
        // Unchanged pages are never announced, and the two that go are sent in the order of their
        // names.
        QCOMPARE(order, QStringList({QStringLiteral("czat-2026-01-05.html"), QStringLiteral("czat-2026-01-13.html")}));
        QCOMPARE(third.pages, 14);
        QCOMPARE(readFile(server_->folder + QStringLiteral("/czat-2026-01-05.html")), readFile(changed));
        QCOMPARE(readFile(serverOnly), QByteArray("edited on the server"));
        // The 13 files of the first run and the new page; a temporary file left behind would make
        // it 15.
        QCOMPARE(filesIn(server_->folder).size(), 14);
    }

    // While a page is on its way the server shows the old page or none, never a part;
    // index.html comes last; a completed run leaves no temporary file.
    void neverHalfWritten_data() { addKinds(); }
    void neverHalfWritten()
    {
        QFETCH(int, kind);
        startServer(Kind(kind));
        makePages(3);
        // This first run puts the old versions on the server, which the second run then has to
        // replace.
        QVERIFY(publishNow().ok());
        const QString big = QStringLiteral("czat-2026-01-02.html");
        const QByteArray oldBytes = readFile(server_->folder + QLatin1Char('/') + big);
        // The page must be large enough for progress to be reported while only part of it has been
        // sent; a small page might go in one piece and give nothing to look at. The index changes
        // too, so that this run has to send it and its place in the order can be seen.
        writeFile(QDir(dataDir()).filePath(big), page("big day", 60000)); // a few MB
        writeFile(QDir(dataDir()).filePath(QStringLiteral("index.html")), page("index 2", 6));

        QString current;
        int looks = 0;
        QStringList problems;
        Watch watch;
        // The sending callback gets only byte counts, so the name of the page in flight is
        // remembered here.
        watch.starting = [&](int, int, const QString &name) { current = name; };
        watch.sending = [&](qint64 sent, qint64 size) {
            // Only a look strictly between start and end counts. At 0 the temporary file may not
            // exist yet, and at the full size the page may already be getting its final name.
            if (current != big || sent <= 0 || sent >= size)
                return true;
            ++looks;
            const QMap<QString, QByteArray> now = filesIn(server_->folder);
            // Until the page is whole, the old bytes must stay under its real name while the new
            // ones gather under TemporaryName(big). Problems are collected in a list because
            // QVERIFY returns without a value and cannot be used in a callback that returns bool.
            if (now.value(big) != oldBytes)
                problems.append(QStringLiteral("the page changed before it was whole"));
            if (!now.contains(TemporaryName(big)))
                problems.append(QStringLiteral("no temporary file while sending"));
            // The server must still hold the index of the first run, page("index", 5), although a
            // newer one is waiting.
            if (now.value(QStringLiteral("index.html")) != page("index", 5))
                problems.append(QStringLiteral("index.html went before the pages"));
            return true;
        };
        const Outcome outcome = publishNow(watch);
        QVERIFY2(outcome.ok(), qPrintable(outcome.failures.join(QLatin1Char('\n'))));
        // Without a single look in mid-transfer, the empty list of problems would prove nothing.
        QVERIFY(looks > 0);
        QCOMPARE(problems, QStringList());
        QCOMPARE(filesIn(server_->folder), htmlIn(dataDir()));
    }

    // The server dies in the middle of a page of a many-page run; the next run removes
    // the part it left and completes the rest.
    void serverStoppedThenRerun_data() { addKinds(); }
    void serverStoppedThenRerun()
    {
        QFETCH(int, kind);
        startServer(Kind(kind));
        makePages(40);
        // Page 20 lies in the middle of the run, so 19 pages arrive before the break, and 20 pages
        // and the index are still waiting after it.
        const QString big = QStringLiteral("czat-2026-01-20.html");
        writeFile(QDir(dataDir()).filePath(big), page("big day", 60000));

        QString current;
        bool stopped = false;
        Watch watch;
        watch.starting = [&](int, int, const QString &name) { current = name; };
        watch.sending = [&](qint64 sent, qint64 size) {
            // The stopped flag keeps the server from being stopped a second time if progress is
            // reported again after the stop.
            if (current == big && !stopped && sent > 0 && sent < size) {
                server_->stop();
                stopped = true;
            }
            return true;
        };
        const Outcome broken = publishNow(watch);
        QVERIFY(stopped);
        QVERIFY(!broken.ok());
        // One failure, not one for each of the 21 files that did not arrive: a lost connection
        // ends the run at the page it broke on.
        QCOMPARE(broken.failures.size(), 1);
        QVERIFY2(broken.failures.constFirst().startsWith(big + QStringLiteral(": ")),
                 qPrintable(broken.failures.constFirst()));
        QVERIFY2(broken.failures.constFirst().endsWith(QStringLiteral("; the connection was lost")),
                 qPrintable(broken.failures.constFirst()));
        QCOMPARE(broken.uploaded, 19);
        // The index goes last, so a broken run cannot leave an index on the server that links to
        // pages which never came.
        QVERIFY(!QFile::exists(server_->folder + QStringLiteral("/index.html")));
        QVERIFY(!QFile::exists(server_->folder + QLatin1Char('/') + big));
        // The manifest names exactly what arrived.
        const Manifest manifest = ReadManifest(dataDir());
        // The manifest is kept per server address, so the address text is the key to what this
        // server has.
        QCOMPARE(manifest.filesOf(server_->address.text()).size(), 19);
        QVERIFY(!manifest.filesOf(server_->address.text()).contains(big));

        QString why;
        QVERIFY2(server_->start(why), qPrintable(why));
        QStringList order;
        watch.sending = nullptr;
        // The callbacks of the first run are replaced: this run only records the order of pages
        // and must not stop the server.
        watch.starting = [&](int, int, const QString &name) { order.append(name); };
        const Outcome rerun = publishNow(watch);
        QVERIFY2(rerun.ok(), qPrintable(rerun.failures.join(QLatin1Char('\n'))));
        // 41 pages less the 19 in the manifest leave 22: page 20, the 20 after it, and the index.
        QCOMPARE(rerun.uploaded, 22);
        QCOMPARE(order.constFirst(), big);
        QCOMPARE(order.constLast(), QStringLiteral("index.html"));
        QCOMPARE(filesIn(server_->folder), htmlIn(dataDir()));
        QCOMPARE(ReadManifest(dataDir()).filesOf(server_->address.text()).size(), 41);
    }

    // The server's disk fills up in the middle of a page of a many-page run: the
    // message names the page and says why, the manifest names only the pages that
    // arrived whole, the part is not left taking the space; once there is room the
    // rerun completes.
    void diskFullThenRerun_data() { addKinds(); }
    void diskFullThenRerun()
    {
        QFETCH(int, kind);
        // 512 KiB hold the 19 pages before the big one with ease, since each is under 2 KB. The
        // big page, with 60000 lines of about 44 bytes, is some 2.6 MB and cannot fit.
        startServer(Kind(kind), QStringLiteral("site/pages"), SshServer::Login::Key, 512 * 1024);
        // Two ways startServer can end early: no disk could be mounted, which skips the test, or a
        // check failed, which ends it without a second message.
        if (!skipWhy_.isEmpty())
            QSKIP(qPrintable(skipWhy_));
        if (QTest::currentTestFailed())
            return;
        makePages(40);
        const QString big = QStringLiteral("czat-2026-01-20.html");
        writeFile(QDir(dataDir()).filePath(big), page("big day", 60000)); // a few MB

        const Outcome full = publishNow();
        QVERIFY(!full.ok());
        QCOMPARE(full.failures.size(), 1);
        const QString message = full.failures.constFirst();
        QVERIFY2(message.startsWith(big + QStringLiteral(": ")), qPrintable(message));
        // The wording differs with how the server reports the failed write, so either phrase will
        // do.
        QVERIFY2(message.contains(QStringLiteral("disk may be full")) ||
                     message.contains(QStringLiteral("disk is full")),
                 qPrintable(message));
        QCOMPARE(full.uploaded, 19);
        const QMap<QString, QByteArray> arrived = filesIn(server_->folder);
        QCOMPARE(arrived.size(), 19); // neither the page nor its part
        QVERIFY(!arrived.contains(TemporaryName(big)));
        const PublishedFiles published = ReadManifest(dataDir()).filesOf(server_->address.text());
        QCOMPARE(published.size(), 19);
        QVERIFY(!published.contains(big));
        // Each page the manifest claims is compared with the server's copy, so an entry for a
        // truncated page would be caught.
        for (auto it = published.cbegin(); it != published.cend(); ++it)
            QCOMPARE(arrived.value(it.key()), readFile(QDir(dataDir()).filePath(it.key())));

        QString why;
        // The disk grows with its files kept. The rerun sends only the 22 pages still to go, and
        // the folder must be complete afterwards.
        QVERIFY2(server_->disk.resize(64 * 1024 * 1024, why), qPrintable(why));
        const Outcome rerun = publishNow();
        QVERIFY2(rerun.ok(), qPrintable(rerun.failures.join(QLatin1Char('\n'))));
        QCOMPARE(rerun.uploaded, 22);
        QCOMPARE(filesIn(server_->folder), htmlIn(dataDir()));
        QCOMPARE(ReadManifest(dataDir()).filesOf(server_->address.text()).size(), 41);
    }

    // A cancel leaves the server as it was for the page in flight.
    void cancel()
    {
        startServer(Kind::Ftps);
        makePages(2);
        const QString big = QStringLiteral("czat-2026-01-01.html");
        writeFile(QDir(dataDir()).filePath(big), page("big day", 60000));
        Watch watch;
        // Returns false, which cancels, as soon as part of a page has gone. The big page is the
        // first by name, so the run stops before any page is complete.
        watch.sending = [](qint64 sent, qint64 size) { return sent <= 0 || sent >= size; };
        const Outcome outcome = publishNow(watch);
        QVERIFY(outcome.cancelled);
        // A cancel is reported by its own flag and is not counted as a failure.
        QVERIFY(outcome.failures.isEmpty());
        QCOMPARE(outcome.uploaded, 0);
        // An empty map means that the part already sent was removed as well. The inner parentheses
        // keep the comma in the template arguments from splitting the macro's argument.
        QCOMPARE(filesIn(server_->folder), (QMap<QString, QByteArray>()));
        QVERIFY(ReadManifest(dataDir()).filesOf(server_->address.text()).isEmpty());
    }

    void unknownHostKeyRefused_data()
    {
        QTest::addColumn<bool>("otherKey");
        QTest::newRow("not in known_hosts") << false;
        QTest::newRow("changed key") << true;
    }
    void unknownHostKeyRefused()
    {
        QFETCH(bool, otherKey);
        startServer(Kind::Sftp);
        makePages(2);
        const QString knownHosts = server_->dir->filePath(QStringLiteral("other_known_hosts"));
        if (otherKey) {
            QString publicKey;
            QString why;
            QVERIFY2(server_->ssh.makeOtherKey(publicKey, why), qPrintable(why));
            const QList<QByteArray> fields = readFile(publicKey).trimmed().split(' ');
            writeFile(knownHosts, "[127.0.0.1]:" + QByteArray::number(server_->ssh.port()) + ' ' + fields.value(0) +
                                      ' ' + fields.value(1) + '\n');
        } else {
            writeFile(knownHosts, "");
        }
        server_->credentials.knownHosts = knownHosts;
        const QString fingerprint = server_->ssh.fingerprint();
        // Guards the checks below: contains() is true for an empty string, so an empty fingerprint
        // would pass them all.
        QVERIFY(fingerprint.startsWith(QStringLiteral("SHA256:")));

        const QString tested = TestConnection(server_->address, server_->credentials);
        QVERIFY2(tested.contains(fingerprint), qPrintable(tested));
        QVERIFY2(tested.contains(otherKey ? QStringLiteral("CHANGED") : QStringLiteral("unknown")), qPrintable(tested));
        const Outcome outcome = publishNow();
        QCOMPARE(outcome.uploaded, 0);
        QCOMPARE(outcome.failures.size(), 1);
        QVERIFY2(outcome.failures.constFirst().contains(fingerprint), qPrintable(outcome.failures.constFirst()));
        // The host key is checked before anything is done on the server, so not even the folder
        // was made.
        QVERIFY(!QFileInfo::exists(server_->folder));
    }

    void untrustedCertificateRefused()
    {
        startServer(Kind::Ftps);
        makePages(1);
        server_->credentials.caFile.clear(); // the system's CAs do not know the test's certificate
        const QString tested = TestConnection(server_->address, server_->credentials);
        QVERIFY2(tested.contains(QStringLiteral("certificate"), Qt::CaseInsensitive), qPrintable(tested));
        const Outcome outcome = publishNow();
        QCOMPARE(outcome.uploaded, 0);
        QCOMPARE(outcome.failures.size(), 1);
        QVERIFY(!QFileInfo::exists(server_->folder));
    }

    void wrongPasswordRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("ftps") << int(Kind::Ftps);
        QTest::newRow("ftp") << int(Kind::Ftp);
        QTest::newRow("sftp, wrong key") << int(Kind::Sftp);
    }
    // Both the connection test and a real run must fail, and the run must report one failure for
    // the login, not one per page.
    void wrongPasswordRefused()
    {
        QFETCH(int, kind);
        startServer(Kind(kind));
        makePages(1);
        if (Kind(kind) == Kind::Sftp) {
            QString unused;
            QVERIFY(server_->ssh.makeOtherKey(unused, unused));
            // makeOtherKey hands back the path of the public key, but the login needs the private
            // one, which is taken from the server's folder by name. The server does not list this
            // key as allowed.
            server_->credentials.identity = server_->dir->filePath(QStringLiteral("otherkey"));
        } else {
            server_->credentials.password = "not-" + server_->credentials.password;
        }
        const QString tested = TestConnection(server_->address, server_->credentials);
        QVERIFY(!tested.isEmpty());
        const Outcome outcome = publishNow();
        QCOMPARE(outcome.uploaded, 0);
        QCOMPARE(outcome.failures.size(), 1);
        // By now the credentials hold the wrong password, and not even that may be repeated in the
        // message. The key row has no password, and since each string contains the empty one, that
        // case has to be let through.
        QVERIFY(!outcome.failures.constFirst().contains(QString::fromLatin1(server_->credentials.password)) ||
                server_->credentials.password.isEmpty());
        QVERIFY(!QFileInfo::exists(server_->folder));
    }

    // SFTP login by password, as sshd asks for it (the password method) or as PAM's
    // question (keyboard-interactive), against a server that offers only that one way
    // in: the right password publishes, a wrong one is refused, and neither shows up
    // in a message.
    void sftpPassword_data()
    {
        // The second column is the start of sshd's own log line for the method, so the test can
        // tell which way in was really used.
        QTest::addColumn<int>("login");
        QTest::addColumn<QByteArray>("serverSays");
        QTest::newRow("password") << int(SshServer::Login::Password) << QByteArray("Accepted password for ");
        QTest::newRow("keyboard-interactive")
            << int(SshServer::Login::KeyboardInteractive) << QByteArray("Accepted keyboard-interactive/pam for ");
    }
    void sftpPassword()
    {
        QFETCH(int, login);
        QFETCH(QByteArray, serverSays);
        if (!TestUser::possible())
            QSKIP("sshd run by an unprivileged user checks only its own user's password (PAM's unix_chkpwd), "
                  "and only root can make a user with a password of the test's own (CI runs as root)");
        startServer(Kind::Sftp, QStringLiteral("site/pages"), SshServer::Login(login));
        if (QTest::currentTestFailed())
            return;
        makePages(2);
        const QByteArray password = server_->credentials.password;
        QVERIFY(!password.isEmpty());

        Credentials wrong = server_->credentials;
        // The wrong password contains the right one, so the check for the right one in the message
        // below catches either being shown.
        wrong.password = "not-" + password;
        const QString refused = TestConnection(server_->address, wrong);
        QVERIFY2(refused.contains(QStringLiteral("login"), Qt::CaseInsensitive) ||
                     refused.contains(QStringLiteral("auth"), Qt::CaseInsensitive),
                 qPrintable(refused));
        const Outcome failed = Publish(dataDir(), server_->address, wrong);
        QCOMPARE(failed.uploaded, 0);
        QCOMPARE(failed.failures.size(), 1);
        QVERIFY(!failed.failures.constFirst().contains(QString::fromLatin1(password)));
        QVERIFY(!QFileInfo::exists(server_->folder));

        // An empty string is TestConnection's answer for success; otherwise it returns the problem
        // as text.
        QCOMPARE(TestConnection(server_->address, server_->credentials), QString());
        const Outcome outcome = publishNow();
        QVERIFY2(outcome.ok(), qPrintable(outcome.failures.join(QLatin1Char('\n'))));
        QCOMPARE(outcome.uploaded, 3);
        QCOMPARE(filesIn(server_->folder), htmlIn(dataDir()));
        // The server is stopped before its output is read, so that the log is complete.
        server_->stop();
        const QByteArray log = server_->ssh.output();
        QVERIFY2(log.contains(serverSays + server_->account.user().name.toLatin1()), log.constData());
        QVERIFY(!log.contains(password));
    }

    void testConnectionWorks_data() { addKinds(); }
    // The counterpart of the refusal tests: with the credentials as startServer sets them, the
    // same call reports no problem for each kind.
    void testConnectionWorks()
    {
        QFETCH(int, kind);
        startServer(Kind(kind));
        QCOMPARE(TestConnection(server_->address, server_->credentials), QString());
    }
};

// No window is needed, so the test runs on a machine without a display. The .moc include has to
// follow because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestPublishServers)
#include "tst_publishservers.moc"
