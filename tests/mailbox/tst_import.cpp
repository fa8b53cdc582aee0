// Importing transcript mails from the fixture mailboxes: what is written, what is
// remembered, and what is reported and kept back.
#include "common/Module1.h"
#include "common/TextFile.h"
#include "joining/MailHeader.h"
#include "mailbox/Import.h"
#include "mailbox/MailFixtures.h"
#include "mailbox/MailboxPath.h"
#include "support/FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace mailbox;

namespace {

QString fixturePath(const QString &name)
{
    return QStringLiteral(ZORVIK_TEST_DATA "/") + name;
}

QByteArray fixture(const QString &name)
{
    return textfile::readAll(fixturePath(name));
}

// A transcript mail to append to an mbox.
QByteArray transcriptMessage(const QByteArray &id, const QByteArray &time, const QByteArray &body)
{
    // The mbox separator line comes first and the body ends with a newline, so messages can be
    // joined or appended and each "From " still starts a line.
    return "From czat@example.pl Tue Jan  4 20:00:00 2005\n"
           "Message-ID: <" +
           id +
           ">\n"
           "Subject: chat transcript\n"
           "Date: Tue, 4 Jan 2005 " +
           time +
           " +0100\n"
           "From: Chat Server <czat@example.pl>\n"
           "Content-Type: text/html; charset=us-ascii\n"
           "\n" +
           body + "\n";
}

} // namespace

