// Stage A to B: every transcript mail of the listed mail files becomes a piece file
// named by the mail's date and time, one utterance per line.
#include "joining/Joining.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "frame/Reports.h"
#include "joining/FileFormats.h"
#include "joining/FileList.h"
#include "joining/MailDate.h"
#include "joining/MailHeader.h"
#include "joining/PieceHandOff.h"

#include <QHashFunctions>

#include <optional>

namespace joining {

namespace {

using textfile::CRLF;

const QByteArray kEndOfFile("!!! End od file");

// A file the stage could not read or write: the run ends with a report naming it.
struct StageFailure {
    textfile::FileFailure failure;
};

class StageA {
public:
    StageA(Module1 &m, Platform &platform, StageIO &io)
        : m_(m), platform_(platform), files_(platform.files()), io_(io), handOff_(io.handOff.get())
    {
    }

    bool RunA();

private:
    bool RunA_OneFile(const QByteArray &LocalFileName);
    bool readLine(QByteArray &line);
    // Matches the header after a mail start line; false (with its report line)
    // when the mail cannot be taken.
    bool matchHeader(MailDateTime &when);
    void openPiece(const MailDateTime &when);
    void finishPiece(qint64 bodyEnd);
    void dropUnfinishedPiece();
    void writeHeldPieces();
    bool pieceOpen() const { return bFile_.has_value() || held_.has_value(); }
    // "files -> pieces" for the A files whose reports are in the text so far.
    QString countsMessage() const;
    void showBeforeBox();

    Module1 &m_;
    Platform &platform_;
    const textfile::Files &files_;
    StageIO &io_;
    PieceHandOff *handOff_; // set when the pieces go to stage B in memory
    MailHeader header_;
    QList<QByteArray> lstB_;
    QByteArray Report;
    int BCount = 0;
    int PieceLines = 0;
    QByteArray FirstLine;
    QByteArray CurrentLine;

