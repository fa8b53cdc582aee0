#include "common/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#ifdef _WIN32
#include <filesystem>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace textfile {

const QByteArray CRLF("\r\n", 2);

namespace {
MemoryFiles *memory = nullptr;

QString memoryKey(const QString &path)
{
    return QDir::cleanPath(path);
}

// The in-memory file of a path, or a failure as opening a missing file gives.
QByteArray &memoryFile(const QString &path)
{
    const auto it = memory->files.find(memoryKey(path));
    if (it == memory->files.end())
        throw FileFailure::fromErrno(ENOENT);
    return *it;
}
} // namespace

void useMemoryFiles(MemoryFiles *files)
{
    memory = files;
}

FileFailure::FileFailure(int n, QString d) : number(n), description(std::move(d)) {}

FileFailure FileFailure::fromErrno(int err)
{
    return FileFailure(err, QString::fromLocal8Bit(std::strerror(err)));
}

FileFailure FileFailure::fromDevice(const QFileDevice &device)
{
    const int err = errno;
    if (err != 0)
        return fromErrno(err);
    int number = EIO;
    switch (device.error()) {
    case QFileDevice::OpenError: number = ENOENT; break;
    case QFileDevice::PermissionsError: number = EACCES; break;
    case QFileDevice::ResourceError: number = ENOSPC; break;
    default: break;
    }
    QString text = device.errorString();
    if (text.isEmpty() || text == QLatin1String("Unknown error"))
        text = QString::fromLocal8Bit(std::strerror(number));
    return FileFailure(number, text);
}

QByteArray trimBlanks(const QByteArray &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    return text.mid(b, e - b);
}

QString trimBlanks(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

QByteArray trimLeadingBlanks(const QByteArray &text)
{
    qsizetype b = 0;
    while (b < text.size() && text[b] == ' ')
        ++b;
    return text.mid(b);
}

QList<QByteArrayView> splitLineViews(QByteArrayView text)
{
    QList<QByteArrayView> lines;
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const auto *cr = static_cast<const char *>(std::memchr(p, '\r', end - p));
        if (!cr) {
            lines.append(QByteArrayView(p, end - p));
            break;
        }
        lines.append(QByteArrayView(p, cr - p));
        p = cr + 1;
        if (p < end && *p == '\n')
            ++p;
    }
    return lines;
}

QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    const QList<QByteArrayView> views = splitLineViews(text);
    lines.reserve(views.size());
    for (QByteArrayView line : views)
        lines.append(line.toByteArray());
    return lines;
}

bool exists(const QString &path)
{
    if (memory)
        return !path.isEmpty() && memory->files.contains(memoryKey(path));
    return !path.isEmpty() && QFileInfo::exists(path);
}

FileKind kindOf(const QString &path)
{
    if (memory)
        return exists(path) ? FileKind::Regular : FileKind::Missing;
#ifdef _WIN32
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return FileKind::Missing;
    if (info.isFile())
        return FileKind::Regular;
    return info.isDir() ? FileKind::Directory : FileKind::Other;
#else
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileKind::Missing;
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    return S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::Other;
#endif
}

namespace {
FileFailure notRegular()
{
    return FileFailure(EINVAL, QStringLiteral("Not a regular file"));
}
} // namespace

void refuseOddFile(const QString &path)
{
    switch (kindOf(path)) {
    case FileKind::Directory: throw FileFailure::fromErrno(EISDIR);
    case FileKind::Other: throw notRegular();
    default: break;
    }
}

bool isFile(const QString &path)
{
    return kindOf(path) == FileKind::Regular;
}

void refuseLockedFile(const QString &path)
{
    if (memory)
        return;
    const QFileInfo info(path);
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.isFile() && !(info.permissions() & anyWrite))
        throw FileFailure::fromErrno(EACCES);
}

