#pragma once
// Dates and numbers as the user's locale writes them.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace formats {

// The default text form of a date-time value: the short date, a blank, the time with seconds.
QString dateTimeText(const QLocale &locale, const QDateTime &when);

// The number pattern "#,##0": thousands separators, no decimals.
QString groupedNumber(const QLocale &locale, qint64 value);

// The current directory in the platform's own form, no separator at its end unless it is a root.
QString currentDirText();

} // namespace formats
