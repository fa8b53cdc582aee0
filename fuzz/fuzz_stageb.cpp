// Any piece files through stage B to C: the input is cut at its NUL bytes into up
// to four pieces with good names (its first byte picks the naming and whether the
// pieces stay). No crash; every line of every piece is on some page; each page holds
// exactly the lines its totals line counts; the message tells the pieces and pages;
// the pieces are gone or kept as chosen, and nothing else is left behind. The files
// are held in memory.
#include "FuzzDir.h"
#include "common/TextFile.h"
#include "joining/Joining.h"

#include <QSet>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    static textfile::MemoryFiles memory;
    if (size == 0)
        return 0;
    const unsigned char choice = data[0];
    const QList<QByteArray> parts =
        splitInput(QByteArray(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size) - 1), 4);

    const QString th = QStringLiteral("files/Zorvik_TH-czat.zvt");
    const QString tt = QStringLiteral("files/Zorvik_TT.zvt");
    memory.files.clear();
    memory.files.insert(th, "<html>\r\n<p>yyyy-mm-dd</p>\r\n<body>\r\n");
    memory.files.insert(tt, "</body>\r\n</html>\r\n");
    static const char *const names[] = {"B-2005-01-03_20_15_07.txt", "B-2005-01-03_20_45_00.txt",
                                        "B-2005-01-03_21_15_00.txt", "B-2005-01-04_20_00_00.txt"};
    QByteArray list;
    QSet<QByteArray> pieceLines;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        memory.files.insert(QString::fromLatin1(names[i]), parts.at(i));
        list += QByteArray::number(i + 1) + ' ' + names[i] + "\r\n";
        for (const QByteArray &line : textfile::splitLines(parts.at(i)))
            pieceLines.insert(line);
    }

    Module1 m;
    m.LogPath = QStringLiteral("Zorvik.log");
    m.THPath = th;
    m.TTPath = tt;
    frame::HeadlessPlatform platform = silentPlatform();
    platform.fileSystem = textfile::Files(memory);
    joining::JoiningState state;
    joining::JoinChoices choices;
    choices.keepPieces = choice & 1;
    choices.nameByStamp = choice & 2;
    choices.pagePrefix = QStringLiteral("czat-");
    joining::StageIO io;
    io.text = list;
    joining::RunB(m, platform, state, choices, io);

    if (!io.finished || platform.boxes != 0)
        std::abort();
    if (io.message != QString::number(parts.size()) + QStringLiteral(" -> ") + QString::number(state.PageCount))
        std::abort();

    // Pages in the order the report opens them, each with its totals line.
    QList<QByteArray> pages;
    QList<int> totals;
    for (const QByteArray &line : textfile::splitLines(io.text)) {
        if (line.startsWith("= (")) {
            pages.append(line.mid(line.indexOf(") ") + 2));
        } else if (line.startsWith("Total records = ")) {
            const QList<QByteArray> w = line.mid(16).split(' ');
            if (w.size() != 9)
                std::abort();
            const int sum = w.at(0).toInt() + w.at(2).toInt() + w.at(4).toInt() + w.at(6).toInt();
            if (sum != w.at(8).toInt())
                std::abort();
            totals.append(sum);
        }
    }
    if (pages.size() != state.PageCount || totals.size() != pages.size() || pages.isEmpty())
        std::abort();
    QSet<QByteArray> pageLines;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const auto page = memory.files.constFind(QString::fromLatin1(pages.at(i)));
        if (page == memory.files.cend())
            std::abort();
        const QList<QByteArray> lines = textfile::splitLines(*page);
        if (lines.size() != totals.at(i))
            std::abort();
        for (const QByteArray &line : lines)
            pageLines.insert(line);
    }
    for (const QByteArray &line : std::as_const(pieceLines)) {
        if (!pageLines.contains(line))
            std::abort();
    }
    // The templates, the log, the pages and the pieces kept.
    if (memory.files.size() != 3 + pages.size() + (choices.keepPieces ? parts.size() : 0))
        std::abort();
    return 0;
}
