#pragma once
// The archive search beside the index page: search.html and the folder search/ in the
// data directory, made wherever index.html is written or updated.
//
// The pages fall in segments: the month of the newest page, where each day's run adds
// its page, and each year before it. search/pages.js lists the years, their pages and
// their word files (a year's words by their first two letters, each with the pages
// that hold it); search/newest.js holds the newest month's pages and words, not
// compressed, so that a day's run reads and writes it in one pass; every page has a
// file with its body lines' texts in its month's folder (in Windows-1250, other
// characters escaped; in the years stored as tokens, the frequent ones numbers into
// search/lexicon.js, which the oldest pages make). A query loads the lists, its words'
// files and the texts of the pages that may hold it. Every file is a script that hands
// its data to the page's script, raw-deflated and in base64 but for newest.js, so the
// search works from the disk, where a page may read no file, as over http; file names
// and contents are ASCII.
//
// The pages are those of the index (the header ids of m.THIds); a page that cannot be
// read is left out, as the index reports it. Every writer throws FileFailure when a
// file cannot be written or removed; files already written stay.
#include "common/Module1.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace joining {

QString SearchPageName();   // "search.html"
QString SearchFolderName(); // "search"

// The placeholder a user's index header holds where the link to the search page goes.
QByteArray SearchLinkPlaceholder(); // "<!--zorvik-search-->"
QByteArray SearchLink();            // the link that replaces it

struct SearchOutcome {
    QStringList written; // the files made or changed, as relative paths
    QStringList removed; // the files no page needs any more
};

// Every page read and every search file made; a file whose bytes stay the same is not
// written again, and the files of pages gone are removed.
SearchOutcome WriteSearchFiles(const Module1 &m);

// After a run of stage B to C that wrote the pages named in written: only those pages
// are read, and only the files they touch are written (their texts and newest.js; for
// a page of an earlier year that year's word files and the list; on a new month's
// first run also the word files of the year the month before joins, and that month's
// texts); everything else stays as it is. Returns nullopt, having written nothing,
// when the present search files cannot be read.
std::optional<SearchOutcome> UpdateSearchFiles(const Module1 &m, const QStringList &written);

// The name a word, a month or a page has in search/: ASCII letters, digits, "." and
// "-" stay, every other UTF-16 unit is "_" and four lower-case hexadecimal digits.
QString SearchFileStem(QStringView text);

// The byte forms used in search/, for the tests' reader: raw deflate and back.
QByteArray DeflateRaw(const QByteArray &bytes, int level = 6);
std::optional<QByteArray> InflateRaw(QByteArrayView bytes);

} // namespace joining
