// Any bytes as a header value through the work-around for adjacent base64 words:
// merging twice changes nothing more than merging once; a value without a base64
// word is left as it is; the merged value decodes, and to the same text as the
// value itself wherever the library at hand decodes the value right.
#include "mailbox/EncodedWords.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray raw =
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)).replace('\0', ' ');
    const QByteArray merged = mailbox::mergeBase64Words(raw);
    if (mailbox::mergeBase64Words(merged) != merged)
        std::abort();
    if (!raw.contains("?B?") && !raw.contains("?b?") && merged != raw)
        std::abort();
    const QByteArray decoded = mailbox::decodedHeaderText(raw);
    if (!mailbox::libraryLosesTextAfterPadding() && decoded != mailbox::libraryHeaderText(raw))
        std::abort();
    return 0;
}
