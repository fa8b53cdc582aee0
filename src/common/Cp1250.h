#pragma once
// Windows-1250 <-> Unicode, lossless for every byte 0..255.
// The five positions the code page leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98)
// map to the C1 control characters of the same value, so they survive a round trip.
//
// An own table although Qt on Debian converts Windows-1250 through ICU: Qt built
// without ICU (as on Windows) has no such converter, and the letters the code page
// lacks must become character references, which no converter writes. A test checks
// the table against ICU's where the build has it.
#include <QByteArray>
#include <QString>

namespace cp1250 {

QChar toUnicode(unsigned char byte);
QString toUnicode(const QByteArray &bytes);
// A line of file text in double quotes, for a message.
QString quoted(const QByteArray &line);

// Returns the byte of a character, or -1 when Windows-1250 cannot hold it.
int fromUnicode(char32_t codePoint);

// Characters Windows-1250 cannot hold become decimal numeric character
// references ("&#20013;"), so nothing typed or pasted is lost.
QByteArray fromUnicode(const QString &text);
void appendEncoded(QByteArray &out, char32_t codePoint);

} // namespace cp1250
