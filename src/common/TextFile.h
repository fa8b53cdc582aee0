#pragma once
// The one place that reads and writes the program's text files.
// File text is Windows-1250 bytes. A line ends at CR LF or at a lone CR; a lone LF
// stays inside its line. Writing a line appends CR LF. Trimming removes blanks
// (the space character) only. Every failure throws FileFailure carrying the
// platform's error number and description.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QString>

#include <exception>
#include <memory>

namespace textfile {

extern const QByteArray CRLF;

struct FileFailure : std::exception {
    int number = 0;
    QString description;
    FileFailure(int number, QString description);
    // Takes errno (or the device's error when errno says nothing) right after a failed call.
    static FileFailure fromDevice(const QFileDevice &device);
    static FileFailure fromErrno(int err);
    const char *what() const noexcept override { return "file failure"; }
};

QByteArray trimBlanks(const QByteArray &text);
QString trimBlanks(const QString &text);
QByteArray trimLeadingBlanks(const QByteArray &text);

// Splits text into lines by the rules above; a final line end adds no empty line.
QList<QByteArray> splitLines(const QByteArray &text);
// The same lines as views into text, which must outlive them.
QList<QByteArrayView> splitLineViews(QByteArrayView text);

bool exists(const QString &path);
// A regular file (a directory, a device or a FIFO is none); false when missing.
bool isFile(const QString &path);

// What a name stands for, links followed. Only regular files are ever opened: a
// FIFO or a device could block an open or never end a read.
enum class FileKind { Missing, Regular, Directory, Other };
FileKind kindOf(const QString &path);
// Throws (EISDIR, or EINVAL "Not a regular file") when the name exists and is no
// regular file.
void refuseOddFile(const QString &path);

// A file without any write permission is one the user has locked, as the read-only
// mark does on other platforms: replacing or truncating it is refused (EACCES), for
// the superuser too, who could open it.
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
    std::unique_ptr<QSaveFile> file_; // empty when the text goes into the file itself or into memory
    QString memoryKey_;
    QByteArray inPlace_;
};

// A file that a run which may be killed builds under unfinishedName(path), so that
// its own name never holds half a file; finishFile gives it its name, replacing a
// file of that name (a locked or odd one is refused, as a truncating write would be).
QString unfinishedName(const QString &path);
void finishFile(const QString &path);
// Checks what a truncating write checks, without opening anything.
void refuseReplacing(const QString &path);

// Appends to the file, creating it when missing.
void appendToFile(const QString &path, const QByteArray &bytes);

void removeFile(const QString &path);

// Reads a file line by line without holding it whole.
class LineReader {
public:
    explicit LineReader(const QString &path); // throws when the file cannot be opened
    explicit LineReader(QIODevice &device);   // reads an already open device
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    bool next(QByteArray &line); // false at the end of the file
    qint64 size() const;

private:
    bool fill();
    std::unique_ptr<QFile> ownFile_;
    QIODevice *device_ = nullptr;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool eof_ = false;
};

// An output file open for one command: created/truncated (a locked file is refused)
// or appended to; a name that is no regular file is refused, never opened.
class OutputFile {
public:
    enum Mode { Truncate, Append };
    OutputFile(const QString &path, Mode mode); // throws
    void write(const QByteArray &bytes);        // throws
    void writeLine(const QByteArray &line);     // line + CR LF; throws
    void close();                               // throws when buffered data cannot be written
    const QString &path() const { return path_; }

private:
    QString path_;
    QFile file_;
    QString memoryKey_; // set while it is a file of the memory directory
};

// The seam for the fuzz targets: a directory held in memory. While one is in use,
// everything above works on its files, named by their paths as given (relative
// paths stay relative), and no real file is touched; hidden and locked files, devices
// and directories do not arise there. Nothing in the programs installs one, so they
// always work on the disk.
struct MemoryFiles {
    QHash<QString, QByteArray> files;
};
void useMemoryFiles(MemoryFiles *files); // nullptr: back to the disk

} // namespace textfile
