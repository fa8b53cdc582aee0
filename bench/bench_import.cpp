// A year of transcript mails (365 days, 40 mails a day, each holding the last 60
// utterances of the day's chat, 20 of them new) from an mbox to pages, against the
// same mails joined from the A file a mail program would have saved. The goal is
// that the import adds at most the CPU of the joining itself (a ratio of 2).
// Half the mails are quoted-printable, and every utterance holds Polish letters,
// so decoding and the charset conversion are part of the work.
#include "common/Module1.h"
#include "common/TextFile.h"
#include "frame/HeadlessPlatform.h"
#include "joining/Joining.h"
#include "joining/MailHeader.h"
#include "mailbox/Import.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kDays = 365;
constexpr int kMailsPerDay = 40;
constexpr int kNewPerMail = 20;
// Neighbouring mails share 60 - 20 = 40 lines, and a day has 39 * 20 + 60 = 840 different
// utterances.
constexpr int kLinesPerMail = 60;

// The text depends on day and i alone, so an utterance repeated in the next mail is the same bytes
// and the join can find the overlap.
QByteArray utterance(int day, int i)
{
    return "<b>nick" + QByteArray::number(i % 17) + ":</b> zażółć gęślą jaźń, dzień " + QByteArray::number(day) +
           ", wypowiedź " + QByteArray::number(i) + "<br>";
}

// Line feeds stay as they are; bytes from 128 up and '=' become an escape of three characters, so
// that the two bytes of "ż" give "=C5=BC".
QByteArray quotedPrintable(const QByteArray &utf8)
{
    QByteArray out;
    int column = 0;
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        QByteArray piece;
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        if (u >= 128 || c == '=')
            piece = '=' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        else
            piece = QByteArray(1, c);
        // A piece is never split: at column 73 an escape would reach 76, so a soft break goes
        // first, while at column 72 it still fits. With the '=' of the break a line has at most 76
        // characters, the limit of the encoding.
        if (column + piece.size() > 75) {
            out += "=\n";
            column = 0;
        }
        out += piece;
        column += static_cast<int>(piece.size());
    }
    return out;
}

// Built once by year() and shared by the two year benchmarks. The files named here live in dir and
// go when it does.
struct Year {
    std::unique_ptr<QTemporaryDir> dir;
    QString mbox;
    QString saved; // the same mails as an A file
    joining::MailHeader header;
    Module1 m;
};

// Takes away what an earlier import or join left, so that each iteration starts from nothing.
// Mails already imported into a directory would not count as imported again. A new kind of output
// file needs its pattern here.
void clearData(const QString &dataDir)
{
    QDir data(dataDir);
    for (const QString &name : data.entryList(
             {QStringLiteral("A-*"), QStringLiteral("B-*"), QStringLiteral("czat-*"), QStringLiteral("Zorvik*")},
             QDir::Files))
        data.remove(name);
}

