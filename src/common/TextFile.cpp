#include "common/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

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

QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != '\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool exists(const QString &path)
{
    if (memory)
        return !path.isEmpty() && memory->files.contains(memoryKey(path));
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool isFile(const QString &path)
{
    if (memory)
        return exists(path);
    return !path.isEmpty() && QFileInfo(path).isFile();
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

bool isDirectory(const QString &path)
{
    if (memory)
        return false;
    return !path.isEmpty() && QFileInfo(path).isDir();
}

namespace {
void openOrThrow(QFile &file, QIODevice::OpenMode mode)
{
    errno = 0;
    if (QFileInfo(file.fileName()).isDir())
        throw FileFailure::fromErrno(EISDIR);
    if (!file.open(mode))
        throw FileFailure::fromDevice(file);
}
} // namespace

QByteArray readAll(const QString &path)
{
    if (memory)
        return memoryFile(path);
    QFile file(path);
    openOrThrow(file, QIODevice::ReadOnly);
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileFailure::fromDevice(file);
    return bytes;
}

ReplacingFile::ReplacingFile(const QString &path)
{
    if (memory) {
        memoryKey_ = memoryKey(path);
        return;
    }
    const QFileInfo info(path);
    if (info.isDir())
        throw FileFailure::fromErrno(EISDIR);
    refuseLockedFile(path);
    if (info.exists() && !info.isWritable())
        throw FileFailure::fromErrno(EACCES);
    file_ = std::make_unique<QSaveFile>(path);
    errno = 0;
    if (!file_->open(QIODevice::WriteOnly))
        throw FileFailure::fromDevice(*file_);
}

ReplacingFile::~ReplacingFile() = default; // an uncommitted QSaveFile removes its temporary file

void ReplacingFile::write(const QByteArray &bytes)
{
    if (!file_) {
        memoryBytes_ += bytes;
        return;
    }
    errno = 0;
    if (file_->write(bytes) != bytes.size())
        throw FileFailure::fromDevice(*file_);
}

void ReplacingFile::commit()
{
    if (!file_) {
        memory->files.insert(memoryKey_, memoryBytes_);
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
    openOrThrow(*ownFile_, QIODevice::ReadOnly);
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
    openOrThrow(file_, mode == Append ? (QIODevice::WriteOnly | QIODevice::Append)
                                      : (QIODevice::WriteOnly | QIODevice::Truncate));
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