// Every test calls importMails with a mailbox, the mail description in header_ and the directory
// data_, then compares the result with the files left behind. Mailboxes made by a test lie in
// root_, beside data_ and not in it, so dataFiles() shows just what an import wrote, plus what the
// test itself put there.
class TestImport : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;
    QString data_;
    joining::MailHeader header_;

    // Writes the text as the description file in root_ and has LoadMailHeader read it back. The
    // result is a separate object: a second call replaces the file but leaves header_ as it was
    // loaded in init().
    joining::MailHeader loadHeader(const QByteArray &text)
    {
        Module1 m;
        m.MHPath = root_->filePath(QStringLiteral("Zorvik_MH.zvt"));
        textfile::replaceFile(m.MHPath, text);
        FakePlatform platform;
        joining::MailHeader header;
        joining::LoadMailHeader(m, platform, header);
        return header;
    }
    QString inData(const QString &name) const { return QDir(data_).filePath(name); }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    QStringList dataFiles() const { return QDir(data_).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // Tests that append to a mailbox or change its permissions work on such a copy, never on the
    // fixture.
    QString copyToRoot(const QString &name) const
    {
        const QString to = root_->filePath(name);
        textfile::replaceFile(to, fixture(name));
        return to;
    }

private Q_SLOTS:
    void init()
    {
        root_ = std::make_unique<QTemporaryDir>();
        QDir(root_->path()).mkpath(QStringLiteral("data"));
        data_ = root_->filePath(QStringLiteral("data"));
        header_ = loadHeader(fixture(QStringLiteral("Zorvik_MH.zvt")));
        // Stops here if the description gave no header lines, before any mail is compared with it.
        QVERIFY(header_.HeaderCount > 0);
    }
    void cleanup() { root_.reset(); }

    // Both mailboxes hold the same mails: the mbox in the order written, the Maildir
    // under names whose order is not the order of the dates.
    void importsTheTranscriptMails_data()
    {
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<QStringList>("problems");
        const QString mbox = fixturePath(QStringLiteral("chat.mbox"));
        // The message numbers and byte offsets belong to chat.mbox as it is; a change to the
        // length of an earlier mail there shifts them.
        QTest::newRow("mbox") << mbox
                              << QStringList{mbox + QStringLiteral(", message 5 (byte 1810): multipart without "
                                                                   "boundary at byte 2000 (alternative)"),
                                             mbox + QStringLiteral(", message 7 (byte 2400): unknown charset "
                                                                   "x-no-such-charset")};
        QTest::newRow("maildir") << fixturePath(QStringLiteral("maildir")) << QStringList();
    }
    void importsTheTranscriptMails()
    {
        QFETCH(QString, mailbox);
        QFETCH(QStringList, problems);
        const ImportResult r = importMails(mailbox, header_, data_);
        // An empty text means the import itself worked. Problems with single mails do not make it
        // fail: the mbox row has two of them and still imports 4 mails.
        QCOMPARE(failureOf(r), QString());
        QCOMPARE(r.problems, problems);
        QCOMPARE(r.aFile, QStringLiteral("A-mail-000001.txt"));
        QCOMPARE(r.imported, 4);
        QCOMPARE(r.summary(mailbox),
                 QStringLiteral("4 new mails from ") + mailbox + QStringLiteral(" in A-mail-000001.txt"));
        // Both rows are held against the same expected file, so the Maildir mails have to come out
        // in the order of the mbox and not in that of their file names.
        QCOMPARE(textfile::readAll(inData(r.aFile)), fixture(QStringLiteral("A-mail-expected.txt")));
        // Each Message-ID with the digest of its mail on the next line; the mail without
        // one by its digest alone.
        const QList<QByteArray> remembered = textfile::splitLines(textfile::readAll(inData(kImportedMailsFile)));
        QCOMPARE(remembered.size(), 7);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(remembered.at(2 * i), "t" + QByteArray::number(i + 1) + "@example.pl");
            QVERIFY(remembered.at(2 * i + 1).startsWith("\tsha256:"));
            // One tab, the 7 characters of "sha256:" and 64 hex digits of the digest, 72 in all.
            QCOMPARE(remembered.at(2 * i + 1).size(), 1 + 7 + 64);
        }
        // No tab here, as there is no Message-ID line above that this digest would belong to.
        QVERIFY(remembered.at(6).startsWith("sha256:"));
    }

    void aSecondRunImportsNothing()
    {
        const QString mbox = fixturePath(QStringLiteral("chat.mbox"));
        QCOMPARE(importMails(mbox, header_, data_).imported, 4);
        const QByteArray remembered = textfile::readAll(inData(kImportedMailsFile));
        const ImportResult again = importMails(mbox, header_, data_);
        // With nothing new, no A file is begun, not even an empty one, and the list stays the same
        // byte for byte.
        QCOMPARE(again.aFile, QString());
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.known, 4);
        QCOMPARE(again.summary(mbox), QStringLiteral("No new mail in ") + mbox);
        QCOMPARE(dataFiles(), (QStringList{QStringLiteral("A-mail-000001.txt"), kImportedMailsFile}));
        // Mails are known by what the list holds and not by the mailbox they came from, so reading
        // the Maildir next finds all 4 known.
        QCOMPARE(textfile::readAll(inData(kImportedMailsFile)), remembered);
        // The Maildir holds the same mails.
        QCOMPARE(importMails(fixturePath(QStringLiteral("maildir")), header_, data_).known, 4);
    }

    void onlyNewMailGoesToTheNextFile()
    {
        const QString mbox = copyToRoot(QStringLiteral("chat.mbox"));
        QCOMPARE(importMails(mbox, header_, data_).aFile, QStringLiteral("A-mail-000001.txt"));
        // The id t9 is not among those in the fixture, so this mail alone counts as new beside the
        // 4 known ones.
        textfile::appendToFile(mbox, transcriptMessage("t9@example.pl", "20:00:00", "ola: again<br>"));
        const ImportResult r = importMails(mbox, header_, data_);
        QCOMPARE(r.aFile, QStringLiteral("A-mail-000002.txt"));
        QCOMPARE(r.imported, 1);
        QCOMPARE(r.known, 4);
        // Message-ID and Content-Type are left out of the A file, and the LF line ends of the mbox
        // become CRLF.
        QCOMPARE(textfile::readAll(inData(r.aFile)),
                 QByteArray("Subject: chat transcript\r\nDate: Tue, 4 Jan 2005 20:00:00 +0100\r\n"
                            "From: Chat Server <czat@example.pl>\r\n\r\nola: again<br>\r\n"));
    }

    // The same mail twice in a mailbox (a copy kept in the folder) is imported once.
    void aMailTwiceInTheMailboxIsImportedOnce()
    {
        const QString mbox = root_->filePath(QStringLiteral("twice.mbox"));
        const QByteArray message = transcriptMessage("same@example.pl", "20:00:00", "ola: once<br>");
        // No list exists yet when this run starts, so the second copy has to be recognised within
        // the same run: two mails read, 1 imported and 1 known.
        textfile::replaceFile(mbox, message + message);
        const ImportResult r = importMails(mbox, header_, data_);
        QCOMPARE(r.imported, 1);
        QCOMPARE(r.known, 1);
    }

    void theMailboxIsOnlyRead()
    {
        const QString mbox = copyToRoot(QStringLiteral("chat.mbox"));
        // Without write permission, an attempt to open the mailbox for writing would fail. The
        // time is taken after this step and before the import, so it covers the import alone.
        QFile::setPermissions(mbox, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        const QDateTime modified = QFileInfo(mbox).lastModified();
        QCOMPARE(importMails(mbox, header_, data_).imported, 4);
        QCOMPARE(textfile::readAll(mbox), fixture(QStringLiteral("chat.mbox")));
        QCOMPARE(QFileInfo(mbox).lastModified(), modified);
        // No lock or temporary file may stay beside the mailbox; Zorvik_MH.zvt is there because
        // loadHeader() wrote it.
        QCOMPARE(QDir(root_->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("chat.mbox"), QStringLiteral("Zorvik_MH.zvt")}));
    }

    void cancellingKeepsNothing()
    {
        int calls = 0;
        const ImportResult r =
            importMails(fixturePath(QStringLiteral("chat.mbox")), header_, data_, [&](qint64 done, qint64 total) {
                // QVERIFY contains a plain return, which does not fit a callback that returns
                // bool, so it gets a lambda of its own.
                [&] { QVERIFY(done <= total); }();
                // Returning false cancels. Calls 1 and 2 give true and call 3 gives false, so the
                // import is stopped after it has begun, and the mailbox must be large enough for
                // three calls.
                return ++calls < 3;
            });
        QVERIFY(r.cancelled);
        QCOMPARE(r.imported, 0);
        QCOMPARE(r.summary(QString()), QStringLiteral("Import cancelled; nothing was kept"));
        // Neither an A file nor the list of imported mails may be left.
        QCOMPARE(dataFiles(), QStringList());
    }

    void aMailboxThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // written as a file unless empty
        QTest::addColumn<QString>("reason");
        // For "missing" nothing is created at all: its content is empty and its name is not
        // "folder", so the test body skips both branches.
        QTest::newRow("missing") << QStringLiteral("nothing.mbox") << QByteArray()
                                 << QStringLiteral("no such file or directory");
        QTest::newRow("not an mbox") << QStringLiteral("notes.txt") << QByteArray("Dear operator,\n")
                                     << QStringLiteral("not an mbox file (no \"From \" line at its start)");
        QTest::newRow("directory without cur or new")
            << QStringLiteral("folder") << QByteArray() << QStringLiteral("not a Maildir (no cur or new directory)");
    }
    void aMailboxThatCannotBeRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = root_->filePath(name);
        if (!content.isEmpty())
            textfile::replaceFile(path, content);
        else if (name == QStringLiteral("folder"))
            QDir(root_->path()).mkdir(name);
        const ImportResult r = importMails(path, header_, data_);
        QCOMPARE(failureOf(r), QStringLiteral("Cannot read mailbox ") + path + QStringLiteral(": ") + reason);
        // The summary of a failed import is the failure text itself, so the user sees the path and
        // the reason.
        QCOMPARE(r.summary(path), failureOf(r));
        QCOMPARE(dataFiles(), QStringList());
    }

    // A mail that the description would not read is reported, not written and not
    // remembered: it would stop stage A to B for the rest of the file.
    void aMailTheDescriptionWouldNotReadIsKeptBack()
    {
        // This description expects another sender than the mail has. The call overwrites the
        // description file, but header_ is already loaded and still fits the mail, which the last
        // check relies on.
        const joining::MailHeader other =
            loadHeader("Date: 03214\r\n\r\nSubject: chat transcript\r\nFrom: Chat Service\r\nDate:\r\n");
        const QString mbox = root_->filePath(QStringLiteral("one.mbox"));
        textfile::replaceFile(mbox, transcriptMessage("one@example.pl", "20:00:00", "ola: hi<br>"));
        const ImportResult r = importMails(mbox, other, data_);
        QCOMPARE(r.imported, 0);
        // The report gives the place of the mail and both header lines, the expected one and the
        // one found, so that the description can be put right.
        QCOMPARE(r.problems,
                 QStringList{mbox + QStringLiteral(", message 1 (byte 0): header line \"From: Chat Service\" expected, "
                                                   "\"From: Chat Server <czat@example.pl>\" found")});
        QCOMPARE(dataFiles(), QStringList());
        // Once the description fits, the mail is imported.
        QCOMPARE(importMails(mbox, header_, data_).imported, 1);
    }

    // Without its list the mails would be imported again, so the A file goes too.
    void aListThatCannotBeWrittenKeepsNothing()
    {
        // The list is there and can be read but not written. Being empty it makes no mail known,
        // so the import gets as far as writing the list and fails there.
        textfile::replaceFile(inData(kImportedMailsFile), QByteArray());
        QFile::setPermissions(inData(kImportedMailsFile), QFileDevice::ReadOwner);
        const ImportResult r = importMails(fixturePath(QStringLiteral("chat.mbox")), header_, data_);
        QVERIFY(failureOf(r).startsWith(QStringLiteral("Cannot write ") + inData(kImportedMailsFile)));
        QCOMPARE(r.aFile, QString());
        // The empty list put there by the test is all that remains; the A file is gone again.
        QCOMPARE(dataFiles(), QStringList{kImportedMailsFile});
    }

    void theMailboxPathIsRemembered()
    {
        const QString files = root_->path();
        // An empty string stands for nothing remembered yet.
        QCOMPARE(rememberedMailbox(files), QString());
        const QString path = QStringLiteral("/home/ewa/Poczta/Przychodzące");
        QVERIFY(rememberMailbox(files, path));
        QCOMPARE(rememberedMailbox(files), path);
        // The path is stored in Windows-1250, where the letter ą is the byte b9, and ends with
        // CRLF. The literal is split after \xb9 because c and e are hex digits too and would be
        // taken into the escape.
        QCOMPARE(textfile::readAll(QDir(files).filePath(kMailboxPathFile)), QByteArray("/home/ewa/Poczta/Przychodz\xb9"
                                                                                       "ce\r\n"));
        // A character that Windows-1250 lacks cannot be stored, so the call returns false and the
        // path remembered before stays.
        QVERIFY(!rememberMailbox(files, QStringLiteral("/home/ewa/\u4e2d")));
        QCOMPARE(rememberedMailbox(files), path);
    }
};

// No window is opened here, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
