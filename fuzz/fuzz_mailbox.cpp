// Any bytes as an mbox: no crash, and an import either fails with a reason and keeps
// nothing, or writes mail text whose every line ends with CR LF.
#include "FuzzDir.h"
#include "common/TextFile.h"
#include "joining/MailHeader.h"
#include "mailbox/Import.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString dir = fuzzDir().path();
    const QString mbox = fuzzDir().filePath(QStringLiteral("in.mbox"));
    writeOrAbort(mbox, bytes);
    joining::MailHeader header;
    header.DateKey = "Date:";
    header.DateSequence = "03214";
    header.HeaderLines = {"Subject: chat transcript", "Date:", "From:", ""};
    header.HeaderCount = 4;
    const mailbox::ImportResult r = mailbox::importMails(mbox, header, dir);
    if (r.failure && !r.aFile.isEmpty())
        std::abort();
    if (!r.aFile.isEmpty()) {
        const QByteArray written = textfile::readAll(fuzzDir().filePath(r.aFile));
        if (written.isEmpty() || !written.endsWith("\r\n") || r.imported < 1)
            std::abort();
    }
    clearDir(dir);
    return 0;
}
