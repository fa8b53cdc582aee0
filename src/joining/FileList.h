#pragma once
// The list text of the joining window: lines of a number, a blank and a file name.
// A line names a file when, after blanks at its ends are removed, its first word is
// a plain unsigned decimal number and its second word begins with the stage's
// prefix (letter case counted). Every other line is passed over.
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
// selected in the text; an empty list gets "No files to process".
bool GetFileList(Module1 &m, const QByteArray &pref, StageIO &io, QList<QByteArray> &lstB);

// A listed name as the file system spells it.
QString localName(const QByteArray &name);

// The listing of the data directory's ordinary files matching pattern (letter case
// ignored, hidden files left out), in alphabetical order without regard to case,
// as the joining window shows it: a number, a blank and the name on each line.
// Blanks in names are replaced by "_" on disk first, because the stages read a list
// line as blank-separated words; a file that cannot be renamed keeps its name and
// is named in renameFailures.
struct FileListing {
    QByteArray text;
    int count = 0;
    QStringList renameFailures;
};
FileListing ListJoiningFiles(const QString &pattern);

} // namespace joining
