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
#include "DayRun.h"
#include "common/Module1.h"
#include "common/TextFile.h"
#include "joining/IndexPage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using namespace dayrun;

QByteArray utterance(int i)
{
    return "<b>nick" + QByteArray::number(i % 23) + ":</b> utterance number " + QByteArray::number(i) +
           " of the generated chat<br>";
}

struct Folder {
    std::unique_ptr<QTemporaryDir> dir;
    Module1 m;
    QByteArray pieceList;
};

// A data directory, with the ten years' pages when withPages.
std::unique_ptr<Folder> makeFolder(bool withPages)
{
    auto folder = std::make_unique<Folder>();
    folder->dir = std::make_unique<QTemporaryDir>();
    folder->m = dataDirectory(folder->dir->path());
    textfile::replaceFile(folder->m.IHPath, "<html><body>\r\n<h1>Archive</h1>\r\n");
    textfile::replaceFile(folder->m.ITPath, "<p>yyyy-mm-dd</p></body></html>\r\n");
    QDir::setCurrent(folder->dir->path());
    if (withPages) {
        for (int d = 0; d < kDays; ++d)
            textfile::replaceFile(pageName(kFirstDay.addDays(d)), dayPage(kFirstDay.addDays(d), utterance));
    }
    QList<QByteArray> lines;
    for (int i = 0; i < kDayUtterances; ++i)
        lines.append(utterance(i));
    folder->pieceList = writeDayPieces(lines);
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

void BM_StageBDay(benchmark::State &state)
{
    Folder &folder = folderOf(false);
    runDay(state, folder.m, folder.pieceList);
}

void BM_StageBDayWithIndex(benchmark::State &state)
{
    Folder &folder = folderOf(true);
    joining::WriteIndexPage(folder.m, "2026-01-01");
    runDay(state, folder.m, folder.pieceList);
}

} // namespace

BENCHMARK(BM_IndexUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexRewrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexFirst)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StageBDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageBDayWithIndex)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
