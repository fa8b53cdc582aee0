#pragma once
// The archive search beside the index page: search.html and the folder search/ in the
// data directory, made wherever index.html is written or updated.
//
// search/ holds, for each month of chat days, one file per first letter of the words
// of that month's pages (the words, each with the pages that hold it), and one file per
// page with its body lines' texts; search/pages.js lists the months, their pages and
// their word files. A query loads the list, its words' files and the texts of the pages
// that may hold it (in Windows-1250, other characters escaped, stored as tokens: the
// frequent ones as numbers into search/lexicon.js, which the oldest pages make). Every file is a script that hands its
// data, raw-deflated and in base64, to the page's script, so the search works from the disk, where a page may read no
// file, as over http; file names and contents are ASCII.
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
// are read, and only the files they touch (the words' files of their months, their
// texts, the list) are written; everything else stays as it is. Returns nullopt,
// having written nothing, when the present search files cannot be read.
std::optional<SearchOutcome> UpdateSearchFiles(const Module1 &m, const QStringList &written);

// The name a word, a month or a page has in search/: ASCII letters, digits, "." and
// "-" stay, every other UTF-16 unit is "_" and four lower-case hexadecimal digits.
QString SearchFileStem(QStringView text);
// The word files are named by this many UTF-16 units of the folded word.
constexpr qsizetype kSearchKeyLength = 1;

// The byte forms used in search/, for the tests' reader: raw deflate and back.
QByteArray DeflateRaw(const QByteArray &bytes);
std::optional<QByteArray> InflateRaw(QByteArrayView bytes);

} // namespace joining
