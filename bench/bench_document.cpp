// Loading and saving a page of 1,000,000 lines (about 60 MB, Polish letters as
// references), against a plain loop that reads the same file and maps its bytes
// through the codec. Peak memory is reported as the growth of the resident set.
#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "common/WidgetText.h"
#include "editor/Conversion.h"
#include "editor/Document.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Made at the first call and removed with its files when the process ends; the page and the saved
// copy both live in it.
QTemporaryDir &dir()
{
    static QTemporaryDir d;
    return d;
}

// Writes the page at the first call and returns the same path afterwards. Each benchmark calls it
// before its timed loop, so the writing is not measured.
QString pagePath()
{
    static const QString path = [] {
        const QString p = dir().filePath(QStringLiteral("big.html"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk;
        for (int i = 0; i < 1000000; ++i) {
            chunk += "<b>Zo&#347;ka:</b> Za&#380;&#243;&#322;&#263; g&#281;&#347;l&#261; " + QByteArray::number(i) +
                     "<br>\r\n";
            // Flushed at a little over 1 MiB: a buffer of the whole page would raise the process's
            // peak before peakKb() is first read and hide later growth.
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
        return p;
    }();
    return path;
}

// The largest resident set so far, which Linux gives in kilobytes. It does not fall, so the
// difference of two readings shows only growth beyond every earlier peak, that of an earlier
// benchmark included.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_PlainReadAndMap(benchmark::State &state)
{
    const QString path = pagePath();
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        qint64 sum = 0;
        while (!f.atEnd()) {
            // CP1250 holds a character in one byte, so a chunk may end anywhere without splitting
            // one.
            const QByteArray chunk = f.read(1 << 20);
            const QString text = cp1250::toUnicode(chunk);
            sum += text.size();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_FileLoadToFirstPortion(benchmark::State &state)
{
    editor::ConversionTables t;
    editor::LoadCodes(t);
    const QString path = pagePath();
    const long before = peakKb();
    for (auto _ : state) {
        const editor::LoadedDocument doc = editor::LoadDocument(t, path);
        const QString shown = widgettext::toWidget(doc.portions.first());
        benchmark::DoNotOptimize(shown.size());
        if (doc.lineCount != 1000000)
            state.SkipWithError("wrong line count");
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
    state.counters["peak_growth_MB"] = double(peakKb() - before) / 1e3;
}

void BM_Save(benchmark::State &state)
{
    editor::ConversionTables t;
    editor::LoadCodes(t);
    const editor::LoadedDocument doc = editor::LoadDocument(t, pagePath());
    const QString out = dir().filePath(QStringLiteral("saved.html"));
    // Read with the document already in memory: the growth is what saving needs on top of it.
    const long before = peakKb();
    for (auto _ : state)
        editor::SaveDocument(t, out, doc.portions);
    state.SetBytesProcessed(state.iterations() * QFile(pagePath()).size());
    state.counters["peak_growth_MB"] = double(peakKb() - before) / 1e3;
    // Compared after the loop, untimed: loading and saving must give back the same bytes,
    // references included.
    if (textfile::readAll(out) != textfile::readAll(pagePath()))
        state.SkipWithError("saved page differs");
}

} // namespace

BENCHMARK(BM_PlainReadAndMap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FileLoadToFirstPortion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
