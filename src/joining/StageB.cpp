// Stage B to C: the pieces, in time order, become pages without their overlap.
#include "joining/Joining.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "frame/Reports.h"
#include "joining/FileFormats.h"
#include "joining/FileList.h"
#include "joining/IndexPage.h"
#include "joining/Overlap.h"
#include "joining/PieceHandOff.h"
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
        : m_(m), platform_(platform), files_(platform.files()), state_(state), choices_(choices), io_(io),
          handOff_(choices.keepPieces ? nullptr : io.handOff.get())
    {
    }

    void RunB();

private:
    bool refuseShortNames();
    void joinPiece(int j, const QByteArray &name);
    void joinLine(QByteArrayView L, int &linesRead, int &linesWritten);
    void deletePieces(const QList<bool> &held);
    void OpenNewOutput();
    void OpenOutputFile();
    void OpenOutputIfneeded();
    void PossiblyAddTrailer();
    void openForAppending();
    void closePage();
    void finishPage();
    void write(QByteArrayView line);
    QString pageName() const;
    QByteArray dateAndTimeLine() const;
    void updateIndex();
    void writeHeldPieces();
    qsizetype RecentLast() const { return RecentLines.size() - 1; }

    Module1 &m_;
    Platform &platform_;
    const textfile::Files &files_;
    JoiningState &state_;
    const JoinChoices &choices_;
    StageIO &io_;
    PieceHandOff *handOff_; // the pieces stage A of this run holds in memory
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
    QByteArray pieceText_; // the piece file being joined
};

