// Reading the notes archive at the end of any bytes: no crash, no read outside the
// bytes, and a verdict that agrees with the bytes.
#include "viewer/NotesArchive.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const viewer::ReadResult r = viewer::readArchive(bytes);
    const bool marked = size >= 8 && bytes.mid(bytes.size() - 8, 4) == viewer::ArchiveMarker;
    if ((r.status == viewer::ReadResult::Status::NoArchive) == marked)
        std::abort();
    qsizetype held = 0;
    for (const viewer::Note &note : r.notes)
        held += 4 + note.title.size() + note.text.size();
    if (held > bytes.size())
        std::abort();
    // A clean read covers the record area exactly.
    if (r.ok() && !r.ranIntoMarker) {
        const qint32 n = qint32(quint32(quint8(bytes[size - 4])) | quint32(quint8(bytes[size - 3])) << 8 |
                                quint32(quint8(bytes[size - 2])) << 16 | quint32(quint8(bytes[size - 1])) << 24);
        if (held != n)
            std::abort();
    }
    return 0;
}
