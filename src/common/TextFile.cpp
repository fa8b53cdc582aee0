#include "common/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#ifdef _WIN32
#include <filesystem>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace textfile {

const QByteArray CRLF("\r\n", 2);

namespace {

QString memoryKey(const QString &path)
{
    return QDir::cleanPath(path);
}

// The in-memory file of a path, or a failure as opening a missing file gives.
QByteArray &memoryFile(MemoryFiles &memory, const QString &path)
{
    const auto it = memory.files.find(memoryKey(path));
    if (it == memory.files.end())
        throw FileFailure::fromErrno(ENOENT);
    return *it;
}

FileFailure notRegular()
{
    return FileFailure(EINVAL, QStringLiteral("Not a regular file"));
}

#ifndef _WIN32
FileKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    return S_ISDIR(mode) ? FileKind::Directory : FileKind::Other;
}
#endif

void refuseKind(FileKind kind)
{
    switch (kind) {
    case FileKind::Directory: throw FileFailure::fromErrno(EISDIR);
    case FileKind::Other: throw notRegular();
    default: break;
    }
}

#ifndef _WIN32
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// A regular file without any write permission is one the user has locked.
bool isLocked(const struct stat &st)
{
    return S_ISREG(st.st_mode) && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
}

// Opens a regular file only, with one open and one look at what was opened: the
// open never blocks (a FIFO without a writer or reader) and a directory, FIFO or
// device is closed again at once and refused. O_NONBLOCK means nothing for a
// regular file, so it stays set.
int openRegular(const QString &path, int flags, qint64 *size = nullptr)
{
    const QByteArray name = encoded(path);
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        const int err = errno;
        // A FIFO without a reader refuses a non-blocking open for writing (ENXIO):
        // it is refused as what it is.
        struct stat st;
        if (err == ENXIO && ::stat(name.constData(), &st) == 0)
            refuseKind(kindOfMode(st.st_mode));
        throw FileFailure::fromErrno(err);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw FileFailure::fromErrno(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        refuseKind(S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::Other);
    }
    if (size)
        *size = st.st_size;
    return fd;
}

// Creates or truncates a regular file. A new name takes one call; a name that exists
// is checked first, as a truncation would destroy a locked or odd file's text.
int openTruncated(const QString &path)
{
    const QByteArray name = encoded(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0)
        return fd;
    if (errno != EEXIST)
        throw FileFailure::fromErrno(errno);
    struct stat st;
    if (::stat(name.constData(), &st) == 0) {
        refuseKind(kindOfMode(st.st_mode));
        if (isLocked(st))
            throw FileFailure::fromErrno(EACCES);
    }
    return openRegular(path, O_WRONLY | O_CREAT | O_TRUNC);
}

// Writes all of bytes at the descriptor's position; 0 or the error number.
int writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= n;
    }
    return 0;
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

#else
// Windows has no FIFOs in a folder; the name is checked before it is opened.
void openOrThrow(QFile &file, QIODevice::OpenMode mode)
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
    openOrThrow(file, QIODevice::ReadWrite);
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
#endif

bool dirRefusesNewFiles(int err)
{
    return err == EACCES || err == EPERM || err == EROFS;
}

} // namespace

FileFailure::FileFailure(int n, QString d) : Failure(std::move(d), n) {}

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

// ---- Files: the disk or a directory in memory ----

const Files &disk()
{
    static const Files files;
    return files;
}

bool Files::exists(const QString &path) const
{
    return kindOf(path) != FileKind::Missing;
}

FileKind Files::kindOf(const QString &path) const
{
    if (path.isEmpty())
        return FileKind::Missing;
    if (memory_)
        return memory_->files.contains(memoryKey(path)) ? FileKind::Regular : FileKind::Missing;
#ifdef _WIN32
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    if (info.isFile())
        return FileKind::Regular;
    return info.isDir() ? FileKind::Directory : FileKind::Other;
#else
    struct stat st;
    if (::stat(encoded(path).constData(), &st) != 0)
        return FileKind::Missing;
    return kindOfMode(st.st_mode);
#endif
}

void Files::refuseOddFile(const QString &path) const
{
    refuseKind(kindOf(path));
}

void Files::refuseLockedFile(const QString &path) const
{
    if (memory_)
        return;
#ifdef _WIN32
    const QFileInfo info(path);
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.isFile() && !(info.permissions() & anyWrite))
        throw FileFailure::fromErrno(EACCES);
