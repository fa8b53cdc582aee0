/*
 * Converts between numeric references and single bytes by table lookup. LoadCodes has to fill a
 * ConversionTables first; both converters then only read it. ConvertFromUnicode takes one line on
 * load, ConvertToUnicode a whole text on save. The two are not exact inverses: bytes 161 and 165
 * are both written as 260, which is read back as 165.
 */
#include "editor/Conversion.h"

namespace editor {

namespace {
constexpr int kFirstCode = 260;
constexpr int kLastCode = 380;
constexpr int kShiftAlt = 4;
constexpr int kShiftAltShift = 5;
} // namespace

void LoadCodes(ConversionTables &t)
{
    // Starts from zeroed tables, since 0 means "no entry" in each of them and a second call must
    // not keep old entries.
    t = ConversionTables{};
    struct Key {
        int code;
        std::uint8_t alt, altShift;
    };
    // The small and capital z with acute sit on Y, not on X.
    static constexpr Key keys[] = {{'A', 185, 165}, {'C', 230, 198}, {'E', 234, 202}, {'L', 179, 163}, {'N', 241, 209},
                                   {'O', 243, 211}, {'S', 156, 140}, {'Y', 159, 143}, {'Z', 191, 175}};
    for (const Key &k : keys) {
        // Alt alone is shift state 4 and Alt+Shift is 4 + 1, so Alt+A finds 185 and Alt+Shift+A
        // finds 165.
        t.KeyMap[k.code][kShiftAlt] = k.alt;
        t.KeyMap[k.code][kShiftAltShift] = k.altShift;
    }

    // Windows-1250 positions of the Polish letters, the ISO-8859-2 positions of six of
    // them, and 154, all written as references to Polish letters.
    static constexpr std::uint16_t byteToCode[][2] = {
        {140, 346}, {143, 377}, {154, 261}, {156, 347}, {159, 378}, {161, 260}, {163, 321}, {165, 260}, {166, 346},
        {172, 377}, {175, 379}, {177, 261}, {179, 322}, {182, 347}, {185, 261}, {188, 378}, {191, 380}, {198, 262},
        {202, 280}, {209, 323}, {211, 211}, {230, 263}, {234, 281}, {241, 324}, {243, 243}};
    for (const auto &e : byteToCode)
        t.ByteToCode[e[0]] = e[1];

    static constexpr std::uint16_t codeToByte[][2] = {
        {260, 165}, {261, 185}, {262, 198}, {263, 230}, {280, 202}, {281, 234}, {321, 163}, {322, 179},
        {323, 209}, {324, 241}, {346, 140}, {347, 156}, {377, 143}, {378, 159}, {379, 175}, {380, 191}};
    for (const auto &e : codeToByte)
        t.CodeToByte[e[0] - kFirstCode] = e[1];
}

QByteArray ConvertFromUnicode(const ConversionTables &t, const QByteArray &line)
{
    const qsizetype n = line.size();
    if (line.indexOf("&#") < 0)
        return line;
    QByteArray out;
    out.reserve(n);
    const char *s = line.constData();
    qsizetype k = 0;
    while (k < n) {
        if (s[k] == '&' && k + 1 < n && s[k + 1] == '#') {
            qsizetype j = k + 2;
            long value = 0;
            bool tooBig = false;
            while (j < n && s[j] >= '0' && s[j] <= '9') {
                if (!tooBig) {
                    value = value * 10 + (s[j] - '0');
                    // Once the value passes 380 no more digits are added, so a long run of digits
                    // cannot overflow. The loop still steps over them to look for the semicolon.
                    tooBig = value > kLastCode;
                }
                ++j;
            }
            if (j < n && s[j] == ';' && !tooBig) {
                int byte = -1;
                if (value < 256)
                    byte = static_cast<int>(value);
                else if (value >= kFirstCode && t.CodeToByte[value - kFirstCode] != 0)
                    byte = t.CodeToByte[value - kFirstCode];
                if (byte >= 0) {
                    out.append(static_cast<char>(byte));
                    k = j + 1;
                    continue;
                }
            }
        }
        // Only this one byte is copied when no reference was decoded; scanning resumes right after
        // it, so a reference starting further on is still found.
        out.append(s[k]);
        ++k;
    }
    return out;
}

QByteArray ConvertToUnicode(const ConversionTables &t, const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    const char *s = text.constData();
    const qsizetype n = text.size();
    qsizetype run = 0; // start of the bytes copied unchanged
    for (qsizetype i = 0; i < n; ++i) {
        unsigned code = t.ByteToCode[static_cast<unsigned char>(s[i])];
        if (code == 0)
            continue;
        out.append(s + run, i - run);
        // Room for "&#", five digits and ";", enough for the largest 16-bit code.
        char ref[8];
        int len = 0;
        char digits[5];
        int d = 0;
        // The digits come out last first: 261 is stored as 1, 6, 2 and then copied backwards.
        do {
            digits[d++] = static_cast<char>('0' + code % 10);
            code /= 10;
        } while (code != 0);
        ref[len++] = '&';
        ref[len++] = '#';
        while (d > 0)
            ref[len++] = digits[--d];
        ref[len++] = ';';
        out.append(ref, len);
        run = i + 1;
    }
    // Copies what follows the last converted byte, or the whole text when nothing was converted.
    out.append(s + run, n - run);
    return out;
}

} // namespace editor
