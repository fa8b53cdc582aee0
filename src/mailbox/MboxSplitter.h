#pragma once
// Cutting an mbox file into its messages, without parsing them, so that a damaged
// message costs only itself: each message is parsed on its own afterwards.
//
// Accepted: any bytes. A message begins at a "From " line: the file's first line
// that is not blank, or a later line beginning "From " whose words hold a time
// (h:mm or hh:mm:ss) and a four-digit year, as every mail program writes the
// envelope line ("From sender Tue Jan  4 20:00:00 2005", "From - Mon Jan 03 ...").
// A body line beginning "From " that the writer did not escape, without that shape,
// stays in its message. Whatever comes before the first "From " line is the lead;
// an mbox has a lead of blanks only (spaces, tabs and line ends).
//
// The pieces and the lead, put together again, are the input byte for byte.
#include <QByteArray>
#include <QIODevice>

#include <optional>

namespace mailbox {

struct MboxPiece {
    qint64 offset = 0;   // of the "From " line in the file
    QByteArray fromLine; // the "From " line with its line end
    QByteArray bytes;    // everything after it up to the next "From " line or the end
    bool atEnd = false;  // the piece ends where the input ends
    // The message as it was delivered: the bytes without the line ends that close
    // them, which the writer adds as a separator before the next message.
    QByteArray ownBytes() const;
};

class MboxSplitter {
public:
    // Reads at most limit bytes of in (from its current position).
    MboxSplitter(QIODevice &in, qint64 limit);
    // The bytes before the first "From " line; read by the first call of next().
    const QByteArray &lead() const { return lead_; }
    bool leadIsBlank() const;
    std::optional<MboxPiece> next();
    // Bytes read so far.
    qint64 position() const { return consumed_; }

private:
    bool fill();
    qsizetype findSeparator(qsizetype from) const;

    QIODevice &in_;
    qint64 left_;
    QByteArray buffer_;
    qint64 bufferOffset_ = 0; // file offset of buffer_[0]
    qsizetype start_ = 0;     // where the next piece begins in buffer_
    qint64 consumed_ = 0;
    QByteArray lead_;
    bool started_ = false;
    bool eof_ = false;
};

// Whether a line (without its line end) has the shape of an mbox envelope line.
bool isEnvelopeLine(QByteArrayView line);

} // namespace mailbox
