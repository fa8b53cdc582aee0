// The archive search over ten years of daily pages (3,650 pages of 400 utterance lines
// and 12 date lines each, words drawn from a vocabulary of 20,000 with Zipf's law,
// Polish letters as Windows-1250 bytes, every tenth page with them as references):
// - BM_SearchWriteAll: every search file written; search_pct is search/ against the
//   pages' total size;
// - BM_SearchRewriteOneChanged: the same after one page changed ("Create Index
//   Page"), which reads only that page's month again;
// - BM_StageBDay: a day's run of stage B to C (12 pieces of 300 lines, 100 of them
//   new), the yardstick for
// - BM_SearchUpdateDay/0: the search files, as they stood before that run, brought up
//   to date with the page it wrote (files_written: the files that changed); /1: the
//   same page as the first of the next month, whose run makes the month before one of
//   its year's;
// - BM_ReadDayPage: the reading of that page, a part of the update;
// - BM_SearchQuery/rank: a one-word query in headless Chromium (driven by
//   bench/search_query.py through tests/support/cdp.py), a word of the given frequency
//   rank: the time is the page's own measure from the navigation to search.html?q=WORD,
//   in a browser that has shown the search page before, to its first results shown
//   (from_search_ms: from the search's start in the page); loaded_pct is what the first
//   batch of hits loaded against the whole of search/, pages the pages that batch shows.
#include "DayRun.h"
#include "common/Cp1250.h"
#include "common/Module1.h"
#include "common/TextFile.h"
#include "joining/Joining.h"
#include "joining/SearchIndex.h"
#include "joining/SearchText.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// ZORVIK_BENCH_DAYS sets fewer days for a quick look.
const int kDays =
    qEnvironmentVariableIsSet("ZORVIK_BENCH_DAYS") ? qEnvironmentVariableIntValue("ZORVIK_BENCH_DAYS") : 3650;
constexpr int kVocabulary = 20000;
using dayrun::kFirstDay;
const QDate kRunDay = dayrun::runDate(kDays);

// Syllables in Windows-1250: "ść", "że", "ją", "ę", "ół", "łą" hold Polish letters.
const char *const kSyllables[] = {"ka",
                                  "ro",
                                  "wie",
                                  "\x9c\xe6",
                                  "\xb3"
                                  "a",
                                  "mi",
                                  "do",
                                  "\xbf"
                                  "e",
                                  "ny",
                                  "prze",
                                  "sz",
                                  "ta",
                                  "ko",
                                  "j\xb9",
                                  "rz",
                                  "ci",
                                  "\xea",
                                  "bo",
                                  "la",
                                  "no",
                                  "we",
                                  "zy",
                                  "\xf3\xb3",
                                  "ch",
                                  "pa",
                                  "le",
                                  "st",
                                  "gr",
                                  "\xb3\xb9",
                                  "wo",
                                  "mu",
                                  "ty"};

QByteArray word(int rank)
{
    std::mt19937 random(static_cast<unsigned>(rank) * 2654435761u);
    const int syllables = 1 + static_cast<int>(random() % 4);
    QByteArray w;
    for (int i = 0; i < syllables; ++i)
        w += kSyllables[random() % std::size(kSyllables)];
    return w + QByteArray::number(rank % 7 == 0 ? rank % 100 : 0).replace("0", ""); // some words end in digits
}

struct Vocabulary {
    QList<QByteArray> words;
    std::vector<double> cumulative;
    Vocabulary()
    {
        double sum = 0;
        for (int r = 1; r <= kVocabulary; ++r) {
            words.append(word(r));
            sum += 1.0 / r;
            cumulative.push_back(sum);
        }
        for (double &c : cumulative)
            c /= sum;
    }
    const QByteArray &draw(std::mt19937 &random) const
    {
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        const auto at = std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin();
        return words.at(std::min<qsizetype>(at, words.size() - 1));
    }
};

const Vocabulary &vocabulary()
{
    static const Vocabulary v;
    return v;
}

QByteArray asReferences(const QByteArray &text)
{
    QByteArray out;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x80)
            out += c;
        else
            out += "&#" + QByteArray::number(cp1250::toUnicode(static_cast<unsigned char>(c)).unicode()) + ';';
    }
    return out;
}

