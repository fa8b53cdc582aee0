#include "TestServers.h"

#include "support/Loopback.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testservers {

// Only a process running as root gets a uid and gid filled in here, those of nobody. For any other
// process just the name is set, since its servers run under its own account; the rest of the code
// tests uid >= 0 to tell the two cases apart.
ServerUser serverUser()
{
    ServerUser user;
    if (::geteuid() != 0) {
        if (const passwd *pw = ::getpwuid(::geteuid()))
            user.name = QString::fromLocal8Bit(pw->pw_name);
        return user;
    }
    const passwd *pw = ::getpwnam("nobody");
    if (pw) {
        user.name = QStringLiteral("nobody");
        user.uid = static_cast<int>(pw->pw_uid);
        user.gid = static_cast<int>(pw->pw_gid);
    }
    return user;
}

void giveToServer(const QString &path)
{
    giveTo(path, serverUser());
}

// A negative uid means that there is no other user to hand the path to, so ownership stays as it
// is. A failed chown only warns.
void giveTo(const QString &path, const ServerUser &user)
{
    if (user.uid >= 0) {
        const QByteArray native = QFile::encodeName(path);
        if (::chown(native.constData(), static_cast<uid_t>(user.uid), static_cast<gid_t>(user.gid)) != 0)
            qWarning("chown %s failed", native.constData());
    }
}

bool run(const QString &program, const QStringList &args, QString &why)
{
    QProcess p;
    p.start(program, args);
    // A program that could not be started also ends up here, because waitForFinished() then
    // returns false; errorString() covers that case and standard error covers a program that ran
    // and failed.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = program + QStringLiteral(" failed: ") + p.errorString() + QLatin1Char(' ') +
              QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

namespace {

// The children of pid and theirs, from /proc.
QList<int> descendants(int pid)
{
    // The parent of each process is read once into parentOf, then the tree is walked level by
    // level from pid. pid itself is not put in the result by this walk's first step, only the
    // processes below it.
    QList<int> found;
    QList<int> parents{pid};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    QHash<int, int> parentOf;
    for (const QString &e : entries) {
        bool number = false;
        const int p = e.toInt(&number);
        if (!number)
            continue;
        // A process may end between the listing and this open; it is then skipped.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name stands in parentheses and may itself hold blanks or a closing
        // parenthesis, so the last one is the only sure end. From "42 (a) b) S 7 ..." the text
        // after it splits into "S", "7" and so on, which puts the parent's pid at index 1.
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1)
            parentOf.insert(p, fields.at(1).toInt());
    }
    while (!parents.isEmpty()) {
        const int parent = parents.takeFirst();
        for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
            // The entries are read one after another while processes come and go, so the
            // contains() check keeps a pid from being queued twice and the loop from running
            // forever.
            if (it.value() == parent && !found.contains(it.key())) {
                found.append(it.key());
                parents.append(it.key());
            }
        }
    }
    return found;
}

} // namespace

bool TestUser::create(const QString &home, QString &why)
{
    // An object keeps track of one account at a time, so an earlier one is deleted before its name
    // and password are overwritten.
    remove();
    if (!possible()) {
        why = QStringLiteral("only root can make a user");
        return false;
    }
    // Short enough for every tool, and of this process so that two runs do not meet.
    const QString name = QStringLiteral("zorvik-pw%1").arg(::getpid());
    QProcess add;
    add.start(QStringLiteral("/usr/sbin/useradd"),
              {QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"), home,
               QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), QStringLiteral("--user-group"), name});
    if (!add.waitForFinished(30000) || add.exitStatus() != QProcess::NormalExit ||
        (add.exitCode() != 0 && add.exitCode() != 9)) { // 9: left by a run that was killed
        why = QStringLiteral("useradd failed: ") + QString::fromLocal8Bit(add.readAllStandardError());
        return false;
    }
    // useradd chooses the ids itself, and an account that already existed has its own, so both are
    // looked up by name.
    const passwd *pw = ::getpwnam(QFile::encodeName(name).constData());
    if (!pw) {
        why = QStringLiteral("useradd made no user ") + name;
        return false;
    }
    // Recorded before the password is set, so that remove() can still delete the account if
    // chpasswd fails.
    user_ = {name, static_cast<int>(pw->pw_uid), static_cast<int>(pw->pw_gid)};
    // Each number in base 36 has at most 13 characters from 0-9 and a-z, so the password has at
    // most 26 and never contains the colon or line end that chpasswd's "name:password" input uses
    // as separators.
    password_ = QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
                QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    // On chpasswd's input, never on a command line.
    QProcess set;
    set.start(QStringLiteral("/usr/sbin/chpasswd"), QStringList());
    if (!set.waitForStarted(10000)) {
        why = QStringLiteral("chpasswd did not start");
        return false;
    }
    set.write(QFile::encodeName(name) + ':' + password_ + '\n');
    // chpasswd reads until the end of its input and would keep waiting if the channel stayed open.
    set.closeWriteChannel();
    if (!set.waitForFinished(30000) || set.exitStatus() != QProcess::NormalExit || set.exitCode() != 0) {
        why = QStringLiteral("chpasswd failed: ") + QString::fromLocal8Bit(set.readAllStandardError());
        return false;
    }
    return true;
}

