#pragma once
// The pieces of a one-click run (stage A to B, then at once stage B to C, pieces not
// kept) handed from stage A to stage B in memory instead of through piece files that
// would be written, read back and deleted within the run. Stage A notes where each
// piece's mail body lies in its mail file; stage B reads the body there again and
// joins its lines as stage A would have written them. A run that stops short of
// stage B's end writes the pieces it still holds as piece files, so that what it
// leaves on disk is what a run through piece files leaves.
//
// A piece whose name, or unfinished name, is already taken in the data directory
// goes through its piece file as before (the name's checks and replacement are the
// file's), and so does the first piece of a run, so that a data directory that takes
// no new file stops stage A where it always did.
#include "common/TextFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace joining {

// Joins the lines of a mail body into transcript lines: a line ending with the
// utterance end (FileFormats.h) ends one; the lines before it are joined to it with
// one blank. Returns true when joined holds a whole transcript line (the caller
// takes it and empties joined).
bool JoinBodyLine(QByteArray &joined, QByteArrayView line);
// The same for the length of joined alone.
bool JoinBodyLength(qsizetype &joinedSize, QByteArrayView line);

struct PieceSource {
    int mailFile = -1; // index into PieceHandOff::mailFiles
    qint64 begin = 0;  // the body: from the line after the mail's header
    qint64 end = 0;    // up to the next mail's start line or the end of the file
    // What stage A found there, checked when the body is read again.
    int lines = 0;
    qint64 bytes = 0;
    size_t firstLineHash = 0;
};

class PieceHandOff {
public:
    // The names of the data directory (as it lists them) when stage A began, and
    // the pieces written as files since.
    QSet<QByteArray> namesOnDisk;
    QStringList mailFiles;
    // By piece name; a later mail of the same date and time replaces an earlier one,
    // as its piece file would.
    QHash<QByteArray, PieceSource> pieces;

    bool holds(const QByteArray &name) const { return pieces.contains(name); }
    // The piece's transcript lines, read again from its mail file; they stay valid
    // until the next call. Throws FileFailure when the mail file cannot be read or
    // no longer holds the piece.
    QList<QByteArrayView> lines(const textfile::Files &files, const QByteArray &name);
    // Writes every piece still held as its piece file, as stage A would have, and
    // forgets it. Returns the log lines of those that could not be written.
    QByteArray writePieces(const textfile::Files &files);
    // Forgets everything, once stage B has joined the pieces.
    void release();

private:
    int openMailFile_ = -1;
    std::optional<textfile::RangeReader> reader_;
    QByteArray body_;
    QList<QByteArray> joinedLines_; // the lines made of more than one line of the body
};

} // namespace joining