QByteArray utterance(std::mt19937 &random)
{
    const Vocabulary &v = vocabulary();
    QByteArray line = "<b>" + v.words.at(static_cast<qsizetype>(random() % 40) + 100) + ":</b>";
    const int count = 2 + static_cast<int>(random() % 10);
    for (int i = 0; i < count; ++i)
        line += ' ' + v.draw(random);
    return line + (random() % 3 == 0 ? "?<br>" : "<br>");
}

QByteArray dayPage(const QDate &day, int d)
{
    std::mt19937 random(static_cast<unsigned>(d));
    return dayrun::dayPage(day, [&](int) {
        const QByteArray line = utterance(random);
        return d % 10 == 9 ? asReferences(line) : line;
    });
}

struct Folder {
    QTemporaryDir dir;
    Module1 m;
    QByteArray pieceList;
    qint64 pagesSize = 0;
};

qint64 folderSize(const QString &path)
{
    qint64 size = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        size += it.fileInfo().size();
    }
    return size;
}

Folder &folder()
{
    static std::unique_ptr<Folder> f;
    if (!f) {
        f = std::make_unique<Folder>();
        f->m = dayrun::dataDirectory(f->dir.path());
        QDir::setCurrent(f->dir.path());
        for (int d = 0; d < kDays; ++d) {
            const QDate day = kFirstDay.addDays(d);
            const QByteArray page = dayPage(day, d);
            f->pagesSize += page.size();
            textfile::replaceFile(dayrun::pageName(day), page);
        }
        // The day's mails, as pieces of the day after the ten years.
        std::mt19937 random(7);
        QList<QByteArray> lines;
        for (int i = 0; i < dayrun::kDayUtterances; ++i)
            lines.append(utterance(random));
        f->pieceList = dayrun::writeDayPieces(lines, kRunDay);
    }
    QDir::setCurrent(f->dir.path());
    f->dir.setAutoRemove(!qEnvironmentVariableIsSet("ZORVIK_BENCH_KEEP"));
    return *f;
}

void BM_SearchWriteAll(benchmark::State &state)
{
    Folder &f = folder();
    for (auto _ : state) {
        state.PauseTiming();
        QDir(QStringLiteral("search")).removeRecursively();
        state.ResumeTiming();
        joining::WriteSearchFiles(f.m);
    }
    const qint64 searchSize = folderSize(QStringLiteral("search"));
    state.counters["pages_MB"] = double(f.pagesSize) / 1e6;
    state.counters["search_MB"] = double(searchSize) / 1e6;
    state.counters["search_pct"] = 100.0 * double(searchSize) / double(f.pagesSize);
}

// "Create Index Page" after one page changed: only its month is read again.
void BM_SearchRewriteOneChanged(benchmark::State &state)
{
    Folder &f = folder();
    if (!QFile::exists(QStringLiteral("search/pages.js")))
        joining::WriteSearchFiles(f.m);
    const QString changed = QStringLiteral("czat-2020-06-15.html");
    int run = 0;
    qsizetype files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        textfile::appendToFile(changed, "<b>ala:</b> zmiana " + QByteArray::number(++run) + "<br>\r\n");
        state.ResumeTiming();
        files = joining::WriteSearchFiles(f.m).written.size();
    }
    state.counters["files_written"] = double(files);
}

QString dayPageName()
{
    return dayrun::dayPageName(kRunDay);
}

void BM_StageBDay(benchmark::State &state)
{
    Folder &f = folder();
    dayrun::runDay(state, f.m, f.pieceList, kRunDay);
}

// The files an update may change, as they were before the day's page came.
QMap<QString, QByteArray> snapshot(const QStringList &folders)
{
    QMap<QString, QByteArray> files;
    QStringList paths{QStringLiteral("search/pages.js"), QStringLiteral("search/newest.js")};
    for (const QString &folder : folders) {
        QDirIterator it(QStringLiteral("search/") + folder, QDir::Files);
        while (it.hasNext())
            paths.append(it.next());
    }
    for (const QString &path : paths)
        files.insert(path, textfile::readAll(path));
    return files;
}

// Brings back the files an update changed. A file it made is moved aside, not removed:
// a day's run makes its text file in a folder where nothing was removed a moment ago,
// and on ext4 a file made where thousands were just removed waits for a free inode.
void restore(const QStringList &folders, const QMap<QString, QByteArray> &files, const QDir &aside)
{
    static int moved = 0;
    for (const QString &folder : folders) {
        QDirIterator it(QStringLiteral("search/") + folder, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!files.contains(path))
                QFile::rename(path, aside.filePath(QString::number(++moved)));
        }
    }
    for (auto file = files.begin(); file != files.end(); ++file)
        if (textfile::readAll(file.key()) != file.value())
            textfile::replaceFile(file.key(), file.value());
}