namespace {
#ifdef _WIN32
// Windows has no FIFOs in a folder; the name is checked before it is opened.
// The flags are the POSIX ones' meaning, given to QFile as its open mode.
void openOrThrow(QFile &file, int, QIODevice::OpenMode mode)
{
    refuseOddFile(file.fileName());
    errno = 0;
    if (!file.open(mode))
        throw FileFailure::fromDevice(file);
}

// Writes the new text over the old one in the file itself; see the other branch.
void writeInPlace(const QString &path, const QByteArray &bytes)
{
    const QByteArray old = readAll(path);
    QFile file(path);
    openOrThrow(file, 0, QIODevice::ReadWrite);
    errno = 0;
    const qint64 done = file.write(bytes);
    if (done == bytes.size() && file.resize(bytes.size()) && file.flush())
        return;
    FileFailure failure = FileFailure::fromDevice(file);
    const bool restored = file.seek(0) && file.write(old) == old.size() && file.resize(old.size()) && file.flush();
    if (restored)
        failure.description += QStringLiteral("; the file keeps its old text");
    else
        failure.description += QStringLiteral("; the file now holds %1 bytes of the new text, then the old text "
                                              "from byte %1 on")
                                   .arg(qMax<qint64>(done, 0));
    throw failure;
}

#else
// Opens a regular file only. The name is checked first, so nothing else is ever
// opened; should it change in between, a non-blocking open and a check of what
// was opened still keep a FIFO or a device from being used.
int openRegular(const QString &path, int flags)
{
    refuseOddFile(path);
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        throw FileFailure::fromErrno(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw notRegular();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void openOrThrow(QFile &file, int flags, QIODevice::OpenMode mode)
{
    const int fd = openRegular(file.fileName(), flags);
    errno = 0;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileFailure::fromDevice(file);
    }
}

// Writes all of bytes at offset; returns how many were written before a failure.
qint64 writeAt(int fd, const QByteArray &bytes, qint64 offset, int &err)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            return done;
        }
        done += n;
    }
    err = 0;
    return done;
}

// Writes the new text over the old one in the file itself, keeping its owner, group,
// links and permissions. The old text is held until the new one is complete and is
// put back when the write fails; should that fail too, the report says what the
// file now holds.
void writeInPlace(const QString &path, const QByteArray &bytes)
{
    const QByteArray old = readAll(path);
    const int fd = openRegular(path, O_RDWR);
    int err = 0;
    const qint64 done = writeAt(fd, bytes, 0, err);
    if (err == 0 && ::ftruncate(fd, bytes.size()) != 0)
        err = errno;
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        err = errno;
    if (err == 0) {
        ::close(fd);
        return;
    }
    FileFailure failure = FileFailure::fromErrno(err);
    int restoreErr = 0;
    writeAt(fd, old, 0, restoreErr);
    if (restoreErr == 0 && ::ftruncate(fd, old.size()) != 0)
        restoreErr = errno;
    ::close(fd);
    if (restoreErr == 0)
        failure.description += QStringLiteral("; the file keeps its old text");
    else
        failure.description += QStringLiteral("; the file now holds %1 bytes of the new text, then the old text "
                                              "from byte %1 on")
                                   .arg(done);
    throw failure;
}

#endif

bool dirRefusesNewFiles(int err)
{
    return err == EACCES || err == EPERM || err == EROFS;
}
} // namespace

QByteArray readAll(const QString &path)
{
    if (memory)
        return memoryFile(path);
    QFile file(path);
    openOrThrow(file, O_RDONLY, QIODevice::ReadOnly);
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileFailure::fromDevice(file);
    return bytes;
}

ReplacingFile::ReplacingFile(const QString &path) : path_(path)
{
    if (memory) {
        memoryKey_ = memoryKey(path);
        return;
    }
    refuseOddFile(path);
    refuseLockedFile(path);
#ifdef _WIN32
    const bool existed = QFileInfo::exists(path);
#else
    struct stat st;
    const bool existed = ::stat(QFile::encodeName(path).constData(), &st) == 0;
#endif
    if (existed && !QFileInfo(path).isWritable())
        throw FileFailure::fromErrno(EACCES);
#ifndef _WIN32
    if (existed && st.st_nlink > 1)
        return; // a replacement would split the file from its other names
#endif
    auto file = std::make_unique<QSaveFile>(path);
    errno = 0;
    if (!file->open(QIODevice::WriteOnly)) {
        const FileFailure failure = FileFailure::fromDevice(*file);
        if (existed && dirRefusesNewFiles(failure.number))
            return;
        throw failure;
    }
#ifndef _WIN32
    if (existed && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(file->handle(), st.st_uid, st.st_gid) != 0) {
        file->cancelWriting();
        return; // the new file could not keep the owner or group
    }
#endif
    file_ = std::move(file);
}

ReplacingFile::~ReplacingFile() = default; // an uncommitted QSaveFile removes its temporary file

void ReplacingFile::write(const QByteArray &bytes)
{
    if (!file_) {
        inPlace_ += bytes;
        return;
    }
    errno = 0;
    if (file_->write(bytes) != bytes.size())
        throw FileFailure::fromDevice(*file_);
}

void ReplacingFile::commit()
{
    if (!file_) {
        if (memory)
            memory->files.insert(memoryKey_, inPlace_);
        else
            writeInPlace(path_, inPlace_);
        return;
    }
    errno = 0;
    if (!file_->commit())
        throw FileFailure::fromDevice(*file_);
}

void replaceFile(const QString &path, const QByteArray &bytes)
{
    ReplacingFile file(path);
    file.write(bytes);
    file.commit();
}

QString unfinishedName(const QString &path)
{
    return path + QStringLiteral(".unfinished");
}

void refuseReplacing(const QString &path)
{
    refuseOddFile(path);
    refuseLockedFile(path);
}

