#pragma once
// The one place that reads and writes the program's text files.
// File text is Windows-1250 bytes. A line ends at CR LF or at a lone CR; a lone LF
// stays inside its line. Writing a line appends CR LF. Trimming removes blanks
// (the space character) only. Every failure throws FileFailure carrying the
// platform's error number and description.
#include "common/Failure.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QString>

#include <memory>

namespace textfile {

extern const QByteArray CRLF;

// A file that could not be opened, read or written: the platform's error number and
// its description.
struct FileFailure : common::Failure {
    FileFailure(int number, QString description);
    // Takes errno (or the device's error when errno says nothing) right after a failed call.
    static FileFailure fromDevice(const QFileDevice &device);
    static FileFailure fromErrno(int err);
};

QByteArray trimBlanks(const QByteArray &text);
QString trimBlanks(const QString &text);
QByteArray trimLeadingBlanks(const QByteArray &text);

// Splits text into lines by the rules above; a final line end adds no empty line.
QList<QByteArray> splitLines(const QByteArray &text);
// The same lines as views into text, which must outlive them.
QList<QByteArrayView> splitLineViews(QByteArrayView text);

// What a name stands for, links followed. Only regular files are ever used: a FIFO
// or a device could block an open or never end a read.
enum class FileKind { Missing, Regular, Directory, Other };

// One name of a directory and what it stands for (links followed).
struct DirEntry {
    QByteArray name; // as the file system holds it
    FileKind kind = FileKind::Missing;
};

// The seam for the fuzz targets: a directory held in memory, its files named by
// their paths as given (relative paths stay relative); hidden and locked files,
// devices and directories do not arise there.
struct MemoryFiles {
    QHash<QString, QByteArray> files;
};

// Where the joining's files are: the disk, or a directory held in memory. The
// platform hands it in (Platform::files()); the free functions below are the disk's.
// Each name is checked once: a file is opened with flags that refuse what must not
// be used (no blocking on a FIFO, no following a link to a name the program makes
// for itself) and what was opened is checked on the descriptor.
class Files {
public:
    Files() = default; // the disk
    explicit Files(MemoryFiles &memory) : memory_(&memory) {}
    MemoryFiles *memory() const { return memory_; }

    bool exists(const QString &path) const;
    FileKind kindOf(const QString &path) const;
    // Throws (EISDIR, or EINVAL "Not a regular file") when the name exists and is
    // no regular file.
    void refuseOddFile(const QString &path) const;
    // A file without any write permission is one the user has locked, as the
    // read-only mark does on other platforms: replacing or truncating it is refused
    // (EACCES), for the superuser too, who could open it.
    void refuseLockedFile(const QString &path) const;
    // Checks what a truncating write checks, without opening anything.
    void refuseReplacing(const QString &path) const;
    QByteArray readAll(const QString &path) const;
    // Gives a file built under unfinishedName(path) its name, replacing a file of
    // that name (a locked or odd one is refused, as a truncating write would be).
    void finishFile(const QString &path) const;
    // Appends to the file, creating it when missing.
    void appendToFile(const QString &path, const QByteArray &bytes) const;
    void removeFile(const QString &path) const;
    // The names of the current directory (the data directory), unsorted, "." and
    // ".." left out; a name's kind as the listing gives it, looked up only where
    // the listing does not say.
    QList<DirEntry> listCurrentDir() const;
    // Renames without replacing a file of the new name; false with errno set.
    bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to) const;

private:
    MemoryFiles *memory_ = nullptr;
};

// The disk, for everything that has no platform at hand.
const Files &disk();

bool exists(const QString &path);
// A regular file (a directory, a device or a FIFO is none); false when missing.
bool isFile(const QString &path);
FileKind kindOf(const QString &path);
void refuseOddFile(const QString &path);
void refuseLockedFile(const QString &path);

QByteArray readAll(const QString &path);

// Replaces (or creates) the file through a temporary file beside it, so a failure
// never leaves it half-written; an existing file keeps its permissions, owner and
// group, and a locked file is refused just as an in-place write would be.
// Where the replacement would change the file for others (a second hard link, an
// owner or group that the new file could not keep) or cannot be made (a folder
// that takes no new file), the text is written into the file itself, as careful
// editors do; the old text is kept in memory and put back when that write fails.
void replaceFile(const QString &path, const QByteArray &bytes);

// The same, written piece by piece: nothing replaces the old file before commit().
class ReplacingFile {
public:
    explicit ReplacingFile(const QString &path); // throws
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;
    void write(const QByteArray &bytes); // throws
    void commit();                       // throws; the old file stays when it fails

private:
    QString path_;
    std::unique_ptr<QSaveFile> file_; // empty when the text goes into the file itself
    QByteArray inPlace_;
};

// A file that a run which may be killed builds under unfinishedName(path), so that
// its own name never holds half a file; finishFile gives it its name.
QString unfinishedName(const QString &path);
void finishFile(const QString &path);
void refuseReplacing(const QString &path);

void appendToFile(const QString &path, const QByteArray &bytes);

void removeFile(const QString &path);

// Reads a file line by line without holding it whole.
class LineReader {
public:
    explicit LineReader(const QString &path); // throws when the file cannot be opened
    LineReader(const Files &files, const QString &path);
    explicit LineReader(QIODevice &device); // reads an already open device
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    bool next(QByteArray &line); // false at the end of the file
    // The same line as a view into the reader's buffer, valid until the next call.
    bool next(QByteArrayView &line);
    qint64 size() const;
    // Where the next line begins: the bytes of the file taken by the lines so far.
    qint64 offset() const { return bufferStart_ + pos_; }

private:
    bool fill();
    std::unique_ptr<QFile> ownFile_;
    QIODevice *device_ = nullptr;
    int fd_ = -1;
    qint64 size_ = 0;
    QByteArray buffer_; // its size is its room; the bytes read end at end_
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
    qint64 bufferStart_ = 0; // the offset in the file of buffer_[0]
    bool eof_ = false;
};

// Reads parts of one file by their offsets, the file kept open meanwhile.
class RangeReader {
public:
    RangeReader(const Files &files, const QString &path); // throws when the file cannot be opened
    ~RangeReader();
    RangeReader(const RangeReader &) = delete;
    RangeReader &operator=(const RangeReader &) = delete;
    // The length bytes from offset, fewer where the file ends, into bytes (whose
    // allocation is used again); throws.
    void read(qint64 offset, qint64 length, QByteArray &bytes);

private:
    QByteArray memory_;
    bool inMemory_ = false;
    std::unique_ptr<QFile> file_;
    int fd_ = -1;
};

// An output file open for one command: created/truncated (a locked file is refused)
// or appended to; a name that is no regular file is refused. Writes are gathered
// and reach the file at flush(), close(), or when much has gathered; destroying it
// unclosed writes what it holds as far as it can.
class OutputFile {
public:
    enum Mode { Truncate, Append };
    OutputFile(const QString &path, Mode mode); // throws
    OutputFile(const Files &files, const QString &path, Mode mode);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    void write(QByteArrayView bytes);    // throws
    void writeLine(QByteArrayView line); // line + CR LF; throws
    void flush();                        // throws
    void close();                        // throws when gathered data cannot be written
    const QString &path() const { return path_; }
    const Files &files() const { return *files_; }

private:
    void writeOut(QByteArrayView bytes);
    QString path_;
    const Files *files_;
    QString memoryKey_;           // set while it is a file of a memory directory
    std::unique_ptr<QFile> file_; // where there are no descriptors of our own
    int fd_ = -1;
    QByteArray pending_;
};

} // namespace textfile