void BM_SearchUpdateDay(benchmark::State &state)
{
    Folder &f = folder();
    if (!QFile::exists(dayPageName())) {
        state.SkipWithError("run BM_StageBDay first");
        return;
    }
    // The page the update takes in: the day's, or the same as the first of the next
    // month, whose run makes the newest month one of its year's.
    QString page = dayPageName();
    QStringList folders{kRunDay.toString(QStringLiteral("yyyy-MM"))};
    if (state.range(0)) {
        const QDate first = QDate(kRunDay.year(), kRunDay.month(), 1).addMonths(1);
        page = dayrun::dayPageName(first);
        QFile::copy(dayPageName(), page);
        folders += {first.toString(QStringLiteral("yyyy-MM")), kRunDay.toString(QStringLiteral("yyyy"))};
    }
    // The search as it stood before that run, which the update brings up to date.
    const QString hidden = page + QStringLiteral(".away");
    QFile::rename(page, hidden);
    joining::WriteSearchFiles(f.m);
    QFile::rename(hidden, page);
    const QMap<QString, QByteArray> before = snapshot(folders);
    QDir aside(f.dir.filePath(QStringLiteral("aside")));
    aside.mkpath(QStringLiteral("."));
    qsizetype files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restore(folders, before, aside);
        state.ResumeTiming();
        const std::optional<joining::SearchOutcome> outcome = joining::UpdateSearchFiles(f.m, {page});
        if (!outcome)
            state.SkipWithError("the search files could not be updated");
        else
            files = outcome->written.size() + outcome->removed.size();
    }
    state.counters["files_written"] = double(files);
    restore(folders, before, aside);
    aside.removeRecursively();
    if (page != dayPageName())
        QFile::remove(page);
}

// The part of the update that reads the day's page.
void BM_ReadDayPage(benchmark::State &state)
{
    folder();
    if (!QFile::exists(dayPageName())) {
        state.SkipWithError("run BM_StageBDay first");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(joining::ReadSearchPage(dayPageName()));
    state.SetBytesProcessed(state.iterations() * QFileInfo(dayPageName()).size());
}

void BM_SearchQuery(benchmark::State &state)
{
    Folder &f = folder();
    if (!QFile::exists(QStringLiteral("search/pages.js")))
        joining::WriteSearchFiles(f.m);
    const QString query =
        joining::FoldForSearch(cp1250::toUnicode(vocabulary().words.at(static_cast<qsizetype>(state.range(0)) - 1)));
    const QString url = QUrl::fromLocalFile(QDir::current().filePath(joining::SearchPageName())).toString();
    const qint64 searchSize = folderSize(QStringLiteral("search"));
    int run = 0;
    for (auto _ : state) {
        QProcess cdp;
        cdp.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(ZORVIK_SEARCH_QUERY_PY), QStringLiteral("/usr/bin/chromium"),
                   f.dir.filePath(QStringLiteral("profile-%1").arg(++run)), url, query});
        if (!cdp.waitForFinished(120000) || cdp.exitCode() != 0) {
            state.SkipWithError("the browser gave no result");
            return;
        }
        const QJsonObject result = QJsonDocument::fromJson(cdp.readAllStandardOutput()).object();
        const double first = result.value(QStringLiteral("first")).toDouble();
        state.SetIterationTime(first / 1000.0);
        state.counters["from_search_ms"] = first - result.value(QStringLiteral("start")).toDouble();
        qint64 loaded = 0;
        for (const QString &path : result.value(QStringLiteral("loaded")).toString().split(QLatin1Char('\n')))
            loaded += QFileInfo(path).size();
        state.counters["loaded_pct"] = 100.0 * double(loaded) / double(searchSize);
        state.counters["done_ms"] = result.value(QStringLiteral("done")).toDouble();
        state.counters["pages"] = result.value(QStringLiteral("pages")).toDouble();
        state.SetLabel(query.toStdString() + ": " + result.value(QStringLiteral("status")).toString().toStdString());
    }
}

} // namespace

BENCHMARK(BM_SearchWriteAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchRewriteOneChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageBDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchUpdateDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDayPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchQuery)
    ->Arg(19000)
    ->Arg(12000)
    ->Arg(3000)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
