/*
 * Translates between Windows-1250 bytes and the text of a multi-line box. toWidget walks the bytes
 * once. fromWidget and widgetPosition both step through the text with appendOne, so a position is
 * counted with the same rules that produce the saved bytes. A change to the symbols has to be made
 * in both directions, or text no longer comes back as it went in.
 */
#include "common/WidgetText.h"

#include "common/Cp1250.h"

namespace widgettext {
namespace {
constexpr char16_t kNulSymbol = 0x2400;
constexpr char16_t kLfSymbol = 0x240A;
constexpr char16_t kCrSymbol = 0x240D;
} // namespace

QString toWidget(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            // The bound is tested first, so a CR as the last byte counts as a lone CR and becomes
            // its symbol.
            if (i + 1 < n && bytes[i + 1] == '\n') {
                out.append(QLatin1Char('\n'));
                ++i;
            } else {
                out.append(QChar(kCrSymbol));
            }
        } else if (c == '\n') {
            out.append(QChar(kLfSymbol));
        } else if (c == '\0') {
            out.append(QChar(kNulSymbol));
        } else {
            out.append(cp1250::toUnicode(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

namespace {
// Appends the bytes of the character at i (with the one after it, where the two
// count as one) and returns the index of the next character.
qsizetype appendOne(QByteArray &out, const QString &text, qsizetype i)
{
    const qsizetype n = text.size();
    const char16_t u = text[i].unicode();
    switch (u) {
    case u'\n':
    case 0x2028:
    case 0x2029: out.append("\r\n", 2); return i + 1;
    case u'\r':
        // A pasted CR LF counts once.
        out.append("\r\n", 2);
        return i + 1 < n && text[i + 1] == QLatin1Char('\n') ? i + 2 : i + 1;
    case kLfSymbol: out.append('\n'); return i + 1;
    case kCrSymbol: out.append('\r'); return i + 1;
    case kNulSymbol: out.append('\0'); return i + 1;
    default: break;
    }
    // Both halves are joined into one code point, so the character gives one reference instead of
    // two. An unpaired half goes on alone as its own value.
    if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate()) {
        cp1250::appendEncoded(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
        return i + 2;
    }
    cp1250::appendEncoded(out, u);
    return i + 1;
}
} // namespace

QByteArray fromWidget(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size();)
        i = appendOne(out, text, i);
    return out;
}

qsizetype widgetPosition(const QString &text, qsizetype byteOffset)
{
    QByteArray bytes;
    qsizetype i = 0;
    // Characters are taken whole: if the first one encodes to seven bytes, an offset of 3 stops
    // after it and gives 1. An offset past the end gives text.size().
    while (i < text.size() && bytes.size() < byteOffset)
        i = appendOne(bytes, text, i);
    return i;
}

} // namespace widgettext
