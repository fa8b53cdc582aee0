/*
 * Lets the user name a mailbox by path or, once offerServer() has been called, by the boxes of a
 * mail server. The constructor builds the path part and leaves grid rows free, which offerServer()
 * fills; until then the server widgets are null, and the methods that read them check for that.
 * server() is the one place where the boxes become an address: the OK button, the connection test
 * and path() all go through it, so they judge the input alike.
 */
#include "mailbox/frmMailSource.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

frmMailSource::frmMailSource(const QString &caption, const QString &prompt, const QString &offer, QWidget *parent)
    : QDialog(parent), offer_(offer)
{
    setWindowTitle(caption);
    lblPrompt = new QLabel(prompt, this);
    lblPrompt->setWordWrap(true);
    // A server address is no path, so the path box stays empty for one; offer_ keeps it for
    // offerServer().
    txtPath = new QLineEdit(mailbox::isImapAddress(offer) ? QString() : offer, this);
    txtPath->setMinimumWidth(420);
    cmdFile = new QPushButton(QStringLiteral("&File..."), this);
    cmdFolder = new QPushButton(QStringLiteral("F&older..."), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lblPrompt, 0, 0, 1, 3);
    // Row 1 and rows 3 to 6 are left for offerServer(), and the buttons in row 20 stay below
    // whatever it adds.
    layout->addWidget(txtPath, 2, 0);
    layout->addWidget(cmdFile, 2, 1);
    layout->addWidget(cmdFolder, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 20, 0, 1, 3);

    connect(cmdOK, &QPushButton::clicked, this, [this] {
        QString problem;
        // An incomplete server choice keeps the window open and shows the reason. lblTest exists
        // here, since serverChosen() is true only after offerServer() has made both.
        if (serverChosen() && !server(problem)) {
            lblTest->setText(problem);
            return;
        }
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdFile, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), txtPath->text());
        // A cancelled browse gives an empty string, and the path already there is kept.
        if (!chosen.isEmpty())
            txtPath->setText(chosen);
    });
    connect(cmdFolder, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, windowTitle(), txtPath->text());
        if (!chosen.isEmpty())
            txtPath->setText(chosen);
    });
}

void frmMailSource::offerServer(const QString &caFile,
                                std::function<QString(const mailbox::ImapAddress &, const QByteArray &)> test)
{
    // Kept for the test button, which calls it without a check, so it must hold a function.
    test_ = std::move(test);
    // The cast relies on the constructor having set a QGridLayout.
    auto *layout = static_cast<QGridLayout *>(this->layout());
    // Radio buttons with the same parent exclude each other, so checking one clears the other
    // without further code.
    optFile = new QRadioButton(QStringLiteral("Mailbox &file or folder (mail program):"), this);
    optServer = new QRadioButton(QStringLiteral("Mail &server (IMAP, webmail):"), this);
    txtServer = new QLineEdit(this);
    txtServer->setPlaceholderText(QStringLiteral("imaps://mail.example.pl"));
    txtUser = new QLineEdit(this);
    txtPassword = new QLineEdit(this);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setPlaceholderText(QStringLiteral("(kept in the keyring)"));
    txtFolder = new QLineEdit(this);
    txtFolder->setPlaceholderText(QStringLiteral("INBOX"));
    txtCaFile = new QLineEdit(caFile, this);
    txtCaFile->setPlaceholderText(QStringLiteral("(the system's certificate authorities)"));
    cmdTest = new QPushButton(QStringLiteral("&Test connection"), this);
    lblTest = new QLabel(this);
    lblTest->setWordWrap(true);

    layout->addWidget(optFile, 1, 0, 1, 3);
    layout->addWidget(optServer, 3, 0, 1, 3);
    auto *form = new QGridLayout;
    const auto row = [&](int r, const QString &label, QWidget *box) {
        auto *l = new QLabel(label, this);
        // The buddy makes the letter marked with & in the label move the focus to the box.
        l->setBuddy(box);
        form->addWidget(l, r, 0);
        form->addWidget(box, r, 1);
    };
    row(0, QStringLiteral("&Address:"), txtServer);
    row(1, QStringLiteral("&User:"), txtUser);
    row(2, QStringLiteral("&Password:"), txtPassword);
    row(3, QStringLiteral("Fol&der:"), txtFolder);
    row(4, QStringLiteral("&CA file:"), txtCaFile);
    layout->addLayout(form, 4, 0, 1, 3);
    layout->addWidget(cmdTest, 5, 0, 1, 1, Qt::AlignLeft);
    layout->addWidget(lblTest, 6, 0, 1, 3);

    QString problem;
    const std::optional<mailbox::ImapAddress> offered =
        mailbox::isImapAddress(offer_) ? mailbox::parseImapAddress(offer_, problem) : std::nullopt;
    if (offered) {
        QString host = offered->host.contains(QLatin1Char(':')) ? QLatin1Char('[') + offered->host + QLatin1Char(']')
                                                                : offered->host;
        txtServer->setText((offered->implicitTls ? QStringLiteral("imaps://") : QStringLiteral("imap://")) + host +
                           QLatin1Char(':') + QString::number(offered->port));
        txtUser->setText(offered->user);
        txtFolder->setText(offered->folder);
        optServer->setChecked(true);
    } else {
        optFile->setChecked(true);
    }

    // Typing into a box chooses the option that the box belongs to.
    const auto choose = [](QRadioButton *option) { return [option] { option->setChecked(true); }; };
    connect(txtPath, &QLineEdit::textEdited, this, choose(optFile));
    for (QLineEdit *box : {txtServer, txtUser, txtPassword, txtFolder, txtCaFile})
        connect(box, &QLineEdit::textEdited, this, choose(optServer));
    connect(cmdTest, &QPushButton::clicked, this, [this] {
        // A test is about the server, so it selects that option even when the path was chosen
        // before.
        optServer->setChecked(true);
        QString why;
        const std::optional<mailbox::ImapAddress> address = server(why);
        lblTest->setText(address ? test_(*address, typedPassword()) : why);
    });
}

