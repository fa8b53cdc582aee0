#pragma once
// Conversion of a GG messenger conversation into page lines. The input alternates
// a speaker line (its first word names the speaker) with the line of what was said;
// an utterance may run over several lines. Each utterance becomes one page line:
// the speaker's alias in bold in the colour of its set, then every text line after
// one blank, then LineEnd. Input lines are read by the common text-file rules;
// any bytes are accepted, and a line that names no listed speaker is text.
#include "common/TextFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace gg {

struct Speaker {
    QByteArray name;
    QByteArray alias;
};

struct ColorTag {
    QByteArray beforeAlias;
    QByteArray afterAlias;
};

// Set 0 is for the first listed speaker, set 1 for every other one.
struct GGTags {
    ColorTag ColorTags[2] = {
        {"<font color=#000000><b>", "</b></font>:<font color=#0000ff>"},
        {"<font color=#ff0000><b>", "</b></font>:<font color=#ff00ff>"},
    };
    QByteArray LineEnd = "</font><br>";
};

// The first word of a line: the text before its first blank, or the whole line.
QByteArray FirstWord(const QByteArray &line);

// The probable speakers of the input: the first words of its odd-numbered lines,
// each once, in the order of first appearance, each followed by CR LF. A missing
// input, or a name that is not a regular file, gives an empty list. Throws
// textfile::FileFailure when it cannot be read.
QByteArray LoadFile(const QString &inputPath);

// Adds a row for a non-empty list line: "name" alone, or "name" blanks "alias"
// (the alias may hold blanks); an empty line adds nothing.
void PossiblyAddName(QList<Speaker> &speakers, const QByteArray &line);

// The rows of an edited name list; each line is trimmed of blanks first.
QList<Speaker> SpeakersFromList(const QByteArray &listText);

// Writes a finished utterance followed by LineEnd and CR LF; an empty one writes nothing.
void PossiblyWrite(const GGTags &tags, textfile::OutputFile &page, const QByteArray &text);

// Appends the page lines of the input to the open page. Throws textfile::FileFailure.
void ConvertGG(const GGTags &tags, const QList<Speaker> &speakers, const QString &inputPath,
               textfile::OutputFile &page);

} // namespace gg
