#pragma once
// Asks for a mailbox (an mbox file or a Maildir directory) or a saved mail file:
// a path box offered with the remembered mailbox, buttons that browse for a file or
// a folder, OK and Cancel. The answer is the path box, without its outer blanks,
// when the window was closed with OK.
//
// With offerServer(), a folder of a mail server may be chosen instead: the server's
// address (imaps://HOST[:PORT], imap://HOST[:PORT] for STARTTLS, or a bare HOST for
// imaps), the user, the password (hidden; left empty, the keyring's is used), the
// folder (INBOX when empty), an optional CA file for a server with a certificate of
// its own, and "Test connection". The answer is then the folder's address.
#include "mailbox/ImapAddress.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmMailSource : public QDialog {
    Q_OBJECT
public:
    frmMailSource(const QString &caption, const QString &prompt, const QString &offer, QWidget *parent = nullptr);

    QLabel *lblPrompt;
    QRadioButton *optFile = nullptr;
    QLineEdit *txtPath;
    QPushButton *cmdFile;
    QPushButton *cmdFolder;
    QRadioButton *optServer = nullptr;
    QLineEdit *txtServer = nullptr;
    QLineEdit *txtUser = nullptr;
    QLineEdit *txtPassword = nullptr;
    QLineEdit *txtFolder = nullptr;
    QLineEdit *txtCaFile = nullptr;
    QPushButton *cmdTest = nullptr;
    QLabel *lblTest = nullptr;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

    // Adds the server choice, filled from the offer when it is a server address (and
    // chosen then) and from the CA file remembered with it. test is called by "Test
    // connection" with the address and the typed password and gives the text to show.
    void offerServer(const QString &caFile,
                     std::function<QString(const mailbox::ImapAddress &, const QByteArray &)> test);

    // The path box, or the server folder's address when the server is chosen.
    QString path() const;
    bool serverChosen() const;
    // The server folder from the boxes; nullopt with the problem when they do not make one.
    std::optional<mailbox::ImapAddress> server(QString &problem) const;
    QByteArray typedPassword() const;
    QString caFile() const;

private:
    QString offer_; // offerServer fills the server boxes from it
    std::function<QString(const mailbox::ImapAddress &, const QByteArray &)> test_;
};
