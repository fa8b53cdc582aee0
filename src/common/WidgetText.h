#pragma once
// Windows-1250 text as a multi-line text box shows it, and back, losslessly.
// CR LF is a line break in the box. A lone LF or a lone CR (which the files can
// hold inside a line) and the byte 0 are shown as the visible symbols U+240A,
// U+240D and U+2400, so they neither break lines nor hide the text after them.
// Going back, any line break of the box (LF, U+2028, U+2029) becomes CR LF, and a
// character Windows-1250 cannot hold becomes a decimal numeric character reference.
#include "common/Cp1250.h"

#include <QByteArray>
#include <QString>

namespace widgettext {

QString toWidget(const QByteArray &bytes);
QByteArray fromWidget(const QString &text);

// The position in text where the bytes of fromWidget(text) reach byteOffset: a
// place found in the bytes, as a place in the box (a letter Windows-1250 cannot
// hold is one character in the box but a reference of several bytes).
qsizetype widgetPosition(const QString &text, qsizetype byteOffset);

// Single-line texts (labels, titles): plain Windows-1250 decoding.
inline QString toLabel(const QByteArray &bytes)
{
    return cp1250::toUnicode(bytes);
}

} // namespace widgettext
