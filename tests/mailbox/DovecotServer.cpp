#include "DovecotServer.h"

#include "support/Loopback.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

bool asRoot()
{
    return ::geteuid() == 0;
}

// The user the server runs as, and its group.
QString serverUser()
{
    if (asRoot())
        return QStringLiteral("nobody");
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// Falls back to 65534 if there is no user nobody, and to the bare number if the group has no name.
// Both the configuration and setpriv get this value, so they agree on the group.
QString serverGroup()
{
    gid_t gid = ::getegid();
    if (asRoot()) {
        const passwd *pw = ::getpwnam("nobody");
        gid = pw ? pw->pw_gid : 65534;
    }
    const group *gr = ::getgrgid(gid);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

// True only if all bytes were written and flushed; an existing file is cut to nothing first.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// Returns an empty string on success and a message otherwise, as prepare() and start() do. A
// program that cannot be started also ends up here, because waitForFinished() is then false.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString();
}

} // namespace

DovecotServer::DovecotServer() : temp_(QDir::tempPath() + QStringLiteral("/zorvik-dovecot-XXXXXX"))
{
    dir_ = temp_.path();
    static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // sizeof counts the closing NUL of the array, so one is taken off to keep it out of the
    // password. The letters hold no colon, which separates the fields in the passwd-file.
    for (int i = 0; i < 24; ++i)
        password_ += letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
}

DovecotServer::~DovecotServer()
{
    // The body runs before the members are destroyed, so the server is down before its directory
    // goes away with temp_.
    stop();
}

QString DovecotServer::path(const QString &name) const
{
    return QDir(dir_).filePath(name);
}

// The certificate is self-signed, so the file the server presents is also the CA file a client
// needs to verify it.
QString DovecotServer::caFile() const
{
    return path(QStringLiteral("cert.pem"));
}

