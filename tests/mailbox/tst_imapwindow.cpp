// "Import Mails..." with a mail server chosen, against a real Dovecot: the boxes,
// "Test connection", the keyring and the remembered address.
#include "DovecotServer.h"

#include "common/Module1.h"
#include "common/TextFile.h"
#include "mailbox/ImapAddress.h"
#include "mailbox/MailJobs.h"
#include "mailbox/MailboxPath.h"
#include "mailbox/frmMailSource.h"
#include "support/FakePlatform.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QByteArray transcriptMail(int n)
{
    return "Message-ID: <w" + QByteArray::number(n) +
           "@example.pl>\nSubject: chat transcript\nDate: Tue, 4 Jan 2005 20:00:0" + QByteArray::number(n) +
           " +0100\nFrom: Chat Server <czat@example.pl>\nContent-Type: text/html; charset=us-ascii\n\nola: " +
           QByteArray::number(n) + "<br>\n";
}

} // namespace

// Each test queues a handler in platform_->modalHandlers and only then calls ImportMails, which
// opens the window and lets the handler act as the user. What happened is read back from the
// returned list of A files, from what platform_ recorded (messages, password prompts, keyring) and
// from the files in data_. init() builds all of this anew, so no test sees the mails or the
// remembered address of another.
class TestImapWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<DovecotServer> server_;
    std::unique_ptr<FakePlatform> platform_;
    Module1 m_;
    QString data_;
    // The working directory from before init(), needed because data_ is deleted with root_.
    QString oldCurrent_;

    // The keyring files the password under this text, without the folder, while the remembered
    // mailbox is address(), with it. The port comes from the running server, so both are of use
    // only after init() has started it.
    QString account() const { return QStringLiteral("imaps://zorvik@localhost:%1").arg(server_->imapsPort()); }
    QString address() const { return account() + QStringLiteral("/INBOX"); }

    // Fills the server boxes as a user types them, then clicks buttons.
    std::function<void(QWidget &)> typeServer(const QByteArray &password, QString *tested = nullptr)
    {
        // The handler runs later, inside ImportMails, so the password is captured by value; the
        // string behind tested belongs to the caller and has to live until ImportMails returns.
        return [this, password, tested](QWidget &window) {
            auto *source = qobject_cast<frmMailSource *>(&window);
            QVERIFY(source);
            // A window with nothing remembered starts on the file option, and typing into the
            // server box is what switches it over. This handler therefore fits only the first
            // import of a test; afterwards the server option is already chosen and the boxes are
            // filled.
            QVERIFY(source->optFile->isChecked());
            QTest::keyClicks(source->txtServer, QStringLiteral("localhost:%1").arg(server_->imapsPort()));
            QVERIFY(source->optServer->isChecked());
            QTest::keyClicks(source->txtUser, server_->user);
            QTest::keyClicks(source->txtPassword, QString::fromLatin1(password));
            QTest::keyClicks(source->txtCaFile, server_->caFile());
            if (tested) {
                // The label is read straight after the click, so the connection test has to be
                // finished by the time the click returns.
                QTest::mouseClick(source->cmdTest, Qt::LeftButton);
                *tested = source->lblTest->text();
            }
            QTest::mouseClick(source->cmdOK, Qt::LeftButton);
        };
    }

