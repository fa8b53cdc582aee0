// The header description on a mail whose header it cannot describe: one transcript
// mail of 1,503 header lines (1,500 relay lines, none repeated, after its Date line,
// so no line after a start line holds a date), against an ordinary saved-mail file of
// the same size (transcript mails of a 5-line header). The goal is time linear in the
// file: the failing mail within a small factor of the ordinary file.
#include "mailbox/DescribeHeader.h"

#include <QByteArray>
#include <QList>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRelayLines = 1500;

QList<QByteArray> longHeaderMail()
{
    QList<QByteArray> lines{"Date: Mon, 3 Jan 2005 20:15:07 +0100", "Subject: chat transcript",
                            "From: chat server <czat@example.pl>"};
    for (int i = 0; i < kRelayLines; ++i)
        lines.append("X-Relay-" + QByteArray::number(i) + ": relay" + QByteArray::number(i) + ".example.pl (checked, " +
                     QByteArray::number(i * 7919 % 10007) + ")");
    lines.append(QByteArray());
    for (int i = 0; i < 20; ++i)
        lines.append("anna: line " + QByteArray::number(i) + "<br>");
    return lines;
}

qsizetype sizeOf(const QList<QByteArray> &lines)
{
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2;
    return size;
}

// Transcript mails of an ordinary header up to the size of the long-header mail.
QList<QByteArray> ordinaryFile(qsizetype size)
{
    QList<QByteArray> lines;
    for (int mail = 0; sizeOf(lines) < size; ++mail) {
        lines +=
            {"Subject: chat transcript", "Date: Mon, 3 Jan 2005 20:" + QByteArray::number(10 + mail % 50) + ":07 +0100",
             "From: chat server <czat@example.pl>", "To: operator@example.pl", QByteArray()};
        for (int i = 0; i < 20; ++i)
            lines.append("anna: mail " + QByteArray::number(mail) + " line " + QByteArray::number(i) + "<br>");
    }
    return lines;
}

void BM_DescribeLongHeaderThatFails(benchmark::State &state)
{
    const QList<QByteArray> lines = longHeaderMail();
    for (auto _ : state) {
        const mailbox::Description d = mailbox::describeHeader(lines);
        if (!d.mh.isEmpty())
            state.SkipWithError("the long header was described");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(state.iterations() * sizeOf(lines));
}
BENCHMARK(BM_DescribeLongHeaderThatFails)->Unit(benchmark::kMillisecond);

void BM_DescribeOrdinaryFileOfTheSameSize(benchmark::State &state)
{
    const QList<QByteArray> lines = ordinaryFile(sizeOf(longHeaderMail()));
    for (auto _ : state) {
        const mailbox::Description d = mailbox::describeHeader(lines);
        if (d.mh.isEmpty())
            state.SkipWithError(qPrintable(d.missing));
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(state.iterations() * sizeOf(lines));
}
BENCHMARK(BM_DescribeOrdinaryFileOfTheSameSize)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