void TestUser::remove()
{
    if (user_.name.isEmpty())
        return;
    QString why;
    if (!run(QStringLiteral("/usr/sbin/userdel"), {user_.name}, why))
        qWarning("%s", qPrintable(why));
    // Forgotten even when userdel failed, so a later call does not try the same account again.
    user_ = ServerUser();
    password_.clear();
}

bool SmallDisk::mount(const QString &path, qint64 bytes, const ServerUser &owner, QString &why)
{
    unmount();
    if (::geteuid() != 0) {
        why = QStringLiteral("only root can mount a file system");
        return false;
    }
    // Once for the process: its own mounts from here on, none of them shared with the system's.
    static const int unshared = [] {
        // The static keeps the outcome, 0 or an errno, so a failure is reported on later calls
        // without another try. Processes started afterwards inherit the new namespace and see the
        // tmpfs too.
        if (::unshare(CLONE_NEWNS) != 0)
            return errno;
        // A new namespace copies the mounts with their propagation settings. Unless the whole tree
        // is made private, a mount made under a shared one would also appear outside.
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : errno;
    }();
    if (unshared != 0) {
        why =
            QStringLiteral("no mount namespace of the test's own: ") + QString::fromLocal8Bit(std::strerror(unshared));
        return false;
    }
    // For 1048576 bytes and an owner with uid and gid 65534 this gives
    // "size=1048576,mode=0755,uid=65534,gid=65534". The root of the tmpfs then belongs to the
    // owner from the start, without a chown.
    QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (owner.uid >= 0)
        options += ",uid=" + QByteArray::number(owner.uid) + ",gid=" + QByteArray::number(owner.gid);
    if (::mount("zorvik-test", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        why = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Set only after success, so unmount() has nothing to undo when mounting failed.
    path_ = path;
    return true;
}

// Changes the limit of the mounted tmpfs in place, keeping its files; it needs a successful
// mount() before it. The kernel refuses a size below what is already in use. The flags are
// repeated because a remount replaces the old ones.
bool SmallDisk::resize(qint64 bytes, QString &why)
{
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount(nullptr, QFile::encodeName(path_).constData(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        why = QStringLiteral("cannot resize the tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

void SmallDisk::unmount()
{
    if (path_.isEmpty())
        return;
    // MNT_DETACH takes the mount out of the tree at once even if a process still has files open
    // there; the file system itself goes when the last of them is closed.
    if (::umount2(QFile::encodeName(path_).constData(), MNT_DETACH) != 0)
        qWarning("cannot unmount %s", qPrintable(path_));
    path_.clear();
}

bool ServerProcess::start(const QString &program, const QStringList &args, int port, QString &why)
{
    return start(program, args, port, serverUser(), why);
}

bool ServerProcess::start(const QString &program, const QStringList &args, int port, const ServerUser &user,
                          QString &why)
{
    stop();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    if (user.uid >= 0) {
        // setpriv replaces itself with the program, so the pid QProcess knows is the server's own.
        // The "--" keeps the server's options from being read as setpriv's, and --clear-groups
        // drops the supplementary groups of root.
        QStringList dropped{QStringLiteral("--reuid=%1").arg(user.uid), QStringLiteral("--regid=%1").arg(user.gid),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), program};
        process_->start(QStringLiteral("/usr/bin/setpriv"), dropped + args);
    } else {
        process_->start(program, args);
    }
    if (!process_->waitForStarted(10000)) {
        why = program + QStringLiteral(" did not start: ") + process_->errorString();
        return false;
    }
    const QDeadlineTimer deadline(20000);
    // Each round tries the port first and then waits up to 100 ms for the process to end, which
    // also paces the loop. After 20 seconds the start counts as failed, but the process keeps
    // running until stop().
    while (!deadline.hasExpired()) {
        if (loopback::accepts(port))
            return true;
        // The state is checked first because waitForFinished() returns false for a process that
        // has already ended.
        if (process_->state() == QProcess::NotRunning || process_->waitForFinished(100)) {
            output_ += process_->readAll();
            why = program + QStringLiteral(" ended: ") + QString::fromLocal8Bit(output_);
            return false;
        }
    }
    why = program + QStringLiteral(" did not listen on port %1").arg(port);
    return false;
}

void ServerProcess::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        const int pid = static_cast<int>(process_->processId());
        // The descendants are looked up while the server still lives: once it is dead its children
        // get another parent, and the link from pid to them is lost.
        for (const int child : descendants(pid))
            ::kill(child, SIGKILL);
        process_->kill();
        process_->waitForFinished(10000);
    }
    // Whatever the server printed last must be read before the QProcess is destroyed.
    output_ += process_->readAll();
    process_.reset();
}

bool SshServer::prepare(const QString &base, QString &why)
{
    return prepare(base, Login::Key, serverUser(), why);
}

// Makes the host key and the user's key, allows the latter to log in, and writes an sshd_config
// that permits only the chosen kind of login. The base folder should hold no keys yet: ssh-keygen
// asks before it overwrites one, and QFile::copy() does not replace an existing file.
bool SshServer::prepare(const QString &base, Login login, const ServerUser &user, QString &why)
{
    base_ = base;
    user_ = user;
    // The server's user walks into the test's folder.
    ::chmod(QFile::encodeName(base).constData(), 0755);
    QDir(base).mkpath(QStringLiteral("www"));
    giveTo(root(), user_);
    if (!run(QStringLiteral("ssh-keygen"),
             {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
              QStringLiteral("-f"), base + QStringLiteral("/hostkey")},
             why) ||
        !run(QStringLiteral("ssh-keygen"),
             {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
              QStringLiteral("-f"), userKey()},
             why))
        return false;
    // ssh-keygen leaves a private key readable by its owner alone, so sshd running as another user
    // could not load it. The user's private key is not handed over, since the client side needs
    // it.
    giveTo(base + QStringLiteral("/hostkey"), user_);
    QFile::copy(userKey() + QStringLiteral(".pub"), base + QStringLiteral("/authorized_keys"));
    giveTo(base + QStringLiteral("/authorized_keys"), user_);
    port_ = loopback::freePort();
    // Not root: no privilege separation; PAM for its account check, which the locked
    // account nobody passes (sshd's own check reads a shadow file it cannot), and for
    // a password, which PAM checks for the server's own user only. One way in a
    // server, so that a login shows which way worked.
    const auto yesNo = [](bool on) -> QByteArray { return on ? "yes" : "no"; };
    // Login::Password, for example, turns PasswordAuthentication to yes and the other two to no.
    // StrictModes is off because sshd would otherwise check the owner and modes of the key file
    // and the folders above it. internal-sftp is served by sshd itself, with no separate program
    // to find.
    const QByteArray config = "Port " + QByteArray::number(port_) +
                              "\nListenAddress 127.0.0.1\n"
                              "HostKey " +
                              QFile::encodeName(base) +
                              "/hostkey\n"
                              "PidFile none\n"
                              "UsePAM yes\n"
                              "StrictModes no\n"
                              "AuthorizedKeysFile " +
                              QFile::encodeName(base) +
                              "/authorized_keys\n"
                              "PubkeyAuthentication " +
                              yesNo(login == Login::Key) +
                              "\n"
                              "PasswordAuthentication " +
                              yesNo(login == Login::Password) +
                              "\n"
                              "KbdInteractiveAuthentication " +
                              yesNo(login == Login::KeyboardInteractive) +
                              "\n"
                              "PrintMotd no\n"
                              "Subsystem sftp internal-sftp\n";
    QFile file(base + QStringLiteral("/sshd_config"));
    // A short write counts as a failure too, as sshd would otherwise start with only part of its
    // settings.
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        why = QStringLiteral("cannot write sshd_config");
        return false;
    }
    file.close();
    giveTo(file.fileName(), user_);
    return true;
}

bool SshServer::start(QString &why)
{
    // -D keeps sshd in the foreground; as a daemon it would leave the process being watched, and
    // the start would look like an exit. -e sends its log to standard error, which ends up in the
    // collected output. port_ must be the one prepare() wrote into the configuration.
    return process_.start(
        QStringLiteral("/usr/sbin/sshd"),
        {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), base_ + QStringLiteral("/sshd_config")},
        port_, user_, why);
}

QString SshServer::user() const
{
    return user_.name;
}

bool SshServer::writeKnownHosts(const QString &path, QString &why) const
{
    QFile pub(hostPublicKey());
    if (!pub.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("no host key");
        return false;
    }
    // A public key line holds the type, the key and a comment; only the first two belong in
    // known_hosts.
    const QList<QByteArray> fields = pub.readAll().trimmed().split(' ');
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        why = QStringLiteral("cannot write ") + path;
        return false;
    }
    out.write("[127.0.0.1]:" + QByteArray::number(port_) + ' ' + fields.value(0) + ' ' + fields.value(1) + '\n');
    out.close();
    // -H replaces the host name with its hash and keeps the earlier content in a file ending in
    // .old, which is removed below so that no readable copy stays behind.
    if (!run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-H"), QStringLiteral("-f"), path},
             why))
        return false;
    QFile::remove(path + QStringLiteral(".old"));
    return true;
}