#else
    struct stat st;
    if (::stat(encoded(path).constData(), &st) == 0 && isLocked(st))
        throw FileFailure::fromErrno(EACCES);
#endif
}

void Files::refuseReplacing(const QString &path) const
{
    if (memory_)
        return;
#ifdef _WIN32
    refuseOddFile(path);
    refuseLockedFile(path);
#else
    // One look at the name for both checks.
    struct stat st;
    if (::stat(encoded(path).constData(), &st) != 0)
        return;
    refuseKind(kindOfMode(st.st_mode));
    if (isLocked(st))
        throw FileFailure::fromErrno(EACCES);
#endif
}

QByteArray Files::readAll(const QString &path) const
{
    if (memory_)
        return memoryFile(*memory_, path);
#ifdef _WIN32
    QFile file(path);
    openOrThrow(file, QIODevice::ReadOnly);
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileFailure::fromDevice(file);
    return bytes;
#else
    qint64 expected = 0;
    const int fd = openRegular(path, O_RDONLY, &expected);
    QByteArray bytes;
    // One read more than the size tells the end (a file that grows is read on).
    bytes.resize(expected + 1);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw FileFailure::fromErrno(err);
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
#endif
}

void Files::finishFile(const QString &path) const
{
    if (memory_) {
        const QByteArray bytes = memoryFile(*memory_, unfinishedName(path));
        memory_->files.remove(memoryKey(unfinishedName(path)));
        memory_->files.insert(memoryKey(path), bytes);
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
    if (::rename(encoded(unfinishedName(path)).constData(), encoded(path).constData()) != 0)
        throw FileFailure::fromErrno(errno);
#endif
}

void Files::appendToFile(const QString &path, const QByteArray &bytes) const
{
    OutputFile out(*this, path, OutputFile::Append);
    out.write(bytes);
    out.close();
}

void Files::removeFile(const QString &path) const
{
    if (memory_) {
        memoryFile(*memory_, path);
        memory_->files.remove(memoryKey(path));
        return;
    }
#ifdef _WIN32
    QFile file(path);
    errno = 0;
    if (!file.remove())
        throw FileFailure::fromDevice(file);
#else
    if (::unlink(encoded(path).constData()) != 0)
        throw FileFailure::fromErrno(errno);
#endif
}

QList<DirEntry> Files::listCurrentDir() const
{
    QList<DirEntry> entries;
    if (memory_) {
        for (auto it = memory_->files.cbegin(); it != memory_->files.cend(); ++it) {
            if (!it.key().contains(QLatin1Char('/')))
                entries.append({QFile::encodeName(it.key()), FileKind::Regular});
        }
        return entries;
    }
#ifdef _WIN32
    // Names are UTF-16 there and always valid.
    const QDir dir = QDir::current();
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        entries.append({QFile::encodeName(info.fileName()), info.isFile()  ? FileKind::Regular
                                                            : info.isDir() ? FileKind::Directory
                                                                           : FileKind::Other});
#else
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir("."), ::closedir);
    for (const dirent *entry = dir ? ::readdir(dir.get()) : nullptr; entry; entry = ::readdir(dir.get())) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        FileKind kind = FileKind::Missing;
        switch (entry->d_type) {
        case DT_REG: kind = FileKind::Regular; break;
        case DT_DIR: kind = FileKind::Directory; break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // A link counts as what it names; a file system that gives no kind is asked.
            struct stat st;
            kind = ::stat(name, &st) == 0 ? kindOfMode(st.st_mode) : FileKind::Missing;
            break;
        }
        default: kind = FileKind::Other; break;
        }
        entries.append({QByteArray(name), kind});
    }
#endif
    return entries;
}

bool Files::renameWithoutReplacing(const QByteArray &from, const QByteArray &to) const
{
    if (memory_) {
        const QString source = memoryKey(QFile::decodeName(from));
        const QString target = memoryKey(QFile::decodeName(to));
        if (memory_->files.contains(target)) {
            errno = EEXIST;
            return false;
        }
        if (!memory_->files.contains(source)) {
            errno = ENOENT;
            return false;
        }
        memory_->files.insert(target, memory_->files.take(source));
        return true;
    }
#ifdef _WIN32
    // QFile::rename never replaces a file there.
    const QString target = QFile::decodeName(to);
    errno = QFileInfo::exists(target) ? EEXIST : EACCES;
    return QFile::rename(QFile::decodeName(from), target);
#else
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: link and unlink do the same.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    return ::unlink(from.constData()) == 0;
#endif
}

// ---- the disk's free functions ----

