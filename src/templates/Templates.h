#pragma once
// Template files: the transcript header ids found in the fixed-files directory,
// the selected header's path, the copy of a template into a page with the date
// filled in, and the question before a job overwrites an output file.
#include "common/Module1.h"
#include "common/Platform.h"
#include "common/TextFile.h"

#include <QString>
#include <QStringList>

namespace templates {

struct THFile {
    QString id;
    QString fileName; // as found on disk
};

// The files THPrefix + id + ".zvt" in dir, matched and sorted by id without regard
// to letter case; a file named only prefix and ".zvt" gives none.
QList<THFile> ListTHFiles(const QString &dir, const QString &prefix);

// Fills m.THIds and m.THFiles from FilesDir (keeping the single default id "czat"
// when no file is found), sets THLast, selects entry 0 and calls SetTHPath.
void CreateTHList(Module1 &m);

// THPath := FilesDir + the file of entry THIndex; for an entry without a file found,
// FilesDir + THPrefix + its id + ".zvt".
void SetTHPath(Module1 &m);

// The lines of the template at path, the first "yyyy-mm-dd" of each overwritten by
// dateText (at most ten characters, no more than dateText has). A missing template
// has no lines. Throws FileFailure.
QList<QByteArray> TemplateLines(const QString &path, const QByteArray &dateText);
QList<QByteArray> TemplateLines(const textfile::Files &files, const QString &path, const QByteArray &dateText);

// Copies the template at path to out, line by line with CR LF after each, with
// m.DateText filled in; returns the lines written. Throws FileFailure.
int CopyTemplate(const Module1 &m, const QString &path, textfile::OutputFile &out);

// Asks before an existing file is overwritten; true means "stop". An empty name
// becomes "czat.html" in the caller's variable.
bool ConfirmNewFile(Platform &platform, QString &name);

} // namespace templates
