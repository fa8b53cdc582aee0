// Any bytes as an mbox, cut into messages: the lead and the pieces put together are
// the input byte for byte; every piece begins with a "From " line, and none holds an
// envelope line of its own; a file whose lead is not blank gives no piece. Each
// piece is parsed on its own, and a message built is read through to its text.
#include "mailbox/MailboxReader.h"
#include "mailbox/MboxSplitter.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer in(&bytes);
    if (!in.open(QIODevice::ReadOnly))
        std::abort();
    mailbox::MboxSplitter splitter(in, bytes.size());
    QByteArray again;
    int pieces = 0;
    bool ended = false;
    while (const std::optional<mailbox::MboxPiece> piece = splitter.next()) {
        if (ended || !piece->fromLine.startsWith("From "))
            std::abort();
        if (pieces == 0)
            again = splitter.lead();
        if (piece->offset != again.size())
            std::abort();
        for (qsizetype at = 0; at < piece->bytes.size();) {
            qsizetype end = piece->bytes.indexOf('\n', at);
            end = end < 0 ? piece->bytes.size() : end;
            if (at > 0 && mailbox::isEnvelopeLine(QByteArrayView(piece->bytes).sliced(at, end - at)))
                std::abort();
            at = end + 1;
        }
        again += piece->fromLine + piece->bytes;
        ended = piece->atEnd;
        ++pieces;
        try {
            const std::unique_ptr<mailbox::Message> message = mailbox::parseMessage(piece->ownBytes());
            (void)message->identity();
            (void)message->text();
        } catch (const mailbox::MailboxFailure &) {
            // a damaged message is reported by the import, and the reading goes on
        }
    }
    if (pieces == 0)
        again = splitter.lead();
    if (pieces > 0 && (!splitter.leadIsBlank() || !ended))
        std::abort();
    if (again != bytes || splitter.position() != bytes.size())
        std::abort();
    return 0;
}
