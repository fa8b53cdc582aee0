// "Publish..." in the File menu and the bear's join that publishes at its end, on a
// copy of the examples, against a real FTPS server.
#include "TestServers.h"
#include "app/Jobs.h"
#include "common/TextFile.h"
#include "editor/frmMain.h"
#include "joining/PictureButton.h"
#include "joining/frmGetMail.h"
#include "publish/frmPublish.h"
#include "support/FakePlatform.h"
#include "support/TestFolders.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#define S(text) QStringLiteral(text)

class TestFrmPublish : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QTemporaryDir> serverDir_;
    testservers::FtpServer ftp_;
    std::unique_ptr<FakePlatform> platform_;
    std::unique_ptr<Module1> m_;
    std::unique_ptr<joining::JoiningState> joining_;
    std::unique_ptr<frmMain> w_;
    QString prog_, data_;

    void start()
    {
        QDir::setCurrent(prog_);
        m_ = std::make_unique<Module1>();
        joining_ = std::make_unique<joining::JoiningState>();
        w_ = std::make_unique<frmMain>(*m_, *platform_, prog_);
        WireJobs(*w_, *m_, *platform_, *joining_);
        w_->Form_Load(QString());
    }
    QString address() const { return S("ftps://127.0.0.1:%1/site/").arg(ftp_.port()); }
    QString site() const { return ftp_.root() + S("/site"); }
    QStringList htmlIn(const QString &dir) const { return QDir(dir).entryList({S("*.html")}, QDir::Files, QDir::Name); }
    void writeSettings(bool afterJoin)
    {
        publish::PublishSettings s;
        s.address = S("ftps://%1@127.0.0.1:%2/site/").arg(ftp_.user()).arg(ftp_.port());
        s.caFile = ftp_.certificate();
        s.afterJoin = afterJoin;
        publish::WritePublishSettings(m_->FilesDir, s);
    }
    QString keyringKey() const
    {
        return KeyringKey(
            publish::ParseAddress(S("ftps://%1@127.0.0.1:%2/site/").arg(ftp_.user()).arg(ftp_.port())).address);
    }
    // The last line of the data directory's log, and the stamp line before it.
    QStringList lastLogEntry() const
    {
        const QList<QByteArray> lines = textfile::splitLines(textfile::readAll(data_ + S("/Zorvik.log")));
        if (lines.size() < 2)
            return {};
        return {QString::fromLatin1(lines.at(lines.size() - 2)), QString::fromLatin1(lines.constLast())};
    }
    // One click on the bear; returns the joining window's message.
    QString joinWithTheBear()
    {
        QString message;
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            auto *joining = qobject_cast<frmGetMail *>(&window);
            QVERIFY(joining);
            QTest::mouseClick(joining->imgEasy, Qt::LeftButton);
            message = joining->lblMsg->text();
        });
        w_->mnuFileCreatePF->trigger();
        return message;
    }

