/*
 * Turns the separate words of a mail's date into a checked date and time, and such a date into the
 * stamp that names a piece. ParseMailDate passes each word through a helper that gives nullopt for
 * what it refuses, and builds a result only when date and time both hold. Nothing is kept between
 * calls.
 */
#include "joining/MailDate.h"

#include <array>
#include <cstdio>

namespace joining {

namespace {

std::optional<int> digits(const QByteArray &word, qsizetype minLength, qsizetype maxLength)
{
    // An empty word fails here because the callers ask for at least one digit; their upper limit
    // of four digits keeps value from overflowing.
    if (word.size() < minLength || word.size() > maxLength)
        return std::nullopt;
    int value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Takes off one comma only, so "12,," keeps one and digits then refuses it.
QByteArray withoutComma(const QByteArray &word)
{
    return word.endsWith(',') ? word.chopped(1) : word;
}

std::optional<int> englishMonth(const QByteArray &word)
{
    static const std::array<const char *, 12> names = {"january",   "february", "march",    "april",
                                                       "may",       "june",     "july",     "august",
                                                       "september", "october",  "november", "december"};
    const QByteArray lower = word.toLower();
    for (int k = 0; k < 12; ++k) {
        const QByteArray name(names[k]);
        // Only the full name or exactly three letters match: "Sep" gives 9, "Sept" gives nullopt.
        if (lower == name || lower == name.left(3))
            return k + 1;
    }
    return std::nullopt;
}

std::optional<QTime> parseTime(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    // With two parts the seconds stay 0, so "9:05" reads as 09:05:00.
    std::array<int, 3> hms = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto value = digits(parts.at(i), 1, 2);
        if (!value)
            return std::nullopt;
        hms[i] = *value;
    }
    if (hms[0] > 23 || hms[1] > 59 || hms[2] > 59)
        return std::nullopt;
    return QTime(hms[0], hms[1], hms[2]);
}

} // namespace

std::optional<MailDateTime> ParseMailDate(const QByteArray &year, const QByteArray &month, const QByteArray &day,
                                          const QByteArray &time, bool englishNames)
{
    const auto y = digits(withoutComma(year), 4, 4);
    const QByteArray monthWord = withoutComma(month);
    auto mo = digits(monthWord, 1, 2);
    if (!mo && englishNames)
        mo = englishMonth(monthWord);
    const auto d = digits(withoutComma(day), 1, 2);
    if (!y || !mo || !d)
        return std::nullopt;
    // digits lets month 13 or 30 February through; the calendar check on this date refuses them.
    const QDate date(*y, *mo, *d);
    if (!date.isValid())
        return std::nullopt;
    const auto t = parseTime(time);
    if (!t)
        return std::nullopt;
    return MailDateTime{date, *t};
}

QByteArray PieceStampOf(const MailDateTime &when)
{
    const QDate &d = when.date;
    const QTime &t = when.time;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d_%02d_%02d", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second());
    return QByteArray(text);
}

} // namespace joining
