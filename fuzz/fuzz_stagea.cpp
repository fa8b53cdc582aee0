// Any mail file through stage A to B with a fixed, good mail header description:
// no crash, the mail file is left as it was, every piece named in the report exists
// and holds as many lines as the report's last line for it says, each ending in
// "<br>", and the run leaves no file behind but its pieces.
#include "FuzzDir.h"
#include "common/TextFile.h"
#include "joining/Joining.h"

#include <QDir>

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
    static const QString dir = [] {
        const QString path = fuzzDir().path();
        QDir(path).mkpath(QStringLiteral("files"));
        QDir(path).mkpath(QStringLiteral("data"));
        writeOrAbort(path + QStringLiteral("/files/Zorvik_MH.zvt"), kHeader);
        QDir::setCurrent(path + QStringLiteral("/data"));
        return path;
    }();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    writeOrAbort(QStringLiteral("A-1.txt"), bytes);

    Module1 m;
    m.LogPath = QStringLiteral("/dev/null");
    m.MHPath = dir + QStringLiteral("/files/Zorvik_MH.zvt");
    frame::HeadlessPlatform platform = silentPlatform();
    joining::StageIO io;
    io.text = "1 A-1.txt\r\n";
    const bool failed = joining::RunA(m, platform, io);

    if (readOrAbort(QStringLiteral("A-1.txt")) != bytes)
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
    const QStringList made = QDir::current().entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (made.size() != lastCount.size() + 1)
        std::abort();
    for (auto it = lastCount.cbegin(); it != lastCount.cend(); ++it) {
        const QString name = QString::fromLatin1(it.key());
        if (!made.contains(name))
            std::abort();
        const QList<QByteArray> lines = textfile::splitLines(readOrAbort(name));
        if (lines.size() != it.value())
            std::abort();
        for (const QByteArray &line : lines) {
            if (!line.endsWith("<br>"))
                std::abort();
        }
    }
    clearDir(QDir::currentPath());
    return 0;
}
