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

#include <libdeflate.h>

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

// The years' texts are stored as tokens: the runs of word bytes (ASCII letters and digits, and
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

// Oldest first, the reverse of the index's order: a segment's new pages come last, so
// the numbers of the pages before them stay.
bool olderFirst(const Page &a, const Page &b)
{
    return NewerFirst(b.name, a.name);
}

QString monthOf(const Page &page)
{
    return page.name.day.toString(QStringLiteral("yyyy-MM"));
}

QString dayOf(const Page &page)
{
    return page.name.day.toString(QStringLiteral("yyyy-MM-dd"));
}

// A word and the numbers (within its segment) of the pages that hold it, ascending.
using Postings = QMap<QString, QList<int>>;

// A year of pages in the list, with the keys of its word files.
struct Segment {
    QString name;
    QList<Page> pages;
    QStringList keys;  // of its word files, sorted
    QJsonArray listed; // the pages as the list holds them, until they are read
};

// The pages of the month of the newest page are where each day's run adds one: they
// have a file of their own, search/newest.js, with their words, and their texts are
// stored without the lexicon, so that a day's run writes two files and reads one.
// Every year before that month has word files by the first two letters of the words.
QString segmentOf(const Page &page, const QString &newestMonth)
{
    const QString month = monthOf(page);
    return month == newestMonth ? month : month.left(4);
}

constexpr qsizetype kYearKeyLength = 2;
constexpr qsizetype kSplitWordFileBytes = 20000;

QString keyOf(const QString &word)
{
    return word.left(kYearKeyLength);
}

QString monthFolder(const QString &month)
{
    return SearchFolderName() + QLatin1Char('/') + month;
}

QString wordFilePath(const QString &year, const QString &key)
{
    return monthFolder(year) + QLatin1Char('/') + SearchFileStem(key) + QStringLiteral(".js");
}

QString textFilePath(const Page &page)
{
    const QString stem = page.fileName.left(page.fileName.lastIndexOf(QLatin1Char('.')));
    return monthFolder(monthOf(page)) + QStringLiteral("/p-") + SearchFileStem(stem) + QStringLiteral(".js");
}

// Text in ASCII for a JavaScript string literal, without its quotes.
void appendJsText(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    const qsizetype start = out.size();
    out.resize(start + text.size() * 6); // the most it can take
    char *at = out.data() + start;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\' && u != '<' && u != '>') {
            *at++ = char(u);
        } else {
            *at++ = '\\';
            *at++ = 'u';
            *at++ = hex[u >> 12];
            *at++ = hex[(u >> 8) & 15];
            *at++ = hex[(u >> 4) & 15];
            *at++ = hex[u & 15];
        }
    }
    out.truncate(at - out.constData());
}

// A JavaScript string literal in ASCII.
QByteArray jsString(QStringView text)
{
    QByteArray out("\"");
    appendJsText(out, text);
    return out + '"';
}

// libdeflate's levels: the years' files are compressed for size, once.
constexpr int kYearLevel = 6;