private Q_SLOTS:
    void init()
    {
        root_ = std::make_unique<QTemporaryDir>();
        QDir(root_->path()).mkpath(QStringLiteral("files"));
        QDir(root_->path()).mkpath(QStringLiteral("data"));
        data_ = root_->filePath(QStringLiteral("data"));
        m_ = Module1();
        // The trailing slash is needed because the next line, and the tests, append file names by
        // plain concatenation.
        m_.FilesDir = root_->filePath(QStringLiteral("files")) + QLatin1Char('/');
        m_.MHPath = m_.FilesDir + QStringLiteral("Zorvik_MH.zvt");
        // A relative name: the log lands in data_ only because the working directory is moved
        // there below, and the tests open it and the A files by relative names too.
        m_.LogPath = QStringLiteral("Zorvik.log");
        textfile::replaceFile(m_.MHPath, textfile::readAll(QStringLiteral(ZORVIK_TEST_DATA "/Zorvik_MH.zvt")));
        oldCurrent_ = QDir::currentPath();
        QDir::setCurrent(data_);
        platform_ = std::make_unique<FakePlatform>();
        server_ = std::make_unique<DovecotServer>();
        // An empty string means the server is up; any other text is the reason and shows up in the
        // test output.
        QCOMPARE(server_->start(), QString());
        server_->deliver(transcriptMail(1));
        server_->deliver(transcriptMail(2));
    }
    // The working directory moves out of data_ and the server goes away before root_ removes the
    // directory tree.
    void cleanup()
    {
        QDir::setCurrent(oldCurrent_);
        server_.reset();
        root_.reset();
    }

    void importsFromTheServerAndKeepsThePasswordInTheKeyring()
    {
        platform_->keyringPresent = true;
        QString tested;
        platform_->modalHandlers.enqueue(typeServer(server_->password(), &tested));
        QCOMPARE(ImportMails(m_, *platform_, nullptr), QByteArray("1 A-mail-000001.txt"));
        // Testing the connection must not mark mails as read here: both count as new, and the
        // import after it still brings in both.
        QCOMPARE(tested, QStringLiteral("2 mails in INBOX, 2 of them not read here before"));
        QCOMPARE(platform_->lastText(),
                 QStringLiteral("2 new mails from ") + address() + QStringLiteral(" in A-mail-000001.txt"));
        // Comparing the whole map also proves that no second entry was made, for example one under
        // the address with its folder.
        QCOMPARE(platform_->keyring, (QMap<QString, QByteArray>{{account(), server_->password()}}));
        QCOMPARE(platform_->passwordPrompts, QStringList());
        QCOMPARE(mailbox::rememberedMailbox(m_.FilesDir), address());
        QCOMPARE(mailbox::rememberedCaFile(m_.FilesDir), server_->caFile());
        const QByteArray remembered = textfile::readAll(m_.FilesDir + mailbox::kMailboxPathFile);
        // The password may stand in the keyring alone, neither in the remembered address nor in
        // the log.
        QVERIFY(!remembered.contains(server_->password()));
        QVERIFY(!textfile::readAll(QStringLiteral("Zorvik.log")).contains(server_->password()));

        // Next time the address is offered, the password box stays empty and the
        // keyring's password is used.
        server_->deliver(transcriptMail(3));
        QStringList offered;
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            auto *source = qobject_cast<frmMailSource *>(&window);
            offered = QStringList{source->optServer->isChecked() ? QStringLiteral("server") : QStringLiteral("file"),
                                  source->txtServer->text(),
                                  source->txtUser->text(),
                                  source->txtPassword->text(),
                                  source->txtFolder->text(),
                                  source->txtCaFile->text(),
                                  source->txtPath->text()};
            QTest::mouseClick(source->cmdOK, Qt::LeftButton);
        });
        // The first import was never joined: it is offered again beside the new one.
        QCOMPARE(ImportMails(m_, *platform_, nullptr), QByteArray("1 A-mail-000001.txt\r\n2 A-mail-000002.txt"));
        QCOMPARE(offered, (QStringList{QStringLiteral("server"),
                                       QStringLiteral("imaps://localhost:%1").arg(server_->imapsPort()), server_->user,
                                       QString(), QStringLiteral("INBOX"), server_->caFile(), QString()}));
        QCOMPARE(platform_->passwordPrompts, QStringList());
        QVERIFY(textfile::readAll(QStringLiteral("A-mail-000002.txt")).contains("ola: 3<br>"));
    }

    // Without a keyring the password is asked for each time and kept nowhere.
    void withoutAKeyringThePasswordIsAsked()
    {
        // An empty password box with no keyring to fall back on leads to the prompt, which takes
        // the answer queued next.
        platform_->modalHandlers.enqueue(typeServer(QByteArray()));
        platform_->passwordAnswers.enqueue(server_->password());
        QCOMPARE(ImportMails(m_, *platform_, nullptr), QByteArray("1 A-mail-000001.txt"));
        // The prompt names the user and the host without the port.
        QCOMPARE(platform_->passwordPrompts, QStringList{QStringLiteral("Password of zorvik at localhost:")});
        QCOMPARE(platform_->keyring, (QMap<QString, QByteArray>()));

        // Cancelling the password box imports nothing and shows nothing.
        platform_->modalHandlers.enqueue(
            [](QWidget &window) { QTest::mouseClick(qobject_cast<frmMailSource *>(&window)->cmdOK, Qt::LeftButton); });
        const qsizetype shown = platform_->messages.size();
        QCOMPARE(ImportMails(m_, *platform_, nullptr), QByteArray());
        // The second prompt shows that the password of the first import was not kept; no answer is
        // queued for it, which stands for Cancel.
        QCOMPARE(platform_->passwordPrompts.size(), 2);
        QCOMPARE(platform_->messages.size(), shown);
    }

    // A wrong password: a warning, nothing imported, and the keyring keeps what it had.
    void aWrongPasswordIsReportedAndNotKept()
    {
        platform_->keyringPresent = true;
        // The right password is stored beforehand, so the refusal also shows that a typed password
        // goes before the stored one.
        platform_->keyring.insert(account(), server_->password());
        QString tested;
        platform_->modalHandlers.enqueue(typeServer("wrong", &tested));
        QCOMPARE(ImportMails(m_, *platform_, nullptr), QByteArray());
        QVERIFY2(tested.contains(QStringLiteral("refused the user name or password")), qPrintable(tested));
        QCOMPARE(platform_->messages.last().icon, Platform::Icon::Warning);
        QVERIFY(platform_->lastText().contains(QStringLiteral("refused the user name or password")));
        QCOMPARE(platform_->keyring.value(account()), server_->password());
        // Only A files are looked for, as other files such as the log may be there.
        QCOMPARE(QDir(data_).entryList({QStringLiteral("A-*")}, QDir::Files), QStringList());
    }

    void aServerBoxWithoutUserIsRefusedInTheWindow()
    {
        QString shown;
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            auto *source = qobject_cast<frmMailSource *>(&window);
            QTest::keyClicks(source->txtServer, QStringLiteral("localhost"));
            QTest::mouseClick(source->cmdOK, Qt::LeftButton);
            shown = source->lblTest->text();
            // Rejected is also the result of a dialog that has not been closed yet, so OK did not
            // accept it. The click on Cancel is then needed to end the modal window and let
            // ImportMails return.
            QCOMPARE(source->result(), int(QDialog::Rejected)); // OK did not close it
            QTest::mouseClick(source->cmdCancel, Qt::LeftButton);
        });
        QCOMPARE(ImportMails(m_, *platform_, nullptr), QByteArray());
        QCOMPARE(shown, QStringLiteral("No user name"));
    }
};

// The window needs a QApplication, which this macro creates.
QTEST_MAIN(TestImapWindow)
#include "tst_imapwindow.moc"
