#include "joining/SearchIndex.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "joining/IndexPage.h"
#include "joining/SearchText.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

// The page and its script are resources compiled into the library.
static void initSearchResources()
{
    Q_INIT_RESOURCE(search);
}

namespace joining {

namespace {

const QString kListName = QStringLiteral("pages.js");
const QString kScriptName = QStringLiteral("search.js");
const QString kLexiconName = QStringLiteral("lexicon.js");

// The texts are stored as tokens: the runs of word bytes (ASCII letters and digits, and
// every byte from 0x80) and the runs of other bytes, a single blank between two word
// runs left out. A token of the lexicon is its number (below 192 one byte, else two:
// 192 + the high bits and the low byte of the number less 192); any other is byte 0
// (a word run) or 1 (another run), its bytes and a zero byte. The lexicon holds the
// tokens found at least twice in the oldest pages, most frequent first, and is made
// from 64, 128 or 256 of them (the greatest that the pages reach), so that it changes
// only when those pages do: an archive of fewer pages has none.
constexpr qsizetype kLexiconPagesFrom = 64;
constexpr qsizetype kLexiconPagesTo = 256;
constexpr qsizetype kLexiconSize = 16384;
constexpr int kFirstLexiconNumber = 2;

bool wordByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0x80;
}

std::vector<QByteArrayView> textTokens(QByteArrayView text)
{
    std::vector<QByteArrayView> tokens;
    for (qsizetype at = 0; at < text.size();) {
        const bool word = wordByte(text.at(at));
        qsizetype end = at + 1;
        while (end < text.size() && wordByte(text.at(end)) == word)
            ++end;
        // Runs alternate, so a blank run with runs on both sides stands between words.
        if (!(end - at == 1 && text.at(at) == ' ' && at > 0 && end < text.size()))
            tokens.push_back(text.sliced(at, end - at));
        at = end;
    }
    return tokens;
}

qsizetype lexiconPages(qsizetype pages)
{
    qsizetype size = kLexiconPagesTo;
    while (size > pages)
        size /= 2;
    return size >= kLexiconPagesFrom ? size : 0;
}

struct Lexicon {
    QStringList pages; // the pages it was made from
    QList<QByteArray> tokens;
    std::unordered_map<std::string_view, int> numbers;

    void index()
    {
        numbers.clear();
        numbers.reserve(size_t(tokens.size()));
        for (qsizetype i = 0; i < tokens.size(); ++i)
            numbers.emplace(std::string_view(tokens.at(i).constData(), size_t(tokens.at(i).size())),
                            int(i) + kFirstLexiconNumber);
    }
    // The pages' names in UTF-8 separated by tabs, a line feed, and the tokens each
    // followed by a zero byte.
    QByteArray data() const
    {
        QByteArray out = pages.join(QLatin1Char('\t')).toUtf8() + '\n';
        for (const QByteArray &token : tokens)
            out += token + '\0';
        return out;
    }
    static std::optional<Lexicon> parse(const QByteArray &data)
    {
        const qsizetype line = data.indexOf('\n');
        if (line < 0 || (data.size() > line + 1 && !data.endsWith('\0')))
            return std::nullopt;
        Lexicon lexicon;
        const QString names = QString::fromUtf8(data.first(line));
        if (!names.isEmpty())
            lexicon.pages = names.split(QLatin1Char('\t'));
        for (qsizetype at = line + 1; at < data.size();) {
            const qsizetype end = data.indexOf('\0', at);
            lexicon.tokens.append(data.sliced(at, end - at));
            at = end + 1;
        }
        lexicon.index();
        return lexicon;
    }
    static Lexicon make(const QStringList &pages, const QList<QByteArray> &texts)
    {
        QHash<QByteArray, int> counts;
        for (const QByteArray &text : texts)
            for (const QByteArrayView token : textTokens(text))
                ++counts[token.toByteArray()];
        std::vector<std::pair<int, QByteArray>> found;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value() >= 2)
                found.emplace_back(it.value(), it.key());
        std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        Lexicon lexicon;
        lexicon.pages = pages;
        for (size_t i = 0; i < found.size() && i < size_t(kLexiconSize); ++i)
            lexicon.tokens.append(found.at(i).second);
        lexicon.index();
        return lexicon;
    }
};