QByteArray scriptCall(const char *function, const QStringList &arguments, const QByteArray &payload,
                      int level = kYearLevel)
{
    QByteArray call = "zorvikSearch.";
    call += function;
    call += '(';
    for (const QString &argument : arguments)
        call += jsString(argument) + ',';
    return call + '"' + DeflateRaw(payload, level).toBase64() + "\");\n";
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

// ---- search/newest.js ----
//
// zorvikSearch.newest([MONTH, OLDER, [[PAGE, DAY], ...]], "WORDS");
// MONTH is the newest page's month ("" without pages), OLDER the number of pages in the
// years of the list, then the month's pages oldest first (a page's number is its
// place); WORDS the month's words, each as "WORD:N,N,...", the numbers of the pages
// that hold it ascending, separated by blanks and sorted by their bytes as written:
// in ASCII, another character as \uXXXX. Nothing in it is compressed, so that a day's
// run adds its page with one pass over the bytes.
struct Newest {
    QString month;
    qsizetype older = 0;
    QList<Page> pages;
    QByteArray words;
};

const QString kNewestName = QStringLiteral("newest.js");
const QByteArray kNewestCall = "zorvikSearch.newest(";

QString newestPath()
{
    return SearchFolderName() + QLatin1Char('/') + kNewestName;
}

QByteArray newestData(const Newest &newest)
{
    QByteArray out = kNewestCall + '[' + jsString(newest.month) + ',' + QByteArray::number(newest.older) + ",[";
    for (qsizetype i = 0; i < newest.pages.size(); ++i) {
        if (i)
            out += ',';
        out += '[' + jsString(newest.pages.at(i).fileName) + ',' + jsString(dayOf(newest.pages.at(i))) + ']';
    }
    return out + "]],\"" + newest.words + "\");\n";
}

std::optional<Newest> readNewest(const QStringList &ids)
{
    QByteArray data;
    try {
        if (!textfile::isFile(newestPath()))
            return std::nullopt;
        data = textfile::readAll(newestPath());
    } catch (const textfile::FileFailure &) {
        return std::nullopt;
    }
    const qsizetype end = data.size() - 4;
    const qsizetype quote = data.lastIndexOf('"', end - 1);
    if (!data.startsWith(kNewestCall) || !data.endsWith("\");\n") || quote < kNewestCall.size() + 1 ||
        data.at(quote - 1) != ',')
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(data.sliced(kNewestCall.size(), quote - 1 - kNewestCall.size()), &error);
    const QJsonArray header = document.array();
    if (error.error != QJsonParseError::NoError || header.size() != 3 || !header.at(0).isString() ||
        !header.at(1).isDouble() || !header.at(2).isArray())
        return std::nullopt;
    Newest newest{
        header.at(0).toString(), qsizetype(header.at(1).toInteger(-1)), {}, data.sliced(quote + 1, end - quote - 1)};
    if (newest.older < 0)
        return std::nullopt;
    for (const QJsonValue &entry : header.at(2).toArray()) {
        const QString fileName = entry.toArray().at(0).toString();
        const std::optional<PageName> name = ParsePageName(fileName, ids);
        if (!name)
            return std::nullopt;
        newest.pages.append({fileName, *name});
        if (monthOf(newest.pages.last()) != newest.month)
            return std::nullopt;
    }
    return newest;
}

// The words of written pages as newest.js writes them, each with its page's number,
// kept one after another in one array.
class AddedWords {
public:
    void add(const QStringList &pageWords, int page)
    {
        for (const QString &word : pageWords) {
            const qsizetype at = text.size();
            appendJsText(text, word);
            words.push_back({prefix(text.constData() + at, text.size() - at), at, text.size() - at, page});
        }
    }
    // By word, then by page; most words differ in their first eight bytes.
    void sort()
    {
        std::sort(words.begin(), words.end(), [this](const Word &a, const Word &b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            const std::string_view x = view(a), y = view(b);
            return x != y ? x < y : a.page < b.page;
        });
    }
    size_t size() const { return words.size(); }
    std::string_view word(size_t i) const { return view(words[i]); }
    int page(size_t i) const { return words[i].page; }

private:
    struct Word {
        quint64 prefix; // the first eight bytes, the first the highest, zeros after a shorter word
        qsizetype at;
        qsizetype size;
        int page;
    };
    static quint64 prefix(const char *bytes, qsizetype size)
    {
        quint64 value = 0;
        for (qsizetype i = 0; i < 8; ++i)
            value = (value << 8) | (i < size ? static_cast<unsigned char>(bytes[i]) : 0);
        return value;
    }
    std::string_view view(const Word &word) const
    {
        return std::string_view(text.constData() + word.at, size_t(word.size));
    }
    QByteArray text;
    std::vector<Word> words;
};

void appendDecimal(QByteArray &out, int value)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        out += digits[--n];
}

