// The index page of ten years of daily pages (3,650 pages of 400 utterance lines and
// 12 date lines each), against one stage B to C run over a day's mails (12 pieces of
// 300 lines, 100 of them new, making one page of 1,400 lines):
// - BM_IndexUpdate: the end of a run that wrote one page: its entry made anew among
//   the present index's entries, no other page looked at;
// - BM_IndexRewrite: "Create Index Page" when one page changed since the index was
//   written: every page listed, only the changed one read;
// - BM_IndexFirst: no index yet, so every page is read;
// - BM_StageBDay: the day's run where there is no index;
// - BM_StageBDayWithIndex: the same run among the ten years' pages with their index,
//   which the run rewrites at its end.
#include "common/Module1.h"
#include "common/TextFile.h"
#include "frame/HeadlessPlatform.h"
#include "joining/IndexPage.h"
#include "joining/Joining.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

constexpr int kDays = 3650;
constexpr int kUtterancesPerPage = 400;
constexpr int kMarkersPerPage = 12;
constexpr int kPieces = 12;
constexpr int kLinesPerPiece = 300;
constexpr int kNewPerPiece = 100;

QByteArray utterance(int i)
{
    return "<b>nick" + QByteArray::number(i % 23) + ":</b> utterance number " + QByteArray::number(i) +
           " of the generated chat<br>";
}

QByteArray dateLine(const QDate &day, int marker)
{
    return "== <font color=#0000ff>" + day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() +
           " </font><font color=#ff00ff> " +
           QTime(19, 0).addSecs(marker * 600).toString(QStringLiteral("HH:mm:ss")).toLatin1() + "</font> ==<br>";
}

QByteArray dayPage(const QDate &day)
{
    QByteArray page = "<html><body>\r\n<h1>" + day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + "</h1>\r\n";
    const int perMarker = kUtterancesPerPage / kMarkersPerPage;
    for (int i = 0, marker = 0; i < kUtterancesPerPage; ++i) {
        page += utterance(i) + "\r\n";
        if ((i + 1) % perMarker == 0 && marker < kMarkersPerPage)
            page += dateLine(day, marker++) + "\r\n";
    }
    return page + "</body></html>\r\n";
}

const QDate kFirstDay(2016, 1, 1);

struct Folder {
    std::unique_ptr<QTemporaryDir> dir;
    Module1 m;
    QByteArray pieceList;
};

Module1 moduleIn(const QTemporaryDir &dir)
{
    Module1 m;
    m.ProgramTitle = QStringLiteral("Zorvik bench");
    m.LogPath = QStringLiteral("Zorvik.log");
    m.FilesDir = withTrailingSeparator(dir.filePath(QStringLiteral("files")));
    m.THPrefix = QStringLiteral("Zorvik_TH-");
    m.THPath = m.FilesDir + QStringLiteral("Zorvik_TH-czat.zvt");
    m.TTPath = m.FilesDir + QStringLiteral("Zorvik_TT.zvt");
    m.IHPath = m.FilesDir + QStringLiteral("Zorvik_IH.zvt");
    m.ITPath = m.FilesDir + QStringLiteral("Zorvik_IT.zvt");
    return m;
}

