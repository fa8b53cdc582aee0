/*
 * Copies text one unit at a time and writes control characters as hex escapes; escaped judges
 * decoded characters, escapedLines raw code page bytes.
 */
#include "common/TerminalText.h"

namespace terminaltext {

namespace {

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// value must be below 256, as value >> 4 indexes the 16 digits; 0x1B gives \x1b.
template <typename Out> void appendEscape(Out &out, unsigned value)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[value >> 4];
    out += hex[value & 0xF];
}

} // namespace

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c.unicode())) {
            QByteArray escape;
            appendEscape(escape, c.unicode());
            out += QLatin1String(escape);
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray escapedLines(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        // Only a full CR LF pair passes; a lone CR or LF is escaped below.
        if (b == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n') {
            out += "\r\n";
            ++i;
        } else if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98) {
            // isControl would be wrong here: most bytes from 0x80 to 0x9F are printable in the
            // code page, such as 0x8C, which is U+015A.
            appendEscape(out, b);
        } else {
            out += char(b);
        }
    }
    return out;
}

} // namespace terminaltext