// The month's words after some of its pages were written: renumbered gives each page
// that was there its new number, or -1 for one written anew, whose words come again in
// added (sorted). Nothing when present is not as newestData writes it for as many
// pages as renumbered has.
std::optional<QByteArray> mergeNewestWords(QByteArrayView present, const QList<int> &renumbered,
                                           const AddedWords &added)
{
    // Pages added after the others leave every number as it was.
    bool same = true;
    for (qsizetype i = 0; i < renumbered.size() && same; ++i)
        same = renumbered.at(i) == i;
    QByteArray out;
    out.reserve(present.size() + qsizetype(added.size()) * 16);
    std::vector<int> pages;
    size_t next = 0; // in added
    const auto write = [&](std::string_view word) {
        if (pages.empty())
            return;
        if (!out.isEmpty())
            out += ' ';
        out.append(word.data(), qsizetype(word.size()));
        out += ':';
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i)
                out += ',';
            appendDecimal(out, pages[i]);
        }
    };
    const auto takeAdded = [&](std::string_view word) {
        for (; next < added.size() && added.word(next) == word; ++next)
            pages.push_back(added.page(next));
    };
    const auto writeAddedBefore = [&](std::string_view limit, bool all) {
        while (next < added.size()) {
            const std::string_view word = added.word(next);
            if (!all && !(word < limit))
                return;
            pages.clear();
            takeAdded(word);
            write(word);
        }
    };

    std::string_view previous;
    const std::string_view text(present.data(), size_t(present.size()));
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view entry = text.substr(at, end - at);
        at = end + 1;
        const size_t colon = entry.find(':');
        if (colon == 0 || colon == std::string_view::npos || colon + 1 == entry.size())
            return std::nullopt;
        const std::string_view word = entry.substr(0, colon);
        if (!previous.empty() && !(previous < word))
            return std::nullopt;
        previous = word;
        writeAddedBefore(word, false);

        pages.clear();
        int page = -1, last = -1;
        for (size_t i = colon + 1; i <= entry.size(); ++i) {
            if (i == entry.size() || entry[i] == ',') {
                if (page < 0 || page <= last || page >= renumbered.size())
                    return std::nullopt;
                last = page;
                if (renumbered.at(page) >= 0)
                    pages.push_back(renumbered.at(page));
                page = -1;
            } else if (entry[i] >= '0' && entry[i] <= '9' && page < 100000000) {
                page = (page < 0 ? 0 : page * 10) + (entry[i] - '0');
            } else {
                return std::nullopt;
            }
        }
        const size_t before = pages.size();
        takeAdded(word);
        if (same && pages.size() == before) {
            if (!out.isEmpty())
                out += ' ';
            out.append(entry.data(), qsizetype(entry.size()));
            continue;
        }
        if (pages.size() != before)
            std::sort(pages.begin(), pages.end());
        write(word);
    }
    writeAddedBefore({}, true);
    return out;
}

