#pragma once
// The mail header description: how the user's mail program writes the header of a
// transcript mail. The file is read afresh before every run of stage A to B.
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

} // namespace joining
