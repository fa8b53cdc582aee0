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

#include <QFileInfo>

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
    StageA(Module1 &m, Platform &platform, StageIO &io) : m_(m), platform_(platform), io_(io) {}

    bool RunA();

private:
    bool RunA_OneFile(const QByteArray &LocalFileName);
    bool readLine(QByteArray &line);
    // Matches the header after a mail start line; false (with its report line)
    // when the mail cannot be taken.
    bool matchHeader(MailDateTime &when);
    void openPiece(const MailDateTime &when);
    void finishPiece();
    void dropUnfinishedPiece();
    // "files -> pieces" for the A files whose reports are in the text so far.
    QString countsMessage() const;
    void showBeforeBox();

    Module1 &m_;
    Platform &platform_;
    StageIO &io_;
    MailHeader header_;
    QList<QByteArray> lstB_;
    QByteArray Report;
    int BCount = 0;
    int PieceLines = 0;
    QByteArray FirstLine;
    QByteArray CurrentLine;

    std::optional<textfile::LineReader> aFile_;
    std::optional<textfile::OutputFile> bFile_;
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
    reportBeforePiece_ = Report.size();
    try {
        bFile_.emplace(textfile::unfinishedName(pieceInProgress_), textfile::OutputFile::Truncate);
    } catch (const textfile::FileFailure &failure) {
        throw StageFailure{failure};
    }
    ++BCount;
    ++piecesOfFile_;
    Report += ListLine(BCount, name) + "  ";
}

void StageA::finishPiece()
{
    try {
        bFile_->close();
        textfile::finishFile(pieceInProgress_);
    } catch (const textfile::FileFailure &failure) {
        throw StageFailure{failure};
    }
    bFile_.reset();
    pieceInProgress_.clear();
    Report += QByteArray::number(PieceLines) + "  " + FirstLine + CRLF;
}

// A piece that could not be completed is removed and not listed, so that stage B
// never joins half a mail; the mail is still in its A file.
void StageA::dropUnfinishedPiece()
{
    if (!bFile_)
        return;
    bFile_.reset();
    try {
        textfile::removeFile(textfile::unfinishedName(pieceInProgress_));
    } catch (const textfile::FileFailure &) {
    }
    Report.truncate(reportBeforePiece_);
    --BCount;
    --piecesOfFile_;
}

// Returns false when the run must end (a file that could not be read or written).
bool StageA::RunA_OneFile(const QByteArray &LocalFileName)
{
    Report.clear();
    piecesOfFile_ = 0;
    pieceInProgress_.clear();
    QByteArray joined;
    bool ok = true;
    std::optional<textfile::FileFailure> failure;
    try {
        try {
            aFile_.emplace(localName(LocalFileName));
        } catch (const textfile::FileFailure &f) {
            throw StageFailure{f};
        }
        const QByteArray &mailStart = header_.HeaderLines.at(0);
        QByteArray L;
        while (readLine(L)) {
            if (L == mailStart) {
                if (bFile_)
                    finishPiece();
                PieceLines = 0;
                joined.clear();
                FirstLine.clear();
                MailDateTime when;
                if (!matchHeader(when))
                    break;
                openPiece(when);
            } else if (bFile_) {
                if (joined.isEmpty())
                    joined = L;
                else
                    joined += ' ' + L;
                if (IsUtterance(L)) {
                    try {
                        bFile_->writeLine(joined);
                    } catch (const textfile::FileFailure &f) {
                        throw StageFailure{f};
                    }
                    if (PieceLines == 0)
                        FirstLine = joined;
                    joined.clear();
                    ++PieceLines;
                }
            }
        }
        aFile_.reset();
        if (bFile_)
            finishPiece();
    } catch (const StageFailure &stop) {
        failure = stop.failure;
        ok = false;
    }
    aFile_.reset();
    m_.WordBuffer.clear();
    const QString writing = pieceInProgress_;
    if (!ok)
        dropUnfinishedPiece();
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
            whole = textfile::readAll(m_.MHPath);
        } catch (const textfile::FileFailure &) {
            return true;
        }
        showBeforeBox();
        frame::ReportProblem(m_, platform_, QStringLiteral("Mail Header File Problem"), m_.MHPath);
        frame::WriteLog(m_, platform_, whole);
        return true;
    }
    if (GetFileList(m_, "A-", io_, lstB_))
        return true;

    io_.listAccepted = true;
    ClearInterruptedRun(m_, platform_);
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
