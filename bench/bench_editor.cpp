// Opening a page of 10 MB in the editor window, from the file to its first portion
// painted:
// - BM_OpenOrdinaryLines: chat lines of about 70 characters;
// - BM_OpenOneLongLine: one line without blanks (an inline picture or a block of hex
//   digits), which the text box holds in parts;
// - BM_OpenOneLongLineWithBlanks: one line of words.
// The goal: the long lines open within ten times the ordinary page's time.
#include "common/Module1.h"
#include "common/TextFile.h"
#include "editor/frmMain.h"
#include "frame/HeadlessPlatform.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qsizetype kPageSize = 10 * 1000 * 1000;

QByteArray ordinaryLines()
{
    QByteArray page;
    page.reserve(kPageSize + 100);
    for (int i = 0; page.size() < kPageSize; ++i)
        page += "<b>Zo&#347;ka:</b> Za&#380;&#243;&#322;&#263; g&#281;&#347;l&#261; ja&#378;&#324; " +
                QByteArray::number(i) + "<br>\r\n";
    return page;
}

QByteArray oneLine(bool blanks)
{
    QByteArray line;
    line.reserve(kPageSize + 8);
    for (int i = 0; line.size() < kPageSize; ++i)
        line += QByteArray::number(i % 65536, 16).rightJustified(4, '0') + (blanks && i % 2 ? " " : "");
    return line + "\r\n";
}

struct Editor {
    QTemporaryDir dir;
    Module1 m;
    frame::HeadlessPlatform platform =
        frame::HeadlessPlatform::standingStill(QDateTime(QDate(2026, 1, 1), QTime(20, 0)), QLocale::c());
    std::unique_ptr<frmMain> window;

    Editor()
    {
        QDir(dir.path()).mkpath(QStringLiteral("prog"));
        window = std::make_unique<frmMain>(m, platform, dir.filePath(QStringLiteral("prog")));
        window->Form_Load(dir.path() + QDir::separator());
        window->show();
    }
};

Editor &editorWindow()
{
    static Editor editor;
    return editor;
}

void open(benchmark::State &state, const QByteArray &page)
{
    Editor &editor = editorWindow();
    const QString path = editor.dir.filePath(QStringLiteral("page.html"));
    textfile::replaceFile(path, page);
    for (auto _ : state) {
        editor.m.DocPath = path;
        editor.window->FileLoad();
        // Painting lays out what the text box shows.
        benchmark::DoNotOptimize(editor.window->grab());
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}

void BM_OpenOrdinaryLines(benchmark::State &state)
{
    open(state, ordinaryLines());
}

void BM_OpenOneLongLine(benchmark::State &state)
{
    open(state, oneLine(false));
}

void BM_OpenOneLongLineWithBlanks(benchmark::State &state)
{
    open(state, oneLine(true));
}

} // namespace

BENCHMARK(BM_OpenOrdinaryLines)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenOneLongLineWithBlanks)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
