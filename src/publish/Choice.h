#pragma once
// Which files of the data directory go to the server: every regular file at its top
// whose name ends in ".html" (the pages, index.html and the search pages), nothing
// else (no A or B file, no log, no state file, nothing in a subfolder, no link to
// elsewhere), and of those only the ones that are new or changed since their last
// upload to the address.
#include "publish/Manifest.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace publish {

struct LocalFile {
    QString name;
    Published state; // size, SHA-256 and modification time as the file is now
};

struct Choice {
    QList<LocalFile> uploads; // the pages in name order, index.html last
    QList<LocalFile> touched; // same bytes as uploaded, a new time: only remembered
    int pages = 0;            // the .html files of the data directory
    QStringList problems;     // files that could not be read (left out, named here)
};

// A file whose size and modification time equal its manifest line is taken as
// unchanged without being read; any other is hashed, and goes up only when its
// size or SHA-256 differs (so a page merely touched is not sent again, but its
// new time is remembered). A file whose time is less than kSettledMs before now
// (ms since 1970 UTC) gets kModifiedUnknown as its time, so that it is read again
// by the next run: a change within the same tick of the file system's clock that
// kept the size would otherwise go unseen.
Choice ChooseUploads(const QString &dataDir, const PublishedFiles &published, qint64 now);
// The same, now being the clock's time.
Choice ChooseUploads(const QString &dataDir, const PublishedFiles &published);

// Two seconds: the coarsest time stamps in use (FAT's) and the ticks of the others.
inline constexpr qint64 kSettledMs = 2000;

// SHA-256 of a file's bytes in lower-case hex; empty with problem set on failure.
QByteArray Sha256OfFile(const QString &path, QString &problem);

bool IsPublishedName(const QString &name);

} // namespace publish
