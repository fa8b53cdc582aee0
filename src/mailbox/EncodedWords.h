#pragma once
// A work-around for GMime 3.2 before 3.2.14 (Debian 12 ships 3.2.13): it decodes a
// run of adjacent base64 encoded words of one charset as one base64 text, so that
// everything after a word ending in "=" padding is lost
// ("=?utf-8?B?YQ==?= =?utf-8?B?Yg==?=" gives "a", not "ab"). Whether the library at
// hand does so is found out once, by decoding that very value, so that a mended
// library is called plainly.
#include <QByteArray>

typedef struct _GMimeParserOptions GMimeParserOptions;

namespace mailbox {

// Whether the library loses the text after a padded word (probed once).
bool libraryLosesTextAfterPadding();

// The header value with every run of two or more adjacent base64 encoded words of
// one charset (separated by blanks and line breaks only) made one encoded word
// holding the bytes of each word decoded on its own. The rest of the value is left
// as it is. Accepts any bytes.
QByteArray mergeBase64Words(const QByteArray &raw);

// The library's decoding of a raw header value (unfolded, trimmed, encoded words
// decoded, as UTF-8), with the runs merged first where the library needs it.
QByteArray decodedHeaderText(const QByteArray &raw, GMimeParserOptions *options = nullptr);
// The plain library call, without the work-around.
QByteArray libraryHeaderText(const QByteArray &raw);

} // namespace mailbox
