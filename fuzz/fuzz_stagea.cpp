// Any mail file through stage A to B with a fixed, good mail header description:
// no crash, the mail file is left as it was, every piece named in the report exists
// and holds as many lines as the report's last line for it says, each ending in
// "<br>", and the run leaves no file behind but its pieces. The files are held in
// memory.
#include "FuzzDir.h"
#include "common/TextFile.h"
#include "joining/Joining.h"

#include <QHash>

#include <cstdlib>

namespace {
const QByteArray kHeader = "Date: 03214\r\n"
                           "\r\n"
                           "Subject: chat transcript\r\n"
                           "Date:\r\n"
                           "From:\r\n";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    static textfile::MemoryFiles memory;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString mh = QStringLiteral("files/Zorvik_MH.zvt");
    memory.files.clear();
    memory.files.insert(mh, kHeader);
    memory.files.insert(QStringLiteral("A-1.txt"), bytes);

    Module1 m;
    m.LogPath = QStringLiteral("Zorvik.log");
    m.MHPath = mh;
    frame::HeadlessPlatform platform = silentPlatform();
    platform.fileSystem = textfile::Files(memory);
    joining::StageIO io;
    io.text = "1 A-1.txt\r\n";
    const bool failed = joining::RunA(m, platform, io);

    if (memory.files.value(QStringLiteral("A-1.txt")) != bytes)
        std::abort();
    if (!io.finished || !io.textChanged)
        std::abort();
    // The report: "= A-1.txt -> n", then "k name  lines  first line" per piece.
    QHash<QByteArray, int> lastCount;
    int pieces = 0;
    const QList<QByteArray> report = textfile::splitLines(io.text);
    if (report.isEmpty() || !report.first().startsWith("= A-1.txt -> "))
        std::abort();
    for (const QByteArray &line : report) {
        if (line.isEmpty() || line[0] < '1' || line[0] > '9')
            continue;
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 4 || words.at(0) != QByteArray::number(pieces + 1) || !words.at(1).startsWith("B-"))
            std::abort();
        ++pieces;
        lastCount[words.at(1)] = words.at(3).toInt();
    }
    if (report.first() != "= A-1.txt -> " + QByteArray::number(pieces))
        std::abort();
    if (failed != (pieces == 0))
        std::abort();
    // The mail header description, the mail file, the log and the pieces.
    if (memory.files.size() != 3 + lastCount.size())
        std::abort();
    for (auto it = lastCount.cbegin(); it != lastCount.cend(); ++it) {
        const auto piece = memory.files.constFind(QString::fromLatin1(it.key()));
        if (piece == memory.files.cend())
            std::abort();
        const QList<QByteArray> lines = textfile::splitLines(*piece);
        if (lines.size() != it.value())
            std::abort();
        for (const QByteArray &line : lines) {
            if (!line.endsWith("<br>"))
                std::abort();
        }
    }
    return 0;
}
