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

// A page as the search stores it.
struct SearchPage {
    // Its body lines (FindPageBody), one to a line ending in a line feed, in
    // Windows-1250: a date and time line begins with byte 1, and a character that
    // Windows-1250 lacks, or a control character, is byte 2, its number in decimal and
    // ";". Every other line is an utterance line.
    QByteArray texts;
    // The words of its utterance lines, each once, in the order of their first appearance.
    QStringList words;
};

// The page at path. Throws FileFailure.
SearchPage ReadSearchPage(const QString &path);

} // namespace joining
