/*
 * Turns the bytes of a page into the text and the folded words the search works on. SearchLineText
 * and SearchWords take one line at a time through QString, while ReadSearchPage walks a whole body
 * and sends its utterance lines through a pass over single bytes. Both ways share the tag
 * stripping, the reference decoding and the folding, so a change to one of these steps reaches
 * both; the splitting into words is written twice and must be kept in step. ReadSearchPage gathers
 * the words in one PageWords for the page, which drops repeats across lines.
 */
#include "joining/SearchText.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "joining/FileFormats.h"

#include <libxml/HTMLparser.h>

#include <array>
#include <cstring>
#include <vector>

namespace joining {

namespace {

// Any other "<" is ordinary text: "a < b" and "<3" keep theirs.
bool startsTag(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?';
}

// The line without its tags into text, whose bytes it reuses.
void stripTags(QByteArrayView line, QByteArray &text)
{
    // A byte is copied once or dropped, so the result fits in the line's own size and out needs no
    // check; the surplus is cut off at the end.
    text.resize(line.size());
    char *out = text.data();
    const char *at = line.data();
    const char *const end = at + line.size();
    while (at < end) {
        const char *tag = static_cast<const char *>(std::memchr(at, '<', size_t(end - at)));
        const char *const run = tag ? tag : end;
        for (; at < run; ++at)
            *out++ = (*at == '\n' || *at == '\t' || *at == '\r') ? ' ' : *at;
        if (!tag)
            break;
        // A "<" as the last byte of the line has nothing after it to make it a tag and is copied
        // as text. A tag that is not closed takes the rest of the line with it.
        if (tag + 1 < end && startsTag(tag[1])) {
            const char *close = static_cast<const char *>(std::memchr(tag + 1, '>', size_t(end - tag - 1)));
            if (!close)
                break;
            at = close + 1;
        } else {
            *out++ = *at++;
        }
    }
    text.truncate(out - text.constData());
}

QByteArray withoutTags(QByteArrayView line)
{
    QByteArray text;
    stripTags(line, text);
    return text;
}

// Zero, surrogate halves and numbers above 0x10FFFF can come out of a numeric reference; replaced
// here, they cannot put a broken pair into a string.
char32_t validCodePoint(char32_t c)
{
    return (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? 0xFFFD : c;
}

void appendCodePoint(QString &out, char32_t c)
{
    c = validCodePoint(c);
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// The character a reference starting at text[at] ("&") stands for, and its length;
// 0 when it is none. The text is a line's bytes with the tags removed: a reference
// is ASCII, so its bytes are its characters.
qsizetype decodeReference(QByteArrayView text, qsizetype at, char32_t &c)
{
    // At most 39 bytes may stand between "&" and ";", and "&;" is no reference. Wherever 0 is
    // returned c is left as it was, which readUtteranceLine relies on.
    const qsizetype semicolon = text.indexOf(';', at + 1);
    if (semicolon < 0 || semicolon - at > 40 || semicolon == at + 1)
        return 0;
    const QByteArrayView body = text.sliced(at + 1, semicolon - at - 1);
    if (body.startsWith('#')) {
        const bool hex = body.size() > 1 && (body.at(1) == 'x' || body.at(1) == 'X');
        const QByteArrayView digits = body.sliced(hex ? 2 : 1);
        // Eight digits fit in 32 bits even in hexadecimal, so the sum below cannot overflow.
        // Leading zeros count as digits too. Example: "&#x17C;" gives 1, then 1*16+7 = 23, then
        // 23*16+12 = 380, which is U+017C, with length 7.
        if (digits.isEmpty() || digits.size() > 8)
            return 0;
        uint value = 0;
        for (const char d : digits) {
            const int digit = (d >= '0' && d <= '9')          ? d - '0'
                              : hex && (d >= 'a' && d <= 'f') ? d - 'a' + 10
                              : hex && (d >= 'A' && d <= 'F') ? d - 'A' + 10
                                                              : -1;
            if (digit < 0)
                return 0; // not even a blank, as browsers read it
            value = value * (hex ? 16 : 10) + uint(digit);
        }
        c = validCodePoint(value);
        return semicolon - at + 1;
    }
    for (const char b : body)
        if (!((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')))
            return 0;
    // The lookup needs a zero-terminated name, which a view does not give; the temporary copy
    // lives until the call is over.
    const htmlEntityDesc *entity = htmlEntityLookup(reinterpret_cast<const xmlChar *>(body.toByteArray().constData()));
    if (!entity)
        return 0;
    c = validCodePoint(entity->value);
    return semicolon - at + 1;
}

// Lower case comes first, so the capitals need no cases of their own: U+0141 becomes U+0142 and
// then "l". Marked letters of other languages, such as U+00E9, keep their marks.
char32_t foldCodePoint(char32_t c)
{
    c = QChar::toLower(c);
    switch (c) {
    case U'ą': return U'a';
    case U'ć': return U'c';
    case U'ę': return U'e';
    case U'ł': return U'l';
    case U'ń': return U'n';
    case U'ó': return U'o';
    case U'ś': return U's';
    case U'ź':
    case U'ż': return U'z';
    default: return c;
    }
}

// A combining mark is neither letter nor digit, so a letter written as base and mark ends its word
// at the mark.
bool isWordCharacter(char32_t c)
{
    return QChar::isLetter(c) || QChar::isDigit(c);
}

} // namespace

QString SearchLineText(QByteArrayView line)
{
    // Tags go before references are decoded, so "&lt;b&gt;" ends up as the visible text "<b>" and
    // is not taken for a tag.
    const QByteArray raw = withoutTags(line);
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        char32_t c = 0;
        if (raw.at(i) == '&') {
            if (const qsizetype length = decodeReference(raw, i, c)) {
                appendCodePoint(text, c);
                // The loop's own step adds the last one.
                i += length - 1;
                continue;
            }
        }
        text += cp1250::toUnicode(static_cast<unsigned char>(raw.at(i)));
    }
    return text;
}

QString FoldForSearch(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        appendCodePoint(folded, foldCodePoint(c));
    return folded;
}

QStringList SearchWords(QStringView text)
{
    QStringList words;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty() && !words.contains(word)) // a line has few words
            words.append(word);
        word.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (c < 0x80) { // most chat text, without the tables
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                word += QChar(char16_t(c));
            else if (c >= 'A' && c <= 'Z')
                word += QChar(char16_t(c + ('a' - 'A')));
            else
                flush();
            continue;
        }
        // Both halves of a pair are judged as one character, and the index moves past the second.
        // A half on its own is no letter and ends the word.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        if (isWordCharacter(c))
            appendCodePoint(word, foldCodePoint(c));
        else
            flush();
    }
    // The last word may have no separator after it.
    flush();
    return words;
}

namespace {

// A character of a line in the page's texts.
void appendTextCharacter(QByteArray &texts, char32_t c)
{
    // Control characters are escaped because bytes 1, 2 and the line feed have a meaning of their
    // own in the texts. Example: U+0416 is not in Windows-1250 and becomes byte 2 followed by
    // "1046;".
    const int byte = c < 0x20 ? -1 : c < 0x80 ? int(c) : cp1250::fromUnicode(c);
    if (byte >= 0) {
        texts += char(byte);
    } else {
        texts += '\x02';
        texts += QByteArray::number(uint(c));
        texts += ';';
    }
}

// What a byte of a page is to the search: the letter or digit it is as a folded word
// character, or 0.
const std::array<char16_t, 256> &foldedBytes()
{
    // Built once, on first use. Zero can mean "separator" because no word character folds to it.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> folded{};
        for (int b = 0; b < 256; ++b) {
            const char32_t c = cp1250::toUnicode(static_cast<unsigned char>(b)).unicode();
            if (c < 0x80)
                folded[b] = ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) ? char16_t(c)
                            : (c >= 'A' && c <= 'Z')                           ? char16_t(c + ('a' - 'A'))
                                                                               : 0;
            else if (isWordCharacter(c))
                folded[b] = char16_t(foldCodePoint(c)); // stays in the BMP
        }
        return folded;
    }();
    return table;
}

// A page's words, each once, in the order of their first appearance. A page holds some
// thousands of words and ten times as many in all: the words seen are kept in a table
// of their own, without a string made for each word read.
class PageWords {
public:
    // The number of slots must stay a power of two, since size - 1 serves as the mask. The list is
    // held by reference and must outlive this object; words already in it would not be recognised
    // as seen.
    explicit PageWords(QStringList &words) : words(words), slots(8192) { arena.reserve(65536); }
    // Takes a unit that is already folded and is no separator. The argument's type picks the
    // overload: char16_t comes here unchecked, char32_t is folded and checked below.
    void add(char16_t folded) { word.push_back(folded); }
    void add(char32_t c)
    {
        if (c < 0x80) {
            // The byte table serves for code points here because Windows-1250 agrees with ASCII
            // below 0x80.
            const char16_t folded = foldedBytes()[c];
            if (folded)
                add(folded);
            else
                flush();
        } else if (isWordCharacter(c)) {
            c = foldCodePoint(validCodePoint(c));
            if (QChar::requiresSurrogates(c)) {
                word.push_back(QChar::highSurrogate(c));
                word.push_back(QChar::lowSurrogate(c));
            } else {
                word.push_back(char16_t(c));
            }
        } else {
            flush();
        }
    }
    void flush()
    {
        if (word.empty())
            return;
        const size_t mask = slots.size() - 1;
        // Probes from the hash onwards until the word or a free slot turns up; the search ends
        // because the table is kept at most half full.
        for (size_t i = hash(word.data(), word.size()) & mask;; i = (i + 1) & mask) {
            Slot &slot = slots[i];
            if (slot.size == 0) {
                // The offset must be taken before the word is appended to the arena.
                slot = {arena.size(), word.size()};
                arena.insert(arena.end(), word.begin(), word.end());
                words.append(QString(reinterpret_cast<const QChar *>(word.data()), qsizetype(word.size())));
                // With 8192 slots the 4097th word makes the table grow. The slot reference is dead
                // after that, hence the break.
                if (++used * 2 > slots.size())
                    grow();
                break;
            }
            if (slot.size == word.size() &&
                std::memcmp(arena.data() + slot.at, word.data(), word.size() * sizeof(char16_t)) == 0)
                break;
        }
        word.clear();
    }

private:
    struct Slot {
        // An offset, not a pointer, since the arena may move as it grows.
        size_t at = 0;
        size_t size = 0; // 0: free
    };
    static size_t hash(const char16_t *units, size_t size)
    {
        size_t h = 14695981039346656037ull; // FNV-1a
        for (size_t i = 0; i < size; ++i)
            h = (h ^ units[i]) * 1099511628211ull;
        // The mask keeps just the low bits, so the high ones are mixed into them.
        return h ^ (h >> 29);
    }
    void grow()
    {
        std::vector<Slot> bigger(slots.size() * 2);
        const size_t mask = bigger.size() - 1;
        for (const Slot &slot : slots) {
            if (slot.size == 0)
                continue;
            // The words in the table are all different, so a free slot is enough and nothing is
            // compared; the arena stays as it is.
            size_t i = hash(arena.data() + slot.at, slot.size) & mask;
            while (bigger[i].size != 0)
                i = (i + 1) & mask;
            bigger[i] = slot;
        }
        slots.swap(bigger);
    }

