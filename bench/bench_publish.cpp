// Deciding what to publish among ten years of daily pages (3,650 pages of 400
// utterance lines and 12 date lines each) of which one changed since the last
// upload, against the day's stage B to C run (12 pieces of 300 lines, 100 of them
// new, making one page of 1,400 lines), which is what the publishing follows:
// - BM_ChooseOneChanged: the manifest read and every page looked at; only the
//   changed page is read (its size or time differs), the others are known by their
//   size and time;
// - BM_ChooseTouchedAll: every page's time changed (a copy that did not keep the
//   times), so every page is read and hashed: the worst case;
// - BM_ReadManifest: the manifest's part of the choice;
// - BM_StatEveryPage: the folder read and one stat a page and nothing else, the
//   system's part, which a choice that notices a page changed in place (appended to
//   by the joining, rewritten by another program) cannot do without;
// - BM_StageBDay: the day's run.
#include "DayRun.h"
#include "common/Module1.h"
#include "common/TextFile.h"
#include "publish/Choice.h"
#include "publish/Manifest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

using namespace dayrun;

const QString kAddress = QStringLiteral("sftp://chat@example.org/var/www/czat/");

QByteArray utterance(int i)
{
    return "<b>nick" + QByteArray::number(i % 23) + ":</b> utterance number " + QByteArray::number(i) +
           " of the generated chat<br>";
}

struct Folder {
    QTemporaryDir dir;
    Module1 m;
    QByteArray pieceList;
};

// The ten years' pages, all of them published (the manifest names each), and the day's pieces.
Folder &folder()
{
    static std::unique_ptr<Folder> f;
    if (f) {
        QDir::setCurrent(f->dir.path());
        return *f;
    }
    f = std::make_unique<Folder>();
    f->m = dataDirectory(f->dir.path());
    QDir::setCurrent(f->dir.path());
    for (int d = 0; d < kDays; ++d) {
        const QDate day = kFirstDay.addDays(d);
        const QString name = pageName(day);
        textfile::replaceFile(name, dayPage(day, utterance));
        // Each page was last written at the end of its day.
        QFile page(name);
        if (!page.open(QIODevice::ReadWrite) ||
            !page.setFileTime(QDateTime(day, QTime(23, 59), Qt::UTC), QFileDevice::FileModificationTime))
            qFatal("cannot date %s", qPrintable(name));
    }
    publish::Manifest manifest;
    for (const publish::LocalFile &file : publish::ChooseUploads(f->dir.path(), {}).uploads)
        manifest.set(kAddress, file.name, file.state);
    publish::WriteManifest(f->dir.path(), manifest);
    QList<QByteArray> lines;
    for (int i = 0; i < kDayUtterances; ++i)
        lines.append(utterance(i));
    f->pieceList = writeDayPieces(lines);
    return *f;
}

int choose(const QString &dir)
{
    const publish::Manifest manifest = publish::ReadManifest(dir);
    return static_cast<int>(publish::ChooseUploads(dir, manifest.filesOf(kAddress)).uploads.size());
}

void BM_ChooseOneChanged(benchmark::State &state)
{
    Folder &f = folder();
    const QString changed = QStringLiteral("czat-2025-12-28.html");
    const QByteArray original = textfile::readAll(changed);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        textfile::replaceFile(changed, original + utterance(++run) + "\r\n");
        state.ResumeTiming();
        if (choose(f.dir.path()) != 1)
            state.SkipWithError("not exactly the changed page chosen");
    }
    textfile::replaceFile(changed, original);
    state.SetItemsProcessed(state.iterations() * kDays);
}

void BM_ChooseTouchedAll(benchmark::State &state)
{
    Folder &f = folder();
    const QByteArray manifest = textfile::readAll(QString::fromLatin1(publish::kManifestName));
    // Every recorded time off by one second: every page is read and found unchanged.
    publish::Manifest shifted;
    const publish::PublishedFiles files = publish::Manifest::fromBytes(manifest).filesOf(kAddress);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        shifted.set(kAddress, it.key(), {it->size, it->sha256, it->modified - 1000});
    publish::WriteManifest(f.dir.path(), shifted);
    for (auto _ : state) {
        if (choose(f.dir.path()) != 0)
            state.SkipWithError("an unchanged page chosen");
    }
    textfile::replaceFile(QString::fromLatin1(publish::kManifestName), manifest);
    state.SetItemsProcessed(state.iterations() * kDays);
}

void BM_ReadManifest(benchmark::State &state)
{
    Folder &f = folder();
    for (auto _ : state) {
        if (publish::ReadManifest(f.dir.path()).filesOf(kAddress).size() != kDays)
            state.SkipWithError("not every page in the manifest");
    }
    state.SetItemsProcessed(state.iterations() * kDays);
}

#ifdef Q_OS_UNIX
// What the system charges for the folder's names and each page's size and time, and
// nothing else: what any choice that notices a page changed in place has to pay.
void BM_StatEveryPage(benchmark::State &state)
{
    Folder &f = folder();
    const QByteArray path = QFile::encodeName(f.dir.path());
    for (auto _ : state) {
        DIR *dir = ::opendir(path.constData());
        if (!dir) {
            state.SkipWithError("cannot open the folder");
            break;
        }
        int pages = 0;
        while (const dirent *e = ::readdir(dir)) {
            struct stat st {};
            if (e->d_name[0] != '.' && ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode))
                ++pages;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(pages);
    }
    state.SetItemsProcessed(state.iterations() * kDays);
}
#endif

void BM_StageBDay(benchmark::State &state)
{
    Folder &f = folder();
    runDay(state, f.m, f.pieceList);
}

} // namespace

BENCHMARK(BM_ChooseOneChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseTouchedAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadManifest)->Unit(benchmark::kMillisecond);
#ifdef Q_OS_UNIX
BENCHMARK(BM_StatEveryPage)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_StageBDay)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