QByteArray encodeText(const QByteArray &text, const Lexicon &lexicon)
{
    QByteArray out;
    out.reserve(text.size() / 2);
    for (const QByteArrayView token : textTokens(text)) {
        const auto found = lexicon.numbers.find(std::string_view(token.data(), size_t(token.size())));
        if (found == lexicon.numbers.end()) {
            out += wordByte(token.at(0)) ? '\0' : '\1';
            out += token;
            out += '\0';
        } else if (found->second < 192) {
            out += char(found->second);
        } else {
            const int rest = found->second - 192;
            out += char(192 + (rest >> 8));
            out += char(rest & 0xFF);
        }
    }
    return out;
}

struct Page {
    QString fileName;
    PageName name;
};

// Oldest first, the reverse of the index's order: a month's new pages come last, so
// the numbers of the pages before them stay.
bool olderFirst(const Page &a, const Page &b)
{
    return NewerFirst(b.name, a.name);
}

QString monthOf(const Page &page)
{
    return page.name.day.toString(QStringLiteral("yyyy-MM"));
}

// A word and the numbers (within its month) of the pages that hold it, ascending.
using Postings = QMap<QString, QList<int>>;

struct Segment {
    QString name; // a year, or the month of the newest page
    QList<Page> pages;
    QStringList keys;  // of its word files, sorted
    QJsonArray listed; // the pages as the list holds them, until they are read
};

// The segments of the word files: the month of the newest page, where the pages of each
// day's run go, and a year for each year's other pages. A month's words are filed by
// their first letter, a year's by their first two.
QString segmentOf(const Page &page, const QString &newestMonth)
{
    const QString month = monthOf(page);
    return month == newestMonth ? month : month.left(4);
}

constexpr qsizetype kSplitWordFileBytes = 20000;

QString keyOf(const QString &word, const QString &segment)
{
    return word.left(segment.size() > 4 ? kSearchKeyLength : kSearchKeyLength + 1);
}

QString monthFolder(const QString &month)
{
    return SearchFolderName() + QLatin1Char('/') + month;
}

QString wordFilePath(const QString &month, const QString &key)
{
    return monthFolder(month) + QLatin1Char('/') + SearchFileStem(key) + QStringLiteral(".js");
}

QString textFilePath(const Page &page)
{
    const QString stem = page.fileName.left(page.fileName.lastIndexOf(QLatin1Char('.')));
    return monthFolder(monthOf(page)) + QStringLiteral("/p-") + SearchFileStem(stem) + QStringLiteral(".js");
}

// A JavaScript string literal in ASCII.
QByteArray jsString(const QString &text)
{
    QByteArray out("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\' && u != '<' && u != '>')
            out += char(u);
        else
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
    }
    return out + '"';
}

QByteArray scriptCall(const char *function, const QStringList &arguments, const QByteArray &payload)
{
    QByteArray call = "zorvikSearch.";
    call += function;
    call += '(';
    for (const QString &argument : arguments)
        call += jsString(argument) + ',';
    return call + '"' + DeflateRaw(payload).toBase64() + "\");\n";
}

void appendNumber(QByteArray &out, quint32 value)
{
    while (value >= 0x80) {
        out += char(0x80 | (value & 0x7F));
        value >>= 7;
    }
    out += char(value);
}