bool frmMailSource::serverChosen() const
{
    return optServer && optServer->isChecked();
}

std::optional<mailbox::ImapAddress> frmMailSource::server(QString &problem) const
{
    // Without the server boxes there is no address, and problem is left as it was.
    if (!txtServer)
        return std::nullopt;
    QString where = txtServer->text().trimmed();
    while (where.endsWith(QLatin1Char('/')))
        where.chop(1);
    if (!mailbox::isImapAddress(where))
        where.prepend(QStringLiteral("imaps://"));
    if (where.contains(QLatin1Char('@')) || where.indexOf(QLatin1Char('/'), 8) >= 0) {
        problem = QStringLiteral("Give the server as imaps://HOST or imaps://HOST:PORT; the user and the folder "
                                 "have boxes of their own");
        return std::nullopt;
    }
    const QString user = txtUser->text().trimmed();
    if (user.isEmpty()) {
        problem = QStringLiteral("No user name");
        return std::nullopt;
    }
    // The index just after "://": 8 for imaps, 7 for imap. The user goes in there percent-encoded,
    // so that the "@" in "a@b" becomes "%40" and does not end the user part early.
    const int scheme = static_cast<int>(where.indexOf(QStringLiteral("://"))) + 3;
    where.insert(scheme, QString::fromLatin1(QUrl::toPercentEncoding(user)) + QLatin1Char('@'));
    std::optional<mailbox::ImapAddress> address = mailbox::parseImapAddress(where, problem);
    // The folder is set on the parsed address as typed, so it needs no encoding; an empty box
    // leaves the folder that the parser gave.
    if (address && !txtFolder->text().trimmed().isEmpty())
        address->folder = txtFolder->text().trimmed();
    return address;
}

QString frmMailSource::path() const
{
    if (serverChosen()) {
        QString problem;
        const std::optional<mailbox::ImapAddress> address = server(problem);
        // Empty when the boxes make no address; the reason is dropped here, as the OK button has
        // already shown it.
        return address ? address->text() : QString();
    }
    return txtPath->text().trimmed();
}

QByteArray frmMailSource::typedPassword() const
{
    return txtPassword ? txtPassword->text().toUtf8() : QByteArray();
}

QString frmMailSource::caFile() const
{
    return txtCaFile ? txtCaFile->text().trimmed() : QString();
}
