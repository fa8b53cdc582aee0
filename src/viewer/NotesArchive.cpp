/*
 * Reads and writes notes archives that sit at the end of a file, locating everything backwards
 * from the last byte. readArchive checks the trailer, takes from it the length of the record area
 * and walks that area with readField, which moves a shared position past each field. A failed read
 * is thrown by readAt; readArchive turns it into a Failed result, while archiveStart lets it pass
 * to its caller. writeArchive builds the same layout in memory.
 */
#include "viewer/NotesArchive.h"

#include "common/TextFile.h"

#include <QBuffer>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace viewer {

const QByteArray ArchiveMarker("zvqm", 4);

namespace {

constexpr qint64 kTrailerSize = 8; // marker and record area length

// Assembles the value from the highest byte down, so it does not depend on the machine's byte
// order: 2C 01 00 00 gives 300. The cast to unsigned char keeps bytes from 0x80 up from being
// extended with sign bits. The caller must make sure that four bytes are there.
qint32 int32At(const QByteArray &bytes, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<qint32>(v);
}

// The last cast restores the sign, so FF FF gives -1, a length that readField refuses.
qint16 int16At(const QByteArray &bytes, qsizetype at)
{
    const quint16 v =
        static_cast<quint16>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
    return static_cast<qint16>(v);
}

// Reads exactly count bytes at offset, or throws the device's failure.
QByteArray readAt(QIODevice &device, qint64 offset, qint64 count)
{
    if (!device.seek(offset))
        throw textfile::FileFailure(EIO, device.errorString());
    QByteArray bytes = device.read(count);
    if (bytes.size() != count) {
        // A read that comes up short is a failure even at the end of the data. Only a file device
        // can name its own reason; another device, such as a QBuffer, gets the general EIO.
        if (auto *file = qobject_cast<QFileDevice *>(&device))
            throw textfile::FileFailure::fromDevice(*file);
        throw textfile::FileFailure(EIO, QString::fromLocal8Bit(std::strerror(EIO)));
    }
    return bytes;
}

void fail(ReadResult &result, int number, QString text)
{
    result.status = ReadResult::Status::Failed;
    result.failureNumber = number;
    result.failureText = std::move(text);
}

// Reads one length field and the bytes it counts. area holds the record area
// followed by the trailer, so "past the end" is past the end of the file.
// Returns false (with the failure set) when the field or its bytes do not fit.
bool readField(ReadResult &result, const QByteArray &area, qint64 areaOffset, qsizetype &pos, const char *what,
               QByteArray &field)
{
    if (area.size() - pos < 2) {
        fail(result, PastEnd,
             QStringLiteral("Input past end of file: %1 length at offset %2")
                 .arg(QLatin1String(what))
                 .arg(areaOffset + pos));
        return false;
    }
    const qint16 length = int16At(area, pos);
    if (length < 0) {
        fail(result, BadLength,
             QStringLiteral("Negative %1 length %2 at offset %3")
                 .arg(QLatin1String(what))
                 .arg(length)
                 .arg(areaOffset + pos));
        return false;
    }
    // Moved only after the length has passed its checks, so the messages above give the offset of
    // the length field and the one below gives the offset of the first content byte.
    pos += 2;
    if (area.size() - pos < length) {
        fail(result, PastEnd,
             QStringLiteral("Input past end of file: %1 of %2 bytes at offset %3")
                 .arg(QLatin1String(what))
                 .arg(length)
                 .arg(areaOffset + pos));
        return false;
    }
    field = area.mid(pos, length);
    pos += length;
    return true;
}

} // namespace

ReadResult readArchive(QIODevice &device)
{
    ReadResult result;
    try {
        const qint64 fileLength = device.size();
        if (fileLength < kTrailerSize) {
            result.status = ReadResult::Status::NoArchive; // no room for a marker: nothing found
            return result;
        }
        const QByteArray trailer = readAt(device, fileLength - kTrailerSize, kTrailerSize);
        if (trailer.left(4) != ArchiveMarker) {
            result.status = ReadResult::Status::NoArchive;
            result.foundMarker = trailer.left(4);
            return result;
        }
        const qint32 areaLength = int32At(trailer, 4);
        const qint64 markerOffset = fileLength - kTrailerSize;
        // In a file of 100 bytes the marker is at 92: a length of 20 puts the records at 72, 92
        // puts them at 0, and 93 is refused.
        if (areaLength < 0 || areaLength > markerOffset) {
            fail(result, BadAreaStart,
                 QStringLiteral("Bad record number: a record area of %1 bytes does not fit in a file of %2 bytes")
                     .arg(areaLength)
                     .arg(fileLength));
            return result;
        }
        const qint64 areaOffset = markerOffset - areaLength;
        // The trailer is read again behind the records so that a last record running into it can
        // still be taken whole. The sum is made in 64 bits and cannot overflow.
        const QByteArray area = readAt(device, areaOffset, areaLength + kTrailerSize);
        qsizetype pos = 0;
        // Each record takes at least the four bytes of its two lengths, so the loop ends. With an
        // area of 20 bytes, a last record ending at 23 is kept and sets ranIntoMarker, while one
        // needing more than 28 fails. An area of length 0 gives no notes and status Ok.
        while (pos < areaLength) {
            Note note;
            // Leaving here drops the half-read note but keeps those already appended.
            if (!readField(result, area, areaOffset, pos, "title", note.title) ||
                !readField(result, area, areaOffset, pos, "text", note.text))
                return result;
            result.notes.append(std::move(note));
        }
        result.ranIntoMarker = pos > areaLength;
    } catch (const textfile::FileFailure &failure) {
        fail(result, failure.number, failure.description);
    }
    return result;
}

ReadResult readArchive(const QByteArray &fileBytes)
{
    QByteArray copy = fileBytes; // shares the data; QBuffer wants a non-const array
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readArchive(buffer);
}

ReadResult readArchiveFile(const QString &path)
{
    QFile file(path);
    // Cleared because successful calls need not reset errno, and an old value could be taken for
    // the reason of this failure.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult result;
        const auto failure = textfile::FileFailure::fromDevice(file);
        fail(result, failure.number, failure.description);
        return result;
    }
    return readArchive(file);
}

qint64 archiveStart(QIODevice &device)
{
    const qint64 fileLength = device.size();
    if (fileLength < kTrailerSize)
        return fileLength;
    const QByteArray trailer = readAt(device, fileLength - kTrailerSize, kTrailerSize);
    if (trailer.left(4) != ArchiveMarker)
        return fileLength;
    const qint32 areaLength = int32At(trailer, 4);
    if (areaLength < 0 || areaLength > fileLength - kTrailerSize)
        return -1;
    return fileLength - kTrailerSize - areaLength;
}

QByteArray writeArchive(const QList<Note> &notes)
{
    const auto appendLE = [](QByteArray &out, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    };
    QByteArray records;
    for (const Note &note : notes) {
        // The limit comes from the signed length: 32768 would be read back as -32768 and refused
        // as BadLength.
        Q_ASSERT(note.title.size() <= kMaxNoteField && note.text.size() <= kMaxNoteField);
        appendLE(records, quint32(note.title.size()), 2);
        records += note.title;
        appendLE(records, quint32(note.text.size()), 2);
        records += note.text;
    }
    QByteArray archive = records + ArchiveMarker;
    // The length counts the records alone. A note "A" with the text "bc" makes 2 + 1 + 2 + 2 = 7
    // bytes, so 7 is stored and the archive is 15 bytes long.
    appendLE(archive, quint32(records.size()), 4);
    return archive;
}

} // namespace viewer
