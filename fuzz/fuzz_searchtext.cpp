// Any bytes as the body lines of a page, read for the archive search: ReadSearchPage,
// which reads a page in one pass over its bytes, gives the same texts and words as
// its lines read one by one through SearchLineText and SearchWords. No crash.
#include "FuzzDir.h"
#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "joining/FileFormats.h"
#include "joining/SearchText.h"

#include <QSet>

#include <cstdlib>

namespace {

// A line of the texts: Windows-1250, another character or a control character as
// byte 2, its number in decimal and ";".
QByteArray stored(const QString &text)
{
    QByteArray out;
    for (const char32_t c : text.toUcs4()) {
        const int byte = c < 0x20 ? -1 : cp1250::fromUnicode(c);
        out += byte >= 0 ? QByteArray(1, char(byte)) : "\x02" + QByteArray::number(uint(c)) + ';';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray page =
        "<html><body>\r\n<h1>czat</h1>\r\n"
        "== <font color=#0000ff>2005-01-03 </font><font color=#ff00ff> 20:15:07</font> ==<br>\r\n" +
        body +
        "\r\n== <font color=#0000ff>2005-01-03 </font><font color=#ff00ff> 21:00:00</font> ==<br>\r\n"
        "</body></html>\r\n";
    const QString path = fuzzDir().filePath(QStringLiteral("czat-2005-01-03.html"));
    textfile::replaceFile(path, page);
    const joining::SearchPage read = joining::ReadSearchPage(path);

    QByteArray texts;
    QStringList words;
    QSet<QString> seen;
    const QList<QByteArrayView> lines = textfile::splitLineViews(page);
    const joining::PageBody found = joining::FindPageBody(lines);
    QByteArray day, time;
    for (qsizetype i = found.first; i < found.end; ++i) {
        const QString text = joining::SearchLineText(lines.at(i));
        if (joining::ReadDateTimeLine(lines.at(i), day, time)) {
            texts += '\x01' + stored(text.simplified()) + '\n';
            continue;
        }
        texts += stored(text) + '\n';
        for (const QString &word : joining::SearchWords(text))
            if (!seen.contains(word)) {
                seen.insert(word);
                words.append(word);
            }
    }
    if (read.texts != texts || read.words != words)
        std::abort();
    return 0;
}
