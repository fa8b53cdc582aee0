#pragma once
// The date and time of a mail, from the words its header gives.
//
// Accepted: a four-digit year; a month from 1 to 12, or (when englishNames) an
// English month name or its three-letter abbreviation in any letter case; a day
// valid for that month and year; one comma directly after the year, month or day
// word is ignored. The time is hours and minutes, or hours, minutes and seconds,
// separated by colons on the 24-hour clock (one or two digits each). Anything else
// (two-digit years, other separators, empty words) is refused.
#include <QByteArray>
#include <QDate>
#include <QTime>

#include <optional>

namespace joining {

// Taken as written: no time zone is applied, so no local clock change can move it.
struct MailDateTime {
    QDate date;
    QTime time;
};

std::optional<MailDateTime> ParseMailDate(const QByteArray &year, const QByteArray &month, const QByteArray &day,
                                          const QByteArray &time, bool englishNames);

// "yyyy-mm-dd_HH_nn_ss", the stamp that names a piece file.
QByteArray PieceStampOf(const MailDateTime &when);

} // namespace joining
