#pragma once
// The mail header description: how the user's mail program writes the header of a
// transcript mail. The file is read afresh before every run of stage A to B. This is
// the one home of its format: reading it, writing it, and checking one mail's header
// lines against it (stage A to B, the import and the description found from saved
// mails all check through MatchMailHeader).
//
// Accepted file (Windows-1250 text lines):
//   line 1      date key and date sequence, blank-separated; words after the second
//               are ignored; the sequence holds only the digits 0 to 4;
//   month block an empty (or all-blank) line, or twelve non-empty month names
//               followed by an empty line;
//   the rest    header lines, kept byte for byte (blanks and empty lines included).
// Anything else leaves HeaderCount 0 after a warning box; a file that cannot be
// read is reported as an error. HeaderCount 0 is the only sign of failure.
#include "common/Module1.h"
#include "common/Platform.h"
#include "joining/MailDate.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <functional>

namespace joining {

struct MailHeader {
    QByteArray DateKey;
    QByteArray DateSequence;
    std::array<QByteArray, 13> MonthNames; // indexes 1 to 12
    bool MonthsGiven = false;
    QList<QByteArray> HeaderLines;
    int HeaderCount = 0;
};

// Reads the file at m.MHPath into header.
void LoadMailHeader(Module1 &m, Platform &platform, MailHeader &header);

// What makes a description's lines unusable.
struct MailHeaderFault {
    enum class Kind { None, EmptyLine1, MissingSequence, BadSequence, MonthCount };
    Kind kind = Kind::None;
    int months = 0; // MonthCount: the names found before the empty line
};

// Reads a description from its lines; on a fault header.HeaderCount stays 0.
MailHeaderFault ParseMailHeader(const QList<QByteArray> &lines, MailHeader &header);

// The description as it is stored: line 1, the month block and the header lines,
// each ended by CR LF. ParseMailHeader reads it back as it was.
QByteArray MailHeaderText(const MailHeader &header);

// Whether a header line is the date line: its first word is the date key.
bool IsDateLine(const MailHeader &header, const QByteArray &line);

struct DateReading {
    enum class Fault { None, TooShort, UnknownMonth, Unreadable };
    Fault fault = Fault::None;
    MailDateTime when;
    QByteArray month; // as read: the name of an unknown month, else the month's number
    QByteArray date;  // year, month and day, each followed by a blank
    QByteArray time;
};

// The date of a date line: its words after the date key, taken by the date sequence
// (digit 0 discards its word) and the month names. When nothing follows the key, the
// date stands on the next line, which nextLine gives; line then becomes it.
DateReading ReadDate(const MailHeader &header, QByteArray &line, const std::function<QByteArray()> &nextLine);

// One mail's header lines read against the description, as stage A to B reads them
// after a mail start line.
struct HeaderMatch {
    enum class Fault { None, LineMismatch, DateTooShort, UnknownMonth, DateUnreadable, NoDateLine };
    Fault fault = Fault::None;
    bool mailEnded = false; // LineMismatch: the mail ended where a header line was expected
    QByteArray expected;    // LineMismatch: the description's line
    QByteArray line;        // the mail's line where the reading stopped (for a date, the line that held it)
    DateReading date;       // the last date line's reading
    MailDateTime when;      // Fault::None: the mail's date
    int linesRead = 0;      // the mail's lines taken after its start line
};

// nextLine gives the mail's next line and returns false at its end, where the line
// reads as endText.
HeaderMatch MatchMailHeader(const MailHeader &header, const std::function<bool(QByteArray &)> &nextLine,
                            const QByteArray &endText);
// The same over a mail in memory: lines[start] is its start line; the end of lines is
// the mail's end, read as an empty line.
HeaderMatch MatchMailHeader(const MailHeader &header, const QList<QByteArray> &lines, qsizetype start);

// A fault of MatchMailHeader in words, for the import and the description (the
// joining report has lines of its own for them).
QString HeaderMatchProblem(const MailHeader &header, const HeaderMatch &match);

} // namespace joining
