/*
 * Decodes raw mail header values to UTF-8 through GMime, joining neighbouring base64 words first
 * when a one-time probe shows that the library needs it. decodedHeaderText asks the probe, passes
 * the value through mergeBase64Words if so, and hands it to libraryDecoding. The probe also
 * initialises GMime, so both public decoders call it before they decode.
 */
#include "mailbox/EncodedWords.h"

#include "mailbox/GObjectPtr.h"

#include <QList>

#include <mutex>

namespace mailbox {

namespace {

struct EncodedWord {
    qsizetype start = 0;
    qsizetype end = 0; // just after "?="
    QByteArray charset;
    bool base64 = false;
    QByteArray payload;
};

// The encoded word at raw[at], which begins "=?".
bool readWord(const QByteArray &raw, qsizetype at, EncodedWord &word)
{
    const qsizetype charsetEnd = raw.indexOf('?', at + 2);
    // The '?' required two places on allows just one encoding letter, and an empty charset is
    // refused. In "=?utf-8?B?YQ==?=" charsetEnd is 7, the payload starts at 10 and payloadEnd is
    // 14, so word.end becomes 16.
    if (charsetEnd < 0 || charsetEnd == at + 2 || charsetEnd + 2 >= raw.size() || raw.at(charsetEnd + 2) != '?')
        return false;
    const qsizetype payloadEnd = raw.indexOf("?=", charsetEnd + 3);
    if (payloadEnd < 0)
        return false;
    // A blank inside means that this "=?" and "?=" do not belong to one word.
    for (qsizetype i = at + 2; i < payloadEnd; ++i) {
        const char c = raw.at(i);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            return false;
    }
    word.start = at;
    word.end = payloadEnd + 2;
    word.charset = raw.mid(at + 2, charsetEnd - at - 2);
    const char encoding = raw.at(charsetEnd + 1);
    // Words in another encoding are accepted too, with base64 false; in mergeBase64Words they end
    // a run.
    word.base64 = encoding == 'B' || encoding == 'b';
    word.payload = raw.mid(charsetEnd + 3, payloadEnd - charsetEnd - 3);
    return true;
}

bool onlyBlanks(const QByteArray &raw, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        const char c = raw.at(i);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

QByteArray base64Bytes(const QByteArray &payload)
{
    // Base64 turns four characters into at most three bytes, so the payload's size is room enough.
    // State and save start afresh for each word, so padding in one cannot affect the next.
    QByteArray out(payload.size(), Qt::Uninitialized);
    int state = 0;
    guint32 save = 0;
    const size_t n = g_mime_encoding_base64_decode_step(reinterpret_cast<const unsigned char *>(payload.constData()),
                                                        static_cast<size_t>(payload.size()),
                                                        reinterpret_cast<unsigned char *>(out.data()), &state, &save);
    out.truncate(static_cast<qsizetype>(n));
    return out;
}

// The run must not be empty. Payloads "YQ==" and "Yg==" give the bytes "ab", written as the one
// payload "YWI=" under the first word's charset.
QByteArray mergedWord(const QList<EncodedWord> &run)
{
    QByteArray bytes;
    for (const EncodedWord &w : run)
        bytes += base64Bytes(w.payload);
    const GCharPtr encoded(
        g_base64_encode(reinterpret_cast<const guchar *>(bytes.constData()), static_cast<gsize>(bytes.size())));
    return "=?" + run.first().charset + "?B?" + QByteArray(encoded.get()) + "?=";
}

QByteArray libraryDecoding(const QByteArray &raw, GMimeParserOptions *options = nullptr)
{
    const GCharPtr unfolded(g_mime_utils_header_unfold(raw.constData()));
    const GCharPtr decoded(g_mime_utils_header_decode_text(options, QByteArray(unfolded.get()).trimmed().constData()));
    return QByteArray(decoded ? decoded.get() : "");
}

} // namespace

bool libraryLosesTextAfterPadding()
{
    static bool loses = false;
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
        loses = libraryDecoding("=?utf-8?B?YQ==?= =?utf-8?B?Yg==?=") != "ab";
    });
    return loses;
}

QByteArray mergeBase64Words(const QByteArray &raw)
{
    QByteArray out;
    QList<EncodedWord> run;
    qsizetype copied = 0; // raw[copied..] is not in out yet
    // A run of one word is only forgotten: copied stays put, so the word goes out unchanged with
    // the text around it.
    const auto flush = [&] {
        if (run.size() > 1) {
            out += raw.mid(copied, run.first().start - copied);
            out += mergedWord(run);
            copied = run.last().end;
        }
        run.clear();
    };
    qsizetype at = raw.indexOf("=?");
    while (at >= 0) {
        EncodedWord word;
        if (!readWord(raw, at, word)) {
            // Only one byte further, because a proper word may begin inside the stretch just
            // refused.
            at = raw.indexOf("=?", at + 1);
            continue;
        }
        const bool joins = !run.isEmpty() && word.base64 &&
                           word.charset.compare(run.last().charset, Qt::CaseInsensitive) == 0 &&
                           onlyBlanks(raw, run.last().end, word.start);
        // The old run must be written before the word is appended, or two charsets could end up in
        // one merged word.
        if (!joins)
            flush();
        if (word.base64)
            run.append(word);
        at = raw.indexOf("=?", word.end);
    }
    flush();
    // A merged run ends after position 0, so 0 here means that nothing was merged.
    if (copied == 0)
        return raw;
    return out + raw.mid(copied);
}

QByteArray libraryHeaderText(const QByteArray &raw)
{
    libraryLosesTextAfterPadding(); // initialises the library
    return libraryDecoding(raw);
}

QByteArray decodedHeaderText(const QByteArray &raw, GMimeParserOptions *options)
{
    return libraryDecoding(libraryLosesTextAfterPadding() ? mergeBase64Words(raw) : raw, options);
}

} // namespace mailbox