QString StageB::pageName() const
{
    QString name = PageFileName(choices_.pagePrefix, PieceStamp, choices_.nameByStamp);
    if (choices_.nameByStamp && !pagesOfRun_.contains(name))
        return name; // replaces a page of an earlier run
    for (int n = 1; pagesOfRun_.contains(name) || files_.exists(name); ++n)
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

void StageB::write(QByteArrayView line)
{
    page_->writeLine(line);
}

// A page is built under its unfinished name and takes its own name with its trailer,
// so that a killed run never leaves half a page under a page's name. It stays open
// from piece to piece while it grows; what each piece adds reaches the file when
// the piece ends (closePage).
void StageB::openForAppending()
{
    if (!page_)
        page_.emplace(files_, textfile::unfinishedName(PagePath), textfile::OutputFile::Append);
}

void StageB::finishPage()
{
    if (page_) {
        page_->close();
        page_.reset();
    }
    if (pageUnfinished_) {
        pageUnfinished_ = false;
        files_.finishFile(PagePath);
    }
}

void StageB::closePage()
{
    if (page_)
        page_->flush();
}

void StageB::PossiblyAddTrailer()
{
    if (state_.PageCount == 0)
        return;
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
    files_.refuseReplacing(PagePath);
    if (io_.pageOpening)
        io_.pageOpening(PagePath);
    pagesOfRun_.insert(PagePath);
    page_.emplace(files_, textfile::unfinishedName(PagePath), textfile::OutputFile::Truncate);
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
    // A piece is read whole (it is one mail) and its lines are taken where they
    // stand, from its file or, held in memory, from its mail file.
    QList<QByteArrayView> lines;
    if (handOff_ && handOff_->holds(name)) {
        lines = handOff_->lines(files_, name);
    } else {
        pieceText_ = files_.readAll(localName(name));
        lines = textfile::splitLineViews(pieceText_);
    }
    FirstLine.clear();
    PieceStamp = BFileStamp(name);
    PieceReport = ListLine(j, name) + ' ';
    JoinMode = RecentLast() >= 0 ? 1 : 0;
    if (JoinMode == 1)
        overlap_.emplace(RecentLines);
    int linesRead = 0;
    int linesWritten = 0;

    for (const QByteArrayView L : std::as_const(lines))
        joinLine(L, linesRead, linesWritten);
    // The search holds the piece's lines only while they are read.
    overlap_.reset();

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

void StageB::joinLine(QByteArrayView L, int &linesRead, int &linesWritten)
{
    if (linesRead == 0)
        FirstLine = L.toByteArray();
    ++linesRead;
    switch (JoinMode) {
    case 0:
        OpenOutputIfneeded();
        write(L);
        RecentLines.append(L.toByteArray());
        ++linesWritten;
        break;
    case 1:
    case 2:
        // State 1 looks for the piece's first line, state 2 follows the overlap and,
        // where it breaks off, moves it to the first later place that goes on with L.
        switch (overlap_->take(L)) {
        case OverlapSearch::Step::Inside: JoinMode = 2; break;
        case OverlapSearch::Step::PastEnd: {
            // The window is cut down to the overlap, then L goes on from it.
            // (The search lets go of the window first, so that it is not copied.)
            const qsizetype start = overlap_->matchStart();
            overlap_.reset();
            RecentLines.remove(0, start);
            openForAppending();
            write(L);
            RecentLines.append(L.toByteArray());
            ++linesWritten;
            JoinMode = 0;
            break;
        }
        case OverlapSearch::Step::NoFit: {
            // The piece does not fit the window: a new page gets the piece's lines
            // read before L (none when L is its first), then L.
            const qsizetype n = overlap_->linesTaken() - 1;
            const qsizetype start = overlap_->matchStart();
            overlap_.reset();
            const QList<QByteArray> matched = RecentLines.mid(start, n);
            OpenNewOutput();
            for (const QByteArray &line : matched)
                write(line);
            write(L);
            RecentLines = matched;
            RecentLines.append(L.toByteArray());
            linesWritten = static_cast<int>(n) + 1;
            JoinMode = 0;
            break;
        }
        }
        break;
    }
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
    // Pieces handed over for a run that keeps them become their files first.
    if (choices_.keepPieces && io_.handOff && !io_.handOff->pieces.isEmpty()) {
        const QByteArray log = io_.handOff->writePieces(files_);
        if (!log.isEmpty())
            frame::WriteLog(m_, platform_, log);
    }
    if (GetFileList(m_, "B-", io_, lstB_, files_, handOff_)) {
        writeHeldPieces();
        return;
    }
    if (refuseShortNames()) {
        writeHeldPieces();
        return;
    }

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
        // The pieces stay for the user to mend and join again, as piece files do.
        writeHeldPieces();
        frame::ReportError(m_, platform_, QStringLiteral("B -> C: ") + localName(current), PagePath, failure);
        updateIndex();
        return;
    }

    // The pieces held in memory are joined: only which names they were is kept.
    QList<bool> held;
    if (handOff_) {
        held.reserve(lstB_.size());
        for (const QByteArray &name : std::as_const(lstB_))
            held.append(handOff_->holds(name));
        handOff_->release();
    }

    io_.text = Report;
    io_.textChanged = true;
    frame::WriteLog(m_, platform_, Report);

    if (!choices_.keepPieces)
        deletePieces(held);
    updateIndex();
    io_.message = QString::number(lstB_.size()) + QStringLiteral(" -> ") + QString::number(state_.PageCount);
    io_.finished = true;
    io_.showsReport = true;
}

} // namespace

void StageB::deletePieces(const QList<bool> &held)
{
    QByteArray kept;
    for (qsizetype i = 0; i < lstB_.size(); ++i) {
        const QByteArray &name = lstB_.at(i);
        // A piece held in memory has no file (a piece of its name on disk would have
        // made it go through its file).
        if (held.value(i))
            continue;
        const QString file = localName(name);
        if (files_.kindOf(file) != textfile::FileKind::Regular)
            continue;
        try {
            // A piece the user has locked is kept, as a locked page is.
            files_.refuseLockedFile(file);
            files_.removeFile(file);
        } catch (const textfile::FileFailure &failure) {
            // A piece that cannot be deleted simply stays; the pages are complete.
            kept += "=! Piece kept: " + name + " (" + cp1250::fromUnicode(failure.description) + ")" + CRLF;
        }
    }
    if (!kept.isEmpty())
        frame::WriteLog(m_, platform_, kept);
}

void StageB::writeHeldPieces()
{
    if (!handOff_ || handOff_->pieces.isEmpty())
        return;
    const QByteArray log = handOff_->writePieces(files_);
    if (!log.isEmpty())
        frame::WriteLog(m_, platform_, log);
}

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
