#include "common/Formats.h"

#include <QDir>

namespace formats {

QString dateTimeText(const QLocale &locale, const QDateTime &when)
{
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // The long format may name the time zone; the default form has none.
    timeFormat.remove(QLatin1Char('t'));
    timeFormat = timeFormat.trimmed();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat);
}

QString groupedNumber(const QLocale &locale, qint64 value)
{
    QLocale copy = locale;
    copy.setNumberOptions(copy.numberOptions() & ~QLocale::OmitGroupSeparator);
    return copy.toString(value);
}

QString currentDirText()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

} // namespace formats
