#pragma once
// Reader and writer of the notes archive that a viewer carries at the end of its own
// file.
//
// Layout, counted from the end of a file of L bytes:
//   [L-8-N, L-8)  N bytes of records, one after another, nothing between them:
//                 int16 LE title length T, T bytes of title,
//                 int16 LE text length X, X bytes of text (Windows-1250, CR LF lines)
//   [L-8, L-4)    the marker "zvqm"
//   [L-4, L)      N, int32 LE
// Everything before the record area is the program image and is never looked at.
//
// What the reader accepts and what it does with anything else:
// - a file shorter than 8 bytes, or whose bytes at L-8 are not the marker, carries
//   no archive: status NoArchive, with the four bytes found (none for a tiny file);
// - N below 0 or above L-8, a negative length field, or a record that runs past the
//   end of the file: status Failed with a description and a number, and the notes
//   read completely before the fault;
// - a record that runs into the marker (but not past the file) is still a note; it
//   is the last one read and ranIntoMarker is set;
// - an empty title or text is read as an empty text.
// The reader never reads outside the file and reads only the archive's bytes.
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

namespace viewer {

extern const QByteArray ArchiveMarker; // "zvqm"

struct Note {
    QByteArray title;
    QByteArray text;
};

// Failure numbers of a damaged archive (file failures carry the platform's errno).
enum FailureNumber : int {
    BadLength = 5,    // a record's length field is negative
    PastEnd = 62,     // a record runs past the end of the file
    BadAreaStart = 63 // N does not place the record area inside the file
};

struct ReadResult {
    enum class Status { Ok, NoArchive, Failed };
    Status status = Status::Ok;
    QList<Note> notes;      // in archive order; for Failed, those read before the fault
    QByteArray foundMarker; // for NoArchive: the bytes found where the marker belongs
    int failureNumber = 0;  // for Failed
    QString failureText;    // for Failed
    bool ranIntoMarker = false;

    bool ok() const { return status == Status::Ok; }
};

// Reads the archive at the end of a random-access device opened for reading.
ReadResult readArchive(QIODevice &device);
// Reads the archive at the end of a file held whole in memory.
ReadResult readArchive(const QByteArray &fileBytes);
// Opens the file and reads its archive; a file that cannot be opened or read is
// Failed with the platform's error number and description.
ReadResult readArchiveFile(const QString &path);

// Where the archive at the end of the device begins, so that it can be cut off
// before another is appended: the start of the record area; the device's size when
// it carries no marker; -1 when it has the marker but N does not fit the file.
// Throws textfile::FileFailure when the device cannot be read.
qint64 archiveStart(QIODevice &device);

// The longest title or text a record can hold (its length is an int16).
constexpr int kMaxNoteField = 32767;

// The archive for the notes, in their order: the records, the marker and N, ready to
// be appended to a program image. Every title and text must be at most kMaxNoteField
// bytes.
QByteArray writeArchive(const QList<Note> &notes);

} // namespace viewer
