#pragma once
// What the archive benchmarks share: ten years of daily pages (kDays pages of
// kUtterancesPerPage utterance lines and kMarkersPerPage date lines each, from
// kFirstDay), the fixed files of a data directory, and the day's stage B to C run
// (kPieces pieces of kLinesPerPiece lines, kNewPerPiece of them new, making one page)
// that the work after a run is measured against.
#include "common/Module1.h"
#include "common/TextFile.h"
#include "frame/HeadlessPlatform.h"
#include "joining/Joining.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>

#include <benchmark/benchmark.h>

#include <functional>

namespace dayrun {

constexpr int kDays = 3650;
constexpr int kUtterancesPerPage = 400;
constexpr int kMarkersPerPage = 12;
constexpr int kPieces = 12;
constexpr int kLinesPerPiece = 300;
constexpr int kNewPerPiece = 100;
// The day's run needs this many distinct utterances.
constexpr int kDayUtterances = (kPieces - 1) * kNewPerPiece + kLinesPerPiece;
inline const QDate kFirstDay(2016, 1, 1);

// The date and time line of the marker-th date of a page of day.
inline QByteArray dateLine(const QDate &day, int marker)
{
    return "== <font color=#0000ff>" + day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() +
           " </font><font color=#ff00ff> " +
           QTime(19, 0).addSecs(marker * 600).toString(QStringLiteral("HH:mm:ss")).toLatin1() + "</font> ==<br>";
}

// A page of day: its utterances (line(i) for i from 0) with a date line after every
// kUtterancesPerPage / kMarkersPerPage of them.
inline QByteArray dayPage(const QDate &day, const std::function<QByteArray(int)> &line)
{
    QByteArray page = "<html><body>\r\n<h1>" + day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + "</h1>\r\n";
    const int perMarker = kUtterancesPerPage / kMarkersPerPage;
    for (int i = 0, marker = 0; i < kUtterancesPerPage; ++i) {
        page += line(i) + "\r\n";
        if ((i + 1) % perMarker == 0 && marker < kMarkersPerPage)
            page += dateLine(day, marker++) + "\r\n";
    }
    return page + "</body></html>\r\n";
}

inline QString pageName(const QDate &day)
{
    return QStringLiteral("czat-") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".html");
}

// The shared state of a data directory at root, its fixed files in root/files
// (a page header and trailer; the index's templates are named but not written).
inline Module1 dataDirectory(const QString &root)
{
    QDir(root).mkpath(QStringLiteral("files"));
    Module1 m;
    m.ProgramTitle = QStringLiteral("Zorvik bench");
    m.LogPath = QStringLiteral("Zorvik.log");
    m.FilesDir = withTrailingSeparator(QDir(root).filePath(QStringLiteral("files")));
    m.THPrefix = QStringLiteral("Zorvik_TH-");
    m.THPath = m.FilesDir + QStringLiteral("Zorvik_TH-czat.zvt");
    m.TTPath = m.FilesDir + QStringLiteral("Zorvik_TT.zvt");
    m.IHPath = m.FilesDir + QStringLiteral("Zorvik_IH.zvt");
    m.ITPath = m.FilesDir + QStringLiteral("Zorvik_IT.zvt");
    textfile::replaceFile(m.THPath, "<html><body>\r\n<h1>yyyy-mm-dd</h1>\r\n");
    textfile::replaceFile(m.TTPath, "</body></html>\r\n");
    return m;
}

// The day of the day's run: the day after the pages.
inline QDate runDate(int days = kDays)
{
    return kFirstDay.addDays(days);
}

// The day's mails as pieces of day, in the current directory, made of lines
// (kDayUtterances of them); returns the list stage B to C takes.
inline QByteArray writeDayPieces(const QList<QByteArray> &lines, const QDate &day = runDate())
{
    QByteArray list;
    const QDateTime start(day, QTime(19, 0));
    for (int p = 0; p < kPieces; ++p) {
        const QByteArray name =
            "B-" + start.addSecs(p * 900).toString(QStringLiteral("yyyy-MM-dd_HH_mm_ss")).toLatin1() + ".txt";
        QByteArray piece;
        for (int i = p * kNewPerPiece; i < p * kNewPerPiece + kLinesPerPiece; ++i)
            piece += lines.at(i) + "\r\n";
        textfile::replaceFile(QString::fromLatin1(name), piece);
        list += QByteArray::number(p + 1) + ' ' + name + "\r\n";
    }
    return list;
}

// The page the day's run writes (named by the time of its first piece).
inline QString dayPageName(const QDate &day = runDate())
{
    return QStringLiteral("czat-") + QDateTime(day, QTime(19, 0)).toString(QStringLiteral("yyyy-MM-dd_HH_mm_ss")) +
           QStringLiteral(".html");
}

// The day's run of stage B to C over pieceList, again at each iteration: the boxes
// answered at once, the clock standing still, the pieces kept and the page named by
// time, so that every run replaces the same page.
inline void runDay(benchmark::State &state, const Module1 &m, const QByteArray &pieceList, const QDate &day = runDate())
{
    frame::HeadlessPlatform platform =
        frame::HeadlessPlatform::standingStill(QDateTime(QDate(2026, 1, 1), QTime(20, 0)), QLocale::c());
    joining::JoinChoices choices;
    choices.keepPieces = true;
    choices.nameByStamp = true;
    choices.pagePrefix = QStringLiteral("czat-");
    Module1 run = m;
    for (auto _ : state) {
        joining::JoiningState joining;
        joining::StageIO io;
        io.text = pieceList;
        joining::RunB(run, platform, joining, choices, io);
        if (!io.finished || joining.PageCount != 1 || !QFile::exists(dayPageName(day)))
            state.SkipWithError("stage B to C did not make the day's page");
        state.PauseTiming();
        QFile::remove(QStringLiteral("Zorvik.log"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPieces * kLinesPerPiece);
}

} // namespace dayrun
