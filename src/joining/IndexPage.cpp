/*
 * Builds index.html, a list of the current directory's transcript pages, newest first under month
 * headings. The index is also its own cache: an entry can end with a comment holding its page's
 * size and time of change, and a full rewrite (WriteIndexPage) reuses the entry while both still
 * match. UpdateIndexEntries instead keeps the present entries and places only the pages just
 * written, giving nullopt when it cannot, upon which UpdateIndexPage falls back to the full
 * rewrite. Both ways end in writeIndex and then bring the search files up to date. A page that
 * cannot be read is still listed and is reported afterwards.
 */
#include "joining/IndexPage.h"

#include "common/Cp1250.h"
#include "frame/Reports.h"
#include "joining/SearchIndex.h"
#include "templates/Templates.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace joining {

namespace {

using textfile::CRLF;

constexpr qsizetype kDayLength = 10;

// Each entry carries the size and time of change of its page, so a rewrite reads
// only the pages that changed since; the number names the form of the entry, and an
// entry of another form is made anew.
const QByteArray kEntryStart("<li><a href=\"");
// Raise the number when entryLine or ReadPageFacts changes what an entry says; otherwise entries
// of unchanged pages are reused in their old wording.
const QByteArray kFactsStart("<!-- zorvik-index 1 ");
// The closing tag belongs to the mark, so that one endsWith test covers the facts up to the very
// end of the line.
const QByteArray kFactsEnd(" --></li>");

QByteArray escaped(const QString &text)
{
    return cp1250::fromUnicode(text.toHtmlEscaped());
}

// Page text shown in the index is text, whatever it holds.
QByteArray escaped(const QByteArray &bytes)
{
    // Going byte by byte is sound because Windows-1250 has one byte for each character and the
    // escaped ones are ASCII.
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

qint64 changeTime(const QFileInfo &info)
{
    return info.lastModified().toMSecsSinceEpoch();
}

// For a page of 5120 bytes changed at 1700000000000 ms the mark is "<!-- zorvik-index 1 5120
// 1700000000000 --></li>". WriteIndexPage compares it as a whole, so a difference in either number
// has the page read again.
QByteArray factsMark(const QFileInfo &info)
{
    return kFactsStart + QByteArray::number(info.size()) + ' ' + QByteArray::number(changeTime(info)) + kFactsEnd;
}

QByteArray entryLine(const QByteArray &href, const PageName &name, const PageFacts *facts, const QFileInfo &info)
{
    // The link is percent-encoded and so holds no quote, which is why entryHref can take the next
    // quote as its end.
    QByteArray line = kEntryStart + href + "\">" + name.day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() +
                      "</a> " + escaped(name.id);
    // Without facts the line gets no mark, so reusableEntries passes it over and the next full
    // rewrite tries the page again.
    if (!facts)
        return line + "</li>";
    // An empty firstTime means the page has no date and time line. Otherwise the end is shown only
    // as far as it differs: "14:07:09 - 15:30:00" within one day, with the last day before the
    // last time when the days differ, and a single time when both are the same.
    if (!facts->firstTime.isEmpty()) {
        line += ", " + escaped(facts->firstTime);
        if (facts->lastDay != facts->firstDay)
            line += " - " + escaped(facts->lastDay) + ' ' + escaped(facts->lastTime);
        else if (facts->lastTime != facts->firstTime)
            line += " - " + escaped(facts->lastTime);
    }
    line += ", " + QByteArray::number(facts->utteranceLines) + (facts->utteranceLines == 1 ? " line" : " lines");
    return line + factsMark(info);
}

struct Entry {
    PageName name;
    QByteArray line;
};

} // namespace

// The sort and the binary search in UpdateIndexEntries both depend on this one order; if they
// differed, updated entries would land in the wrong place. Ids that differ only in letter case
// stay side by side, with the exact spelling as the tie-break.
bool NewerFirst(const PageName &a, const PageName &b)
{
    if (a.day != b.day)
        return a.day > b.day;
    if (const int c = a.id.compare(b.id, Qt::CaseInsensitive))
        return c < 0;
    if (a.id != b.id)
        return a.id < b.id;
    // For one day and id, names with a time come first, the latest leading; then the higher
    // number, so "_2" stands before "_1" and before the plain name, whose number is 0.
    if (a.time.isValid() != b.time.isValid())
        return a.time.isValid();
    if (a.time != b.time)
        return a.time > b.time;
    return a.number > b.number;
}

namespace {

QList<QByteArray> builtInHeader()
{
    // The charset has to agree with the Windows-1250 bytes that the escaped functions produce or
    // pass on.
    return {"<!DOCTYPE html>",      "<html>",  "<head>", "<meta charset=windows-1250>",
            "<title>Index</title>", "</head>", "<body>", "<p>" + SearchLink() + "</p>"};
}

QList<QByteArray> builtInTrailer()
{
    return {"</body>", "</html>"};
}

// The date text reaches only a template file; the built-in lines carry no date.
QList<QByteArray> templateOr(const QString &path, const QByteArray &dateText, QList<QByteArray> (*builtIn)())
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return builtIn();
    return templates::TemplateLines(path, dateText);
}

// An entry line is the link, "\">", the day as yyyy-mm-dd and "</a>"; the line of a
// template that merely looks like a list item is none.
std::optional<QByteArrayView> entryHref(QByteArrayView line)
{
    if (!line.startsWith(kEntryStart) || !line.endsWith("</li>"))
        return std::nullopt;
    const qsizetype hrefEnd = line.indexOf('"', kEntryStart.size());
    // Room for the quote and ">", the day and the four characters of "</a>" is made sure of first,
    // as the slices below do not check their range.
    if (hrefEnd < 0 || line.size() < hrefEnd + 2 + kDayLength + 4)
        return std::nullopt;
    const QByteArrayView day = line.sliced(hrefEnd + 2, kDayLength);
    if (line.at(hrefEnd + 1) != '>' || !line.sliced(hrefEnd + 2 + kDayLength).startsWith("</a>") || day.at(4) != '-' ||
        day.at(7) != '-')
        return std::nullopt;
    return line.sliced(kEntryStart.size(), hrefEnd - kEntryStart.size());
}

QByteArrayView entryMonth(QByteArrayView line)
{
    // Call it only for a line that entryHref has accepted. It gives the first seven characters of
    // the day, such as "2024-03", as a view into the line.
    return line.sliced(line.indexOf('"', kEntryStart.size()) + 2, 7);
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
    for (const QByteArrayView line : textfile::splitLineViews(text)) {
        // Both sides are copied because the views point into text, which ends with this function.
        if (const std::optional<QByteArrayView> href = entryHref(line); href && line.endsWith(kFactsEnd))
            entries.insert(href->toByteArray(), line.toByteArray());
    }
    return entries;
}

QList<QByteArray> withSearchLink(QList<QByteArray> lines)
{
    for (QByteArray &line : lines)
        line.replace(SearchLinkPlaceholder(), SearchLink());
    return lines;
}

// The header, the entries in their order under a heading for each month, the trailer.
void writeIndex(const Module1 &m, const QByteArray &dateText, const QList<QByteArrayView> &entries)
{
    // Only the header has the search link put in; a placeholder in the trailer stays as it is.
    const QList<QByteArray> header = withSearchLink(templateOr(m.IHPath, dateText, builtInHeader));
    const QList<QByteArray> trailer = templateOr(m.ITPath, dateText, builtInTrailer);
    qsizetype size = 0;
    for (const QList<QByteArray> *lines : {&header, &trailer})
        for (const QByteArray &line : *lines)
            size += line.size() + 2;
    for (QByteArrayView entry : entries)
        size += entry.size() + 2;
    QByteArray text;
    text.reserve(size + size / 16); // and the month headings
    for (const QByteArray &line : header)
        text += line + CRLF;
    QByteArrayView month;
    for (QByteArrayView entry : entries) {
        // A new heading starts whenever the month differs from the entry before, so unsorted
        // entries would repeat headings. An empty month means that no list is open yet, and with
        // no entries neither a heading nor a list is written.
        if (entryMonth(entry) != month) {
            if (!month.isEmpty())
                text += "</ul>" + CRLF;
            month = entryMonth(entry);
            text += "<h2>";
            text += month;
            text += "</h2>" + CRLF + "<ul>" + CRLF;
        }
        text += entry;
        text += CRLF;
    }
    if (!month.isEmpty())
        text += "</ul>" + CRLF;
    for (const QByteArray &line : trailer)
        text += line + CRLF;
    textfile::replaceFile(IndexPageName(), text);
}

// The entry of one page, read now; an unreadable page is listed without its facts.
QByteArray readEntry(const QFileInfo &info, const PageName &name, IndexOutcome &outcome)
{
    const QByteArray href = QUrl::toPercentEncoding(info.fileName());
    try {
        // The failure is caught for each page by itself, so one unreadable page does not cost the
        // whole index.
        const PageFacts facts = ReadPageFacts(info.fileName());
        return entryLine(href, name, &facts, info);
    } catch (const textfile::FileFailure &failure) {
        outcome.unreadable.append({info.fileName(), failure});
        return entryLine(href, name, nullptr, info);
    }
}

} // namespace