// Builds the mbox, the fixed files and the saved A file at the first call; a set y.dir marks that
// as done. It also makes the data directory the process's current one, on which the relative names
// in join() and the benchmarks rely.
Year &year()
{
    static Year y;
    if (y.dir)
        return y;
    y.dir = std::make_unique<QTemporaryDir>();
    const QDir root(y.dir->path());
    root.mkpath(QStringLiteral("files"));
    root.mkpath(QStringLiteral("data"));
    const QString files = root.filePath(QStringLiteral("files"));
    textfile::replaceFile(files + QStringLiteral("/Zorvik_MH.zvt"),
                          "Date: 03214\r\n\r\nSubject: chat transcript\r\nDate:\r\nFrom:\r\n\r\n");
    textfile::replaceFile(files + QStringLiteral("/Zorvik_TH-czat.zvt"), "<html><body>\r\n<h1>yyyy-mm-dd</h1>\r\n");
    textfile::replaceFile(files + QStringLiteral("/Zorvik_TT.zvt"), "</body></html>\r\n");

    y.mbox = root.filePath(QStringLiteral("year.mbox"));
    textfile::OutputFile out(y.mbox, textfile::OutputFile::Truncate);
    const QDateTime start(QDate(2005, 1, 1), QTime(10, 0), Qt::UTC);
    for (int day = 0; day < kDays; ++day) {
        for (int k = 0; k < kMailsPerDay; ++k) {
            // The last of the 40 mails is sent 39 * 20 minutes after 10:00, at 23:00, so a day's
            // mails all keep its date and the join can be held to one page a day.
            const QDateTime sent = start.addDays(day).addSecs(qint64(k) * 20 * 60);
            QByteArray body;
            // Mail 0 holds utterances 0 to 59, mail 1 holds 20 to 79: the first 40 of a mail
            // repeat the end of the one before.
            for (int i = k * kNewPerMail; i < k * kNewPerMail + kLinesPerMail; ++i)
                body += utterance(day, i) + '\n';
            const bool qp = k % 2 == 1;
            // The C locale keeps day and month names English whatever the system's language. The
            // blank line after the body parts it from the next "From " line, and no body line
            // begins with that word.
            out.write("From chat@example.pl " +
                      QLocale::c().toString(sent, QStringLiteral("ddd MMM d HH:mm:ss yyyy")).toLatin1() + "\n" +
                      "Message-ID: <" + QByteArray::number(day) + "." + QByteArray::number(k) + "@example.pl>\n" +
                      "Subject: chat transcript\n" +
                      "Date: " + QLocale::c().toString(sent, QStringLiteral("ddd, d MMM yyyy HH:mm:ss")).toLatin1() +
                      " +0000\n" + "From: Chat Server <chat@example.pl>\n" + "MIME-Version: 1.0\n" +
                      "Content-Type: text/html; charset=utf-8\n" + "Content-Transfer-Encoding: " +
                      (qp ? "quoted-printable" : "8bit") + "\n\n" + (qp ? quotedPrintable(body) : body) + "\n");
        }
    }
    out.close();

    y.m.ProgramTitle = QStringLiteral("Zorvik bench");
    y.m.LogPath = QStringLiteral("Zorvik.log");
    y.m.FilesDir = withTrailingSeparator(files);
    y.m.THPrefix = QStringLiteral("Zorvik_TH-");
    y.m.MHPath = y.m.FilesDir + QStringLiteral("Zorvik_MH.zvt");
    y.m.TTPath = y.m.FilesDir + QStringLiteral("Zorvik_TT.zvt");
    y.m.THPath = y.m.FilesDir + QStringLiteral("Zorvik_TH-czat.zvt");
    // The stages' boxes are answered at once; the clock stands still.
    frame::HeadlessPlatform platform =
        frame::HeadlessPlatform::standingStill(QDateTime(QDate(2005, 1, 3), QTime(20, 0)), QLocale::c());
    // Needs MHPath, set above, and fills the header that the import below matches mails against.
    joining::LoadMailHeader(y.m, platform, y.header);

    // The saved A file: what the import writes is what the mail program saves.
    const QString data = root.filePath(QStringLiteral("data"));
    const mailbox::ImportResult r = mailbox::importMails(y.mbox, y.header, data);
    y.saved = root.filePath(QStringLiteral("A-saved.txt"));
    // Moved out of the data directory, because clearData() removes every A-* file there, now and
    // before each iteration.
    QFile::rename(QDir(data).filePath(r.aFile), y.saved);
    clearData(data);
    QDir::setCurrent(data);
    return y;
}

// Runs stage A over list (lines of a number and a file name), then hands the text it leaves to
// stage B. True only if stage B finished with one page for each day; a true result from RunA
// counts as failure.
bool join(Year &y, const QByteArray &list)
{
    // The stages' boxes are answered at once; the clock stands still.
    frame::HeadlessPlatform platform =
        frame::HeadlessPlatform::standingStill(QDateTime(QDate(2005, 1, 3), QTime(20, 0)), QLocale::c());
    joining::StageIO a;
    a.text = list;
    if (joining::RunA(y.m, platform, a))
        return false;
    joining::JoiningState joining;
    joining::JoinChoices choices;
    // The pages get names that clearData() matches, so they are gone before the next iteration.
    choices.pagePrefix = QStringLiteral("czat-");
    joining::StageIO b;
    b.text = a.text;
    joining::RunB(y.m, platform, joining, choices, b);
    return b.finished && joining.PageCount == kDays;
}

