/*
 * Turns mail bodies into transcript lines and gives back the pieces noted in pieces, by name.
 * lines() reads a piece's byte range from its mail file, joins it with JoinBodyLine() and checks
 * the result against the noted figures. writePieces() sends the same lines to piece files. The
 * open reader, the body and the joined lines are shared between calls, so each lines() call
 * overwrites what the last one returned.
 */
#include "joining/PieceHandOff.h"

#include "common/Cp1250.h"
#include "joining/FileFormats.h"
#include "joining/Joining.h"

#include <QHashFunctions>

#include <algorithm>
#include <cerrno>

namespace joining {

// Leading empty lines leave joined empty and so add no blank; an empty line after text does add
// one.
bool JoinBodyLine(QByteArray &joined, QByteArrayView line)
{
    if (joined.isEmpty()) {
        joined = line.toByteArray();
    } else {
        joined += ' ';
        joined += line;
    }
    return IsUtterance(line);
}

std::shared_ptr<PieceHandOff> HandOverPieces()
{
    return std::make_shared<PieceHandOff>();
}

bool JoinBodyLength(qsizetype &joinedSize, QByteArrayView line)
{
    // Must count as JoinBodyLine() joins: lines of 5 and 7 bytes give 5, then 5 + 1 + 7 = 13.
    joinedSize = joinedSize == 0 ? line.size() : joinedSize + 1 + line.size();
    return IsUtterance(line);
}

// The name must be one that holds() knows.
QList<QByteArrayView> PieceHandOff::lines(const textfile::Files &files, const QByteArray &name)
{
    const PieceSource source = pieces.value(name);
    const QString mailFile = mailFiles.value(source.mailFile);
    // The reader stays open for further pieces of the same mail file. The index is set only after
    // the open succeeds, so a failed open is tried again next time.
    if (openMailFile_ != source.mailFile) {
        reader_.reset();
        openMailFile_ = -1;
        reader_.emplace(files, mailFile);
        openMailFile_ = source.mailFile;
    }
    reader_->read(source.begin, source.end - source.begin, body_);
    const QByteArray &body = body_;
    QList<QByteArrayView> out;
    out.reserve(source.lines);
    joinedLines_.clear();
    qint64 bytes = 0;
    QByteArray joined;
    for (const QByteArrayView line : textfile::splitLineViews(body)) {
        // Most transcript lines are one line of the body and are taken where they
        // stand; only the others are joined.
        if (joined.isEmpty() && IsUtterance(line)) {
            bytes += line.size();
            out.append(line);
        } else if (JoinBodyLine(joined, line)) {
            bytes += joined.size();
            joinedLines_.append(std::move(joined));
            joined = QByteArray();
            // The view points at the array's own bytes, which stay where they are when the list
            // grows.
            out.append(joinedLines_.constLast());
        }
    }
    // Lines left in joined without an utterance end are not in out, so they count neither as lines
    // nor as bytes here.
    if (body.size() != source.end - source.begin || out.size() != source.lines || bytes != source.bytes ||
        (!out.isEmpty() && qHash(out.constFirst()) != source.firstLineHash))
        throw textfile::FileFailure(EIO, mailFile + QStringLiteral(" changed after stage A to B read it"));
    return out;
}

void PieceHandOff::release()
{
    pieces = {};
    namesOnDisk = {};
    mailFiles = {};
    reader_.reset();
    openMailFile_ = -1;
    body_ = QByteArray();
    joinedLines_ = {};
}

QByteArray PieceHandOff::writePieces(const textfile::Files &files)
{
    QByteArray log;
    QList<QByteArray> names = pieces.keys();
    // A hash has no fixed order; sorting makes the order of writing and of the log steady.
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : std::as_const(names)) {
        const QString path = cp1250::toUnicode(name);
        try {
            const QList<QByteArrayView> pieceLines = lines(files, name);
            {
                textfile::OutputFile out(files, textfile::unfinishedName(path), textfile::OutputFile::Truncate);
                for (const QByteArrayView line : pieceLines)
                    out.writeLine(line);
                out.close();
            }
            // Reached only when all lines are written and the file is closed; an earlier failure
            // goes to the catch below.
            files.finishFile(path);
            namesOnDisk.insert(name);
        } catch (const textfile::FileFailure &failure) {
            // A failed removal is passed over, so the first failure is still logged and the next
            // piece gets its turn.
            try {
                files.removeFile(textfile::unfinishedName(path));
            } catch (const textfile::FileFailure &) {
            }
            log += "=! Piece not written: " + name + " (" + cp1250::fromUnicode(failure.description) + ")" +
                   textfile::CRLF;
        }
    }
    // Pieces that could not be written are forgotten too, so a second call writes nothing.
    pieces.clear();
    reader_.reset();
    openMailFile_ = -1;
    return log;
}

} // namespace joining