// The list: the years newest first, each with its pages oldest first (their numbers
// are their places) as name and day, and the keys of its word files.
QByteArray listData(const QList<Segment> &years)
{
    QJsonArray list;
    for (auto year = years.rbegin(); year != years.rend(); ++year) {
        QJsonArray pages = year->listed;
        for (const Page &page : year->pages)
            pages.append(QJsonArray{page.fileName, dayOf(page)});
        list.append(QJsonArray{year->name, pages, QJsonArray::fromStringList(year->keys)});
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

// The newest month's texts are compressed for speed, the years' for size.
constexpr int kNewestTextLevel = 1;

class Writer {
public:
    SearchOutcome outcome;
    QSet<QString> kept; // every file that belongs to the search, written or not

    void put(const QString &path, const QByteArray &bytes)
    {
        kept.insert(path);
        if (const QFileInfo present(path); present.isFile()) {
            if (present.size() == bytes.size() && textfile::readAll(path) == bytes)
                return;
        } else {
            QDir().mkpath(present.path());
        }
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
    void keep(const Segment &year)
    {
        for (const Page &page : year.pages)
            kept.insert(textFilePath(page));
        for (const QString &key : year.keys)
            kept.insert(wordFilePath(year.name, key));
    }
    void keep(const Newest &newest)
    {
        for (const Page &page : newest.pages)
            kept.insert(textFilePath(page));
    }
    void putPageAndScript()
    {
        put(SearchPageName(), resource(SearchPageName()));
        put(SearchFolderName() + QLatin1Char('/') + kScriptName, resource(kScriptName));
    }
    void putList(const QList<Segment> &years)
    {
        put(SearchFolderName() + QLatin1Char('/') + kListName, scriptCall("pages", {}, listData(years)));
    }
    void putText(const Page &page, const SearchPage &data, const Lexicon &lexicon)
    {
        put(textFilePath(page), scriptCall("text", {page.fileName}, encodeText(data.texts, lexicon)));
    }
    void putNewestText(const Page &page, const SearchPage &data)
    {
        put(textFilePath(page), scriptCall("plain", {page.fileName}, data.texts, kNewestTextLevel));
    }
    void putLexicon(const Lexicon &lexicon)
    {
        put(SearchFolderName() + QLatin1Char('/') + kLexiconName, scriptCall("lexicon", {}, lexicon.data()));
    }
    void putWords(const QString &year, const QString &key, const Postings &postings)
    {
        put(wordFilePath(year, key), scriptCall("words", {year, key}, encodeWords(postings)));
    }
    void putNewest(const Newest &newest) { put(newestPath(), newestData(newest)); }
};

std::optional<QByteArray> scriptPayload(const QByteArray &script)
{
    const qsizetype end = script.lastIndexOf("\");");
    const qsizetype start = script.lastIndexOf('"', end - 1);
    if (end < 0 || start < 0)
        return std::nullopt;
    return InflateRaw(QByteArray::fromBase64(script.sliced(start + 1, end - start - 1)));
}

// The payload of a script that calls zorvikSearch.function.
std::optional<QByteArray> scriptPayloadOf(const QByteArray &script, const char *function)
{
    if (!script.startsWith(QByteArray("zorvikSearch.") + function + '('))
        return std::nullopt;
    return scriptPayload(script);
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

// The pages of a year the list names, read only for the years an update changes.
bool readPages(Segment &year, const QStringList &ids)
{
    for (const QJsonValue &page : std::as_const(year.listed)) {
        const QString fileName = page.toArray().at(0).toString();
        const std::optional<PageName> name = ParsePageName(fileName, ids);
        if (!name)
            return false;
        year.pages.append({fileName, *name});
    }
    year.listed = QJsonArray();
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
    QList<Segment> years;
    const QJsonArray list = document.array();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QJsonArray fields = list.at(i).toArray();
        if (fields.size() != 3)
            return std::nullopt;
        Segment year{fields.at(0).toString(), {}, {}, fields.at(1).toArray()};
        for (const QJsonValue &key : fields.at(2).toArray())
            year.keys.append(key.toString());
        years.append(year);
    }
    return years;
}

qsizetype pageCount(const QList<Segment> &years)
{
    qsizetype count = 0;
    for (const Segment &year : years)
        count += year.listed.size() + year.pages.size();
    return count;
}

// Pages whose texts were written after them, and the same pages as before.
bool textsUpToDate(const QList<Page> &listed, const QList<Page> &pages)
{
    if (listed.size() != pages.size())
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const Page &page = pages.at(i);
        if (listed.at(i).fileName != page.fileName)
            return false;
        const QFileInfo text(textFilePath(page));
        if (!text.isFile() || QFileInfo(page.fileName).lastModified() >= text.lastModified())
            return false;
    }
    return true;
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
            texts.append(ReadSearchPage(name).texts);
        } catch (const textfile::FileFailure &) {
            // left out, as everywhere
        }
    }
    return Lexicon::make(names, texts);
}

// The words' files of a year, grouped by key: the words of a key whose file would be
// large are filed by one letter more (words no longer than the key stay in its file),
// so that a query reads less.
QMap<QString, Postings> byKey(const Postings &postings)
{
    QMap<QString, Postings> keyed;
    for (auto it = postings.begin(); it != postings.end(); ++it)
        keyed[keyOf(it.key())].insert(it.key(), it.value());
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

struct NewPage {
    Page page;
    SearchPage data;
};

// A word of newest.js as it is written back to the word: \uXXXX stands for its unit.
std::optional<QString> writtenWord(std::string_view written)
{
    QString word;
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] != '\\') {
            word += QLatin1Char(written[i]);
            continue;
        }
        bool ok = false;
        const ushort unit = written.size() >= i + 6 && written[i + 1] == 'u'
                                ? QByteArray(written.data() + i + 2, 4).toUShort(&ok, 16)
                                : 0;
        if (!ok)
            return std::nullopt;
        word += QChar(unit);
        i += 5;
    }
    return word;
}

// The newest month's words with the numbers of their pages, each number and offset
// added: the postings of its pages as pages of a year, after the year's own. Nothing
// when the words are not as newestData writes them.
std::optional<Postings> newestPostings(const Newest &newest, int offset)
{
    Postings postings;
    const std::string_view text(newest.words.constData(), size_t(newest.words.size()));
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view entry = text.substr(at, end - at);
        at = end + 1;
        const size_t colon = entry.find(':');
        const std::optional<QString> word =
            colon == std::string_view::npos ? std::nullopt : writtenWord(entry.substr(0, colon));
        if (!word || word->isEmpty())
            return std::nullopt;
        QList<int> &pages = postings[*word];
        for (const QByteArray &number :
             QByteArray(entry.data() + colon + 1, qsizetype(entry.size() - colon - 1)).split(',')) {
            bool ok = false;
            const int page = number.toInt(&ok);
            if (!ok || page < 0 || page >= newest.pages.size() || (!pages.isEmpty() && page + offset <= pages.last()))
                return std::nullopt;
            pages.append(page + offset);
        }
    }
    return postings;
}

