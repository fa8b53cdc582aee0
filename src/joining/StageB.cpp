// Stage B to C: the pieces, in time order, become pages without their overlap.
#include "joining/Joining.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "frame/Reports.h"
#include "joining/FileFormats.h"
#include "joining/FileList.h"
#include "joining/IndexPage.h"
#include "joining/Overlap.h"
#include "templates/Templates.h"

#include <QSet>

#include <cerrno>
#include <optional>

namespace joining {

namespace {

using textfile::CRLF;

class StageB {
public:
    StageB(Module1 &m, Platform &platform, JoiningState &state, const JoinChoices &choices, StageIO &io)
        : m_(m), platform_(platform), state_(state), choices_(choices), io_(io)
    {
    }

    void RunB();

private:
    bool refuseShortNames();
    void joinPiece(int j, const QByteArray &name);
    void OpenNewOutput();
    void OpenOutputFile();
    void OpenOutputIfneeded();
    void PossiblyAddTrailer();
    void openForAppending();
    void closePage();
    void finishPage();
    void write(const QByteArray &line);
    QString pageName() const;
    QByteArray dateAndTimeLine() const;
    void updateIndex();
    qsizetype RecentLast() const { return RecentLines.size() - 1; }

    Module1 &m_;
    Platform &platform_;
    JoiningState &state_;
    const JoinChoices &choices_;
    StageIO &io_;
    QList<QByteArray> lstB_;