bool readNumber(QByteArrayView bytes, qsizetype &at, quint32 &value)
{
    value = 0;
    for (int shift = 0; shift < 35 && at < bytes.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes.at(at++));
        value |= quint32(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// A word file's data: each word in UTF-8, a zero byte, the number of its pages, and
// the pages' numbers, the first as it is and each further one as its distance from
// the one before, every number in 7-bit groups, lowest first.
QByteArray encodeWords(const Postings &postings)
{
    QByteArray out;
    for (auto it = postings.begin(); it != postings.end(); ++it) {
        out += it.key().toUtf8();
        out += '\0';
        appendNumber(out, quint32(it.value().size()));
        int previous = 0;
        for (const int page : it.value()) {
            appendNumber(out, quint32(page - previous));
            previous = page;
        }
    }
    return out;
}

std::optional<Postings> decodeWords(QByteArrayView bytes)
{
    Postings postings;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\0', at);
        if (end < 0)
            return std::nullopt;
        QList<int> &pages = postings[QString::fromUtf8(bytes.sliced(at, end - at))];
        at = end + 1;
        quint32 count = 0, page = 0, step = 0;
        if (!readNumber(bytes, at, count) || count > quint32(bytes.size()))
            return std::nullopt;
        for (quint32 i = 0; i < count; ++i) {
            if (!readNumber(bytes, at, step))
                return std::nullopt;
            page += step;
            pages.append(int(page));
        }
    }
    return postings;
}

// A page's texts: its body lines, one to a line, a date and time line marked by a
// leading byte 1; in Windows-1250, which holds most chat text in one byte a letter,
// with a character it lacks (and a control character) written as byte 2, its number
// in decimal and ";".
QByteArray pageTexts(const QList<SearchLine> &lines)
{
    QByteArray text;
    for (const SearchLine &line : lines) {
        if (line.dateLine)
            text += '\x01';
        for (const char32_t c : line.text.toUcs4()) {
            const int byte = c < 0x20 ? -1 : c < 0x80 ? int(c) : cp1250::fromUnicode(c);
            if (byte >= 0)
                text += char(byte);
            else
                text += '\x02' + QByteArray::number(uint(c)) + ';';
        }
        text += '\n';
    }
    return text;
}

QStringList pageWords(const QList<SearchLine> &lines)
{
    QStringList words;
    QSet<QString> seen;
    for (const SearchLine &line : lines) {
        if (line.dateLine)
            continue;
        for (const QString &word : SearchWords(line.text)) {
            if (!seen.contains(word)) {
                seen.insert(word);
                words.append(word);
            }
        }
    }
    return words;
}

// The list: the months newest first, each with its pages oldest first (their numbers
// are their places) as name and day, and the keys of its word files.
QByteArray listData(const QList<Segment> &months)
{
    QJsonArray list;
    for (auto month = months.rbegin(); month != months.rend(); ++month) {
        QJsonArray pages = month->listed;
        for (const Page &page : month->pages)
            pages.append(QJsonArray{page.fileName, page.name.day.toString(QStringLiteral("yyyy-MM-dd"))});
        list.append(QJsonArray{month->name, pages, QJsonArray::fromStringList(month->keys)});
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QByteArray resource(const QString &name)
{
    initSearchResources();
    QFile file(QStringLiteral(":/search/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("search resource %s missing", qPrintable(name));
    return file.readAll();
}

// The search files are made from the pages and made again by every whole rewrite, and
// the update refuses a damaged one: each is replaced through a temporary file, so no
// name ever holds half a file, but without waiting for the disk as the pages do.
void replaceDerivedFile(const QString &path, const QByteArray &bytes)
{
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw textfile::FileFailure::fromDevice(file);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const textfile::FileFailure failure = textfile::FileFailure::fromDevice(file);
        file.close();
        QFile::remove(part);
        throw failure;
    }
    file.close();
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        const textfile::FileFailure failure = textfile::FileFailure::fromErrno(errno);
        QFile::remove(part);
        throw failure;
    }
}

class Writer {
public:
    SearchOutcome outcome;
    QSet<QString> kept; // every file that belongs to the search, written or not

    void put(const QString &path, const QByteArray &bytes)
    {
        kept.insert(path);
        if (textfile::isFile(path)) {
            QFile old(path);
            if (old.size() == bytes.size() && textfile::readAll(path) == bytes)
                return;
        }
        QDir().mkpath(QFileInfo(path).path());
        replaceDerivedFile(path, bytes);
        outcome.written.append(path);
    }
    void remove(const QString &path)
    {
        if (!textfile::exists(path))
            return;
        textfile::removeFile(path);
        outcome.removed.append(path);
    }
    void keep(const Segment &month)
    {
        for (const Page &page : month.pages)
            kept.insert(textFilePath(page));
        for (const QString &key : month.keys)
            kept.insert(wordFilePath(month.name, key));
    }
    void putPageAndScript()
    {
        put(SearchPageName(), resource(SearchPageName()));
        put(SearchFolderName() + QLatin1Char('/') + kScriptName, resource(kScriptName));
    }
    void putList(const QList<Segment> &months)
    {
        put(SearchFolderName() + QLatin1Char('/') + kListName, scriptCall("pages", {}, listData(months)));
    }
    void putText(const Page &page, const QList<SearchLine> &lines, const Lexicon &lexicon)
    {
        put(textFilePath(page), scriptCall("text", {page.fileName}, encodeText(pageTexts(lines), lexicon)));
    }
    void putLexicon(const Lexicon &lexicon)
    {
        put(SearchFolderName() + QLatin1Char('/') + kLexiconName, scriptCall("lexicon", {}, lexicon.data()));
    }
    void putWords(const QString &month, const QString &key, const Postings &postings)
    {
        put(wordFilePath(month, key), scriptCall("words", {month, key}, encodeWords(postings)));
    }
};

std::optional<QByteArray> scriptPayload(const QByteArray &script)
{
    const qsizetype end = script.lastIndexOf("\");");
    const qsizetype start = script.lastIndexOf('"', end - 1);
    if (end < 0 || start < 0)
        return std::nullopt;
    return InflateRaw(QByteArray::fromBase64(script.sliced(start + 1, end - start - 1)));
}

std::optional<QByteArray> readPayload(const QString &path)
{
    if (!textfile::isFile(path))
        return std::nullopt;
    try {
        return scriptPayload(textfile::readAll(path));
    } catch (const textfile::FileFailure &) {
        return std::nullopt;
    }
}

// The pages of a month the list names, read only for the months an update changes.
bool readPages(Segment &month, const QStringList &ids)
{
    for (const QJsonValue &page : std::as_const(month.listed)) {
        const QString fileName = page.toArray().at(0).toString();
        const std::optional<PageName> name = ParsePageName(fileName, ids);
        if (!name)
            return false;
        month.pages.append({fileName, *name});
    }
    month.listed = QJsonArray();
    return true;
}

std::optional<QList<Segment>> readList()
{
    const std::optional<QByteArray> data = readPayload(SearchFolderName() + QLatin1Char('/') + kListName);
    if (!data)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Segment> months;
    const QJsonArray list = document.array();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QJsonArray fields = list.at(i).toArray();
        if (fields.size() != 3)
            return std::nullopt;
        Segment month{fields.at(0).toString(), {}, {}, fields.at(1).toArray()};
        for (const QJsonValue &key : fields.at(2).toArray())
            month.keys.append(key.toString());
        months.append(month);
    }
    return months;
}

// A month whose pages are those the list names, none changed since its texts were
// written and every word file there, is kept as it stands: "Create Index Page" then
// reads only the months that changed, as the index reads only the pages that did.
bool monthUnchanged(Segment &listed, const QList<Page> &pages, const QStringList &ids)
{
    if (!listed.listed.isEmpty() && !readPages(listed, ids))
        return false;
    if (listed.pages.size() != pages.size())
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const Page &page = pages.at(i);
        if (listed.pages.at(i).fileName != page.fileName)
            return false;
        const QFileInfo text(textFilePath(page));
        if (!text.isFile() || QFileInfo(page.fileName).lastModified() >= text.lastModified())
            return false;
    }
    return std::all_of(listed.keys.begin(), listed.keys.end(),
                       [&](const QString &key) { return textfile::isFile(wordFilePath(listed.name, key)); });
}

QList<Page> pagesInFolder(const QStringList &ids)
{
    QList<Page> pages;
    const QFileInfoList files =
        QDir::current().entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : files) {
        if (const std::optional<PageName> name = ParsePageName(info.fileName(), ids))
            pages.append({info.fileName(), *name});
    }
    std::stable_sort(pages.begin(), pages.end(), olderFirst);
    return pages;
}