// The baseline: only the two joining stages are timed, on an A file that is already there.
void BM_JoinSavedMails(benchmark::State &state)
{
    Year &y = year();
    for (auto _ : state) {
        state.PauseTiming();
        clearData(QDir::currentPath());
        // QFile::copy does not overwrite, so the clearing has to come first. The copy is untimed,
        // as the mail program's saving is no part of the join.
        QFile::copy(y.saved, QStringLiteral("A-saved.txt"));
        state.ResumeTiming();
        if (!join(y, "1 A-saved.txt\r\n"))
            state.SkipWithError("the join did not make one page a day");
    }
    state.SetItemsProcessed(state.iterations() * kDays * kMailsPerDay);
}

void BM_ImportAndJoin(benchmark::State &state)
{
    Year &y = year();
    for (auto _ : state) {
        state.PauseTiming();
        clearData(QDir::currentPath());
        state.ResumeTiming();
        const mailbox::ImportResult r = mailbox::importMails(y.mbox, y.header, QDir::currentPath());
        // The join runs only when all 365 * 40 = 14,600 mails came in, and takes the A file under
        // the name the import gave it.
        if (r.imported != kDays * kMailsPerDay || !join(y, "1 " + r.aFile.toLatin1() + "\r\n"))
            state.SkipWithError("the import or the join fell short");
    }
    state.SetItemsProcessed(state.iterations() * kDays * kMailsPerDay);
}

// Mail built to hurt, beside one ordinary transcript mail: the import's peak memory
// (the process's, measured in a child process of its own) against the goal of 64 MB
// plus 10 times the largest message, and its time, which should grow linearly.
enum Bomb { EmptyPartsLetter, EmptyPartsTranscript, LongTranscript, ManyHeaderLines };

struct BombFile {
    std::unique_ptr<QTemporaryDir> dir;
    QString mbox;
    // Bytes of the hurtful message with its envelope line, without the ordinary mail after it.
    qint64 largest = 0;
};

// Writes an mbox of two mails: one of the given kind, about size bytes long, then an ordinary one.
// The closing lines come after the filling, so the first may pass size by a little.
BombFile makeBomb(Bomb kind, qint64 size)
{
    BombFile f;
    f.dir = std::make_unique<QTemporaryDir>();
    f.mbox = QDir(f.dir->path()).filePath(QStringLiteral("bomb.mbox"));
    textfile::OutputFile out(f.mbox, textfile::OutputFile::Truncate);
    const QByteArray envelope = "From czat@example.pl Tue Jan  4 20:00:00 2005\n";
    const QByteArray subject = kind == EmptyPartsLetter ? "Subject: a letter\n" : "Subject: chat transcript\n";
    QByteArray head = envelope + "Message-ID: <bomb@example.pl>\n" + subject +
                      "Date: Tue, 4 Jan 2005 20:00:00 +0100\nFrom: Chat Server <czat@example.pl>\nMIME-Version: 1.0\n";
    qint64 written = 0;
    const auto write = [&](const QByteArray &bytes) {
        out.write(bytes);
        written += bytes.size();
    };
    // Written in blocks, so that the benchmark's own memory stays small.
    const auto repeat = [&](const QByteArray &unit) {
        QByteArray block;
        for (int i = 0; i < 4096; ++i)
            block += unit;
        // Whole blocks first, then single units, up to less than one unit short of size. What is
        // already written counts too, so a head comes out of the same total.
        while (written + block.size() < size)
            write(block);
        while (written + unit.size() < size)
            write(unit);
    };
    switch (kind) {
    case EmptyPartsLetter:
    case EmptyPartsTranscript:
        write(head + "Content-Type: multipart/mixed; boundary=\"b\"\n\n");
        repeat("--b\n\n");
        write("--b--\n\n");
        break;
    case LongTranscript:
        write(head + "Content-Type: text/html; charset=utf-8\n\n");
        repeat("<b>anna:</b> za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 g\xc4\x99\xc5\x9bl\xc4\x85 ja\xc5\xba\xc5\x84<br>\n");
        write("\n");
        break;
    case ManyHeaderLines:
        write(envelope);
        repeat("X-Noise: a header line that says nothing\n");
        // The envelope went out before the noise lines; a second one here would start another mail
        // and leave the noise in a mail of its own.
        write(head.mid(envelope.size()) + "\nanna: hi<br>\n\n");
        break;
    }
    // Taken before the ordinary mail, which goes through the same counter.
    f.largest = written;
    write(envelope + "Message-ID: <ok@example.pl>\nSubject: chat transcript\n"
                     "Date: Tue, 4 Jan 2005 21:00:00 +0100\nFrom: Chat Server <czat@example.pl>\n\nanna: hi<br>\n\n");
    out.close();
    return f;
}

