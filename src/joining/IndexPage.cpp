#include "joining/IndexPage.h"

#include "common/Cp1250.h"
#include "frame/Reports.h"
#include "templates/Templates.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>

namespace joining {

namespace {

using textfile::CRLF;

const QByteArray kDateLineStart("== <font color=#0000ff>");
const QByteArray kDateLineMiddle(" </font><font color=#ff00ff> ");
const QByteArray kDateLineEnd("</font> ==<br>");
constexpr qsizetype kDayLength = 10;
constexpr qsizetype kTimeLength = 8;
const QByteArray kUtteranceEnd("<br>");

// Each entry carries the size and time of change of its page, so a rewrite reads
// only the pages that changed since; the number names the form of the entry, and an
// entry of another form is made anew.
const QByteArray kEntryStart("<li><a href=\"");
const QByteArray kFactsStart("<!-- zorvik-index 1 ");
const QByteArray kFactsEnd(" --></li>");

bool allDigits(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

bool isDateLine(const QByteArray &line, QByteArray &day, QByteArray &time)
{
    static const qsizetype length =
        kDateLineStart.size() + kDayLength + kDateLineMiddle.size() + kTimeLength + kDateLineEnd.size();
    if (line.size() != length || !line.startsWith(kDateLineStart) || !line.endsWith(kDateLineEnd))
        return false;
    const qsizetype middle = kDateLineStart.size() + kDayLength;
    if (line.mid(middle, kDateLineMiddle.size()) != kDateLineMiddle)
        return false;
    day = line.mid(kDateLineStart.size(), kDayLength);
    time = line.mid(middle + kDateLineMiddle.size(), kTimeLength);
    return true;
}

QByteArray escaped(const QString &text)
{
    return cp1250::fromUnicode(text.toHtmlEscaped());
}

qint64 changeTime(const QFileInfo &info)
{
    return info.lastModified().toMSecsSinceEpoch();
}

QByteArray factsMark(const QFileInfo &info)
{
    return kFactsStart + QByteArray::number(info.size()) + ' ' + QByteArray::number(changeTime(info)) + kFactsEnd;
}

QByteArray entryLine(const QByteArray &href, const PageName &name, const PageFacts *facts, const QFileInfo &info)
{
    QByteArray line = kEntryStart + href + "\">" + name.day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() +
                      "</a> " + escaped(name.id);
    if (!facts)
        return line + "</li>";
    if (!facts->firstTime.isEmpty()) {
        line += ", " + facts->firstTime;
        if (facts->lastDay != facts->firstDay)
            line += " - " + facts->lastDay + ' ' + facts->lastTime;
        else if (facts->lastTime != facts->firstTime)
            line += " - " + facts->lastTime;
    }
    line += ", " + QByteArray::number(facts->utteranceLines) + (facts->utteranceLines == 1 ? " line" : " lines");
    return line + factsMark(info);
}

// The entries of the present index that still describe their page, by link.
QHash<QByteArray, QByteArray> reusableEntries()
{
    QHash<QByteArray, QByteArray> entries;
    if (!QFileInfo(IndexPageName()).isFile())
        return entries;
    QByteArray text;
    try {
        text = textfile::readAll(IndexPageName());
    } catch (const textfile::FileFailure &) {
        return entries; // every page is read again
    }
    for (const QByteArray &line : textfile::splitLines(text)) {
        if (!line.startsWith(kEntryStart) || !line.endsWith(kFactsEnd))
            continue;
        const qsizetype hrefEnd = line.indexOf('"', kEntryStart.size());
        if (hrefEnd < 0)
            continue;
        entries.insert(line.mid(kEntryStart.size(), hrefEnd - kEntryStart.size()), line);
    }
    return entries;
}

struct Entry {
    PageName name;
    QByteArray line;
};

// Newest day first; on one day the header ids in order, then the pages named by time
// (latest first), then those named by day (highest number first).
bool newerFirst(const Entry &a, const Entry &b)
{
    if (a.name.day != b.name.day)
        return a.name.day > b.name.day;
    if (const int c = a.name.id.compare(b.name.id, Qt::CaseInsensitive))
        return c < 0;
    if (a.name.id != b.name.id)
        return a.name.id < b.name.id;
    if (a.name.time.isValid() != b.name.time.isValid())
        return a.name.time.isValid();
    if (a.name.time != b.name.time)
        return a.name.time > b.name.time;
    return a.name.number > b.name.number;
}

QList<QByteArray> builtInHeader()
{
    return {"<!DOCTYPE html>",      "<html>",  "<head>", "<meta charset=windows-1250>",
            "<title>Index</title>", "</head>", "<body>"};
}

QList<QByteArray> builtInTrailer()
{
    return {"</body>", "</html>"};
}

QList<QByteArray> templateOr(const QString &path, const QByteArray &dateText, QList<QByteArray> (*builtIn)())
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return builtIn();
    return templates::TemplateLines(path, dateText);
}

} // namespace

QString IndexPageName()
{
    return QStringLiteral("index.html");
}

std::optional<PageName> ParsePageName(const QString &fileName, const QStringList &ids)
{
    static const QString html = QStringLiteral(".html");
    if (!fileName.endsWith(html, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView stem = QStringView(fileName).chopped(html.size());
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
        name.day = QDate::fromString(day.toString(), QStringLiteral("yyyy-MM-dd"));
        if (!name.day.isValid())
            continue;
        const QStringView tail = rest.mid(kDayLength);
        if (tail.isEmpty())
            return name;
        if (tail.at(0) != QLatin1Char('_'))
            continue;
        const QStringView number = tail.mid(1);
        if (allDigits(number) && number.size() <= 9 && number.at(0) != QLatin1Char('0')) {
            name.number = number.toInt();
            return name;
        }
        if (tail.size() == 9 && tail.at(3) == QLatin1Char('_') && tail.at(6) == QLatin1Char('_') &&
            allDigits(tail.mid(1, 2)) && allDigits(tail.mid(4, 2)) && allDigits(tail.mid(7, 2))) {
            name.time = QTime::fromString(tail.mid(1).toString(), QStringLiteral("HH_mm_ss"));
            if (name.time.isValid())
                return name;
        }
    }
    return std::nullopt;
}

PageFacts ReadPageFacts(const QString &path)
{
    PageFacts facts;
    textfile::LineReader reader(path);
    QByteArray line, day, time;
    while (reader.next(line)) {
        if (isDateLine(line, day, time)) {
            if (facts.firstTime.isEmpty()) {
                facts.firstDay = day;
                facts.firstTime = time;
            }
            facts.lastDay = day;
            facts.lastTime = time;
        } else if (line.endsWith(kUtteranceEnd)) {
            ++facts.utteranceLines;
        }
    }
    return facts;
}

IndexOutcome WriteIndexPage(const Module1 &m, const QByteArray &dateText)
{
    const QHash<QByteArray, QByteArray> reusable = reusableEntries();
    IndexOutcome outcome;
    QList<Entry> entries;
    const QFileInfoList files =
        QDir::current().entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : files) {
        const std::optional<PageName> name = ParsePageName(info.fileName(), m.THIds);
        if (!name)
            continue;
        const QByteArray href = QUrl::toPercentEncoding(info.fileName());
        const QByteArray known = reusable.value(href);
        if (!known.isEmpty() && known.endsWith(factsMark(info))) {
            entries.append({*name, known});
            continue;
        }
        try {
            const PageFacts facts = ReadPageFacts(info.fileName());
            entries.append({*name, entryLine(href, *name, &facts, info)});
        } catch (const textfile::FileFailure &failure) {
            outcome.unreadable.append({info.fileName(), failure});
            entries.append({*name, entryLine(href, *name, nullptr, info)});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), newerFirst);
    outcome.pages = static_cast<int>(entries.size());

    QByteArray text;
    for (const QByteArray &line : templateOr(m.IHPath, dateText, builtInHeader))
        text += line + CRLF;
    QDate month;
    for (const Entry &entry : std::as_const(entries)) {
        const QDate first(entry.name.day.year(), entry.name.day.month(), 1);
        if (first != month) {
            if (month.isValid())
                text += "</ul>" + CRLF;
            month = first;
            text += "<h2>" + month.toString(QStringLiteral("yyyy-MM")).toLatin1() + "</h2>" + CRLF + "<ul>" + CRLF;
        }
        text += entry.line + CRLF;
    }
    if (month.isValid())
        text += "</ul>" + CRLF;
    for (const QByteArray &line : templateOr(m.ITPath, dateText, builtInTrailer))
        text += line + CRLF;
    textfile::replaceFile(IndexPageName(), text);
    return outcome;
}

bool CreateIndexPage(Module1 &m, Platform &platform)
{
    const QByteArray today = platform.now().date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    IndexOutcome outcome;
    try {
        outcome = WriteIndexPage(m, today);
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m, platform, QStringLiteral("When creating index page: "), IndexPageName(), failure);
        return false;
    }
    for (const UnreadablePage &page : std::as_const(outcome.unreadable))
        frame::ReportError(m, platform, QStringLiteral("When reading page for index: "), page.name, page.failure);
    return true;
}

void UpdateIndexPage(Module1 &m, Platform &platform)
{
    if (QFileInfo::exists(IndexPageName()))
        CreateIndexPage(m, platform);
}

} // namespace joining
