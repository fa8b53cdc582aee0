#pragma once
// Text from a mail or a notes archive on its way to a terminal. Every control
// character (C0, DEL and C1) becomes \xHH, so that such text can neither move the
// cursor, retitle or clear the terminal nor start a line of its own; all other text
// is left as it is (a backslash too: the escapes are for reading, not for undoing).
#include <QByteArray>
#include <QString>

namespace terminaltext {

QString escaped(const QString &text);

// Windows-1250 bytes whose lines end with CR LF: the line ends stay, every other
// control byte is escaped, the five bytes the code page leaves undefined (C1
// controls once decoded) included.
QByteArray escapedLines(const QByteArray &bytes);

} // namespace terminaltext