QString SshServer::fingerprint() const
{
    QProcess p;
    p.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-f"), hostPublicKey()});
    p.waitForFinished(10000);
    // ssh-keygen prints the key length, the fingerprint, the comment and the type. Section 1 of
    // "256 SHA256:abc name (ED25519)" is "SHA256:abc"; with no output the result is empty.
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 1, 1);
}

// The key is made once and reused by later calls. Neither the configuration nor authorized_keys
// mentions it. publicKeyPath is set even when making the key fails.
bool SshServer::makeOtherKey(QString &publicKeyPath, QString &why) const
{
    const QString path = base_ + QStringLiteral("/otherkey");
    publicKeyPath = path + QStringLiteral(".pub");
    return QFile::exists(publicKeyPath) || run(QStringLiteral("ssh-keygen"),
                                               {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                QStringLiteral("-N"), QString(), QStringLiteral("-f"), path},
                                               why);
}

namespace {

// Takes exactly six arguments, in the order FtpServer::start() passes them; an empty certificate
// path selects plain FTP. With a certificate, both the control and the data channel must use TLS.
// The data handler reports itself readable during a handshake, but otherwise not until it is
// initialized or receiving, so early bytes from the client stay in the socket.
const char kFtpScript[] = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler, TLS_DTPHandler
from pyftpdlib.servers import FTPServer
port, root, user, password_file, cert, key = sys.argv[1:7]
with open(password_file) as f:
    password = f.read().strip()
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm='elradfmwMT')
if cert:
    handler = TLS_FTPHandler
    from OpenSSL import SSL
    context = SSL.Context(SSL.TLS_SERVER_METHOD)
    context.use_certificate_chain_file(cert)
    context.use_privatekey_file(key)
    # Clients resume the command channel's TLS session on the data channel.
    context.set_session_id(b'zorvik-test')
    handler.ssl_context = context

    class DataHandler(TLS_DTPHandler):
        # pyftpdlib takes a data connection that speaks before the transfer command
        # for a closed one; libcurl begins its TLS handshake right after connecting.
        def readable(self):
            if self._ssl_accepting or self._ssl_want_read:
                return True
            if not self.receive and not self._initialized:
                return False
            return super().readable()

    handler.dtp_handler = DataHandler
    handler.tls_control_required = True
    handler.tls_data_required = True
