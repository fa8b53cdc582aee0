#pragma once
// The mail header description found from saved mails: given the lines of a file in
// which a mail program saved transcript mails (an A file, however the program wrote
// it), proposes the MH file that lets stage A to B find and date them.
//
// A mail is a header block (lines "Key: value", a key alone with its value on the
// next line, folded continuation lines) holding a line with a date, and the lines up
// to the next such block; it is a transcript mail when those lines hold an utterance
// (a line ending with "<br>"). Lines every transcript mail carries between its header
// and its first utterance (a document head) become header lines of the description.
// The start line may stand elsewhere (a letter, a quoted header) where stage A to B
// reports the mail there or makes an empty piece of it; never inside a transcript
// mail, which it would cut.
// When the mails do not all agree, the description is found from the clear majority
// (two thirds, and at least two) and every mail left out is named.
// When the file does not show enough to decide (no transcript mail, no line shared by
// every transcript mail, headers of different shapes without a clear majority, a day
// that cannot be told from the month, month names of an unknown or undecidable form,
// a 12-hour clock), the result names what is missing and holds no description. A
// description is given only after every transcript mail of the file has been read
// with it by the rules of stage A to B.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace mailbox {

struct Description {
    QByteArray mh;   // the MH file's text, Windows-1250 lines ended by CR LF; empty when none
    QString missing; // else what the file does not show
    int mails = 0;   // transcript mails the description was found from
    int others = 0;  // other mails passed over
    // Transcript mails left out of a description found from the others: "the mail at
    // line N: " why, and what stage A to B reports for it under the description.
    QStringList leftOut;
};

Description describeHeader(const QList<QByteArray> &lines);

// Stores a description at mhPath, keeping the file it replaces as mhPath + ".bak".
// Throws textfile::FileFailure; the description is not stored when the copy fails.
void storeDescription(const QString &mhPath, const QByteArray &mh);

} // namespace mailbox
