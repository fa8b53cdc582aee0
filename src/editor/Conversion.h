#pragma once
// The editor's character conversion: numeric character references of Polish
// letters become Windows-1250 letters on load and go back to references on save,
// and Alt / Alt+Shift with nine letter keys type the Polish letters.
#include <QByteArray>

#include <array>
#include <cstdint>

namespace editor {

struct ConversionTables {
    // KeyMap[key code][shift state]: shift state 1 Shift + 2 Ctrl + 4 Alt; 0 = no mapping,
    // otherwise the byte of the character to type. Key codes are the letter keys' (A = 65).
    std::array<std::array<std::uint8_t, 8>, 256> KeyMap{};
    // ByteToCode[byte]: 0 = copy unchanged, otherwise the code point to write as a reference.
    std::array<std::uint16_t, 256> ByteToCode{};
    // CodeToByte[code point - 260] for code points 260..380: 0 = no entry.
    std::array<std::uint16_t, 121> CodeToByte{};
};

void LoadCodes(ConversionTables &tables);

// Decodes one line: "&#" digits ";" with a value below 256 is that byte, one of the
// sixteen Polish code points is its letter; anything else is copied unchanged.
QByteArray ConvertFromUnicode(const ConversionTables &tables, const QByteArray &line);

// Encodes a text: every byte with a ByteToCode entry becomes "&#" value ";".
QByteArray ConvertToUnicode(const ConversionTables &tables, const QByteArray &text);

} // namespace editor