// The arguments are the kind and the size in thousands of bytes. Each import runs in a forked
// child, because the peak of a process never falls and would carry over from one run to the next.
// The child's CPU time is not the parent's, hence the real time in the registration.
void BM_MailBomb(benchmark::State &state)
{
    const auto kind = static_cast<Bomb>(state.range(0));
    const BombFile f = makeBomb(kind, state.range(1) * 1000);
    const QString data = f.dir->filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    joining::MailHeader header;
    header.DateKey = "Date:";
    header.DateSequence = "03214";
    // The empty last line ends the header and is counted in HeaderCount.
    header.HeaderLines = {"Subject: chat transcript", "Date:", "From:", ""};
    header.HeaderCount = 4;
    double peakMb = 0;
    for (auto _ : state) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            const mailbox::ImportResult r = mailbox::importMails(f.mbox, header, data);
            struct rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            const long result[2] = {usage.ru_maxrss, r.imported};
            (void)!::write(pipeEnds[1], result, sizeof result);
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        long result[2] = {0, 0};
        // The parent has closed its writing end, so a child that dies before it reports gives an
        // end of file here instead of a wait without end.
        const bool got = ::read(pipeEnds[0], result, sizeof result) == sizeof result;
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // One import is enough, whatever becomes of the first mail: a bomb must not stop the rest
        // of the mbox.
        if (!got || result[1] < 1) {
            state.SkipWithError("the ordinary mail beside the bomb was not imported");
            break;
        }
        peakMb = std::max(peakMb, result[0] / 1024.0);
        state.PauseTiming();
        for (const QString &name : QDir(data).entryList(QDir::Files))
            QFile::remove(QDir(data).filePath(name));
        state.ResumeTiming();
    }
    state.counters["message_MB"] = f.largest / 1e6;
    state.counters["peak_MB"] = peakMb;
    // This and peak_MB count in units of 1,048,576 bytes, message_MB in millions: a message of
    // 25,000,000 bytes gives 64 + 10 * 23.84, a goal of about 302.
    state.counters["goal_MB"] = 64 + 10 * f.largest / 1048576.0;
    state.SetBytesProcessed(state.iterations() * f.largest);
}

} // namespace

BENCHMARK(BM_JoinSavedMails)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_ImportAndJoin)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

// 200,000 empty parts are 1.3 MB; a 25 MB mail of them holds 4 million.
BENCHMARK(BM_MailBomb)
    ->Args({EmptyPartsLetter, 1300})
    ->Args({EmptyPartsLetter, 25000})
    ->Args({EmptyPartsTranscript, 1300})
    ->Args({EmptyPartsTranscript, 2600})
    ->Args({EmptyPartsTranscript, 25000})
    ->Args({LongTranscript, 25000})
    ->Args({LongTranscript, 50000})
    ->Args({ManyHeaderLines, 25000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

BENCHMARK_MAIN();
