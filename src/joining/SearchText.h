#pragma once
// The text of a page as the archive search sees it: its body lines (the utterance
// lines and the date and time lines between the header and the trailer), each as the
// reader sees it, and the words of an utterance line, folded so that letter case and
// Polish diacritics do not count.
//
// Accepts any bytes. An utterance line's text is the line with its tags removed (a
// tag is "<" followed by a letter, "/", "!" or "?", up to the next ">" or the end of
// the line; nothing takes its place) and its character references decoded: decimal
// and hexadecimal ones (one that names no character becomes U+FFFD) and the named
// ones of HTML 4 (libxml2's table); an unknown name or a reference without ";" stays
// as written. Line breaks and tabs inside a line count as blanks.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace joining {

// The visible text of a line of a page, in Unicode.
QString SearchLineText(QByteArrayView line);

// Lower case, and ą ć ę ł ń ó ś ź ż without their marks; other characters as they are.
QString FoldForSearch(QStringView text);

// The folded words of a text: the runs of letters and digits, everything else (also
// "_") separating them; each word once, in the order of first appearance.
QStringList SearchWords(QStringView text);

struct SearchLine {
    QString text;
    bool dateLine = false; // a date and time line: context for links, never a hit
};

// The body lines of the page at path (FindPageBody), in page order: every line that is
// no date and time line is an utterance line. Throws FileFailure.
QList<SearchLine> ReadSearchLines(const QString &path);

} // namespace joining