else:
    handler = FTPHandler
handler.authorizer = authorizer
server = FTPServer(('127.0.0.1', int(port)), handler)
server.serve_forever()
)";

} // namespace

bool FtpServer::prepare(const QString &base, bool tls, QString &why)
{
    base_ = base;
    tls_ = tls;
    ::chmod(QFile::encodeName(base).constData(), 0755);
    QDir(base).mkpath(QStringLiteral("www"));
    giveToServer(root());
    // A password of this run only, handed over in a file only the server's user reads.
    password_ = QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
                QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    const QString passwordFile = base + QStringLiteral("/password");
    QFile pw(passwordFile);
    // The permissions are narrowed before the password is written, so it never lies in a file that
    // others can read.
    if (!pw.open(QIODevice::WriteOnly) || !pw.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        why = QStringLiteral("cannot write the password file");
        return false;
    }
    pw.write(password_ + '\n');
    pw.close();
    giveToServer(passwordFile);
    QFile script(base + QStringLiteral("/ftpserver.py"));
    if (!script.open(QIODevice::WriteOnly)) {
        why = QStringLiteral("cannot write the server script");
        return false;
    }
    script.write(kFtpScript);
    script.close();
    if (tls) {
        if (!run(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), base + QStringLiteral("/key.pem"),
                  QStringLiteral("-out"), certificate(), QStringLiteral("-days"), QStringLiteral("2"),
                  QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                  QStringLiteral("subjectAltName=IP:127.0.0.1")},
                 why))
            return false;
        giveToServer(base + QStringLiteral("/key.pem"));
    }
    port_ = loopback::freePort();
    return true;
}

bool FtpServer::start(QString &why)
{
    // Without TLS the last two arguments are passed as empty strings, not left out, because the
    // script unpacks six values and would fail on fewer. The overload without a user runs the
    // script as serverUser(), the same account prepare() gave the files to.
    return process_.start(QStringLiteral("/usr/bin/python3"),
                          {base_ + QStringLiteral("/ftpserver.py"), QString::number(port_), root(), user(),
                           base_ + QStringLiteral("/password"), tls_ ? certificate() : QString(),
                           tls_ ? base_ + QStringLiteral("/key.pem") : QString()},
                          port_, why);
}

} // namespace testservers
