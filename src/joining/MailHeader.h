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

#include <QByteArray>
#include <QList>

#include <array>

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

} // namespace joining
