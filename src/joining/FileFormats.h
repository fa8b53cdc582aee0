#pragma once
// The one home of the joining's file formats below the mail: the piece files of
// stage A to B, the pages of stage B to C and the lines of the joining window's list.
// Writers and readers of these formats (the stages, the index, the search, the
// publishing) state none of it themselves.
//
// A page is the transcript header (the template's lines), then for each piece its
// new utterance lines followed by one date and time line, then the transcript
// trailer. Read back, its body runs from the first of the utterance lines (lines
// ending with the utterance end) directly before its first date and time line to its
// last date and time line; a header line that itself ends with the utterance end
// right before the first utterance is taken for one.
#include "joining/MailDate.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace joining {

// ---- utterances ----

// A transcript line, one utterance, ends with it.
inline constexpr char kUtteranceEnd[] = "<br>";
inline bool IsUtterance(QByteArrayView line)
{
    return line.endsWith(kUtteranceEnd);
}

// ---- piece files: "B-", the stamp "yyyy-mm-dd_HH_nn_ss", ".txt" ----

inline constexpr qsizetype kStampLength = 19;
QByteArray BFileName(const MailDateTime &when);
// The stamp of a listed piece name; the name is at least "B-" and a stamp long.
QByteArray BFileStamp(const QByteArray &name);
inline constexpr qsizetype kShortestBFileName = 2 + kStampLength;

// ---- the date and time line closing each piece on a page ----

// From a piece's stamp.
QByteArray DateTimeLine(const QByteArray &stamp);
// A line exactly as DateTimeLine writes it gives its day ("yyyy-mm-dd") and time
// ("HH:nn:ss"); any other line gives false.
bool ReadDateTimeLine(QByteArrayView line, QByteArray &day, QByteArray &time);

// ---- page names ----

// Header id, "-", the day as yyyy-mm-dd, optionally "_" and a number or "_" and the
// time as HH_nn_ss, and ".html" (letter case of the id and of ".html" not counted).
struct PageName {
    QString id; // as the file name spells it
    QDate day;
    int number = 0; // the n of "_n"; 0 without
    QTime time;     // of a name by day and time; invalid otherwise
};

// The name of a page begun by the piece of stamp: prefix (the header id and "-")
// and the day, or the whole stamp when pages are named by day and time.
QString PageFileName(const QString &prefix, const QByteArray &stamp, bool byStamp);
// Its n-th other form, "_n" before ".html", for a day that has a page already.
QString NumberedPageName(const QString &prefix, const QByteArray &stamp, bool byStamp, int n);
std::optional<PageName> ParsePageName(const QString &fileName, const QStringList &ids);

// ---- the page's body ----

struct PageBody {
    qsizetype first = 0; // the body's first line
    qsizetype end = 0;   // past its last line; first == end: no body
};
PageBody FindPageBody(const QList<QByteArrayView> &lines);

// ---- the list: a number, a blank and a file name ----

QByteArray ListLine(qsizetype number, QByteArrayView name);
struct ListEntry {
    QByteArray number; // a plain unsigned decimal number
    QByteArray name;
};
// After blanks at the line's ends are removed: its first word when that is a plain
// number, and the word after it; nothing for any other line.
std::optional<ListEntry> ReadListLine(const QByteArray &line);

} // namespace joining