QString lexiconPath()
{
    return SearchFolderName() + QLatin1Char('/') + kLexiconName;
}

std::optional<Lexicon> readLexicon()
{
    const std::optional<QByteArray> data = readPayload(lexiconPath());
    return data ? Lexicon::parse(*data) : std::nullopt;
}

QStringList lexiconPageNames(const QList<Page> &oldestFirst, qsizetype pages)
{
    QStringList names;
    for (qsizetype i = 0; i < lexiconPages(pages); ++i)
        names.append(oldestFirst.at(i).fileName);
    return names;
}

// The lexicon of the pages (oldest first): the present one when it was made from the
// same pages and none of them changed since, else one made anew from their texts.
Lexicon lexiconFor(const QList<Page> &pages, const std::optional<Lexicon> &present)
{
    const QStringList names = lexiconPageNames(pages, pages.size());
    if (present && present->pages == names) {
        const QDateTime made = QFileInfo(lexiconPath()).lastModified();
        if (std::all_of(names.begin(), names.end(),
                        [&](const QString &name) { return QFileInfo(name).lastModified() < made; }))
            return *present;
    }
    QList<QByteArray> texts;
    for (const QString &name : names) {
        try {
            texts.append(pageTexts(ReadSearchLines(name)));
        } catch (const textfile::FileFailure &) {
            // left out, as everywhere
        }
    }
    return Lexicon::make(names, texts);
}

