/*
 * Converts between Windows-1250 bytes and Qt text with a table for the upper half and a reverse
 * table derived from it, so the two directions cannot disagree. Bytes below 128 stand for
 * themselves and are not in kHigh, whose index is the byte minus 128. Encoding text goes code
 * point by code point through the reverse table.
 */
#include "common/Cp1250.h"

#include <array>

namespace cp1250 {
namespace {

// clang-format off
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// clang-format on

struct ReverseTable {
    // Code points up to U+2122 are the only ones the table uses.
    std::array<short, 0x2123> byteOf{};
    ReverseTable()
    {
        // -1 marks a code point without a byte; 0 would be taken for the byte 0.
        byteOf.fill(-1);
        for (int b = 0; b < 128; ++b)
            byteOf[b] = static_cast<short>(b);
        // kHigh[0] is 0x20AC, so byteOf[0x20AC] becomes 128. No entry of kHigh is below 0x80, so
        // the first loop's entries stay.
        for (int b = 0; b < 128; ++b)
            byteOf[kHigh[b]] = static_cast<short>(b + 128);
    }
};

// Built on the first call and shared by later ones.
const ReverseTable &reverse()
{
    static const ReverseTable table;
    return table;
}

} // namespace

QChar toUnicode(unsigned char byte)
{
    // Byte 0xB9 is 185, so index 57 gives 0x0105.
    return byte < 128 ? QChar(char16_t(byte)) : QChar(kHigh[byte - 128]);
}

QString quoted(const QByteArray &line)
{
    return QLatin1Char('"') + toUnicode(line) + QLatin1Char('"');
}

QString toUnicode(const QByteArray &bytes)
{
    // One byte gives exactly one QChar, so the loop fills every uninitialized place.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (char c : bytes)
        *dst++ = toUnicode(static_cast<unsigned char>(c));
    return out;
}

int fromUnicode(char32_t codePoint)
{
    const auto &table = reverse().byteOf;
    // The bound keeps code points above 0x2122 from indexing past the table.
    return codePoint < table.size() ? table[codePoint] : -1;
}

void appendEncoded(QByteArray &out, char32_t codePoint)
{
    const int b = fromUnicode(codePoint);
    // 0 is a valid byte, so only a negative result takes the reference branch.
    if (b >= 0)
        out.append(static_cast<char>(b));
    else
        out.append("&#").append(QByteArray::number(static_cast<uint>(codePoint))).append(';');
}

QByteArray fromUnicode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        // A surrogate pair is joined first, so that it gives one reference: 0xD83D 0xDE00 becomes
        // "&#128512;". An unpaired surrogate is encoded by its own value, 0xD83D as "&#55357;".
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        appendEncoded(out, cp);
    }
    return out;
}

} // namespace cp1250
