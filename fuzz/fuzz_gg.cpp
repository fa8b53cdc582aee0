// Any GG conversation through the conversion: the input is cut at its first NUL
// byte into the edited name list and the conversation; without a NUL the list is
// the one LoadFile proposes. No crash; the page has one line per utterance (one per
// speaker line, plus one for text ahead of the first), each ending in LineEnd; and
// every text line reaches the page unchanged.
#include "FuzzDir.h"
#include "common/TextFile.h"
#include "gg/GGConversion.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QString inputPath = fuzzDir().filePath(QStringLiteral("gg.txt"));
    const QString pagePath = fuzzDir().filePath(QStringLiteral("page.html"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray conversation = nul < 0 ? bytes : bytes.mid(nul + 1);
    writeOrAbort(inputPath, conversation);
    QByteArray listText = nul < 0 ? gg::LoadFile(inputPath) : bytes.left(nul);
    // The list comes from a text box, whose lines end in CR LF; a lone CR there
    // would split a page line and is not what the window hands over.
    listText.replace("\r\n", "\n").replace('\r', ' ').replace("\n", "\r\n");
    const QList<gg::Speaker> speakers = gg::SpeakersFromList(listText);

    const gg::GGTags tags;
    {
        textfile::OutputFile page(pagePath, textfile::OutputFile::Truncate);
        gg::ConvertGG(tags, speakers, inputPath, page);
        page.close();
    }
    const QByteArray out = readOrAbort(pagePath);

    int utterances = 0;
    bool textAhead = false;
    QList<QByteArray> texts;
    for (const QByteArray &line : textfile::splitLines(conversation)) {
        const QByteArray word = gg::FirstWord(line);
        if (word.isEmpty())
            continue;
        bool named = false;
        for (const gg::Speaker &s : speakers)
            named = named || s.name == word;
        if (named) {
            ++utterances;
        } else {
            texts.append(line);
            textAhead = textAhead || utterances == 0;
        }
    }
    utterances += textAhead ? 1 : 0;
    const QList<QByteArray> lines = textfile::splitLines(out);
    if (lines.size() != utterances)
        std::abort();
    for (const QByteArray &line : lines) {
        if (!line.endsWith(tags.LineEnd))
            std::abort();
    }
    qsizetype at = 0;
    for (const QByteArray &text : std::as_const(texts)) {
        at = out.indexOf(' ' + text, at);
        if (at < 0)
            std::abort();
        at += text.size() + 1;
    }
    return 0;
}
