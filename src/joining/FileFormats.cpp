/*
 * Converts between a piece's stamp and the text forms made from it (piece names, page names, date
 * and time lines), and reads those forms and the list lines back. The work is cutting at fixed
 * positions, so the parsers test length and separators before they slice and answer false or
 * nullopt for any other text. FindPageBody rests on ReadDateTimeLine, which matches the same
 * constants DateTimeLine writes with.
 */
#include "joining/FileFormats.h"

#include "common/Cp1250.h"
#include "common/Module1.h"
#include "common/TextFile.h"

#include <algorithm>

namespace joining {

namespace {

// Pages on disk are read back by matching these bytes: after a change here, ReadDateTimeLine
// refuses the lines of older pages and FindPageBody finds no body in them.
const QByteArray kDateLineStart("== <font color=#0000ff>");
const QByteArray kDateLineMiddle(" </font><font color=#ff00ff> ");
const QByteArray kDateLineEnd("</font> ==<br>");
constexpr qsizetype kDayLength = 10;
constexpr qsizetype kTimeLength = 8;
const QString kHtml = QStringLiteral(".html");

// QChar::isDigit also accepts the digits of other scripts, hence the ASCII limit. Empty text is
// refused, which lets ParsePageName look at the first digit right after this check.
bool allDigits(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

bool isPlainNumber(const QByteArray &word)
{
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QString pageStem(const QString &prefix, const QByteArray &stamp, bool byStamp)
{
    return prefix + cp1250::toUnicode(byStamp ? stamp : stamp.left(kDayLength));
}

} // namespace

QByteArray BFileName(const MailDateTime &when)
{
    return "B-" + PieceStampOf(when) + ".txt";
}

QByteArray BFileStamp(const QByteArray &name)
{
    return name.mid(2, kStampLength);
}

QByteArray DateTimeLine(const QByteArray &stamp)
{
    // The last eight characters, "14_07_09", become "14:07:09". The stamp must be whole, as
    // positions 2 and 5 are written unchecked.
    QByteArray time = stamp.right(kTimeLength);
    time[2] = ':';
    time[5] = ':';
    return kDateLineStart + stamp.left(kDayLength) + kDateLineMiddle + time + kDateLineEnd;
}

bool ReadDateTimeLine(QByteArrayView line, QByteArray &day, QByteArray &time)
{
    static const qsizetype length =
        kDateLineStart.size() + kDayLength + kDateLineMiddle.size() + kTimeLength + kDateLineEnd.size();
    if (line.size() != length || !line.startsWith(kDateLineStart) || !line.endsWith(kDateLineEnd))
        return false;
    const qsizetype middle = kDateLineStart.size() + kDayLength;
    if (line.sliced(middle, kDateLineMiddle.size()) != kDateLineMiddle)
        return false;
    // A mail can carry a line of this shape: only digits where DateTimeLine writes
    // them make it a date and time line.
    const QByteArrayView d = line.sliced(kDateLineStart.size(), kDayLength);
    const QByteArrayView t = line.sliced(middle + kDateLineMiddle.size(), kTimeLength);
    // In a shape '9' stands for any digit and another character for itself. Ranges are not
    // checked, so "99:99:99" passes as a time.
    const auto shaped = [](QByteArrayView text, const char *shape) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool digit = text.at(i) >= '0' && text.at(i) <= '9';
            if (shape[i] == '9' ? !digit : text.at(i) != shape[i])
                return false;
        }
        return true;
    };
    if (!shaped(d, "9999-99-99") || !shaped(t, "99:99:99"))
        return false;
    day = d.toByteArray();
    time = t.toByteArray();
    return true;
}

QString PageFileName(const QString &prefix, const QByteArray &stamp, bool byStamp)
{
    return pageStem(prefix, stamp, byStamp) + kHtml;
}

QString NumberedPageName(const QString &prefix, const QByteArray &stamp, bool byStamp, int n)
{
    return pageStem(prefix, stamp, byStamp) + QLatin1Char('_') + QString::number(n) + kHtml;
}

std::optional<PageName> ParsePageName(const QString &fileName, const QStringList &ids)
{
    if (!fileName.endsWith(kHtml, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView stem = QStringView(fileName).chopped(kHtml.size());
    // A failed match goes on to the next id, since one id can begin another: with ids "a" and
    // "a-b", the name "a-b-2024-03-05.html" fails for the first and fits the second.
    for (const QString &id : ids) {
        if (stem.size() < id.size() + 1 + kDayLength || !stem.startsWith(id, Qt::CaseInsensitive) ||
            stem.at(id.size()) != QLatin1Char('-'))
            continue;
        const QStringView rest = stem.mid(id.size() + 1);
        const QStringView day = rest.left(kDayLength);
        if (!allDigits(day.mid(0, 4)) || day.at(4) != QLatin1Char('-') || !allDigits(day.mid(5, 2)) ||
            day.at(7) != QLatin1Char('-') || !allDigits(day.mid(8, 2)))
            continue;
        PageName name;
        name.id = stem.left(id.size()).toString();
        // Digits and dashes alone would let "2023-02-30" through; QDate refuses it.
        name.day = QDate::fromString(day.toString(), QStringLiteral("yyyy-MM-dd"));
        if (!name.day.isValid())
            continue;
        const QStringView tail = rest.mid(kDayLength);
        if (tail.isEmpty())
            return name;
        if (tail.at(0) != QLatin1Char('_'))
            continue;
        const QStringView number = tail.mid(1);
        // Nine digits always fit an int. A leading zero is refused, so number 0 keeps meaning a
        // name without "_n".
        if (allDigits(number) && number.size() <= 9 && number.at(0) != QLatin1Char('0')) {
            name.number = number.toInt();
            return name;
        }
        // In "_14_07_09" the underscores stand at 0, 3 and 6 and the digit pairs at 1, 4 and 7.
        if (tail.size() == 9 && tail.at(3) == QLatin1Char('_') && tail.at(6) == QLatin1Char('_') &&
            allDigits(tail.mid(1, 2)) && allDigits(tail.mid(4, 2)) && allDigits(tail.mid(7, 2))) {
            name.time = QTime::fromString(tail.mid(1).toString(), QStringLiteral("HH_mm_ss"));
            if (name.time.isValid())
                return name;
        }
    }
    return std::nullopt;
}

PageBody FindPageBody(const QList<QByteArrayView> &lines)
{
    PageBody body;
    QByteArray day, time;
    qsizetype firstDate = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (ReadDateTimeLine(lines.at(i), day, time)) {
            if (firstDate < 0)
                firstDate = i;
            body.end = i + 1;
        }
    }
    if (firstDate < 0)
        return body;
    // With a header, two utterances, a date line, an utterance, a date line and a trailer at 0 to
    // 6, end is 6 and the walk back from 3 stops at 1.
    body.first = firstDate;
    while (body.first > 0 && IsUtterance(lines.at(body.first - 1)))
        --body.first;
    return body;
}

QByteArray ListLine(qsizetype number, QByteArrayView name)
{
    QByteArray line = QByteArray::number(number);
    line += ' ';
    line += name;
    return line;
}

std::optional<ListEntry> ReadListLine(const QByteArray &line)
{
    // A Module1 of its own keeps the caller's word buffer untouched.
    Module1 words;
    words.WordBuffer = textfile::trimBlanks(line);
    ListEntry entry;
    entry.number = NextWord(words);
    if (!isPlainNumber(entry.number))
        return std::nullopt;
    entry.name = NextWord(words);
    return entry;
}

} // namespace joining
