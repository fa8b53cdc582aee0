// The two joining stages on a generated chat: 100 new utterances per mail, each
// mail holding the last 300 (so 200 lines overlap the mail before), short lines
// such as ":)" repeated throughout, every tenth utterance broken over two lines,
// the mails spread over 20 A files. Lines per second are the input lines of the
// stage; the growth of the peak resident set shows the memory a run needs.
//
// The floods: a chat room where one utterance is sent over and over. The window holds
// two floods of n lines with one other utterance between them, and the next piece is
// a flood of n + 1 lines: the overlap breaks off at that utterance and is looked for
// again at every later start, each compared up to that utterance. The time must grow
// with n, not with its square (the reported complexity is the fit over the sizes).
#include "common/Module1.h"
#include "common/TextFile.h"
#include "frame/HeadlessPlatform.h"
#include "joining/Joining.h"
#include "joining/Overlap.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <map>
#include <memory>

namespace {

constexpr int kNewPerMail = 100;
constexpr int kLinesPerMail = 300;
constexpr int kAFiles = 20;

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QByteArray utterance(int i)
{
    switch (i % 7) {
    case 0: return ":)";
    case 3: return "<b>ewa:</b> :D";
    default:
        return "<b>nick" + QByteArray::number(i % 23) + ":</b> utterance number " + QByteArray::number(i) +
               " of the generated chat";
    }
}

struct Chat {
    std::unique_ptr<QTemporaryDir> dir;
    QByteArray aList;
    qint64 aLines = 0;
    qint64 bLines = 0;
};

// Writes the mails file by file, so that the generator never holds more than one mail.
Chat makeChat(int mails)
{
    Chat chat;
    chat.dir = std::make_unique<QTemporaryDir>();
    const QString files = chat.dir->filePath(QStringLiteral("files"));
    QDir(chat.dir->path()).mkpath(QStringLiteral("files"));
    textfile::replaceFile(files + QStringLiteral("/Zorvik_MH.zvt"),
                          "Date: 03214\r\n\r\nSubject: chat transcript\r\nDate:\r\nFrom:\r\n\r\n");
    textfile::replaceFile(files + QStringLiteral("/Zorvik_TH-czat.zvt"), "<html><body>\r\n<h1>yyyy-mm-dd</h1>\r\n");
    textfile::replaceFile(files + QStringLiteral("/Zorvik_TT.zvt"), "</body></html>\r\n");

    const QDateTime start(QDate(2005, 1, 3), QTime(20, 0), Qt::UTC);
    const int perFile = mails / kAFiles;
    int mail = 0;
    for (int f = 0; f < kAFiles; ++f) {
        const QString name = QStringLiteral("A-%1.txt").arg(f, 2, 10, QLatin1Char('0'));
        textfile::OutputFile out(chat.dir->filePath(name), textfile::OutputFile::Truncate);
        for (int k = 0; k < perFile; ++k, ++mail) {
            const QDateTime sent = start.addSecs(qint64(mail) * 97);
            QByteArray text = "Subject: chat transcript\r\nDate: " +
                              QLocale::c().toString(sent, QStringLiteral("ddd, d MMM yyyy HH:mm:ss")).toLatin1() +
                              " +0100\r\nFrom: chat server\r\n\r\n";
            chat.aLines += 5;
            for (int i = mail * kNewPerMail; i < mail * kNewPerMail + kLinesPerMail; ++i) {
                const QByteArray u = utterance(i);
                if (i % 10 == 5) {
                    text += u.left(10) + "\r\n" + u.mid(10) + "<br>\r\n";
                    chat.aLines += 2;
                } else {
                    text += u + "<br>\r\n";
                    ++chat.aLines;
                }
            }
            text += "</body></html>\r\n";
            out.write(text);
            chat.bLines += kLinesPerMail;
        }
        out.close();
        chat.aList += QByteArray::number(f + 1) + ' ' + name.toLatin1() + "\r\n";
    }
    return chat;
}

Module1 moduleFor(const Chat &chat)
{
    Module1 m;
    m.ProgramTitle = QStringLiteral("Zorvik bench");
    m.LogPath = QStringLiteral("Zorvik.log");
    m.FilesDir = withTrailingSeparator(chat.dir->filePath(QStringLiteral("files")));
    m.THPrefix = QStringLiteral("Zorvik_TH-");
    m.MHPath = m.FilesDir + QStringLiteral("Zorvik_MH.zvt");
    m.TTPath = m.FilesDir + QStringLiteral("Zorvik_TT.zvt");
    m.THPath = m.FilesDir + QStringLiteral("Zorvik_TH-czat.zvt");
    return m;
}

Chat &chatOf(int mails)
{
    static std::map<int, Chat> chats;
    auto it = chats.find(mails);
    if (it == chats.end())
        it = chats.emplace(mails, makeChat(mails)).first;
    QDir::setCurrent(it->second.dir->path());
    return it->second;
}

void BM_StageAtoB(benchmark::State &state)
{
    Chat &chat = chatOf(static_cast<int>(state.range(0)));
    Module1 m = moduleFor(chat);
    // The stages' boxes are answered at once; the clock stands still.
    frame::HeadlessPlatform platform =
        frame::HeadlessPlatform::standingStill(QDateTime(QDate(2005, 1, 3), QTime(20, 0)), QLocale::c());
    const long before = peakKb();
    for (auto _ : state) {
        // A run makes new pieces, as the window's usual run does.
        state.PauseTiming();
        for (const QString &piece : QDir::current().entryList({QStringLiteral("B-*.txt")}, QDir::Files))
            QFile::remove(piece);
        QFile::remove(QStringLiteral("Zorvik.log"));
        state.ResumeTiming();
        joining::StageIO io;
        io.text = chat.aList;
        if (joining::RunA(m, platform, io))
            state.SkipWithError("stage A to B stopped");
    }
    state.SetItemsProcessed(state.iterations() * chat.aLines);
    state.counters["peak_growth_kB"] = double(peakKb() - before);
}

void BM_StageBtoC(benchmark::State &state)
{
    Chat &chat = chatOf(static_cast<int>(state.range(0)));
    Module1 m = moduleFor(chat);
    // The stages' boxes are answered at once; the clock stands still.
    frame::HeadlessPlatform platform =
        frame::HeadlessPlatform::standingStill(QDateTime(QDate(2005, 1, 3), QTime(20, 0)), QLocale::c());
    joining::StageIO a;
    a.text = chat.aList;
    joining::RunA(m, platform, a);
    joining::JoinChoices choices;
    choices.keepPieces = true;
    choices.nameByStamp = true;
    choices.pagePrefix = QStringLiteral("czat-");
    const long before = peakKb();
    for (auto _ : state) {
        joining::JoiningState joining;
        joining::StageIO io;
        io.text = a.text;
        joining::RunB(m, platform, joining, choices, io);
        if (!io.finished || joining.PageCount != 1)
            state.SkipWithError("stage B to C did not make one page");
        QFile::remove(QStringLiteral("Zorvik.log"));
    }
    state.SetItemsProcessed(state.iterations() * chat.bLines);
    state.counters["peak_growth_kB"] = double(peakKb() - before);
}

const QByteArray kFloodLine = "<b>olek:</b> :D<br>";
const QByteArray kBetween = "<b>ewa:</b> dosy\xe6<br>";

void BM_OverlapSearchFlood(benchmark::State &state)
{
    const qsizetype n = state.range(0);
    const QList<QByteArray> window =
        QList<QByteArray>(n, kFloodLine) + QList<QByteArray>{kBetween} + QList<QByteArray>(n, kFloodLine);
    const QList<QByteArray> piece(n + 1, kFloodLine);
    for (auto _ : state) {
        joining::OverlapSearch search(window);
        auto step = joining::OverlapSearch::Step::Inside;
        for (const QByteArray &line : piece)
            step = search.take(line);
        if (step != joining::OverlapSearch::Step::NoFit)
            state.SkipWithError("the flood was taken up");
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * (window.size() + piece.size()));
}

// The same shape through the whole stage, piece files and pages on disk.
void BM_StageBtoCFlood(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    static std::map<int, std::unique_ptr<QTemporaryDir>> dirs;
    auto &dir = dirs[n];
    QByteArray list;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QByteArray flood;
        for (int i = 0; i < n; ++i)
            flood += kFloodLine + "\r\n";
        const QByteArray first = flood + kBetween + "\r\n" + flood;
        const QByteArray second = flood + kFloodLine + "\r\n";
        textfile::replaceFile(dir->filePath(QStringLiteral("B-2005-01-03_20_15_07.txt")), first);
        textfile::replaceFile(dir->filePath(QStringLiteral("B-2005-01-03_20_45_00.txt")), second);
    }
    QDir::setCurrent(dir->path());
    Module1 m;
    m.LogPath = QStringLiteral("Zorvik.log");
    frame::HeadlessPlatform platform =
        frame::HeadlessPlatform::standingStill(QDateTime(QDate(2005, 1, 3), QTime(20, 0)), QLocale::c());
    joining::JoinChoices choices;
    choices.keepPieces = true;
    choices.nameByStamp = true;
    choices.pagePrefix = QStringLiteral("czat-");
    for (auto _ : state) {
        joining::JoiningState joining;
        joining::StageIO io;
        io.text = "1 B-2005-01-03_20_15_07.txt\r\n2 B-2005-01-03_20_45_00.txt\r\n";
        joining::RunB(m, platform, joining, choices, io);
        if (!io.finished || joining.PageCount != 2)
            state.SkipWithError("stage B to C did not make two pages");
        QFile::remove(QStringLiteral("Zorvik.log"));
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * (3 * n + 2));
}

} // namespace

BENCHMARK(BM_OverlapSearchFlood)->RangeMultiplier(2)->Range(1 << 10, 1 << 16)->Complexity();
BENCHMARK(BM_StageBtoCFlood)->RangeMultiplier(2)->Range(1 << 10, 1 << 14)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_StageAtoB)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageBtoC)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
