/*
 * Finds the speakers of a conversation and rewrites it as page lines. LoadFile proposes names,
 * SpeakersFromList turns the edited list into rows, and ConvertGG uses those rows to tell speaker
 * lines from text. The input is read afresh by LoadFile and ConvertGG, and nothing is kept between
 * calls.
 */
#include "gg/GGConversion.h"

#include <QFileInfo>
#include <QSet>

namespace gg {

QByteArray FirstWord(const QByteArray &line)
{
    const qsizetype blank = line.indexOf(' ');
    return blank < 0 ? line : line.left(blank);
}

QByteArray LoadFile(const QString &inputPath)
{
    // A directory, a device or a pipe holds no conversation: it counts as missing.
    if (!QFileInfo(inputPath).isFile())
        return {};
    textfile::LineReader input(inputPath);
    QByteArray list;
    QSet<QByteArray> seen;
    QByteArray line;
    // Strict alternation, empty lines counted too: an utterance of two lines shifts the count, and
    // first words of text then enter the list as names.
    bool speakerLine = true;
    while (input.next(line)) {
        if (speakerLine) {
            const QByteArray word = FirstWord(line);
            if (!seen.contains(word)) {
                seen.insert(word);
                list += word;
                list += textfile::CRLF;
            }
        }
        speakerLine = !speakerLine;
    }
    return list;
}

void PossiblyAddName(QList<Speaker> &speakers, const QByteArray &line)
{
    if (line.isEmpty())
        return;
    // "Ann  Anna K" gives the name "Ann" and the alias "Anna K"; "Ann" alone is its own alias.
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0)
        speakers.append({line, line});
    else
        speakers.append({line.left(blank), textfile::trimLeadingBlanks(line.mid(blank + 1))});
}

QList<Speaker> SpeakersFromList(const QByteArray &listText)
{
    QList<Speaker> speakers;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = listText.indexOf(textfile::CRLF, start);
        // Without a further CR LF, the length -1 takes the rest, so the last line needs no line
        // end.
        PossiblyAddName(speakers, textfile::trimBlanks(listText.mid(start, end < 0 ? -1 : end - start)));
        if (end < 0)
            return speakers;
        start = end + 2;
    }
}

void PossiblyWrite(const GGTags &tags, textfile::OutputFile &page, const QByteArray &text)
{
    if (text.isEmpty())
        return;
    page.write(text);
    page.writeLine(tags.LineEnd);
}

void ConvertGG(const GGTags &tags, const QList<Speaker> &speakers, const QString &inputPath, textfile::OutputFile &page)
{
    textfile::LineReader input(inputPath);
    QByteArray pending;
    QByteArray line;
    while (input.next(line)) {
        const QByteArray word = FirstWord(line);
        if (word.isEmpty())
            continue;
        qsizetype row = -1;
        // The first matching row wins, so a repeated name keeps its first alias.
        for (qsizetype i = 0; i < speakers.size(); ++i) {
            if (speakers[i].name == word) {
                row = i;
                break;
            }
        }
        if (row < 0) {
            // Text before the first speaker line also gathers here and becomes a page line without
            // a speaker.
            pending += ' ';
            pending += line;
            continue;
        }
        // A new speaker line ends the utterance before it; the rest of the speaker line, after the
        // name, is dropped.
        PossiblyWrite(tags, page, pending);
        const ColorTag &set = tags.ColorTags[row == 0 ? 0 : 1];
        pending = set.beforeAlias + speakers[row].alias + set.afterAlias;
    }
    PossiblyWrite(tags, page, pending);
}

} // namespace gg
