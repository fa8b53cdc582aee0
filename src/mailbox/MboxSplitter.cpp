/*
 * Cuts an input stream into messages on demand. Each call of next() reads through fill() into one
 * growing buffer, looks for the line that opens the following message and gives out the bytes
 * before it. The first call also sets apart the lead, so the lead means nothing before that call.
 * start_ marks where the next piece begins in the buffer, and bufferOffset_ turns such an index
 * into an offset in the input, so the two must change together.
 */
#include "mailbox/MboxSplitter.h"

#include <algorithm>

namespace mailbox {

namespace {

constexpr qint64 kChunk = 1 << 20;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// h:mm, hh:mm, h:mm:ss or hh:mm:ss
bool isTimeWord(QByteArrayView word)
{
    int fields = 0;
    qsizetype i = 0;
    while (i < word.size()) {
        qsizetype digits = 0;
        while (i < word.size() && isDigit(word.at(i)))
            ++i, ++digits;
        // Fields after the first need two digits: "9:05" passes, "9:5" does not. Values are not
        // checked, so "99:99" passes as well.
        if (digits < 1 || digits > 2 || (fields > 0 && digits != 2))
            return false;
        ++fields;
        if (i == word.size())
            break;
        if (word.at(i) != ':')
            return false;
        ++i;
        // A colon with nothing after it, as in "20:00:", is no time.
        if (i == word.size())
            return false;
    }
    return fields == 2 || fields == 3;
}

bool isYearWord(QByteArrayView word)
{
    return word.size() == 4 && std::all_of(word.begin(), word.end(), isDigit);
}

} // namespace

bool isEnvelopeLine(QByteArrayView line)
{
    if (!line.startsWith("From "))
        return false;
    bool time = false;
    bool year = false;
    qsizetype i = 5;
    while (i < line.size()) {
        // CR counts as a blank here, so that on a CR LF line the last word is "2005" and not five
        // characters long.
        while (i < line.size() && (line.at(i) == ' ' || line.at(i) == '\t' || line.at(i) == '\r'))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && line.at(i) != ' ' && line.at(i) != '\t' && line.at(i) != '\r')
            ++i;
        const QByteArrayView word = line.sliced(start, i - start);
        // Time and year may stand in any order and among any other words. An empty word after
        // trailing blanks matches neither.
        time = time || isTimeWord(word);
        year = year || isYearWord(word);
    }
    return time && year;
}

QByteArray MboxPiece::ownBytes() const
{
    qsizetype end = bytes.size();
    while (end > 0 && (bytes.at(end - 1) == '\n' || bytes.at(end - 1) == '\r'))
        --end;
    return bytes.left(end);
}

MboxSplitter::MboxSplitter(QIODevice &in, qint64 limit) : in_(in), left_(limit) {}

bool MboxSplitter::leadIsBlank() const
{
    return std::all_of(lead_.begin(), lead_.end(), isBlank);
}

// Adds up to one chunk to the end of the buffer, within the limit. False means that nothing was
// added and eof_ is set; later calls then return at once.
bool MboxSplitter::fill()
{
    if (eof_)
        return false;
    const qint64 want = std::min(kChunk, left_);
    if (want <= 0) {
        eof_ = true;
        return false;
    }
    const qsizetype had = buffer_.size();
    buffer_.resize(had + want);
    const qint64 got = in_.read(buffer_.data() + had, want);
    // Shrinks the buffer to what really came; a failed read gives -1, which must not shorten the
    // older bytes.
    buffer_.resize(had + std::max<qint64>(got, 0));
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    left_ -= got;
    return true;
}

std::optional<MboxPiece> MboxSplitter::next()
{
    if (!started_) {
        started_ = true;
        // The lead: every line that holds only blanks.
        qsizetype lineStart = 0;
        // Only a finished blank line moves lineStart. With "\n  From x" it stays at 1, the
        // indented line does not begin with "From ", and the whole input becomes lead.
        for (qsizetype i = 0;; ++i) {
            if (i == buffer_.size() && !fill())
                break;
            const char c = buffer_.at(i);
            if (c == '\n')
                lineStart = i + 1;
            else if (!isBlank(c))
                break;
        }
        // A blank tail without a message is lead too.
        if (eof_ && std::all_of(buffer_.cbegin() + lineStart, buffer_.cend(), isBlank))
            lineStart = buffer_.size();
        lead_ = buffer_.left(lineStart);
        start_ = lineStart;
        consumed_ = lineStart;
        // The first chunk may end inside the word "From ", so five bytes are gathered before they
        // are compared.
        while (buffer_.size() - start_ < 5 && fill()) {
        }
        if (start_ < buffer_.size() && !QByteArrayView(buffer_).sliced(start_).startsWith("From ")) {
            // Not an mbox: the rest is lead, and no message is cut from it.
            while (fill()) {
            }
            lead_ += buffer_.mid(start_);
            start_ = buffer_.size();
            consumed_ = start_;
            return std::nullopt;
        }
    }
    // Drop what earlier pieces took once it is most of the buffer: moving the rest
    // costs at most as much as reading it did.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.remove(0, start_);
        bufferOffset_ += start_;
        start_ = 0;
    }
    if (start_ == buffer_.size() && !fill())
        return std::nullopt;

    qsizetype fromLineEnd = buffer_.indexOf('\n', start_);
    while (fromLineEnd < 0 && fill())
        fromLineEnd = buffer_.indexOf('\n', start_);
    fromLineEnd = fromLineEnd < 0 ? buffer_.size() : fromLineEnd + 1;

    qsizetype end = -1;
    // Starts at the line end of the "From " line itself, so that a second "From " line directly
    // after it is found and the message between is empty.
    qsizetype scan = fromLineEnd - 1;
    while (end < 0) {
        const qsizetype hit = buffer_.indexOf("\nFrom ", scan);
        if (hit < 0) {
            const qsizetype searched = buffer_.size();
            if (!fill()) {
                end = buffer_.size();
                break;
            }
            // The pattern has six bytes, so one cut by the end of the buffer begins at most five
            // before it: after 100 searched bytes the search goes on at 95.
            scan = std::max(scan, searched - 5);
            continue;
        }
        // The candidate line is read to its end before it is judged, since its year may lie in the
        // next chunk.
        qsizetype lineEnd = buffer_.indexOf('\n', hit + 1);
        while (lineEnd < 0 && fill())
            lineEnd = buffer_.indexOf('\n', hit + 1);
        const qsizetype lineStop = lineEnd < 0 ? buffer_.size() : lineEnd;
        if (isEnvelopeLine(QByteArrayView(buffer_).sliced(hit + 1, lineStop - hit - 1)))
            end = hit + 1;
        else
            scan = hit + 1;
    }

    MboxPiece piece;
    piece.offset = bufferOffset_ + start_;
    piece.fromLine = buffer_.mid(start_, fromLineEnd - start_);
    piece.bytes = buffer_.mid(fromLineEnd, end - fromLineEnd);
    // eof_ alone does not tell this: it may be set while several messages still wait in the
    // buffer.
    piece.atEnd = end == buffer_.size() && eof_;
    start_ = end;
    consumed_ = bufferOffset_ + start_;
    return piece;
}

} // namespace mailbox