    std::optional<textfile::LineReader> aFile_;
    std::optional<textfile::OutputFile> bFile_;
    // A piece handed over in memory: where its body lies, and the piece of the same
    // name it replaces (put back when this one cannot be completed).
    std::optional<PieceSource> held_;
    std::optional<PieceSource> replaced_;
    QByteArray pieceName_; // the piece being made
    int mailFile_ = -1;
    QString pieceInProgress_; // the piece file being created or written, for a failure report
    qsizetype reportBeforePiece_ = 0;
    int piecesOfFile_ = 0;
    int filesReported_ = 0;
};

QString StageA::countsMessage() const
{
    return QString::number(filesReported_) + QStringLiteral(" -> ") + QString::number(BCount);
}

void StageA::showBeforeBox()
{
    if (io_.beforeBox)
        io_.beforeBox(io_);
}

bool StageA::readLine(QByteArray &line)
{
    try {
        return aFile_->next(line);
    } catch (const textfile::FileFailure &failure) {
        throw StageFailure{failure};
    }
}

bool StageA::matchHeader(MailDateTime &when)
{
    const HeaderMatch match = MatchMailHeader(
        header_, [this](QByteArray &line) { return readLine(line); }, kEndOfFile);
    CurrentLine = match.line;
    switch (match.fault) {
    case HeaderMatch::Fault::None: when = match.when; return true;
    case HeaderMatch::Fault::LineMismatch:
        Report += "=! Line ? " + match.expected + CRLF + "=! Line = " + CurrentLine + CRLF;
        return false;
    case HeaderMatch::Fault::DateTooShort:
        Report += "=! Date record too short (" + QByteArray::number(header_.DateSequence.size()) +
                  " fields expected: " + header_.DateSequence + "), Line = " + CurrentLine + CRLF;
        return false;
    case HeaderMatch::Fault::UnknownMonth:
        Report +=
            "=! Unknown month: " + match.date.month + " (" + header_.DateSequence + "), Line = " + CurrentLine + CRLF;
        return false;
    case HeaderMatch::Fault::DateUnreadable:
        Report += "=! Date Error, Line = " + CurrentLine + " -> " + match.date.date + match.date.time + CRLF;
        return false;
    case HeaderMatch::Fault::NoDateLine:
        Report += "=! Missing date line (" + header_.DateKey + ")" + CRLF;
        return false;
    }
    return false;
}

void StageA::openPiece(const MailDateTime &when)
{
    const QByteArray name = BFileName(when);
    pieceInProgress_ = localName(name);
    pieceName_ = name;
    reportBeforePiece_ = Report.size();
    // See PieceHandOff.h for the pieces that still go through their files.
    const bool asFile = !handOff_ || BCount == 0 || handOff_->namesOnDisk.contains(name) ||
                        handOff_->namesOnDisk.contains(QFile::encodeName(textfile::unfinishedName(pieceInProgress_)));
    if (asFile) {
        try {
            bFile_.emplace(files_, textfile::unfinishedName(pieceInProgress_), textfile::OutputFile::Truncate);
        } catch (const textfile::FileFailure &failure) {
            throw StageFailure{failure};
        }
    } else {
        replaced_ = handOff_->pieces.contains(name) ? std::optional(handOff_->pieces.take(name)) : std::nullopt;
        held_.emplace();
        held_->mailFile = mailFile_;
        held_->begin = aFile_->offset();
    }
    ++BCount;
    ++piecesOfFile_;
    Report += ListLine(BCount, name) + "  ";
}

void StageA::finishPiece(qint64 bodyEnd)
{
    if (held_) {
        held_->end = bodyEnd;
        held_->lines = PieceLines;
        held_->firstLineHash = qHash(FirstLine);
        handOff_->pieces.insert(pieceName_, *held_);
        held_.reset();
        replaced_.reset();
    } else {
        try {
            bFile_->close();
            files_.finishFile(pieceInProgress_);
        } catch (const textfile::FileFailure &failure) {
            throw StageFailure{failure};
        }
        bFile_.reset();
        if (handOff_)
            handOff_->namesOnDisk.insert(pieceName_);
    }
    pieceInProgress_.clear();
    Report += QByteArray::number(PieceLines) + "  " + FirstLine + CRLF;
}

// A piece that could not be completed is removed and not listed, so that stage B
// never joins half a mail; the mail is still in its A file.
void StageA::dropUnfinishedPiece()
{
    if (!pieceOpen())
        return;
    if (held_) {
        held_.reset();
        if (replaced_)
            handOff_->pieces.insert(pieceName_, *std::exchange(replaced_, std::nullopt));
    } else {
        bFile_.reset();
        try {
            files_.removeFile(textfile::unfinishedName(pieceInProgress_));
        } catch (const textfile::FileFailure &) {
        }
    }
    Report.truncate(reportBeforePiece_);
    --BCount;
    --piecesOfFile_;
}

// A stage A that stops is not followed by stage B: the pieces it holds become piece
// files, as they would have been written.
void StageA::writeHeldPieces()
{
    if (!handOff_ || handOff_->pieces.isEmpty())
        return;
    const QByteArray log = handOff_->writePieces(files_);
    if (!log.isEmpty())
        frame::WriteLog(m_, platform_, log);
}

// Returns false when the run must end (a file that could not be read or written).
bool StageA::RunA_OneFile(const QByteArray &LocalFileName)
{
    Report.clear();
    piecesOfFile_ = 0;
    pieceInProgress_.clear();
    QByteArray joined;
    qsizetype joinedSize = 0;
    bool ok = true;
    std::optional<textfile::FileFailure> failure;
    try {
        try {
            aFile_.emplace(files_, localName(LocalFileName));
        } catch (const textfile::FileFailure &f) {
            throw StageFailure{f};
        }
        if (handOff_) {
            mailFile_ = static_cast<int>(handOff_->mailFiles.size());
            handOff_->mailFiles.append(localName(LocalFileName));
        }
        const QByteArray &mailStart = header_.HeaderLines.at(0);
        QByteArrayView L;
        for (;;) {
            const qint64 lineStart = aFile_->offset();
            bool more = false;
            try {
                more = aFile_->next(L);
            } catch (const textfile::FileFailure &f) {
                throw StageFailure{f};
            }
            if (!more)
                break;
            if (L == mailStart) {
                if (pieceOpen())
                    finishPiece(lineStart);
                PieceLines = 0;
                joined.clear();
                joinedSize = 0;
                FirstLine.clear();
                MailDateTime when;
                if (!matchHeader(when))
                    break;
                openPiece(when);
            } else if (held_ && PieceLines > 0) {
                // Past its first line a piece held in memory needs only its length.
                if (JoinBodyLength(joinedSize, L)) {
                    held_->bytes += joinedSize;
                    joinedSize = 0;
                    ++PieceLines;
                }
            } else if (pieceOpen()) {
                if (JoinBodyLine(joined, L)) {
                    if (bFile_) {
                        try {
                            bFile_->writeLine(joined);
                        } catch (const textfile::FileFailure &f) {
                            throw StageFailure{f};
                        }
                    } else {
                        held_->bytes += joined.size();
                    }
                    if (PieceLines == 0)
                        FirstLine = joined;
                    joined.clear();
                    ++PieceLines;
                }
            }
        }
        const qint64 end = aFile_->offset();
        aFile_.reset();
        if (pieceOpen())
            finishPiece(end);
    } catch (const StageFailure &stop) {
        failure = stop.failure;
        ok = false;
    }
    aFile_.reset();
    m_.WordBuffer.clear();
    const QString writing = pieceInProgress_;
    if (!ok) {
        dropUnfinishedPiece();
        writeHeldPieces();
    }
    Report.prepend("= " + LocalFileName + " -> " + QByteArray::number(piecesOfFile_) + CRLF);
    if (!ok) {
        // The box now shows the reports up to this file: the message line and the
        // letters say so before the failure is reported.
        io_.text += Report + CRLF;
        io_.textChanged = true;
        io_.message = countsMessage();
        io_.showsReport = true;
        io_.failed = true;
        frame::WriteLog(m_, platform_, Report);
        showBeforeBox();
        frame::ReportError(m_, platform_, QStringLiteral("A -> B: ") + localName(LocalFileName), writing, *failure);
    }
    return ok;
}

bool StageA::RunA()
{
    LoadMailHeader(m_, platform_, header_);
    if (header_.HeaderCount == 0) {
        io_.message = QStringLiteral("Mail Header File Problem");
        QByteArray whole;
        try {
            whole = files_.readAll(m_.MHPath);
        } catch (const textfile::FileFailure &) {
            return true;
        }
        showBeforeBox();
        frame::ReportProblem(m_, platform_, QStringLiteral("Mail Header File Problem"), m_.MHPath);
        frame::WriteLog(m_, platform_, whole);
        return true;
    }
    if (GetFileList(m_, "A-", io_, lstB_, files_))
        return true;

    io_.listAccepted = true;
    ClearInterruptedRun(m_, platform_);
    if (handOff_) {
        for (const textfile::DirEntry &entry : files_.listCurrentDir())
            handOff_->namesOnDisk.insert(entry.name);
    }
    BCount = 0;
    io_.text.clear();
    io_.textChanged = true;
    for (const QByteArray &name : std::as_const(lstB_)) {
        if (io_.progress)
            io_.progress(localName(name));
        ++filesReported_;
        if (!RunA_OneFile(name))
            return true;
        io_.text += Report + CRLF;
        frame::WriteLog(m_, platform_, Report);
    }
    io_.finished = true;
    io_.showsReport = true;
    io_.message = countsMessage();
    if (BCount == 0) {
        showBeforeBox();
        frame::ReportProblem(m_, platform_, QStringLiteral("No output B files, Problem with Header File?"),
                             QStringLiteral("First line = ") + cp1250::toUnicode(header_.HeaderLines.at(0)));
        return true;
    }
    return false;
}

} // namespace

bool RunA(Module1 &m, Platform &platform, StageIO &io)
{
    StageA stage(m, platform, io);
    return stage.RunA();
}

} // namespace joining