// A segment's pages with the written ones in their places, oldest first: each page's
// number, and for each page that was there its new number, or -1 for one written anew.
struct Placed {
    QHash<QString, int> number;
    QList<int> renumbered;
};

Placed placeWritten(QList<Page> &pages, const QList<NewPage> &written)
{
    const QList<Page> oldPages = pages;
    QSet<QString> writtenNames;
    for (const NewPage &page : written) {
        writtenNames.insert(page.page.fileName);
        if (std::none_of(pages.begin(), pages.end(), [&](const Page &x) { return x.fileName == page.page.fileName; }))
            pages.append(page.page);
    }
    std::stable_sort(pages.begin(), pages.end(), olderFirst);
    Placed placed;
    for (int i = 0; i < pages.size(); ++i)
        placed.number.insert(pages.at(i).fileName, i);
    for (const Page &page : oldPages)
        placed.renumbered.append(writtenNames.contains(page.fileName) ? -1 : placed.number.value(page.fileName));
    return placed;
}

// The newest month with the pages written: in their places, with their words anew. Nothing when its words are not as
// written.
std::optional<Newest> withPages(const Newest &present, const QList<NewPage> &written)
{
    Newest newest = present;
    const Placed placed = placeWritten(newest.pages, written);
    AddedWords added;
    for (const NewPage &page : written)
        added.add(page.data.words, placed.number.value(page.page.fileName));
    added.sort();
    std::optional<QByteArray> words = mergeNewestWords(present.words, placed.renumbered, added);
    if (!words)
        return std::nullopt;
    newest.words = *words;
    return newest;
}

// Reads a page; false, with nothing read, for one that cannot be read.
bool readPage(const Page &page, SearchPage &data)
{
    try {
        data = ReadSearchPage(page.fileName);
        return true;
    } catch (const textfile::FileFailure &) {
        return false; // the index reports it
    }
}
// A year's word files and texts after pages of it were written.
struct YearChange {
    QMap<QString, Postings> keyed; // by key; an empty one: its file goes
    QList<NewPage> pages;          // whose texts are written
};

// The year (its pages read from the list) with the pages written in their places, and
// the newest month that joins it after its own pages when joining is given: its words
// read from its files, its texts (the joining month's) and the written pages' words
// added. Nothing when its files cannot be read.
std::optional<YearChange> changeYear(Segment &year, const QList<NewPage> &written, const Newest *joining)
{
    // A year's keys depend on all its words, so all its files are read; the month that
    // joins it brings its own.
    QList<Postings> present;
    for (const QString &key : std::as_const(year.keys)) {
        const std::optional<QByteArray> data = readPayload(wordFilePath(year.name, key));
        const std::optional<Postings> words = data ? decodeWords(*data) : std::nullopt;
        if (!words)
            return std::nullopt;
        present.append(*words);
    }
    const qsizetype firstJoining = year.pages.size();
    if (joining) {
        const std::optional<Postings> words = newestPostings(*joining, int(firstJoining));
        if (!words)
            return std::nullopt;
        present.append(*words);
        year.pages.append(joining->pages);
    }
    const Placed placed = placeWritten(year.pages, written);

    YearChange change{{}, written};
    Postings all;
    for (const Postings &words : std::as_const(present)) {
        for (auto word = words.begin(); word != words.end(); ++word) {
            QList<int> &pages = all[word.key()];
            for (const int old : word.value()) {
                if (old < 0 || old >= placed.renumbered.size())
                    return std::nullopt;
                if (placed.renumbered.at(old) >= 0)
                    pages.append(placed.renumbered.at(old));
            }
        }
    }
    for (const NewPage &page : written)
        for (const QString &word : page.data.words)
            all[word].append(placed.number.value(page.page.fileName));
    for (auto word = all.begin(); word != all.end();) {
        std::sort(word->begin(), word->end());
        word = word->isEmpty() ? all.erase(word) : std::next(word);
    }
    change.keyed = byKey(all);
    for (const QString &key : std::as_const(year.keys))
        if (!change.keyed.contains(key))
            change.keyed.insert(key, {}); // its file goes
    // The texts of the month that joins its year are stored as tokens from now on;
    // those of its pages written anew come with them.
    for (qsizetype i = 0; joining && i < joining->pages.size(); ++i) {
        const Page &page = joining->pages.at(i);
        if (placed.renumbered.at(firstJoining + i) < 0)
            continue;
        std::optional<QByteArray> script;
        try {
            script = scriptPayloadOf(textfile::readAll(textFilePath(page)), "plain");
        } catch (const textfile::FileFailure &) {
        }
        if (!script)
            return std::nullopt;
        change.pages.append({page, {*script, {}}});
    }
    return change;
}