// The words' files of one month, grouped by key.
// The words' files of one segment, grouped by key; in a year, the words of a key
// whose file would be large are filed by one letter more (words no longer than the
// key stay in its file), so that a query reads less.
QMap<QString, Postings> byKey(const Postings &postings, const QString &segment)
{
    QMap<QString, Postings> keyed;
    for (auto it = postings.begin(); it != postings.end(); ++it)
        keyed[keyOf(it.key(), segment)].insert(it.key(), it.value());
    if (segment.size() > 4)
        return keyed;
    QMap<QString, Postings> split;
    for (auto it = keyed.begin(); it != keyed.end(); ++it) {
        if (encodeWords(it.value()).size() <= kSplitWordFileBytes) {
            split.insert(it.key(), it.value());
            continue;
        }
        for (auto word = it.value().begin(); word != it.value().end(); ++word)
            split[word.key().left(it.key().size() + 1)].insert(word.key(), word.value());
    }
    return split;
}

} // namespace

QString SearchPageName()
{
    return QStringLiteral("search.html");
}

QString SearchFolderName()
{
    return QStringLiteral("search");
}

QByteArray SearchLinkPlaceholder()
{
    return QByteArrayLiteral("<!--zorvik-search-->");
}

QByteArray SearchLink()
{
    return QByteArrayLiteral("<a href=\"search.html\">Search</a>");
}

QString SearchFileStem(QStringView text)
{
    QString stem;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-')
            stem += c;
        else
            stem += QLatin1Char('_') + QString::number(u, 16).rightJustified(4, QLatin1Char('0'));
    }
    return stem;
}

QByteArray DeflateRaw(const QByteArray &bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2 failed");
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        qFatal("deflate failed");
    return out;
}

std::optional<QByteArray> InflateRaw(QByteArrayView bytes)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        return std::nullopt;
    QByteArray out;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

SearchOutcome WriteSearchFiles(const Module1 &m)
{
    Writer writer;
    writer.putPageAndScript();
    QList<Segment> months;
    const QList<Page> pages = pagesInFolder(m.THIds);
    const std::optional<Lexicon> before = readLexicon();
    const Lexicon lexicon = lexiconFor(pages, before);
    const QString newestMonth = pages.isEmpty() ? QString() : monthOf(pages.last());
    QHash<QString, Segment> present; // the segments of the present list, by name
    if (std::optional<QList<Segment>> listed = readList(); listed && before && before->data() == lexicon.data())
        for (Segment &month : *listed)
            present.insert(month.name, month);
    for (qsizetype first = 0; first < pages.size();) {
        Segment month{segmentOf(pages.at(first), newestMonth), {}, {}, {}};
        Postings postings;
        qsizetype next = first;
        while (next < pages.size() && segmentOf(pages.at(next), newestMonth) == month.name)
            ++next;
        if (Segment *kept = present.contains(month.name) ? &present[month.name] : nullptr;
            kept && monthUnchanged(*kept, pages.mid(first, next - first), m.THIds)) {
            writer.keep(*kept);
            months.append(*kept);
            first = next;
            continue;
        }
        next = first;
        for (; next < pages.size() && segmentOf(pages.at(next), newestMonth) == month.name; ++next) {
            QList<SearchLine> lines;
            try {
                lines = ReadSearchLines(pages.at(next).fileName);
            } catch (const textfile::FileFailure &) {
                continue; // the index reports it
            }
            const int number = int(month.pages.size());
            month.pages.append(pages.at(next));
            for (const QString &word : pageWords(lines))
                postings[word].append(number);
            writer.putText(pages.at(next), lines, lexicon);
        }
        const QMap<QString, Postings> keyed = byKey(postings, month.name);
        for (auto it = keyed.begin(); it != keyed.end(); ++it) {
            writer.putWords(month.name, it.key(), it.value());
            month.keys.append(it.key());
        }
        if (!month.pages.isEmpty())
            months.append(month);
        first = next;
    }
    writer.putLexicon(lexicon);
    writer.putList(months);

    // The files of pages and words gone; only the search's own scripts are touched.
    QStringList stale;
    QDirIterator it(SearchFolderName(), {QStringLiteral("*.js")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!writer.kept.contains(path))
            stale.append(path);
    }
    stale.sort();
    for (const QString &path : std::as_const(stale))
        writer.remove(path);
    QDirIterator folders(SearchFolderName(), QDir::Dirs | QDir::NoDotAndDotDot);
    while (folders.hasNext())
        QDir().rmdir(folders.next()); // only when empty
    return writer.outcome;
}