// A data directory, with the ten years' pages when withPages.
std::unique_ptr<Folder> makeFolder(bool withPages)
{
    auto folder = std::make_unique<Folder>();
    folder->dir = std::make_unique<QTemporaryDir>();
    QDir(folder->dir->path()).mkpath(QStringLiteral("files"));
    folder->m = moduleIn(*folder->dir);
    textfile::replaceFile(folder->m.THPath, "<html><body>\r\n<h1>yyyy-mm-dd</h1>\r\n");
    textfile::replaceFile(folder->m.TTPath, "</body></html>\r\n");
    textfile::replaceFile(folder->m.IHPath, "<html><body>\r\n<h1>Archive</h1>\r\n");
    textfile::replaceFile(folder->m.ITPath, "<p>yyyy-mm-dd</p></body></html>\r\n");
    QDir::setCurrent(folder->dir->path());
    if (withPages) {
        for (int d = 0; d < kDays; ++d) {
            const QDate day = kFirstDay.addDays(d);
            textfile::replaceFile(QStringLiteral("czat-") + day.toString(QStringLiteral("yyyy-MM-dd")) +
                                      QStringLiteral(".html"),
                                  dayPage(day));
        }
    }
    // The day's mails as pieces of the day after the ten years.
    const QDateTime start(kFirstDay.addDays(kDays), QTime(19, 0));
    for (int p = 0; p < kPieces; ++p) {
        const QByteArray name =
            "B-" + start.addSecs(p * 900).toString(QStringLiteral("yyyy-MM-dd_HH_mm_ss")).toLatin1() + ".txt";
        QByteArray piece;
        for (int i = p * kNewPerPiece; i < p * kNewPerPiece + kLinesPerPiece; ++i)
            piece += utterance(i) + "\r\n";
        textfile::replaceFile(QString::fromLatin1(name), piece);
        folder->pieceList += QByteArray::number(p + 1) + ' ' + name + "\r\n";
    }
    return folder;
}

Folder &folderOf(bool withPages)
{
    static std::unique_ptr<Folder> folders[2];
    auto &folder = folders[withPages ? 1 : 0];
    if (!folder)
        folder = makeFolder(withPages);
    QDir::setCurrent(folder->dir->path());
    return *folder;
}

// The index written again by write after one page changed, as after a run.
template <typename Write> void afterOneChange(benchmark::State &state, Write write)
{
    Folder &folder = folderOf(true);
    joining::WriteIndexPage(folder.m, "2026-01-01");
    const QString changed = QStringLiteral("czat-2025-12-28.html");
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        textfile::appendToFile(changed, utterance(++run) + "\r\n");
        state.ResumeTiming();
        if (write(folder.m, changed) != kDays)
            state.SkipWithError("the index does not list every page");
    }
    state.SetItemsProcessed(state.iterations() * kDays);
}

void BM_IndexUpdate(benchmark::State &state)
{
    afterOneChange(state, [](const Module1 &m, const QString &changed) {
        const std::optional<joining::IndexOutcome> outcome = joining::UpdateIndexEntries(m, "2026-01-01", {changed});
        return outcome ? outcome->pages : -1;
    });
}

void BM_IndexRewrite(benchmark::State &state)
{
    afterOneChange(state,
                   [](const Module1 &m, const QString &) { return joining::WriteIndexPage(m, "2026-01-01").pages; });
}

void BM_IndexFirst(benchmark::State &state)
{
    Folder &folder = folderOf(true);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(joining::IndexPageName());
        state.ResumeTiming();
        joining::WriteIndexPage(folder.m, "2026-01-01");
    }
    state.SetItemsProcessed(state.iterations() * kDays);
}

void runDay(benchmark::State &state, Folder &folder)
{
    // The stages' boxes are answered at once; the clock stands still.
    frame::HeadlessPlatform platform =
        frame::HeadlessPlatform::standingStill(QDateTime(QDate(2026, 1, 1), QTime(20, 0)), QLocale::c());
    joining::JoinChoices choices;
    choices.keepPieces = true;
    choices.nameByStamp = true; // the page is replaced by every run
    choices.pagePrefix = QStringLiteral("czat-");
    for (auto _ : state) {
        joining::JoiningState joining;
        joining::StageIO io;
        io.text = folder.pieceList;
        joining::RunB(folder.m, platform, joining, choices, io);
        if (!io.finished || joining.PageCount != 1)
            state.SkipWithError("stage B to C did not make one page");
        state.PauseTiming();
        QFile::remove(QStringLiteral("Zorvik.log"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPieces * kLinesPerPiece);
}

void BM_StageBDay(benchmark::State &state)
{
    runDay(state, folderOf(false));
}

void BM_StageBDayWithIndex(benchmark::State &state)
{
    Folder &folder = folderOf(true);
    joining::WriteIndexPage(folder.m, "2026-01-01");
    runDay(state, folder);
}

} // namespace

BENCHMARK(BM_IndexUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexRewrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexFirst)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StageBDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageBDayWithIndex)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
