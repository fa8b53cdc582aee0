// The import under delivery and against hostile mailboxes: locks held by a mail
// program, a mailbox growing while it is read, mails without or sharing a
// Message-ID, the list of imported mails in other line ends, FIFOs where mail should be.
#include "MailFixtures.h"
#include "common/TextFile.h"
#include "mailbox/Import.h"
#include "mailbox/ImportedMails.h"
#include "mailbox/MailboxReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace mailbox;
using namespace mailfixtures;

namespace {

QByteArray chatMail(const QByteArray &id, const QByteArray &time, const QByteArray &utterance)
{
    return message(transcriptFields(id, time) + htmlFields(), utterance + "<br>\n");
}

} // namespace

class TestImportFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;
    QString data_;
    QString mbox_;
    joining::MailHeader header_;

    QString inData(const QString &name) const { return QDir(data_).filePath(name); }
    QByteArray written(const ImportResult &r) const
    {
        return r.aFile.isEmpty() ? QByteArray() : textfile::readAll(inData(r.aFile));
    }

private Q_SLOTS:
    void init()
    {
        root_ = std::make_unique<QTemporaryDir>();
        QDir(root_->path()).mkpath(QStringLiteral("data"));
        data_ = root_->filePath(QStringLiteral("data"));
        mbox_ = root_->filePath(QStringLiteral("in.mbox"));
        header_ = transcriptHeader(root_->path());
    }
    void cleanup() { root_.reset(); }

    // A delivery appending to the mbox while it is read: the last mail, which may be
    // cut, waits for the next run, and then comes whole.
    void aGrowingLastMailIsLeftForTheNextRun()
    {
        const QByteArray first = chatMail("g1@example.pl", "20:00:00", "anna: one");
        const QByteArray second = chatMail("g2@example.pl", "20:10:00", "anna: two");
        const QByteArray third = chatMail("g3@example.pl", "20:20:00", "anna: three");
        const qsizetype cut = second.indexOf("anna: two") + 5;
        textfile::replaceFile(mbox_, first + second.left(cut));
        bool appended = false;
        const ImportResult r = importMails(mbox_, header_, data_, [&](qint64, qint64) {
            if (!appended)
                textfile::appendToFile(mbox_, second.mid(cut) + third);
            appended = true;
            return true;
        });
        QCOMPARE(r.imported, 1);
        QCOMPARE(r.problems, QStringList{mbox_ + QStringLiteral(", message 2 (byte %1): the mailbox changed while it "
                                                                "was read, and this last mail may still be arriving; "
                                                                "it is left for the next import")
                                                     .arg(first.size())});
        QCOMPARE(written(r), savedHeader("20:00:00") + "anna: one<br>\r\n");
        const ImportResult next = importMails(mbox_, header_, data_);
        QCOMPARE(next.problems, QStringList());
        QCOMPARE(next.imported, 2);
        QCOMPARE(next.known, 1);
        QCOMPARE(written(next),
                 savedHeader("20:10:00") + "anna: two<br>\r\n" + savedHeader("20:20:00") + "anna: three<br>\r\n");
    }

    // The locks a delivery agent holds while it appends: the import waits briefly for
    // them, and never writes the mailbox or its folder.
    void theDeliveryLocksAreRespected_data()
    {
        QTest::addColumn<QString>("lock");    // "fcntl" or "dot"
        QTest::addColumn<int>("heldMs");      // -1: held all the time
        QTest::addColumn<int>("ageSeconds");  // of the dot-lock
        QTest::addColumn<QString>("failure"); // after "Cannot read mailbox <path>: "
        QTest::newRow("fcntl lock released soon") << QStringLiteral("fcntl") << 400 << 0 << QString();
        QTest::newRow("fcntl lock held") << QStringLiteral("fcntl") << -1 << 0
                                         << QStringLiteral("a mail program is writing the mailbox (it holds its "
                                                           "lock); try again later");
        QTest::newRow("dot-lock removed soon") << QStringLiteral("dot") << 400 << 0 << QString();
        QTest::newRow("dot-lock held") << QStringLiteral("dot") << -1 << 0
                                       << QStringLiteral("a mail program is writing the mailbox (%1 exists); try "
                                                         "again later");
        QTest::newRow("dot-lock left behind long ago") << QStringLiteral("dot") << -1 << 600 << QString();
    }
    void theDeliveryLocksAreRespected()
    {
        QFETCH(QString, lock);
        QFETCH(int, heldMs);
        QFETCH(int, ageSeconds);
        QFETCH(QString, failure);
        const QByteArray mail = chatMail("l1@example.pl", "20:00:00", "anna: one");
        textfile::replaceFile(mbox_, mail);
        const QString dotLock = mbox_ + QStringLiteral(".lock");
        int fd = -1;
        if (lock == QStringLiteral("fcntl")) {
            // An open file description lock conflicts with the reader's fcntl lock even
            // inside one process, as a delivery agent's lock would from its own.
            fd = ::open(QFile::encodeName(mbox_).constData(), O_RDWR);
            struct flock l {};
            l.l_type = F_WRLCK;
            l.l_whence = SEEK_SET;
            QCOMPARE(::fcntl(fd, F_OFD_SETLK, &l), 0);
        } else {
            textfile::replaceFile(dotLock, QByteArray());
            if (ageSeconds > 0) {
                QFile file(dotLock);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds),
                                         QFileDevice::FileModificationTime));
            }
        }
        std::thread release;
        if (heldMs >= 0) {
            release = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
                if (fd >= 0)
                    ::close(fd), fd = -1;
                else
                    QFile::remove(dotLock);
            });
        }
        QElapsedTimer timer;
        timer.start();
        const ImportResult r = importMails(mbox_, header_, data_);
        if (release.joinable())
            release.join();
        if (fd >= 0)
            ::close(fd);
        if (failure.isEmpty()) {
            QCOMPARE(failureOf(r), QString());
            QCOMPARE(r.imported, 1);
            if (heldMs > 0)
                QVERIFY(timer.elapsed() >= heldMs);
        } else {
            QCOMPARE(failureOf(r), QStringLiteral("Cannot read mailbox ") + mbox_ + QStringLiteral(": ") +
                                       (failure.contains(QLatin1String("%1")) ? failure.arg(dotLock) : failure));
            QCOMPARE(r.imported, 0);
            QVERIFY(!QFile::exists(inData(kImportedMailsFile)));
        }
        QCOMPARE(textfile::readAll(mbox_), mail);
        const QStringList expected = lock == QStringLiteral("dot") && heldMs < 0
                                         ? QStringList{QStringLiteral("in.mbox"), QStringLiteral("in.mbox.lock")}
                                         : QStringList{QStringLiteral("in.mbox")};
        QCOMPARE(QDir(root_->path()).entryList({QStringLiteral("in.mbox*")}, QDir::Files, QDir::Name), expected);
    }

    // The digest of a mail without a Message-ID is taken over the mail alone: a mail
    // appended behind it does not change it.
    void aMailWithoutIdIsKnownWhenMoreMailFollows_data()
    {
        QTest::addColumn<QByteArray>("ending"); // what follows the last mail's text
        QTest::newRow("the empty line an mbox ends with") << QByteArray("\n\n");
        QTest::newRow("no empty line") << QByteArray("\n");
        QTest::newRow("no line end") << QByteArray();
        QTest::newRow("CR LF line ends") << QByteArray("\r\n\r\n");
    }
    void aMailWithoutIdIsKnownWhenMoreMailFollows()
    {
        QFETCH(QByteArray, ending);
        QByteArray mail = chatMail(QByteArray(), "20:00:00", "anna: no id");
        mail.chop(2); // the line end of the text and the empty line
        textfile::replaceFile(mbox_, mail + ending);
        QCOMPARE(importMails(mbox_, header_, data_).imported, 1);
        QByteArray more = chatMail("n2@example.pl", "20:10:00", "anna: later");
        if (!ending.endsWith("\n\n") && !ending.endsWith("\r\n\r\n"))
            more.prepend(ending.isEmpty() ? "\n\n" : "\n");
        textfile::appendToFile(mbox_, more);
        const ImportResult r = importMails(mbox_, header_, data_);
        QCOMPARE(r.problems, QStringList());
        QCOMPARE(r.imported, 1);
        QCOMPARE(r.known, 1);
        QCOMPARE(written(r), savedHeader("20:10:00") + "anna: later<br>\r\n");
    }

    // A mail a mail program has marked as read (a status field added to its header)
    // is the same mail.
    void aStatusFieldDoesNotMakeAnotherMail()
    {
        const QByteArray mail = chatMail(QByteArray(), "20:00:00", "anna: no id");
        textfile::replaceFile(mbox_, mail);
        QCOMPARE(importMails(mbox_, header_, data_).imported, 1);
        QByteArray read = mail;
        read.insert(read.indexOf("Subject:"), "Status: RO\nX-Mozilla-Status: 0001\n");
        textfile::replaceFile(mbox_, read);
        const ImportResult r = importMails(mbox_, header_, data_);
        QCOMPARE(r.imported, 0);
        QCOMPARE(r.known, 1);
    }

    // Two different mails under one Message-ID: both are imported, the second named.
    void twoMailsUnderOneMessageId()
    {
        const QByteArray first = chatMail("same@example.pl", "20:00:00", "anna: first");
        const QByteArray second = chatMail("same@example.pl", "21:00:00", "anna: second");
        textfile::replaceFile(mbox_, first + second + first);
        const ImportResult r = importMails(mbox_, header_, data_);
        QCOMPARE(r.imported, 2);
        QCOMPARE(r.known, 1); // the first again
        QCOMPARE(r.notes, QStringList{mbox_ + QStringLiteral(", message 2 (byte %1): imported, although a different "
                                                             "mail with its Message-ID <same@example.pl> was imported "
                                                             "before")
                                                  .arg(first.size())});
        QCOMPARE(written(r),
                 savedHeader("20:00:00") + "anna: first<br>\r\n" + savedHeader("21:00:00") + "anna: second<br>\r\n");
        const ImportResult again = importMails(mbox_, header_, data_);
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.known, 3);
        QCOMPARE(again.notes, QStringList());
    }

    // The list as earlier releases wrote it, and as editors and other machines save it.
    void theListOfImportedMailsIsRead_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("imported");
        // chat.mbox: t1, t2 and t3 by Message-ID, and one mail without one, whose digest
        // the earlier release took over the whole message as the library wrote it.
        const QByteArray former = "t1@example.pl\r\nt2@example.pl\r\nt3@example.pl\r\n"
                                  "sha256:1dc466a62f879f0fc0a5b806105e4c529101bd68b168a5efe8dafc598928a2a8\r\n";
        QTest::newRow("written by the earlier release") << former << 0;
        QByteArray lf = former;
        lf.replace("\r\n", "\n");
        QTest::newRow("LF line ends") << lf << 0;
        QByteArray cr = former;
        cr.replace("\r\n", "\r");
        QTest::newRow("CR line ends") << cr << 0;
        QTest::newRow("no line end at its end") << former.chopped(2) << 0;
        QTest::newRow("one mail missing") << former.mid(former.indexOf("t2@")) << 1;
    }
    void theListOfImportedMailsIsRead()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, imported);
        const QString mailbox = QStringLiteral(ZORVIK_TEST_DATA "/chat.mbox");
        const joining::MailHeader header = [&] {
            Module1 m;
            m.MHPath = QStringLiteral(ZORVIK_TEST_DATA "/Zorvik_MH.zvt");
            FakePlatform platform;
            joining::MailHeader h;
            joining::LoadMailHeader(m, platform, h);
            return h;
        }();
        textfile::replaceFile(inData(kImportedMailsFile), list);
        const ImportResult r = importMails(mailbox, header, data_);
        QCOMPARE(r.imported, imported);
        QCOMPARE(r.known, 4 - imported);
        if (imported == 0)
            QCOMPARE(textfile::readAll(inData(kImportedMailsFile)), list);
        // What is added keeps the list readable with the line ends it has.
        const ImportResult again = importMails(mailbox, header, data_);
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.known, 4);
    }

    // Reader and writer of the list side by side.
    void theListFormatRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<int>("seen"); // ImportedMails::Seen
        const QByteArray d1 = "sha256:" + QByteArray(64, 'a');
        const QByteArray d2 = "sha256:" + QByteArray(64, 'b');
        const QByteArray entry = ImportedMails::entry("x@example.pl", d1);
        QTest::newRow("the same mail") << entry << QByteArray("x@example.pl") << d1 << int(ImportedMails::Seen::Yes);
        QTest::newRow("another mail under its ID")
            << entry << QByteArray("x@example.pl") << d2 << int(ImportedMails::Seen::OtherUnderId);
        QTest::newRow("both mails under one ID") << entry + ImportedMails::entry("x@example.pl", d2)
                                                 << QByteArray("x@example.pl") << d2 << int(ImportedMails::Seen::Yes);
        QTest::newRow("an ID without a digest knows every mail of it")
            << QByteArray("x@example.pl\r\n") + ImportedMails::entry("y@example.pl", d1) << QByteArray("x@example.pl")
            << d2 << int(ImportedMails::Seen::Yes);
        QTest::newRow("a mail without an ID")
            << ImportedMails::entry(d1, d1) << d1 << d1 << int(ImportedMails::Seen::Yes);
        QTest::newRow("an unknown mail") << entry << QByteArray("z@example.pl") << d1 << int(ImportedMails::Seen::No);
        QTest::newRow("LF line ends") << QByteArray("x@example.pl\n\t") + d1 + "\n"
                                      << QByteArray("x@example.pl") << d2 << int(ImportedMails::Seen::OtherUnderId);
    }
    void theListFormatRoundTrips()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, digest);
        QFETCH(int, seen);
        QCOMPARE(int(ImportedMails::parse(list).seen(id, digest)), seen);
        // Appended to a list without its last line end, the entries still read.
        const QByteArray longer =
            ImportedMails::appended(list.chopped(1), ImportedMails::entry("new@example.pl", digest));
        QCOMPARE(int(ImportedMails::parse(longer).seen(id, digest)), seen);
        QCOMPARE(int(ImportedMails::parse(longer).seen("new@example.pl", digest)), int(ImportedMails::Seen::Yes));
        // A reader that takes every line for an ID still finds every ID.
        QVERIFY(ImportedMails::entry(id, digest).startsWith(id + "\r\n"));
    }

    // A FIFO where a mailbox or a message should be: refused before it is opened, so
    // the run never waits for a writer that does not come.
    void whatIsNoRegularFileIsRefused_data()
    {
        QTest::addColumn<QString>("where"); // "mbox", "link" or "maildir"
        QTest::newRow("the mailbox is a FIFO") << QStringLiteral("mbox");
        QTest::newRow("the mailbox is a link to a FIFO") << QStringLiteral("link");
        QTest::newRow("a Maildir entry is a link to a FIFO") << QStringLiteral("maildir");
    }
    void whatIsNoRegularFileIsRefused()
    {
        QFETCH(QString, where);
        const QString fifo = root_->filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QString path = fifo;
        if (where == QStringLiteral("link")) {
            path = root_->filePath(QStringLiteral("link.mbox"));
            QVERIFY(QFile::link(fifo, path));
        } else if (where == QStringLiteral("maildir")) {
            path = root_->filePath(QStringLiteral("Maildir"));
            for (const char *sub : {"cur", "new", "tmp"})
                QVERIFY(QDir(path).mkpath(QLatin1String(sub)));
            QVERIFY(QFile::link(fifo, path + QStringLiteral("/cur/1.fifo:2,S")));
            QByteArray mail = chatMail("f1@example.pl", "20:00:00", "anna: one");
            mail.remove(0, mail.indexOf('\n') + 1); // a Maildir file has no envelope line
            textfile::replaceFile(path + QStringLiteral("/new/2.mail"), mail);
        }
        QVERIFY(isMailbox(path));
        const ImportResult r = importMails(path, header_, data_);
        if (where == QStringLiteral("maildir")) {
            QCOMPARE(failureOf(r), QString());
            QCOMPARE(r.imported, 1);
            QCOMPARE(r.problems, QStringList{path + QStringLiteral(", message 2 (cur/1.fifo:2,S): not a regular file "
                                                                   "or a directory (a FIFO)")});
        } else {
            QCOMPARE(failureOf(r), QStringLiteral("Cannot read mailbox ") + path +
                                       QStringLiteral(": not a regular file or a directory (a FIFO)"));
        }
    }
};

QTEST_GUILESS_MAIN(TestImportFaults)
#include "tst_importfaults.moc"