    QStringList &words;
    std::vector<Slot> slots;
    size_t used = 0;
    std::vector<char16_t> arena; // the words seen, one after another
    std::vector<char16_t> word;  // the word being read
};

// An utterance line in one pass over its bytes: the same text and words as
// SearchLineText and SearchWords give, without making the line a QString.
void readUtteranceLine(QByteArrayView line, SearchPage &page, PageWords &words, QByteArray &raw)
{
    const std::array<char16_t, 256> &folded = foldedBytes();
    stripTags(line, raw);
    const char *const bytes = raw.constData();
    qsizetype run = 0; // the bytes from here on stand for themselves in the texts: Windows-1250
                       // holds every byte's character as that byte
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '&' || b < 0x20) {
            // Copies the plain bytes gathered so far before the special one. Example: "a&amp;b"
            // copies "a", decodes "&" with length 5, sets run to 6 and leaves "b" for the append
            // after the loop.
            page.texts.append(bytes + run, i - run);
            run = i + 1;
            char32_t c = b;
            if (b == '&') {
                if (const qsizetype length = decodeReference(raw, i, c)) {
                    appendTextCharacter(page.texts, c);
                    // A decoded letter continues the word: "m&oacute;j" gives the single word
                    // "moj".
                    words.add(c);
                    i += length - 1;
                    run = i + 1;
                    continue;
                }
            }
            // Here c is still the byte itself, a control character or an "&" that starts no
            // reference.
            appendTextCharacter(page.texts, c);
            words.flush();
            continue;
        }
        if (folded[b])
            words.add(folded[b]);
        else
            words.flush();
    }
    page.texts.append(bytes + run, raw.size() - run);
    // Keeps a word from running on into the next line, and leaves nothing pending when the page
    // ends.
    words.flush();
}

} // namespace

SearchPage ReadSearchPage(const QString &path)
{
    const QByteArray text = textfile::readAll(path);
    // The views point into text, which must live as long as they are used.
    const QList<QByteArrayView> lines = textfile::splitLineViews(text);
    const PageBody body = FindPageBody(lines);
    SearchPage page;
    page.texts.reserve(text.size());
    PageWords words(page.words);
    QByteArray day, time, raw;
    for (qsizetype i = body.first; i < body.end; ++i) {
        if (ReadDateTimeLine(lines.at(i), day, time)) {
            // Date and time lines go into the texts with their blanks collapsed, but add nothing
            // to the page's words.
            page.texts += '\x01';
            for (const char32_t c : SearchLineText(lines.at(i)).simplified().toUcs4())
                appendTextCharacter(page.texts, c);
        } else {
            readUtteranceLine(lines.at(i), page, words, raw);
        }
        // Line feeds inside a line have become blanks or escapes by now, so each body line, even
        // an empty one, gives exactly one line here.
        page.texts += '\n';
    }
    return page;
}

} // namespace joining