void finishFile(const QString &path)
{
    if (memory) {
        memory->files.insert(memoryKey(path), memoryFile(unfinishedName(path)));
        memory->files.remove(memoryKey(unfinishedName(path)));
        return;
    }
    refuseReplacing(path);
#ifdef _WIN32
    // A rename that replaces a file of the new name, as it does elsewhere.
    std::error_code error;
    std::filesystem::rename(unfinishedName(path).toStdWString(), path.toStdWString(), error);
    if (error)
        throw FileFailure(error.value(), QString::fromLocal8Bit(error.message()));
#else
    if (::rename(QFile::encodeName(unfinishedName(path)).constData(), QFile::encodeName(path).constData()) != 0)
        throw FileFailure::fromErrno(errno);
#endif
}

void appendToFile(const QString &path, const QByteArray &bytes)
{
    OutputFile out(path, OutputFile::Append);
    out.write(bytes);
    out.close();
}

void removeFile(const QString &path)
{
    if (memory) {
        memoryFile(path);
        memory->files.remove(memoryKey(path));
        return;
    }
    QFile file(path);
    errno = 0;
    if (!file.remove())
        throw FileFailure::fromDevice(file);
}

LineReader::LineReader(const QString &path)
{
    if (memory) {
        // The whole file is the buffer at once; there is no device to read from.
        buffer_ = memoryFile(path);
        eof_ = true;
        return;
    }
    ownFile_ = std::make_unique<QFile>(path);
    openOrThrow(*ownFile_, O_RDONLY, QIODevice::ReadOnly);
    device_ = ownFile_.get();
}

LineReader::LineReader(QIODevice &device) : device_(&device) {}

LineReader::~LineReader() = default;

qint64 LineReader::size() const
{
    return device_ ? device_->size() : buffer_.size();
}

bool LineReader::fill()
{
    if (eof_)
        return false;
    constexpr qint64 kChunk = 64 * 1024;
    buffer_.remove(0, pos_);
    pos_ = 0;
    const qsizetype old = buffer_.size();
    buffer_.resize(old + kChunk);
    errno = 0;
    const qint64 got = device_->read(buffer_.data() + old, kChunk);
    if (got < 0) {
        buffer_.resize(old);
        if (auto *file = qobject_cast<QFileDevice *>(device_))
            throw FileFailure::fromDevice(*file);
        throw FileFailure::fromErrno(EIO);
    }
    buffer_.resize(old + got);
    if (got == 0)
        eof_ = true;
    return got > 0;
}

bool LineReader::next(QByteArray &line)
{
    qsizetype scanFrom = pos_;
    for (;;) {
        const qsizetype cr = buffer_.indexOf('\r', scanFrom);
        if (cr >= 0) {
            // A CR at the end of the buffer may be the first half of CR LF.
            if (cr + 1 == buffer_.size() && !eof_) {
                const qsizetype rel = cr - pos_;
                fill();
                scanFrom = pos_ + rel;
                continue;
            }
            line = buffer_.mid(pos_, cr - pos_);
            pos_ = cr + 1;
            if (pos_ < buffer_.size() && buffer_[pos_] == '\n')
                ++pos_;
            return true;
        }
        const qsizetype rel = buffer_.size() - pos_;
        if (!fill()) {
            if (pos_ >= buffer_.size())
                return false;
            line = buffer_.mid(pos_);
            pos_ = buffer_.size();
            return true;
        }
        scanFrom = pos_ + rel;
    }
}

OutputFile::OutputFile(const QString &path, Mode mode) : path_(path), file_(path)
{
    if (memory) {
        memoryKey_ = memoryKey(path);
        QByteArray &bytes = memory->files[memoryKey_];
        if (mode == Truncate)
            bytes.clear();
        return;
    }
    if (mode == Truncate)
        refuseLockedFile(path);
    if (mode == Append)
        openOrThrow(file_, O_WRONLY | O_CREAT | O_APPEND, QIODevice::WriteOnly | QIODevice::Append);
    else
        openOrThrow(file_, O_WRONLY | O_CREAT | O_TRUNC, QIODevice::WriteOnly | QIODevice::Truncate);
}

void OutputFile::write(const QByteArray &bytes)
{
    if (!memoryKey_.isEmpty()) {
        memory->files[memoryKey_] += bytes;
        return;
    }
    errno = 0;
    if (file_.write(bytes) != bytes.size())
        throw FileFailure::fromDevice(file_);
}

void OutputFile::writeLine(const QByteArray &line)
{
    write(line);
    write(CRLF);
}

void OutputFile::close()
{
    if (!memoryKey_.isEmpty())
        return;
    errno = 0;
    if (!file_.flush())
        throw FileFailure::fromDevice(file_);
    file_.close();
}

} // namespace textfile
