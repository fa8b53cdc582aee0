// Any file of saved mails: no crash, and a description that is proposed is one the
// mail header description reads without a report, with the mails it was found from.
#include "FuzzDir.h"
#include "common/TextFile.h"
#include "joining/MailHeader.h"
#include "mailbox/DescribeHeader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const mailbox::Description d = mailbox::describeHeader(textfile::splitLines(bytes));
    if (d.mh.isEmpty() == d.missing.isEmpty())
        std::abort();
    if (d.mh.isEmpty())
        return 0;
    if (d.mails < 1)
        std::abort();
    Module1 m;
    m.LogPath = QStringLiteral("/dev/null");
    m.MHPath = fuzzDir().filePath(QStringLiteral("Zorvik_MH.zvt"));
    writeOrAbort(m.MHPath, d.mh);
    frame::HeadlessPlatform platform = silentPlatform();
    joining::MailHeader header;
    joining::LoadMailHeader(m, platform, header);
    if (header.HeaderCount < 2 || platform.boxes != 0)
        std::abort();
    return 0;
}