bool exists(const QString &path)
{
    return disk().exists(path);
}

FileKind kindOf(const QString &path)
{
    return disk().kindOf(path);
}

void refuseOddFile(const QString &path)
{
    disk().refuseOddFile(path);
}

bool isFile(const QString &path)
{
    return kindOf(path) == FileKind::Regular;
}

void refuseLockedFile(const QString &path)
{
    disk().refuseLockedFile(path);
}

QByteArray readAll(const QString &path)
{
    return disk().readAll(path);
}

void refuseReplacing(const QString &path)
{
    disk().refuseReplacing(path);
}

void finishFile(const QString &path)
{
    disk().finishFile(path);
}

void appendToFile(const QString &path, const QByteArray &bytes)
{
    disk().appendToFile(path, bytes);
}

void removeFile(const QString &path)
{
    disk().removeFile(path);
}

QString unfinishedName(const QString &path)
{
    return path + QStringLiteral(".unfinished");
}

// ---- ReplacingFile ----

ReplacingFile::ReplacingFile(const QString &path) : path_(path)
{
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

// ---- LineReader ----

namespace {
// Large reads keep a big mail file to a few calls.
constexpr qint64 kChunk = 256 * 1024;
} // namespace

LineReader::LineReader(const QString &path) : LineReader(disk(), path) {}

LineReader::LineReader(const Files &files, const QString &path)
{
    if (MemoryFiles *memory = files.memory()) {
        // The whole file is the buffer at once; there is no device to read from.
        buffer_ = memoryFile(*memory, path);
        size_ = end_ = buffer_.size();
        eof_ = true;
        return;
    }
#ifdef _WIN32
    ownFile_ = std::make_unique<QFile>(path);
    openOrThrow(*ownFile_, QIODevice::ReadOnly);
    device_ = ownFile_.get();
    size_ = ownFile_->size();
#else
    fd_ = openRegular(path, O_RDONLY, &size_);
#endif
}

LineReader::LineReader(QIODevice &device) : device_(&device), size_(device.size()) {}

LineReader::~LineReader()
{
#ifndef _WIN32
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

qint64 LineReader::size() const
{
    return device_ ? device_->size() : size_;
}

bool LineReader::fill()
{
    if (eof_)
        return false;
    // The lines taken leave the buffer and the rest moves to its front, so that the
    // buffer keeps its allocation unless one line outgrows it.
    if (pos_ > 0) {
        const qsizetype rest = end_ - pos_;
        std::memmove(buffer_.data(), buffer_.constData() + pos_, size_t(rest));
        bufferStart_ += pos_;
        pos_ = 0;
        end_ = rest;
    }
    if (buffer_.size() < end_ + kChunk)
        buffer_.resize(end_ + kChunk);
    const qint64 room = buffer_.size() - end_;
    qint64 got = 0;
    if (device_) {
        errno = 0;
        got = device_->read(buffer_.data() + end_, room);
        if (got < 0) {
            if (auto *file = qobject_cast<QFileDevice *>(device_))
                throw FileFailure::fromDevice(*file);
            throw FileFailure::fromErrno(EIO);
        }
    } else {
#ifndef _WIN32
        ssize_t n;
        do
            n = ::read(fd_, buffer_.data() + end_, size_t(room));
        while (n < 0 && errno == EINTR);
        if (n < 0)
            throw FileFailure::fromErrno(errno);
        got = n;
#endif
    }
    end_ += got;
    if (got == 0)
        eof_ = true;
    return got > 0;
}

bool LineReader::next(QByteArrayView &line)
{
    qsizetype scanFrom = pos_;
    for (;;) {
        const char *data = buffer_.constData();
        const auto *cr = static_cast<const char *>(std::memchr(data + scanFrom, '\r', size_t(end_ - scanFrom)));
        if (cr) {
            const qsizetype at = cr - data;
            // A CR at the end of the buffer may be the first half of CR LF.
            if (at + 1 == end_ && !eof_) {
                const qsizetype rel = at - pos_;
                fill();
                scanFrom = pos_ + rel;
                continue;
            }
            line = QByteArrayView(data + pos_, at - pos_);
            pos_ = at + 1;
            if (pos_ < end_ && data[pos_] == '\n')
                ++pos_;
            return true;
        }
        const qsizetype rel = end_ - pos_;
        if (!fill()) {
            if (pos_ >= end_)
                return false;
            line = QByteArrayView(buffer_.constData() + pos_, end_ - pos_);
            pos_ = end_;
            return true;
        }
        scanFrom = pos_ + rel;
    }
}

bool LineReader::next(QByteArray &line)
{
    QByteArrayView view;
    if (!next(view))
        return false;
    line = view.toByteArray();
    return true;
}

// ---- RangeReader ----

RangeReader::RangeReader(const Files &files, const QString &path)
{
    if (MemoryFiles *memory = files.memory()) {
        memory_ = memoryFile(*memory, path);
        inMemory_ = true;
        return;
    }
#ifdef _WIN32
    file_ = std::make_unique<QFile>(path);
    openOrThrow(*file_, QIODevice::ReadOnly);
#else
    fd_ = openRegular(path, O_RDONLY);
#endif
}

RangeReader::~RangeReader()
{
#ifndef _WIN32
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

void RangeReader::read(qint64 offset, qint64 length, QByteArray &bytes)
{
    if (inMemory_) {
        bytes = memory_.mid(offset, length);
        return;
    }
    bytes.resize(length);
    qint64 got = 0;
#ifdef _WIN32
    errno = 0;
    if (!file_->seek(offset))
        throw FileFailure::fromDevice(*file_);
    got = file_->read(bytes.data(), length);
    if (got < 0)
        throw FileFailure::fromDevice(*file_);
#else
    while (got < length) {
        const ssize_t n = ::pread(fd_, bytes.data() + got, size_t(length - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileFailure::fromErrno(errno);
        if (n == 0)
            break;
        got += n;
    }
#endif
    bytes.resize(got);
}

// ---- OutputFile ----

namespace {
// Gathered writes reach the file in pieces of this size at least.
constexpr qsizetype kGather = 64 * 1024;
} // namespace

OutputFile::OutputFile(const QString &path, Mode mode) : OutputFile(disk(), path, mode) {}

OutputFile::OutputFile(const Files &files, const QString &path, Mode mode) : path_(path), files_(&files)
{
    if (MemoryFiles *memory = files.memory()) {
        memoryKey_ = memoryKey(path);
        QByteArray &bytes = memory->files[memoryKey_];
        if (mode == Truncate)
            bytes.clear();
        return;
    }
#ifdef _WIN32
    file_ = std::make_unique<QFile>(path);
    if (mode == Truncate)
        refuseLockedFile(path);
    openOrThrow(*file_,
                mode == Append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate);
#else
    fd_ = mode == Append ? openRegular(path, O_WRONLY | O_CREAT | O_APPEND) : openTruncated(path);
#endif
}

OutputFile::~OutputFile()
{
    try {
        close();
    } catch (const FileFailure &) {
        // What could not be written is lost, as a closed file's would be; the
        // failure that ended the work is the one reported.
    }
}

void OutputFile::writeOut(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
#ifdef _WIN32
    errno = 0;
    if (file_->write(bytes.data(), bytes.size()) != bytes.size())
        throw FileFailure::fromDevice(*file_);
#else
    if (fd_ < 0)
        throw FileFailure::fromErrno(EBADF);
    if (const int err = writeAll(fd_, bytes.data(), bytes.size()))
        throw FileFailure::fromErrno(err);
#endif
}

void OutputFile::write(QByteArrayView bytes)
{
    if (!memoryKey_.isEmpty()) {
        files_->memory()->files[memoryKey_].append(bytes);
        return;
    }
    if (pending_.size() + bytes.size() < kGather) {
        pending_.append(bytes);
        return;
    }
    flush();
    if (bytes.size() >= kGather)
        writeOut(bytes);
    else
        pending_.append(bytes);
}

void OutputFile::writeLine(QByteArrayView line)
{
    write(line);
    write(CRLF);
}

void OutputFile::flush()
{
    if (pending_.isEmpty())
        return;
    // What fails to be written is dropped, so that it is not tried again.
    const auto written = qScopeGuard([this] { pending_.resize(0); });
    writeOut(pending_);
}

void OutputFile::close()
{
    if (!memoryKey_.isEmpty())
        return;
    try {
        flush();
    } catch (const FileFailure &) {
        pending_.clear();
#ifdef _WIN32
        file_->close();
#else
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
#endif
        throw;
    }
#ifdef _WIN32
    if (file_ && file_->isOpen()) {
        errno = 0;
        if (!file_->flush())
            throw FileFailure::fromDevice(*file_);
        file_->close();
    }
#else
    if (fd_ >= 0) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR)
            throw FileFailure::fromErrno(errno);
    }
#endif
}

} // namespace textfile
