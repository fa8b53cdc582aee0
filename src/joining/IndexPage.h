#pragma once
// The index page, index.html in the data directory: every page of automatic joining
// found there, newest first and grouped by month, each a link with its chat day, the
// times of its first and last date and time lines and its number of utterance lines.
// It is written as the pages are (Windows-1250, CR LF), between the index header and
// trailer templates, and replaced through a temporary file. The built-in header links
// to the archive search, and so does a user's header where it holds the placeholder;
// the search's files are written and updated with the index (SearchIndex.h).
//
// A page is a file whose name ParsePageName takes (FileFormats.h); other files are
// not pages. A page's lines are read as they come: a date and time line is one
// exactly as stage B to C writes it, an utterance line any other utterance.
#include "common/Module1.h"
#include "common/Platform.h"
#include "common/TextFile.h"
#include "joining/FileFormats.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace joining {

QString IndexPageName(); // "index.html"

// The index's order: newest day first; on one day the header ids in order, then the
// pages named by time (latest first), then those named by day (highest number first).
bool NewerFirst(const PageName &a, const PageName &b);

struct PageFacts {
    QByteArray firstDay, firstTime; // of the first date and time line; empty without one
    QByteArray lastDay, lastTime;   // of the last
    int utteranceLines = 0;
};

// Throws FileFailure when the page cannot be read.
PageFacts ReadPageFacts(const QString &path);

struct UnreadablePage {
    QString name;
    textfile::FileFailure failure;
};

struct IndexOutcome {
    int pages = 0;
    QList<UnreadablePage> unreadable; // listed without times
};

// Writes index.html in the current directory from the pages of the header ids m.THIds,
// with dateText filled into the templates m.IHPath and m.ITPath (a built-in header and
// trailer where they do not exist). Pages whose size and time of change are those the
// present index records are not read again. Throws FileFailure when the index cannot
// be written; the old one then stays.
IndexOutcome WriteIndexPage(const Module1 &m, const QByteArray &dateText);

// Writes the index with today's date; reports every page that could not be read, and
// a failure to write, through ReportError. Returns false when nothing was written.
bool CreateIndexPage(Module1 &m, Platform &platform);

// The index after a run of stage B to C that wrote the pages named in written (in the
// current directory): their entries are made anew and put in their place among the
// present index's entries, which are kept as they stand, so no other page is listed or
// read. Returns nullopt, having written nothing, when the present index cannot be read
// or holds an entry that names no page. Throws FileFailure when the index cannot be
// written; the old one then stays.
std::optional<IndexOutcome> UpdateIndexEntries(const Module1 &m, const QByteArray &dateText,
                                               const QStringList &written);

// The end of a run of stage B to C that wrote the pages named in written: updates the
// index when there is one (looking at every page when it cannot be updated in place),
// and makes none where none was. A page deleted by hand stays listed until the index is
// created anew ("Create Index Page", zorvik-join --index).
void UpdateIndexPage(Module1 &m, Platform &platform, const QStringList &written);

} // namespace joining
