#pragma once
// Real servers for the publishing tests, started on 127.0.0.1 on a free high port
// in a folder of the test's own: OpenSSH's sshd with its internal SFTP server, and
// pyftpdlib's FTP server, plain or with TLS on a self-signed certificate. Run as
// root (as CI does), a server drops to the user nobody; otherwise it runs as the
// test's own user. sshd run by a user other than root can only let that same user
// log in, so the SFTP login is the server's own user with a key the test makes; for
// a login by password the test makes a user of its own (TestUser, root only).
#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

namespace testservers {

// The user the servers run as and its ids (-1: the test's own).
struct ServerUser {
    QString name;
    int uid = -1;
    int gid = -1;
};
ServerUser serverUser();
// Gives path (file or folder, not recursively) to the server's user, or to user.
void giveToServer(const QString &path);
void giveTo(const QString &path, const ServerUser &user);
// Runs a program and waits; false with its error output in why when it failed.
bool run(const QString &program, const QStringList &args, QString &why);

// A user of the system made for one test, with a password of this run only, removed
// again (with its group) by the destructor. sshd run by an unprivileged user checks
// a password through PAM, whose pam_unix asks the shadow file through its helper
// unix_chkpwd, which tells only the password of the process's own user: so the server
// runs as this user, and its login is this user. Only root can make one.
class TestUser {
public:
    TestUser() = default;
    TestUser(const TestUser &) = delete;
    TestUser &operator=(const TestUser &) = delete;
    ~TestUser() { remove(); }
    static bool possible() { return serverUser().uid >= 0; }
    // home: the user's home folder (not made).
    bool create(const QString &home, QString &why);
    void remove();
    const ServerUser &user() const { return user_; }
    QByteArray password() const { return password_; }

private:
    ServerUser user_;
    QByteArray password_;
};

// A small file system (tmpfs) mounted on a folder, for a server whose disk fills up.
// The mount is made in a mount namespace of the test process's own (unshare), so it
// is seen by the test and the servers it starts after, and by nothing else, and ends
// with the process at the latest. Only root (CAP_SYS_ADMIN) can make one.
class SmallDisk {
public:
    SmallDisk() = default;
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    ~SmallDisk() { unmount(); }
    // Mounts bytes of space on path (an existing empty folder), owned by owner.
    bool mount(const QString &path, qint64 bytes, const ServerUser &owner, QString &why);
    // Gives the mounted disk another size, its files kept: room made on the server.
    bool resize(qint64 bytes, QString &why);
    void unmount();

private:
    QString path_;
};

class ServerProcess {
public:
    ~ServerProcess() { stop(); }
    // Starts program (as the server's user, or as user) and waits until port takes connections.
    bool start(const QString &program, const QStringList &args, int port, QString &why);
    bool start(const QString &program, const QStringList &args, int port, const ServerUser &user, QString &why);
    // Kills the server and every process it started (sshd forks one per connection).
    void stop();
    bool running() const { return process_ && process_->state() != QProcess::NotRunning; }
    QByteArray output() const { return output_; }

private:
    std::unique_ptr<QProcess> process_;
    QByteArray output_;
};

class SshServer {
public:
    enum class Login {
        Key,                 // public keys only
        Password,            // passwords only (through PAM)
        KeyboardInteractive, // PAM's questions only, which a password answers
    };
    // Makes the host key, the user's key pair, authorized_keys and the configuration
    // in base. A login other than by key needs the user it runs as (TestUser).
    bool prepare(const QString &base, QString &why);
    bool prepare(const QString &base, Login login, const ServerUser &user, QString &why);
    bool start(QString &why);
    void stop() { process_.stop(); }

    QString user() const;
    int port() const { return port_; }
    // What sshd said (its log, -e), once it was stopped.
    QByteArray output() const { return process_.output(); }
    QString root() const { return base_ + QStringLiteral("/www"); } // the folder the tests publish to
    QString userKey() const { return base_ + QStringLiteral("/userkey"); }
    QString hostPublicKey() const { return base_ + QStringLiteral("/hostkey.pub"); }
    // Writes a known-hosts file naming this server's key, with the host name hashed
    // as Debian's OpenSSH writes it (HashKnownHosts yes).
    bool writeKnownHosts(const QString &path, QString &why) const;
    // The key's SHA256 fingerprint as ssh-keygen -l shows it.
    QString fingerprint() const;
    // A second host key pair, for a known-hosts file that names another key.
    bool makeOtherKey(QString &publicKeyPath, QString &why) const;

private:
    QString base_;
    int port_ = 0;
    ServerUser user_;
    ServerProcess process_;
};

class FtpServer {
public:
    // tls: explicit AUTH TLS required on commands and data, self-signed certificate.
    bool prepare(const QString &base, bool tls, QString &why);
    bool start(QString &why);
    void stop() { process_.stop(); }

    QString user() const { return QStringLiteral("publisher"); }
    QByteArray password() const { return password_; }
    int port() const { return port_; }
    QString root() const { return base_ + QStringLiteral("/www"); }
    QString certificate() const { return base_ + QStringLiteral("/cert.pem"); }

private:
    QString base_;
    bool tls_ = false;
    int port_ = 0;
    QByteArray password_;
    ServerProcess process_;
};

} // namespace testservers