std::optional<SearchOutcome> UpdateSearchFiles(const Module1 &m, const QStringList &written)
{
    std::optional<QList<Segment>> months = readList();
    if (!months)
        return std::nullopt;

    // Everything is read before anything is written.
    struct NewPage {
        Page page;
        QList<SearchLine> lines;
    };
    // A page of a month after the newest one changes the segments: everything is
    // written anew, as by the whole rewrite.
    const QString newestMonth = months->isEmpty() ? QString() : months->last().name;
    QMap<QString, QList<NewPage>> byMonth; // by segment
    for (const QString &fileName : written) {
        const std::optional<PageName> name = ParsePageName(fileName, m.THIds);
        if (!name || !textfile::isFile(fileName))
            continue;
        NewPage page{{fileName, *name}, {}};
        try {
            page.lines = ReadSearchLines(fileName);
        } catch (const textfile::FileFailure &) {
            return std::nullopt; // the whole rewrite leaves it out
        }
        if (monthOf(page.page) > newestMonth)
            return WriteSearchFiles(m);
        byMonth[segmentOf(page.page, newestMonth)].append(page);
    }

    // The lexicon stays while the oldest pages it was made from do; else everything is
    // written anew, as by the whole rewrite.
    const std::optional<Lexicon> lexicon = readLexicon();
    if (!lexicon)
        return std::nullopt;
    qsizetype count = 0;
    for (const Segment &month : std::as_const(*months))
        count += month.listed.size() + month.pages.size();
    QList<Page> oldest;
    for (Segment &month : *months) {
        if (oldest.size() >= kLexiconPagesTo)
            break;
        if (!readPages(month, m.THIds))
            return std::nullopt;
        oldest.append(month.pages);
    }
    QSet<QString> writtenPages;
    for (auto it = byMonth.begin(); it != byMonth.end(); ++it) {
        auto month = std::find_if(months->begin(), months->end(), [&](const Segment &x) { return x.name == it.key(); });
        if (month != months->end() && !readPages(*month, m.THIds))
            return std::nullopt;
        for (const NewPage &page : it.value()) {
            writtenPages.insert(page.page.fileName);
            const auto same = [&](const Page &x) { return x.fileName == page.page.fileName; };
            if (month == months->end() || std::none_of(month->pages.begin(), month->pages.end(), same))
                ++count;
            if (std::none_of(oldest.begin(), oldest.end(), same))
                oldest.append(page.page);
        }
    }
    std::stable_sort(oldest.begin(), oldest.end(), olderFirst);
    const QStringList lexiconNames = lexiconPageNames(oldest, count);
    if (lexiconNames != lexicon->pages || std::any_of(lexiconNames.begin(), lexiconNames.end(),
                                                      [&](const QString &name) { return writtenPages.contains(name); }))
        return WriteSearchFiles(m);

    struct MonthChange {
        qsizetype month;
        QMap<QString, Postings> keyed;
        QList<NewPage> pages;
    };
    QList<MonthChange> changes;
    for (auto it = byMonth.begin(); it != byMonth.end(); ++it) {
        auto found = std::find_if(months->begin(), months->end(), [&](const Segment &x) { return x.name == it.key(); });
        if (found == months->end())
            found = months->insert(std::upper_bound(months->begin(), months->end(), it.key(),
                                                    [](const QString &key, const Segment &x) { return key < x.name; }),
                                   Segment{it.key(), {}, {}, {}});
        Segment &month = *found;
        if (!readPages(month, m.THIds))
            return std::nullopt;
        const QList<Page> oldPages = month.pages;
        QSet<QString> writtenNames;
        for (const NewPage &page : it.value())
            writtenNames.insert(page.page.fileName);
        for (const NewPage &page : it.value()) {
            if (std::none_of(month.pages.begin(), month.pages.end(),
                             [&](const Page &x) { return x.fileName == page.page.fileName; }))
                month.pages.append(page.page);
        }
        std::stable_sort(month.pages.begin(), month.pages.end(), olderFirst);
        QHash<QString, int> newNumber;
        for (int i = 0; i < month.pages.size(); ++i)
            newNumber.insert(month.pages.at(i).fileName, i);

        // Old pages keep their numbers when the new ones come after them all; only then
        // may the word files these pages do not touch stay unread.
        bool onlyAdded = true;
        QList<int> renumbered; // old number -> new, -1 for a page written anew
        for (int i = 0; i < oldPages.size(); ++i) {
            const QString &name = oldPages.at(i).fileName;
            renumbered.append(writtenNames.contains(name) ? -1 : newNumber.value(name));
            onlyAdded = onlyAdded && renumbered.last() == i;
        }
        Postings added;
        for (const NewPage &page : it.value())
            for (const QString &word : pageWords(page.lines))
                added[word].append(newNumber.value(page.page.fileName));
        QSet<QString> touched;
        for (auto word = added.begin(); word != added.end(); ++word)
            touched.insert(keyOf(word.key(), month.name));
        // A year's keys depend on all its words, so all its files are read.
        const bool year = month.name.size() == 4;
        if (!onlyAdded || year)
            touched.unite(QSet<QString>(month.keys.begin(), month.keys.end()));

        MonthChange change{found - months->begin(), {}, it.value()};
        for (const QString &key : std::as_const(touched)) {
            Postings &postings = change.keyed[key];
            if (!month.keys.contains(key))
                continue;
            const std::optional<QByteArray> data = readPayload(wordFilePath(month.name, key));
            const std::optional<Postings> present = data ? decodeWords(*data) : std::nullopt;
            if (!present)
                return std::nullopt;
            for (auto word = present->begin(); word != present->end(); ++word) {
                QList<int> pages;
                for (const int old : word.value()) {
                    if (old < 0 || old >= renumbered.size())
                        return std::nullopt;
                    if (renumbered.at(old) >= 0)
                        pages.append(renumbered.at(old));
                }
                if (!pages.isEmpty())
                    postings.insert(word.key(), pages);
            }
        }
        for (auto word = added.begin(); word != added.end(); ++word) {
            QList<int> &pages = change.keyed[keyOf(word.key(), month.name)][word.key()];
            pages.append(word.value());
            std::sort(pages.begin(), pages.end());
        }
        if (year) {
            Postings all; // a word's pages may stand under two keys: its old one and the new page's
            for (auto key = change.keyed.begin(); key != change.keyed.end(); ++key)
                for (auto word = key.value().begin(); word != key.value().end(); ++word)
                    all[word.key()].append(word.value());
            for (QList<int> &pages : all)
                std::sort(pages.begin(), pages.end());
            QMap<QString, Postings> keyed = byKey(all, month.name);
            for (const QString &key : std::as_const(month.keys))
                if (!keyed.contains(key))
                    keyed.insert(key, {}); // its file goes
            change.keyed = keyed;
        }
        changes.append(change);
    }

    Writer writer;
    writer.putPageAndScript();
    for (MonthChange &change : changes) {
        Segment &month = (*months)[change.month];
        for (const NewPage &page : std::as_const(change.pages))
            writer.putText(page.page, page.lines, *lexicon);
        for (auto it = change.keyed.begin(); it != change.keyed.end(); ++it) {
            if (it.value().isEmpty()) {
                writer.remove(wordFilePath(month.name, it.key()));
                month.keys.removeAll(it.key());
                continue;
            }
            writer.putWords(month.name, it.key(), it.value());
            if (!month.keys.contains(it.key()))
                month.keys.append(it.key());
        }
        month.keys.sort();
    }
    writer.putList(*months);
    return writer.outcome;
}

} // namespace joining
