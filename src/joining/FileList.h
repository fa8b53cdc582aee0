#pragma once
// The list text of the joining window: lines of a number, a blank and a file name.
// A line names a file when, after blanks at its ends are removed, its first word is
// a plain unsigned decimal number and its second word begins with the stage's
// prefix (letter case counted). Every other line is passed over.
#include "common/TextFile.h"
#include "joining/Joining.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace joining {

// Fills lstB with the names the list text gives for prefix pref, sorted without
// regard to letter case (a name listed twice stays twice). Returns true when there
// is nothing to do: a listed name that is no ordinary file of the data directory
// (a name holding a directory separator included) gets "No such file " and is
// selected in the text; an empty list gets "No files to process". A piece that
// handOff holds counts as its piece file.
bool GetFileList(Module1 &m, const QByteArray &pref, StageIO &io, QList<QByteArray> &lstB,
                 const textfile::Files &files = textfile::disk(), const PieceHandOff *handOff = nullptr);

// A listed name as the file system spells it.
QString localName(const QByteArray &name);

// The listing of the data directory's regular files matching pattern (letter case
// ignored, hidden files left out), in alphabetical order without regard to case,
// as the joining window shows it: a number, a blank and the name on each line.
// The stages read a list line as blank-separated words of Windows-1250 text, so a
// name that holds a blank, a control character (a line break would inject a list
// line of its own), a letter Windows-1250 cannot hold or bytes that are not valid
// in the file system's encoding is renamed on disk first, each such character or
// byte becoming "_". A name that cannot be renamed (the new name is taken, the
// folder refuses) is passed over. Renames and passed-over names are named in the
// log and in renamed/passedOver; nothing else is written.
struct FileListing {
    QByteArray text;
    int count = 0;
    QStringList renamed;    // "old -> new", the old name's odd bytes as \xHH
    QStringList passedOver; // the name (odd bytes as \xHH) and why
};
FileListing ListJoiningFiles(Module1 &m, Platform &platform, const QString &pattern);

// The stages write pieces and pages under their unfinished names (see TextFile.h).
// Such a file found when a run begins was left by a killed run: its text is still
// in the mail or piece files it came from, so it is named in the log and removed.
void ClearInterruptedRun(Module1 &m, Platform &platform);

} // namespace joining
