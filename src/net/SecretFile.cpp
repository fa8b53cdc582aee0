/*
 * Reads the first line of a small file as a secret. Outside Windows the file is opened once, and
 * its type, mode bits and size are checked on that descriptor before QFile takes it over for the
 * read; on Windows it is opened and read directly. Both ways meet where the first line is cut out.
 * A refusal leaves the secret empty and puts the path and a reason into the problem.
 */
#include "net/SecretFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace net {

namespace {

constexpr qint64 kLargest = 64 * 1024;

QString named(const QString &path, const QString &why)
{
    return QStringLiteral("%1: %2").arg(path, why);
}

QByteArray firstLine(const QByteArray &bytes)
{
    // "abc\r\nnote" gives "abc". One CR at most is dropped; spaces stay part of the secret.
    qsizetype end = bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

SecretReading ReadSecretFile(const QString &path)
{
    SecretReading reading;
    QByteArray bytes;
#ifndef _WIN32
    // One descriptor for the check and the read, so the file checked is the file read;
    // O_NONBLOCK keeps a FIFO from holding the run.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reading.problem = named(path, QString::fromLocal8Bit(std::strerror(errno)));
        return reading;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reading.problem = named(path, QStringLiteral("not a regular file"));
        return reading;
    }
    // Mode 0640 is refused for its group read bit; 0600 and 0400 pass.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        reading.problem = named(path, QStringLiteral("its group or others may read or change it; "
                                                     "make it the owner's alone (chmod 600)"));
        return reading;
    }
    if (st.st_size > kLargest) {
        ::close(fd);
        reading.problem = named(path, QStringLiteral("too large for a password file"));
        return reading;
    }
    QFile file;
    // Once open succeeds QFile owns the descriptor and closes it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        reading.problem = named(path, file.errorString());
        return reading;
    }
    // The file may grow after the fstat, so the read has a bound of its own.
    bytes = file.read(kLargest + 1);
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.problem = named(path, file.errorString());
        return reading;
    }
    bytes = file.read(kLargest + 1);
#endif
    reading.secret = firstLine(bytes);
    if (reading.secret.isEmpty())
        reading.problem = named(path, QStringLiteral("its first line is empty"));
    return reading;
}

} // namespace net
