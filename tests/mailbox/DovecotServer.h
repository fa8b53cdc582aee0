#pragma once
// A real Dovecot IMAP server for the tests and the benchmark, on 127.0.0.1 at free
// high ports (imaps, and imap with STARTTLS), living wholly in a directory of the
// caller: its configuration, a self-signed certificate for localhost made with
// openssl, a passwd-file with one user and a password made up at run time, the
// user's Maildir, the server's sockets, state and log, all in a temporary directory
// of its own. It never runs as root: run by root (as in CI) it is started as nobody
// (with setpriv), and its directory is given to nobody.
// Folders are Maildir++ with "/" as the separator the client sees.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <QTemporaryDir>

#include <memory>

class DovecotServer {
public:
    DovecotServer();
    ~DovecotServer();
    DovecotServer(const DovecotServer &) = delete;
    DovecotServer &operator=(const DovecotServer &) = delete;

    // Starts the server (making its files the first time) and waits until it answers.
    // Returns an empty text, or what went wrong.
    QString start();
    // Stops it (SIGTERM: the server ends its sessions) and waits until it has gone.
    void stop();
    bool running() const;

    const QString user = QStringLiteral("zorvik");
    QByteArray password() const { return password_; }
    QString caFile() const;
    int imapsPort() const { return imapsPort_; }
    int imapPort() const { return imapPort_; }
    QString log() const;

    // Puts a message into a folder as a delivery agent would (Maildir new/); the folder
    // is its Maildir++ directory name ("" for INBOX, ".Archiwum.Czat" for a folder),
    // made when missing. flags, when given, delivers it as read already ("S"), flagged
    // ("F") and so on.
    void deliver(const QByteArray &message, const QString &folder = QString(), const QByteArray &flags = {});
    // Every message file of a folder with its flags ("" for none): name without the
    // flags part, a tab, the flags; sorted.
    QStringList messageFlags(const QString &folder = QString()) const;
    // Takes every permission from the last message delivered, so that the server
    // cannot read it (and will not give it).
    void spoilLastDelivered();
    // Gives INBOX a new UIDVALIDITY, as a server does after rebuilding its index: the
    // server is stopped, the folder's UID list gets a new validity, the server started.
    QString renewUidValidity();

private:
    QString path(const QString &name) const;
    QString maildir(const QString &folder) const;
    void handOver(const QString &file) const; // to the server's user when run by root
    QString prepare();

    QTemporaryDir temp_;
    QString dir_;
    QByteArray password_;
    int imapsPort_ = 0;
    int imapPort_ = 0;
    int delivered_ = 0;
    QString lastDelivered_;
    bool prepared_ = false;
    std::unique_ptr<QProcess> process_;
};