// Writes a year's change and brings its keys up to date.
void writeYearChange(Writer &writer, Segment &year, const YearChange &change, const Lexicon &lexicon)
{
    for (const NewPage &page : change.pages)
        writer.putText(page.page, page.data, lexicon);
    for (auto it = change.keyed.begin(); it != change.keyed.end(); ++it) {
        if (it.value().isEmpty()) {
            writer.remove(wordFilePath(year.name, it.key()));
            year.keys.removeAll(it.key());
            continue;
        }
        writer.putWords(year.name, it.key(), it.value());
        if (!year.keys.contains(it.key()))
            year.keys.append(it.key());
    }
    year.keys.sort();
}

// The pages of a year that changed since their texts were written, read again: when
// the year's pages are those the list names and every word file is there. Nothing
// when the year must be read whole.
std::optional<QList<NewPage>> changedPages(Segment &listed, const QList<Page> &pages, const QStringList &ids)
{
    if (!listed.listed.isEmpty() && !readPages(listed, ids))
        return std::nullopt;
    if (listed.pages.size() != pages.size() ||
        std::any_of(listed.keys.begin(), listed.keys.end(),
                    [&](const QString &key) { return !textfile::isFile(wordFilePath(listed.name, key)); }))
        return std::nullopt;
    QList<NewPage> changed;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const Page &page = pages.at(i);
        if (listed.pages.at(i).fileName != page.fileName)
            return std::nullopt;
        const QFileInfo text(textFilePath(page));
        if (text.isFile() && QFileInfo(page.fileName).lastModified() < text.lastModified())
            continue;
        NewPage read{page, {}};
        if (!readPage(page, read.data))
            return std::nullopt;
        changed.append(read);
    }
    return changed;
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

QByteArray DeflateRaw(const QByteArray &bytes, int level)
{
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(level);
    if (!compressor)
        qFatal("libdeflate_alloc_compressor failed");
    QByteArray out(qsizetype(libdeflate_deflate_compress_bound(compressor, size_t(bytes.size()))), Qt::Uninitialized);
    const size_t size = libdeflate_deflate_compress(compressor, bytes.constData(), size_t(bytes.size()), out.data(),
                                                    size_t(out.size()));
    libdeflate_free_compressor(compressor);
    if (size == 0)
        qFatal("libdeflate_deflate_compress failed");
    out.truncate(qsizetype(size));
    return out;
}

std::optional<QByteArray> InflateRaw(QByteArrayView bytes)
{
    libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
    if (!decompressor)
        return std::nullopt;
    // The whole output at once: a room four times the input, more while it is too small.
    QByteArray out;
    libdeflate_result result = LIBDEFLATE_INSUFFICIENT_SPACE;
    size_t size = 0;
    for (qsizetype room = std::max<qsizetype>(bytes.size() * 4, 4096);
         result == LIBDEFLATE_INSUFFICIENT_SPACE && room <= (qsizetype(1) << 30); room *= 2) {
        out.resize(room);
        result = libdeflate_deflate_decompress(decompressor, bytes.data(), size_t(bytes.size()), out.data(),
                                               size_t(out.size()), &size);
    }
    libdeflate_free_decompressor(decompressor);
    if (result != LIBDEFLATE_SUCCESS)
        return std::nullopt;
    out.truncate(qsizetype(size));
    return out;
}

