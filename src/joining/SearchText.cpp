#include "joining/SearchText.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "joining/FileFormats.h"

#include <libxml/HTMLparser.h>

namespace joining {

namespace {

bool startsTag(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?';
}

QByteArray withoutTags(QByteArrayView line)
{
    QByteArray text;
    text.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c == '<' && i + 1 < line.size() && startsTag(line.at(i + 1))) {
            const qsizetype end = line.indexOf('>', i + 1);
            if (end < 0)
                break;
            i = end;
            continue;
        }
        text += (c == '\n' || c == '\t' || c == '\r') ? ' ' : c;
    }
    return text;
}

void appendCodePoint(QString &out, char32_t c)
{
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// The character a reference starting at text[at] ("&") stands for, and its length;
// 0 when it is none.
qsizetype decodeReference(QStringView text, qsizetype at, QString &out)
{
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'), at + 1);
    if (semicolon < 0 || semicolon - at > 40 || semicolon == at + 1)
        return 0;
    const QStringView body = text.sliced(at + 1, semicolon - at - 1);
    if (body.startsWith(QLatin1Char('#'))) {
        const bool hex = body.size() > 1 && (body.at(1) == QLatin1Char('x') || body.at(1) == QLatin1Char('X'));
        const QStringView digits = body.sliced(hex ? 2 : 1);
        if (digits.isEmpty() || digits.size() > 8)
            return 0;
        bool ok = false;
        const uint value = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
            return 0;
        appendCodePoint(out, value);
        return semicolon - at + 1;
    }
    const QByteArray name = body.toLatin1();
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return 0;
    const htmlEntityDesc *entity = htmlEntityLookup(reinterpret_cast<const xmlChar *>(name.constData()));
    if (!entity)
        return 0;
    appendCodePoint(out, entity->value);
    return semicolon - at + 1;
}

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

bool isWordCharacter(char32_t c)
{
    return QChar::isLetter(c) || QChar::isDigit(c);
}

} // namespace

QString SearchLineText(QByteArrayView line)
{
    const QString raw = cp1250::toUnicode(withoutTags(line));
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == QLatin1Char('&')) {
            if (const qsizetype length = decodeReference(raw, i, text)) {
                i += length - 1;
                continue;
            }
        }
        text += raw.at(i);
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
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        if (isWordCharacter(c))
            appendCodePoint(word, foldCodePoint(c));
        else
            flush();
    }
    flush();
    return words;
}

QList<SearchLine> ReadSearchLines(const QString &path)
{
    const QByteArray text = textfile::readAll(path);
    const QList<QByteArrayView> lines = textfile::splitLineViews(text);
    const PageBody body = FindPageBody(lines);
    QList<SearchLine> found;
    found.reserve(body.end - body.first);
    QByteArray day, time;
    for (qsizetype i = body.first; i < body.end; ++i) {
        if (ReadDateTimeLine(lines.at(i), day, time))
            found.append({SearchLineText(lines.at(i)).simplified(), true});
        else
            found.append({SearchLineText(lines.at(i)), false});
    }
    return found;
}

} // namespace joining