private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        prog_ = QDir::toNativeSeparators(dir_->filePath(S("prog")));
        data_ = dir_->filePath(S("prog/D"));
        testfolders::copyExamples(QStringLiteral(ZORVIK_EXAMPLES), dir_->filePath(S("prog")), data_);
        platform_ = std::make_unique<FakePlatform>();
        serverDir_ = std::make_unique<QTemporaryDir>();
        QString why;
        QVERIFY2(ftp_.prepare(serverDir_->path(), true, why), qPrintable(why));
        QVERIFY2(ftp_.start(why), qPrintable(why));
    }
    void cleanup()
    {
        w_.reset();
        ftp_.stop();
        QDir::setCurrent(QDir::tempPath());
        serverDir_.reset();
        dir_.reset();
    }

    void entryComesLastBehindItsSeparator()
    {
        start();
        const QList<QAction *> entries = w_->mnuFile->actions();
        QCOMPARE(entries.constLast(), w_->mnuFilePublish);
        QVERIFY(entries.at(entries.size() - 2)->isSeparator());
        QCOMPARE(w_->mnuFilePublish->text(), S("P&ublish..."));
        QVERIFY(w_->mnuFilePublish->isEnabled());
    }

    // The dialog: tested, saved without the password (that goes to the keyring), published.
    void publishFromTheDialog()
    {
        platform_->keyringPresent = true;
        start();
        QString tested;
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            auto *dialog = qobject_cast<frmPublish *>(&window);
            QVERIFY(dialog);
            dialog->txtAddress->setText(address());
            dialog->txtUser->setText(ftp_.user());
            dialog->txtPassword->setText(QString::fromLatin1(ftp_.password()));
            dialog->txtCaFile->setText(ftp_.certificate());
            dialog->chkAfterJoin->setChecked(true);
            QTest::mouseClick(dialog->cmdTest, Qt::LeftButton);
            tested = dialog->lblMsg->text();
            QTest::mouseClick(dialog->cmdPublish, Qt::LeftButton);
        });
        w_->mnuFilePublish->trigger();
        QCOMPARE(tested, S("Connection works."));
        QCOMPARE(htmlIn(site()), htmlIn(data_));
        QVERIFY(!htmlIn(site()).isEmpty());
        QCOMPARE(platform_->lastText(),
                 S("published 1 of 1 page to ftps://publisher@127.0.0.1:%1/site/").arg(ftp_.port()));
        QCOMPARE(platform_->messages.constLast().icon, Platform::Icon::Information);
        const QStringList logged = lastLogEntry();
        QCOMPARE(logged.size(), 2);
        QVERIFY2(logged.constFirst().startsWith(S("=== ")), qPrintable(logged.constFirst()));
        QCOMPARE(logged.constLast(),
                 S("published 1 of 1 page to ftps://publisher@127.0.0.1:%1/site/").arg(ftp_.port()));
        QVERIFY(!textfile::readAll(data_ + S("/Zorvik.log")).contains(ftp_.password()));
        const QByteArray settings = textfile::readAll(publish::SettingsPath(m_->FilesDir));
        QVERIFY(!settings.contains(ftp_.password()));
        QVERIFY(settings.contains("AfterJoin=1\r\n"));
        QCOMPARE(platform_->keyring.value(keyringKey()), ftp_.password());

        // Opened again: the settings are back, the password stays in the keyring.
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            auto *dialog = qobject_cast<frmPublish *>(&window);
            QCOMPARE(dialog->txtAddress->text(), address());
            QCOMPARE(dialog->txtUser->text(), ftp_.user());
            QCOMPARE(dialog->txtPassword->text(), QString());
            QCOMPARE(dialog->txtPassword->placeholderText(), S("kept in the keyring"));
            QVERIFY(dialog->chkAfterJoin->isChecked());
            QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
        });
        w_->mnuFilePublish->trigger();
        QVERIFY(platform_->modalHandlers.isEmpty());
    }

    void addressWithPasswordRefused()
    {
        start();
        QString shown;
        platform_->modalHandlers.enqueue([&](QWidget &window) {
            auto *dialog = qobject_cast<frmPublish *>(&window);
            dialog->txtAddress->setText(S("ftps://me:secret@127.0.0.1/site/"));
            QTest::mouseClick(dialog->cmdSave, Qt::LeftButton);
            shown = dialog->lblMsg->text();
            QVERIFY(dialog->isVisible());
            dialog->reject();
        });
        w_->mnuFilePublish->trigger();
        QVERIFY(shown.contains(S("holds a password")));
        QVERIFY(!QFile::exists(publish::SettingsPath(m_->FilesDir)));
    }

    // With "Publish after each join" the bear's join ends with the pages on the server.
    void bearPublishesAfterTheJoin_data()
    {
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<bool>("answer");
        QTest::newRow("password in the keyring") << true << true;
        QTest::newRow("no keyring: asked") << false << true;
        QTest::newRow("no keyring: question cancelled") << false << false;
    }
    void bearPublishesAfterTheJoin()
    {
        QFETCH(bool, keyring);
        QFETCH(bool, answer);
        start();
        writeSettings(true);
        platform_->keyringPresent = keyring;
        if (keyring)
            platform_->keyring.insert(keyringKey(), ftp_.password());
        else if (answer)
            platform_->passwordAnswers.enqueue(ftp_.password());
        const QString message = joinWithTheBear();
        if (!answer) {
            QCOMPARE(message, S("A: 2 -> 5, B: 5 -> 2, not published"));
            QCOMPARE(htmlIn(site()), QStringList());
            return;
        }
        const QStringList pages = htmlIn(data_);
        QCOMPARE(pages.size(), 3); // the example page and the two pages just made
        QCOMPARE(message, S("A: 2 -> 5, B: 5 -> 2, published 3"));
        QCOMPARE(htmlIn(site()), pages);
        QCOMPARE(lastLogEntry().value(1),
                 S("published 3 of 3 pages to ftps://publisher@127.0.0.1:%1/site/").arg(ftp_.port()));
        QVERIFY(!textfile::readAll(data_ + S("/Zorvik.log")).contains(ftp_.password()));
        QCOMPARE(platform_->passwordPrompts.size(), keyring ? 0 : 1);
        QCOMPARE(textfile::readAll(site() + S("/czat-2026-12-14.html")),
                 textfile::readAll(data_ + S("/czat-2026-12-14.html")));
    }

    void bearWithoutPublishing()
    {
        start();
        writeSettings(false);
        QCOMPARE(joinWithTheBear(), S("A: 2 -> 5, B: 5 -> 2"));
        QCOMPARE(htmlIn(site()), QStringList());
    }

    void failureIsShownAndSaid()
    {
        start();
        writeSettings(true);
        platform_->keyringPresent = true;
        platform_->keyring.insert(keyringKey(), "wrong password");
        QCOMPARE(joinWithTheBear(), S("A: 2 -> 5, B: 5 -> 2, published 0 of 3 (failed)"));
        QCOMPARE(platform_->messages.constLast().icon, Platform::Icon::Warning);
        QVERIFY(platform_->lastText().startsWith(S("published 0 of 3 pages to ")));
        QVERIFY(!platform_->lastText().contains(S("wrong password")));
        const QString logged = lastLogEntry().value(1);
        QVERIFY2(logged.startsWith(
                     S("=! published 0 of 3 pages to ftps://publisher@127.0.0.1:%1/site/ (3 not sent); failed: ")
                         .arg(ftp_.port())),
                 qPrintable(logged));
        QVERIFY(!textfile::readAll(data_ + S("/Zorvik.log")).contains("wrong password"));
    }
};

QTEST_MAIN(TestFrmPublish)
#include "tst_frmpublish.moc"