    QByteArray Report;
    QByteArray FirstLine;
    QList<QByteArray> RecentLines;
    int JoinMode = 0;
    QByteArray PieceStamp;
    QByteArray PieceReport;
    QString PagePath;
    int PageRecords = 0;
    int PageMarkers = 0;
    int PageHeaderLines = 0;
    int PageTrailerLines = 0;
    std::optional<textfile::OutputFile> page_;
    QSet<QString> pagesOfRun_; // a page this run wrote is never replaced by it
    bool pageUnfinished_ = false;
    std::optional<OverlapSearch> overlap_;
};

QString StageB::pageName() const
{
    QString name = PageFileName(choices_.pagePrefix, PieceStamp, choices_.nameByStamp);
    if (choices_.nameByStamp && !pagesOfRun_.contains(name))
        return name; // replaces a page of an earlier run
    for (int n = 1; pagesOfRun_.contains(name) || textfile::exists(name); ++n)
        name = NumberedPageName(choices_.pagePrefix, PieceStamp, choices_.nameByStamp, n);
    return name;
}

QByteArray StageB::dateAndTimeLine() const
{
    return DateTimeLine(PieceStamp);
}

// A published index lists the pages of the run too, also those a failed run leaves.
void StageB::updateIndex()
{
    if (!pagesOfRun_.isEmpty())
        UpdateIndexPage(m_, platform_, pagesOfRun_.values());
}

void StageB::write(const QByteArray &line)
{
    page_->writeLine(line);
}

// A page is built under its unfinished name and takes its own name with its trailer,
// so that a killed run never leaves half a page under a page's name.
void StageB::openForAppending()
{
    page_.emplace(textfile::unfinishedName(PagePath), textfile::OutputFile::Append);
}

void StageB::finishPage()
{
    closePage();
    if (pageUnfinished_) {
        pageUnfinished_ = false;
        textfile::finishFile(PagePath);
    }
}

void StageB::closePage()
{
    if (page_) {
        page_->close();
        page_.reset();
    }
}

void StageB::PossiblyAddTrailer()
{
    if (state_.PageCount == 0)
        return;
    closePage();
    openForAppending();
    PageTrailerLines = templates::CopyTemplate(m_, m_.TTPath, *page_);
    finishPage();
    const int sum = PageHeaderLines + PageRecords + PageMarkers + PageTrailerLines;
    Report += "Total records = " + QByteArray::number(PageHeaderLines) + " + " + QByteArray::number(PageRecords) +
              " + " + QByteArray::number(PageMarkers) + " + " + QByteArray::number(PageTrailerLines) + " = " +
              QByteArray::number(sum) + CRLF + CRLF;
}

void StageB::OpenNewOutput()
{
    PossiblyAddTrailer();
    ++state_.PageCount;
    PageRecords = 0;
    m_.DateText = PieceStamp.left(10);
    PagePath = pageName();
    QByteArray pageLine = "= (" + QByteArray::number(state_.PageCount) + ") " + cp1250::fromUnicode(PagePath) + CRLF;
    const QString plainName = PageFileName(choices_.pagePrefix, PieceStamp, true);
    if (choices_.nameByStamp && PagePath != plainName)
        pageLine += "=! " + cp1250::fromUnicode(plainName) + " was written earlier in this run: this page is " +
                    cp1250::fromUnicode(PagePath) + CRLF;
    PieceReport.prepend(pageLine);
    textfile::refuseReplacing(PagePath);
    if (io_.pageOpening)
        io_.pageOpening(PagePath);
    pagesOfRun_.insert(PagePath);
    page_.emplace(textfile::unfinishedName(PagePath), textfile::OutputFile::Truncate);
    pageUnfinished_ = true;
    state_.LastPage = PagePath;
    PageHeaderLines = templates::CopyTemplate(m_, m_.THPath, *page_);
    PageMarkers = 0;
}

void StageB::OpenOutputFile()
{
    if (PageMarkers != 0)
        openForAppending();
    else
        OpenNewOutput();
}

void StageB::OpenOutputIfneeded()
{
    if (RecentLast() < 0)
        OpenOutputFile();
}

void StageB::joinPiece(int j, const QByteArray &name)
{
    textfile::LineReader piece(localName(name));
    FirstLine.clear();
    PieceStamp = BFileStamp(name);
    PieceReport = ListLine(j, name) + ' ';
    JoinMode = RecentLast() >= 0 ? 1 : 0;
    if (JoinMode == 1)
        overlap_.emplace(RecentLines);
    int linesRead = 0;
    int linesWritten = 0;

    QByteArray L;
    while (piece.next(L)) {
        if (linesRead == 0)
            FirstLine = L;
        ++linesRead;
        switch (JoinMode) {
        case 0:
            OpenOutputIfneeded();
            write(L);
            RecentLines.append(L);
            ++linesWritten;
            break;
        case 1:
        case 2:
            // State 1 looks for the piece's first line, state 2 follows the overlap and,
            // where it breaks off, moves it to the first later place that goes on with L.
            switch (overlap_->take(L)) {
            case OverlapSearch::Step::Inside: JoinMode = 2; break;
            case OverlapSearch::Step::PastEnd:
                // The window is cut down to the overlap, then L goes on from it.
                RecentLines.remove(0, overlap_->matchStart());
                overlap_.reset();
                openForAppending();
                write(L);
                RecentLines.append(L);
                ++linesWritten;
                JoinMode = 0;
                break;
            case OverlapSearch::Step::NoFit: {
                // The piece does not fit the window: a new page gets the piece's lines
                // read before L (none when L is its first), then L.
                const qsizetype n = overlap_->linesTaken() - 1;
                const QList<QByteArray> matched = RecentLines.mid(overlap_->matchStart(), n);
                overlap_.reset();
                OpenNewOutput();
                for (const QByteArray &line : matched)
                    write(line);
                write(L);
                RecentLines = matched;
                RecentLines.append(L);
                linesWritten = static_cast<int>(n) + 1;
                JoinMode = 0;
                break;
            }
            }
            break;
        }
    }

    if (JoinMode != 0)
        OpenOutputFile();
    else
        OpenOutputIfneeded();
    write(dateAndTimeLine());
    ++PageMarkers;
    closePage();

    PageRecords += linesWritten;
    Report += PieceReport + QByteArray::number(linesWritten) + '/' + QByteArray::number(linesRead) + "->" +
              QByteArray::number(PageRecords) + ' ' + FirstLine + CRLF;
}

// A listed name too short to hold a date and time cannot name a page: refused
// before anything is written.
bool StageB::refuseShortNames()
{
    for (const QByteArray &name : std::as_const(lstB_)) {
        if (name.size() >= kShortestBFileName)
            continue;
        io_.failed = true;
        frame::ReportError(m_, platform_, QStringLiteral("B -> C: ") + localName(name),
                           QStringLiteral("The name is too short for a date and time (B-yyyy-mm-dd_HH_nn_ss)"),
                           textfile::FileFailure::fromErrno(EINVAL));
        return true;
    }
    return false;
}

void StageB::RunB()
{
    if (GetFileList(m_, "B-", io_, lstB_))
        return;
    if (refuseShortNames())
        return;

    io_.listAccepted = true;
    ClearInterruptedRun(m_, platform_);
    state_.PageCount = 0;
    PageMarkers = 0;
    Report.clear();
    RecentLines.clear();

    QByteArray current;
    try {
        int j = 0;
        for (const QByteArray &name : std::as_const(lstB_)) {
            current = name;
            if (io_.progress)
                io_.progress(localName(name));
            joinPiece(++j, name);
        }
        PossiblyAddTrailer();
    } catch (const textfile::FileFailure &failure) {
        page_.reset();
        io_.failed = true;
        // The page written so far stays, under its own name, as it would without the
        // unfinished name.
        try {
            finishPage();
        } catch (const textfile::FileFailure &) {
        }
        frame::ReportError(m_, platform_, QStringLiteral("B -> C: ") + localName(current), PagePath, failure);
        updateIndex();
        return;
    }

    io_.text = Report;
    io_.textChanged = true;
    frame::WriteLog(m_, platform_, Report);

    if (!choices_.keepPieces) {
        QByteArray kept;
        for (const QByteArray &name : std::as_const(lstB_)) {
            const QString file = localName(name);
            if (!textfile::isFile(file))
                continue;
            try {
                // A piece the user has locked is kept, as a locked page is.
                textfile::refuseLockedFile(file);
                textfile::removeFile(file);
            } catch (const textfile::FileFailure &failure) {
                // A piece that cannot be deleted simply stays; the pages are complete.
                kept += "=! Piece kept: " + name + " (" + cp1250::fromUnicode(failure.description) + ")" + CRLF;
            }
        }
        if (!kept.isEmpty())
            frame::WriteLog(m_, platform_, kept);
    }
    updateIndex();
    io_.message = QString::number(lstB_.size()) + QStringLiteral(" -> ") + QString::number(state_.PageCount);
    io_.finished = true;
    io_.showsReport = true;
}

} // namespace

void RunB(Module1 &m, Platform &platform, JoiningState &state, const JoinChoices &choices, StageIO &io)
{
    StageB stage(m, platform, state, choices, io);
    stage.RunB();
}

QString OneClickMessage(const QString &stageA, const StageIO &stageB)
{
    return QStringLiteral("A: ") + stageA + QStringLiteral(", B: ") +
           (stageB.failed ? QStringLiteral("stopped") : stageB.message);
}

} // namespace joining