QString IndexPageName()
{
    return QStringLiteral("index.html");
}

PageFacts ReadPageFacts(const QString &path)
{
    PageFacts facts;
    textfile::LineReader reader(path);
    QByteArray line, day, time;
    while (reader.next(line)) {
        // This test must come before IsUtterance: a date and time line also ends with "<br>" and
        // would be counted as an utterance.
        if (ReadDateTimeLine(line, day, time)) {
            if (facts.firstTime.isEmpty()) {
                facts.firstDay = day;
                facts.firstTime = time;
            }
            // Overwritten at each date line, so after the loop they hold the last one; a page with
            // a single date line has first and last alike.
            facts.lastDay = day;
            facts.lastTime = time;
        } else if (IsUtterance(line)) {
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
        // index.html matches the filter too, but it has no day in its name and drops out here, as
        // does any page whose id is not among m.THIds.
        const std::optional<PageName> name = ParsePageName(info.fileName(), m.THIds);
        if (!name)
            continue;
        const QByteArray href = QUrl::toPercentEncoding(info.fileName());
        const QByteArray known = reusable.value(href);
        if (!known.isEmpty() && known.endsWith(factsMark(info))) {
            entries.append({*name, known});
            continue;
        }
        entries.append({*name, readEntry(info, *name, outcome)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return NewerFirst(a.name, b.name); });
    outcome.pages = static_cast<int>(entries.size());
    QList<QByteArrayView> lines;
    lines.reserve(entries.size());
    // The views point at the lines held in entries, which must stay unchanged until writeIndex is
    // done.
    for (const Entry &entry : std::as_const(entries))
        lines.append(entry.line);
    writeIndex(m, dateText, lines);
    WriteSearchFiles(m);
    return outcome;
}

// Gives nullopt, with nothing written, when the present index cannot be read or an entry met while
// placing a page has a name that no longer parses with m.THIds.
std::optional<IndexOutcome> UpdateIndexEntries(const Module1 &m, const QByteArray &dateText, const QStringList &written)
{
    QByteArray text;
    try {
        text = textfile::readAll(IndexPageName());
    } catch (const textfile::FileFailure &) {
        return std::nullopt;
    }
    QList<QByteArray> writtenLinks;
    for (const QString &name : written)
        writtenLinks.append(QUrl::toPercentEncoding(name));
    const auto isWritten = [&](QByteArrayView href) {
        return std::any_of(writtenLinks.begin(), writtenLinks.end(),
                           [&](const QByteArray &link) { return QByteArrayView(link) == href; });
    };
    QList<QByteArrayView> entries;
    for (QByteArrayView line : textfile::splitLineViews(text)) {
        // Header, headings and trailer are dropped here because writeIndex makes them anew. The
        // old entries of the written pages go too, so a page that no longer exists simply
        // disappears from the index.
        if (const std::optional<QByteArrayView> href = entryHref(line); href && !isWritten(*href))
            entries.append(line);
    }
    QList<QByteArray> madeAnew; // the lines the new entries view
    madeAnew.reserve(written.size());

    IndexOutcome outcome;
    for (const QString &fileName : written) {
        const QFileInfo info(fileName);
        const std::optional<PageName> name = ParsePageName(fileName, m.THIds);
        if (!name || !info.isFile())
            continue;
        // The present entries are newest first, so the new one goes after every newer one;
        // only the entries this search looks at are read.
        bool placeable = true;
        // With entries of 10, 8 and 3 May and a new page of 6 May, the search looks at the 8th
        // (newer), then the 3rd (not newer), and inserts before the 3rd.
        const auto at = std::partition_point(entries.begin(), entries.end(), [&](QByteArrayView line) {
            const QByteArray href = entryHref(line)->toByteArray();
            const std::optional<PageName> other =
                ParsePageName(QString::fromUtf8(QByteArray::fromPercentEncoding(href)), m.THIds);
            placeable = placeable && other;
            return other && NewerFirst(*other, *name);
        });
        if (!placeable)
            return std::nullopt;
        madeAnew.append(readEntry(info, *name, outcome));
        entries.insert(at, madeAnew.last());
    }
    outcome.pages = static_cast<int>(entries.size());
    writeIndex(m, dateText, entries);
    if (!UpdateSearchFiles(m, written))
        WriteSearchFiles(m);
    return outcome;
}

namespace {

// Writes the index with today's date; reports every page that could not be read, and
// a failure to write, through ReportError. Returns false when nothing was written.
bool writeAndReport(Module1 &m, Platform &platform, const std::function<IndexOutcome(const QByteArray &today)> &write)
{
    const QByteArray today = platform.now().date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    IndexOutcome outcome;
    // A failure to write ends here as a report; pages that could not be read are reported only
    // after the index has been written and still count as success.
    try {
        outcome = write(today);
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m, platform, QStringLiteral("When creating index page: "), IndexPageName(), failure);
        return false;
    }
    for (const UnreadablePage &page : std::as_const(outcome.unreadable))
        frame::ReportError(m, platform, QStringLiteral("When reading page for index: "), page.name, page.failure);
    return true;
}

} // namespace

bool CreateIndexPage(Module1 &m, Platform &platform)
{
    return writeAndReport(m, platform, [&](const QByteArray &today) { return WriteIndexPage(m, today); });
}

void UpdateIndexPage(Module1 &m, Platform &platform, const QStringList &written)
{
    // An index is only kept up to date here, never begun: without an index.html nothing is written
    // until CreateIndexPage makes one.
    if (!platform.files().exists(IndexPageName()))
        return;
    writeAndReport(m, platform, [&](const QByteArray &today) {
        if (std::optional<IndexOutcome> outcome = UpdateIndexEntries(m, today, written))
            return *outcome;
        // The full rewrite starts with an outcome of its own, so unreadable pages met in the
        // abandoned update are not reported twice.
        return WriteIndexPage(m, today);
    });
}

} // namespace joining
