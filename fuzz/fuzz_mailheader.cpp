// Any mail header description: no crash, and a description that is taken yields
// a date key, a sequence of the digits 0 to 4, either no month names or twelve
// trimmed non-empty ones, and header lines that are the rest of the file byte for
// byte. A description that is refused leaves HeaderCount 0.
#include "FuzzDir.h"
#include "common/TextFile.h"
#include "joining/MailHeader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    Module1 m;
    m.LogPath = QStringLiteral("/dev/null");
    m.MHPath = fuzzDir().filePath(QStringLiteral("Zorvik_MH.zvt"));
    writeOrAbort(m.MHPath, bytes);
    frame::HeadlessPlatform platform = silentPlatform();
    joining::MailHeader header;
    // Left over from an earlier reading: must not survive this one.
    header.HeaderLines = {"stale"};
    header.HeaderCount = 1;
    joining::LoadMailHeader(m, platform, header);

    if (header.HeaderCount != header.HeaderLines.size() && header.HeaderCount != 0)
        std::abort();
    if (header.HeaderCount == 0)
        return 0;
    if (platform.boxes != 0)
        std::abort();
    if (header.DateKey.isEmpty() || header.DateKey.contains(' ') || header.DateSequence.isEmpty())
        std::abort();
    for (const char c : header.DateSequence) {
        if (c < '0' || c > '4')
            std::abort();
    }
    const QList<QByteArray> lines = textfile::splitLines(bytes);
    qsizetype first = 2;
    if (header.MonthsGiven) {
        for (int k = 1; k <= 12; ++k) {
            const QByteArray &name = header.MonthNames[k];
            if (name.isEmpty() || textfile::trimBlanks(name) != name || textfile::trimBlanks(lines.at(k)) != name)
                std::abort();
        }
        first = 14;
    }
    if (header.HeaderLines != lines.mid(first))
        std::abort();
    return 0;
}