SearchOutcome WriteSearchFiles(const Module1 &m)
{
    Writer writer;
    writer.putPageAndScript();
    const QList<Page> pages = pagesInFolder(m.THIds);
    const std::optional<Lexicon> before = readLexicon();
    const Lexicon lexicon = lexiconFor(pages, before);
    const QString newestMonth = pages.isEmpty() ? QString() : monthOf(pages.last());
    QHash<QString, Segment> present; // the years of the present list, by name
    if (std::optional<QList<Segment>> listed = readList(); listed && before && before->data() == lexicon.data())
        for (Segment &year : *listed)
            present.insert(year.name, year);
    const std::optional<Newest> presentNewest = readNewest(m.THIds);

    QList<Segment> years;
    Newest newest{newestMonth, 0, {}, {}};
    for (qsizetype first = 0; first < pages.size();) {
        const QString name = segmentOf(pages.at(first), newestMonth);
        qsizetype next = first;
        while (next < pages.size() && segmentOf(pages.at(next), newestMonth) == name)
            ++next;
        const QList<Page> segmentPages = pages.mid(first, next - first);
        first = next;

        if (name == newestMonth) {
            if (presentNewest && presentNewest->month == newestMonth &&
                textsUpToDate(presentNewest->pages, segmentPages) && withPages(*presentNewest, {})) {
                newest.pages = presentNewest->pages;
                newest.words = presentNewest->words;
                writer.keep(newest);
                continue;
            }
            QList<NewPage> read;
            for (const Page &page : segmentPages) {
                NewPage newPage{page, {}};
                if (readPage(page, newPage.data))
                    read.append(newPage);
            }
            newest = *withPages(newest, read); // from nothing: no present words to misread
            for (const NewPage &page : std::as_const(read))
                writer.putNewestText(page.page, page.data);
            continue;
        }

        // A year of the same pages as the list names: only those changed since their texts
        // were written are read again, as the index reads only the pages that changed.
        if (Segment *kept = present.contains(name) ? &present[name] : nullptr; kept) {
            if (const std::optional<QList<NewPage>> changed = changedPages(*kept, segmentPages, m.THIds)) {
                Segment year = *kept;
                std::optional<YearChange> change;
                if (changed->isEmpty() || (change = changeYear(year, *changed, nullptr))) {
                    writer.keep(year);
                    if (change)
                        writeYearChange(writer, year, *change, lexicon);
                    years.append(year);
                    continue;
                }
            }
        }
        Segment year{name, {}, {}, {}};
        Postings postings;
        for (const Page &page : segmentPages) {
            SearchPage data;
            if (!readPage(page, data))
                continue;
            const int number = int(year.pages.size());
            year.pages.append(page);
            for (const QString &word : std::as_const(data.words))
                postings[word].append(number);
            writer.putText(page, data, lexicon);
        }
        const QMap<QString, Postings> keyed = byKey(postings);
        for (auto it = keyed.begin(); it != keyed.end(); ++it) {
            writer.putWords(year.name, it.key(), it.value());
            year.keys.append(it.key());
        }
        if (!year.pages.isEmpty())
            years.append(year);
    }
    newest.older = pageCount(years);
    writer.putLexicon(lexicon);
    writer.putList(years);
    writer.putNewest(newest);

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
    const std::optional<Newest> newest = readNewest(m.THIds);
    if (!newest)
        return std::nullopt;

    // Everything is read before anything is written.
    QList<NewPage> inNewest;
    QMap<QString, QList<NewPage>> byYear;
    QString newMonth; // of written pages after the newest month
    for (const QString &fileName : written) {
        const std::optional<PageName> name = ParsePageName(fileName, m.THIds);
        if (!name || !textfile::isFile(fileName))
            continue;
        NewPage page{{fileName, *name}, {}};
        if (!readPage(page.page, page.data))
            return std::nullopt; // the whole rewrite leaves it out
        const QString month = monthOf(page.page);
        if (month > newest->month) {
            // Pages of two months after it, or the first pages of all: everything is
            // written anew, as by the whole rewrite.
            if (newest->month.isEmpty() || (!newMonth.isEmpty() && month != newMonth))
                return WriteSearchFiles(m);
            newMonth = month;
        }
        if (month == newest->month || month == newMonth)
            inNewest.append(page);
        else
            byYear[month.left(4)].append(page);
    }
    // A page of a month after the newest one makes that month one of its year's: its
    // pages and their words join the year's, without its pages read again, and the
    // written pages of the newest month are pages of that year from now on.
    const bool fold = !newMonth.isEmpty();
    if (fold) {
        for (qsizetype i = inNewest.size() - 1; i >= 0; --i)
            if (monthOf(inNewest.at(i).page) == newest->month)
                byYear[newest->month.left(4)].prepend(inNewest.takeAt(i));
        byYear[newest->month.left(4)]; // the year changes even when no page of it was written
    }

    // The lexicon stays while the oldest pages it was made from do; else everything is
    // written anew, as by the whole rewrite. Pages of the newest month are not among
    // them once the years hold as many pages as the lexicon is made from.
    std::optional<QList<Segment>> years;
    std::optional<Lexicon> lexicon;
    if (!fold && byYear.isEmpty() && newest->older >= kLexiconPagesTo) {
        if (!textfile::isFile(SearchFolderName() + QLatin1Char('/') + kListName) || !textfile::isFile(lexiconPath()))
            return std::nullopt;
    } else {
        years = readList();
        lexicon = readLexicon();
        if (!years || !lexicon || pageCount(*years) != newest->older)
            return std::nullopt;
        QList<Page> oldest;
        for (Segment &year : *years) {
            if (oldest.size() >= kLexiconPagesTo)
                break;
            if (!readPages(year, m.THIds))
                return std::nullopt;
            oldest.append(year.pages);
        }
        oldest.append(newest->pages);
        qsizetype count = newest->older + newest->pages.size();
        QSet<QString> writtenPages;
        const auto add = [&](const NewPage &page, const QList<Page> &segment) {
            writtenPages.insert(page.page.fileName);
            const auto same = [&](const Page &x) { return x.fileName == page.page.fileName; };
            if (std::none_of(segment.begin(), segment.end(), same) &&
                std::none_of(newest->pages.begin(), newest->pages.end(), same))
                ++count;
            if (std::none_of(oldest.begin(), oldest.end(), same))
                oldest.append(page.page);
        };
        for (const NewPage &page : std::as_const(inNewest))
            add(page, newest->pages);
        for (auto it = byYear.begin(); it != byYear.end(); ++it) {
            auto year =
                std::find_if(years->begin(), years->end(), [&](const Segment &x) { return x.name == it.key(); });
            if (year != years->end() && !readPages(*year, m.THIds))
                return std::nullopt;
            for (const NewPage &page : it.value())
                add(page, year != years->end() ? year->pages : QList<Page>());
        }
        std::stable_sort(oldest.begin(), oldest.end(), olderFirst);
        const QStringList lexiconNames = lexiconPageNames(oldest, count);
        if (lexiconNames != lexicon->pages ||
            std::any_of(lexiconNames.begin(), lexiconNames.end(),
                        [&](const QString &name) { return writtenPages.contains(name); }))
            return WriteSearchFiles(m);
    }

    QList<std::pair<qsizetype, YearChange>> changes; // by the year's place in the list
    for (auto it = byYear.begin(); it != byYear.end(); ++it) {
        auto found = std::find_if(years->begin(), years->end(), [&](const Segment &x) { return x.name == it.key(); });
        if (found == years->end())
            found = years->insert(std::upper_bound(years->begin(), years->end(), it.key(),
                                                   [](const QString &key, const Segment &x) { return key < x.name; }),
                                  Segment{it.key(), {}, {}, {}});
        if (!readPages(*found, m.THIds))
            return std::nullopt;
        const bool joins = fold && it.key() == newest->month.left(4);
        std::optional<YearChange> change = changeYear(*found, it.value(), joins ? &*newest : nullptr);
        if (!change)
            return std::nullopt;
        changes.append({found - years->begin(), *change});
    }
    std::optional<Newest> updated = newest;
    if (fold)
        updated = Newest{newMonth, 0, {}, {}};
    if (!inNewest.isEmpty() && !(updated = withPages(*updated, inNewest)))
        return std::nullopt;

    Writer writer;
    writer.putPageAndScript();
    for (const auto &[year, change] : std::as_const(changes))
        writeYearChange(writer, (*years)[year], change, *lexicon);
    if (!changes.isEmpty()) {
        writer.putList(*years);
        updated->older = pageCount(*years);
    }
    for (const NewPage &page : std::as_const(inNewest))
        writer.putNewestText(page.page, page.data);
    writer.putNewest(*updated);
    return writer.outcome;
}

} // namespace joining