QString DovecotServer::log() const
{
    QFile f(path(QStringLiteral("dovecot.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Must agree with mail_location in the configuration. An empty folder gives the inbox itself, and
// callers also pass plain file names such as dovecot-uidlist.
QString DovecotServer::maildir(const QString &folder) const
{
    return path(QStringLiteral("mail/") + user + QStringLiteral("/Maildir/") + folder);
}

void DovecotServer::handOver(const QString &file) const
{
    if (!asRoot())
        return;
    const passwd *pw = ::getpwnam("nobody");
    // The result is stored only to quiet the compiler's warning about ignoring what chown returns.
    if (pw) [[maybe_unused]]
        const int ignored = ::chown(QFile::encodeName(file).constData(), pw->pw_uid, pw->pw_gid);
}

QString DovecotServer::prepare()
{
    if (!temp_.isValid())
        return QStringLiteral("no temporary directory");
    QDir d(dir_);
    for (const char *sub : {"base", "state", "mail"})
        d.mkpath(QLatin1String(sub));
    QString problem =
        run(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), path(QStringLiteral("key.pem")), QStringLiteral("-out"), caFile(),
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
    if (!problem.isEmpty())
        return problem;
    if (!writeFile(path(QStringLiteral("passwd")), user.toUtf8() + ":{PLAIN}" + password_ + '\n'))
        return QStringLiteral("cannot write the passwd-file");
    imapsPort_ = loopback::freePort();
    imapPort_ = loopback::freePort();
    const QString runAs = serverUser();
    const QString group = serverGroup();
    // The empty chroot settings are there because a server without root rights cannot change its
    // root. "%u" is not a number, so arg() leaves it for Dovecot to replace with the user name.
    // The imap port offers no login before STARTTLS, while the imaps port speaks TLS from the
    // start.
    const QString config = QStringLiteral(R"(protocols = imap
listen = 127.0.0.1
base_dir = %1/base
state_dir = %1/state
log_path = %1/dovecot.log
info_log_path = %1/dovecot.log
default_internal_user = %2
default_internal_group = %3
default_login_user = %2
ssl = required
ssl_cert = <%1/cert.pem
ssl_key = <%1/key.pem
disable_plaintext_auth = yes
auth_mechanisms = plain login
auth_failure_delay = 0
passdb {
  driver = passwd-file
  args = scheme=PLAIN %1/passwd
}
userdb {
  driver = static
  args = uid=%2 gid=%3 home=%1/mail/%u
}
mail_location = maildir:%1/mail/%u/Maildir
mail_fsync = never
namespace inbox {
  inbox = yes
  separator = /
}
service anvil {
  chroot =
}
service imap-login {
  chroot =
  inet_listener imap {
    port = %4
  }
  inet_listener imaps {
    port = %5
    ssl = yes
  }
}
)")
                               .arg(dir_, runAs, group)
                               .arg(imapPort_)
                               .arg(imapsPort_);
    if (!writeFile(path(QStringLiteral("dovecot.conf")), config.toUtf8()))
        return QStringLiteral("cannot write the configuration");
    d.mkpath(maildir(QStringLiteral("cur")));
    d.mkpath(maildir(QStringLiteral("new")));
    d.mkpath(maildir(QStringLiteral("tmp")));
    // This comes last so that everything made above changes owner in one go. Files added later
    // need handOver().
    if (asRoot()) {
        problem = run(QStringLiteral("chown"), {QStringLiteral("-R"), runAs + QLatin1Char(':') + group, dir_});
        if (!problem.isEmpty())
            return problem;
    }
    prepared_ = true;
    return QString();
}

QString DovecotServer::start()
{
    if (!prepared_) {
        const QString problem = prepare();
        if (!problem.isEmpty())
            return problem;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    const QStringList dovecot{QStringLiteral("/usr/sbin/dovecot"), QStringLiteral("-F"), QStringLiteral("-c"),
                              path(QStringLiteral("dovecot.conf"))};
    // setpriv replaces itself with dovecot, and -F keeps that in the foreground, so process_ holds
    // the id of the server itself. stop() relies on this to find its children.
    if (asRoot())
        process_->start(QStringLiteral("setpriv"),
                        QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=") + serverGroup(),
                                    QStringLiteral("--clear-groups")} +
                            dovecot);
    else
        process_->start(dovecot.constFirst(), dovecot.mid(1));
    if (!process_->waitForStarted(10000))
        return QStringLiteral("dovecot did not start: ") + process_->errorString();
    // Up to 200 rounds with a wait of 50 ms, so about ten seconds plus the connection attempts.
    // The wait also notices a server that has exited and ends the loop at once.
    for (int i = 0; i < 200; ++i) {
        if (loopback::accepts(imapsPort_) && loopback::accepts(imapPort_))
            return QString();
        if (process_->waitForFinished(50))
            break;
    }
    // Read before stop(), which discards the process object along with its output.
    const QString output = QString::fromLocal8Bit(process_->readAll());
    stop();
    return QStringLiteral("dovecot does not answer: ") + output + log().right(2000);
}

bool DovecotServer::running() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

namespace {

// The processes a process started, and theirs, found by their parent in /proc.
QList<qint64> descendantsOf(qint64 root)
{
    QHash<qint64, qint64> parent;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks, so read after its ")".
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // For "42 (a b) S 7 ..." the text after the name splits into "S", "7", so field 1 is the
        // parent, 7.
        if (fields.size() > 1)
            parent.insert(pid, fields.at(1).toLongLong());
    }
    // The list grows while it is walked: children found for one entry are appended and get their
    // own turn later. With 10 starting 11 and 11 starting 12, it becomes 10, 11, 12, and the root
    // is then removed.
    QList<qint64> found{root};
    for (qsizetype i = 0; i < found.size(); ++i) {
        for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
            if (it.value() == found.at(i))
                found.append(it.key());
        }
    }
    found.removeFirst();
    return found;
}

} // namespace

void DovecotServer::stop()
{
    if (!running())
        return;
    // A stopped server drops every connection: its session processes go with it.
    const QList<qint64> children = descendantsOf(process_->processId());
    for (const qint64 pid : children)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    process_->terminate();
    if (!process_->waitForFinished(15000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    process_.reset();
}

// Null flags put the message in new, as unseen mail. Flags that are empty but not null put it in
// cur with an empty flag list.
void DovecotServer::deliver(const QByteArray &message, const QString &folder, const QByteArray &flags)
{
    const QString box = maildir(folder);
    // The inbox got its cur in prepare(), so this makes only other folders. The empty
    // maildirfolder file marks a directory as a subfolder in the Maildir++ layout.
    if (!QFileInfo::exists(box + QStringLiteral("/cur"))) {
        for (const char *sub : {"cur", "new", "tmp"}) {
            QDir().mkpath(box + QLatin1Char('/') + QLatin1String(sub));
            handOver(box + QLatin1Char('/') + QLatin1String(sub));
        }
        writeFile(box + QStringLiteral("/maildirfolder"), QByteArray());
        handOver(box + QStringLiteral("/maildirfolder"));
        handOver(box);
    }
    const QString name =
        QStringLiteral("%1.M%2P%3.zorvik").arg(QDateTime::currentSecsSinceEpoch()).arg(++delivered_).arg(::getpid());
    const QString temp = box + QStringLiteral("/tmp/") + name;
    // Written and handed over in tmp, then renamed, so the server never meets a half-written
    // message or one it may not read.
    writeFile(temp, message);
    handOver(temp);
    const QString final =
        flags.isNull() ? box + QStringLiteral("/new/") + name
                       : box + QStringLiteral("/cur/") + name + QStringLiteral(":2,") + QString::fromLatin1(flags);
    QFile::rename(temp, final);
    lastDelivered_ = final;
}

// Without any permissions the file is still listed but cannot be read by the server, which never
// runs as root. This uses the path from delivery, so call it before the server renames the file.
void DovecotServer::spoilLastDelivered()
{
    QFile::setPermissions(lastDelivered_, QFileDevice::Permissions());
}

QStringList DovecotServer::messageFlags(const QString &folder) const
{
    QStringList out;
    for (const char *sub : {"cur", "new"}) {
        const QStringList names = QDir(maildir(folder) + QLatin1Char('/') + QLatin1String(sub)).entryList(QDir::Files);
        for (const QString &name : names) {
            const qsizetype info = name.indexOf(QStringLiteral(":2,"));
            // "5.M1P9.zorvik:2,FS" becomes name, tab, "FS". A file without ":2," gets an empty
            // flag part.
            out.append(info < 0 ? name + QLatin1Char('\t') : name.left(info) + QLatin1Char('\t') + name.mid(info + 3));
        }
    }
    out.sort();
    return out;
}

// Makes the server present the mailbox as a new one, whose old UIDs no longer hold. It must be
// stopped first, or it could write its own values back. "3 V1700000000 " turns into "3 V1700001000
// ", and the rest of the file stays as it was.
QString DovecotServer::renewUidValidity()
{
    stop();
    const QString list = maildir(QStringLiteral("dovecot-uidlist"));
    QFile f(list);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("no dovecot-uidlist");
    QByteArray text = f.readAll();
    f.close();
    static const QRegularExpression validity(QStringLiteral("^(\\d+) V(\\d+) "));
    const QRegularExpressionMatch m = validity.match(QString::fromLatin1(text.left(text.indexOf('\n'))));
    if (!m.hasMatch())
        return QStringLiteral("no UIDVALIDITY in dovecot-uidlist");
    const QByteArray renewed =
        m.captured(1).toLatin1() + " V" + QByteArray::number(m.captured(2).toULongLong() + 1000) + ' ';
    text.replace(0, m.capturedLength(0), renewed);
    writeFile(list, text);
    handOver(list);
    // The index files hold the old UIDVALIDITY as well, so they are removed and the server builds
    // them again from the list.
    const QStringList indexes = QDir(maildir(QString())).entryList({QStringLiteral("dovecot.index*")}, QDir::Files);
    for (const QString &name : indexes)
        QFile::remove(maildir(name));
    return start();
}
