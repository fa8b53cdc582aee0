/*
 * Reads the script files below search back into words, pages and text and answers queries from
 * them, sharing with the program only helpers such as InflateRaw, SearchWords and SearchFileStem.
 * The method hits drives it: newest and the years' word files give the pages of each word, text
 * turns a page's tokens back into bytes, and the lines are then checked themselves. File contents
 * are not kept between calls, so a query sees what is on disk at that moment. A script that is
 * missing or has another shape reads as empty instead of raising an error.
 */
#pragma once
// A reader of the search files for the tests, written from their description alone:
// it answers a query the way the search page does (the newest month's words, then the
// years' word files of the query's first letters, the pages that hold every word,
// their texts scanned line by line) and gives the hits as "page: text" in the page's
// order.
#include "common/Cp1250.h"
#include "joining/SearchIndex.h"
#include "joining/SearchText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

struct SearchReader {
    QString dataDir;

    // Gives the inflated last argument of a script's single call. An empty result can mean a
    // missing file, another shape, data that does not inflate or a payload that really is empty;
    // function is set only once the shape has matched.
    static QByteArray payload(const QString &path, QString *function = nullptr)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray script = file.readAll();
        // The whole file has to be one call. Quoted arguments before the last are skipped, so a
        // call of plain with "a" and "SGk=" captures "plain" and "SGk=".
        static const QRegularExpression call(
            QStringLiteral(R"re(^zorvikSearch\.(\w+)\((?:"[^"]*",)*"([A-Za-z0-9+/=]*)"\);\n$)re"));
        const QRegularExpressionMatch match = call.match(QString::fromLatin1(script));
        if (!match.hasMatch())
            return {};
        if (function)
            *function = match.captured(1);
        return joining::InflateRaw(QByteArray::fromBase64(match.captured(2).toLatin1())).value_or(QByteArray());
    }

    // search/newest.js: its header (month, pages before it, its pages) and its words
    // with their pages.
    struct Newest {
        QJsonArray header;
        QMap<QString, QSet<int>> pagesOfWord;
    };
    Newest newest() const
    {
        QFile file(path(QStringLiteral("search/newest.js")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString script = QString::fromLatin1(file.readAll());
        // The header is matched greedily up to the last bracket that is followed by a comma and a
        // quote, so nested arrays stay inside it.
        static const QRegularExpression call(QStringLiteral(R"re(^zorvikSearch\.newest\((\[.*\]),"([^"]*)"\);\n$)re"));
        const QRegularExpressionMatch match = call.match(script);
        if (!match.hasMatch())
            return {};
        Newest newest{QJsonDocument::fromJson(match.captured(1).toLatin1()).array(), {}};
        // The words' letters other than ASCII ones are written \uXXXX.
        QString words = match.captured(2);
        static const QRegularExpression escape(QStringLiteral(R"(\\u([0-9a-f]{4}))"));
        // Each escape of six characters shrinks to one, so the search goes on one place after its
        // start; the character just put in is not looked at again.
        for (QRegularExpressionMatch m = escape.match(words); m.hasMatch();
             m = escape.match(words, m.capturedStart() + 1))
            words.replace(m.capturedStart(), m.capturedLength(), QChar(char16_t(m.captured(1).toUInt(nullptr, 16))));
        for (const QString &entry : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // An entry such as "kot:3,5" puts pages 3 and 5 under "kot"; splitting at the last
            // colon leaves any earlier one in the word.
            const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
            for (const QString &number : entry.mid(colon + 1).split(QLatin1Char(',')))
                newest.pagesOfWord[entry.left(colon)].insert(number.toInt());
        }
        return newest;
    }

    QString path(const QString &relative) const { return QDir(dataDir).filePath(relative); }

    // A text file's tokens back to bytes: a number into the lexicon (one byte below 192,
    // else two), or byte 0 or 1 and the token's own bytes up to a zero byte; a blank
    // between two runs of word bytes (ASCII letters, digits, bytes from 0x80).
    QByteArray text(const QByteArray &tokens, const QString &function) const
    {
        if (function == QLatin1String("plain")) // the newest month's
            return tokens;
        const QByteArray lexiconData = payload(path(QStringLiteral("search/lexicon.js")));
        // The lexicon's first line is skipped. Each token ends with a zero byte, so the split
        // leaves an empty piece after the last one, which removeLast drops; with no lexicon at all
        // that piece is the only one and the list ends up empty.
        QList<QByteArray> lexicon = lexiconData.mid(lexiconData.indexOf('\n') + 1).split('\0');
        lexicon.removeLast();
        const auto word = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                   static_cast<unsigned char>(c) >= 0x80;
        };
        QByteArray out;
        for (qsizetype at = 0; at < tokens.size();) {
            QByteArray token;
            const auto b = static_cast<unsigned char>(tokens.at(at++));
            // Bytes 0 and 1 are treated alike here: the token's bytes follow directly, and the
            // zero byte that ends them is stepped over.
            if (b < 2) {
                const qsizetype end = tokens.indexOf('\0', at);
                token = tokens.mid(at, end - at);
                at = end + 1;
            } else {
                // From 192 on, a second byte is taken: 193 followed by 4 gives 192 + 256 + 4 =
                // 452.
                int number = b;
                if (b >= 192)
                    number = 192 + ((b - 192) << 8) + static_cast<unsigned char>(tokens.at(at++));
                // Numbers 0 and 1 are used up by the tokens spelt out, so number 2 is the first
                // lexicon entry. A number past the end gives an empty token.
                token = lexicon.value(number - 2);
            }
            // "Hi" and "there" get a blank between them, "Hi" and "," do not; blanks anywhere else
            // have to come from the tokens themselves.
            if (!out.isEmpty() && !token.isEmpty() && word(out.back()) && word(token.front()))
                out += ' ';
            out += token;
        }
        return out;
    }

    QStringList hits(const QString &queryText) const
    {
        // The query is cut by the same function as the text lines below, so both sides follow the
        // same rules for words. A query without words finds nothing, since the candidates then
        // stay empty.
        const QStringList query = joining::SearchWords(queryText);
        QStringList found;
        // The segments newest first: the newest month, then the years.
        struct Segment {
            QJsonArray pages;
            QMap<QString, QSet<int>> pagesOfWord; // of the query's keys
        };
        QList<Segment> segments;
        const Newest newest = this->newest();
        // Without a newest.js the header is an empty array, whose first element reads as an empty
        // string, and the segment is left out.
        if (!newest.header.at(0).toString().isEmpty())
            segments.append({newest.header.at(2).toArray(), newest.pagesOfWord});
        const QJsonArray years = QJsonDocument::fromJson(payload(path(QStringLiteral("search/pages.js")))).array();
        for (const QJsonValue &entry : years) {
            const QJsonArray fields = entry.toArray();
            const QString year = fields.at(0).toString();
            Segment segment{fields.at(1).toArray(), {}};
            for (const QJsonValue &key : fields.at(2).toArray()) {
                // The test goes both ways: for the query word "kot" a key "ko" may hold it, and
                // for the query word "k" a key "ko" holds some of the words that begin with it.
                if (std::none_of(query.begin(), query.end(), [&](const QString &q) {
                        return q.startsWith(key.toString()) || key.toString().startsWith(q);
                    }))
                    continue;
                const QByteArray words =
                    payload(path(QStringLiteral("search/%1/%2.js").arg(year, joining::SearchFileStem(key.toString()))));
                // One record is the word in UTF-8, a zero byte, the number of pages and then the
                // pages themselves. There is no length to skip by, so each part must be read in
                // full to reach the next record.
                for (qsizetype at = 0; at < words.size();) {
                    const qsizetype end = words.indexOf('\0', at);
                    QSet<int> &set = segment.pagesOfWord[QString::fromUtf8(words.mid(at, end - at))];
                    at = end + 1;
                    // Seven bits to a byte, lowest first, with the high bit set while more follow:
                    // 0xAC 0x02 gives 44 + 256 = 300.
                    const auto number = [&] {
                        quint32 value = 0;
                        for (int shift = 0;; shift += 7) {
                            const auto b = static_cast<unsigned char>(words.at(at++));
                            value |= quint32(b & 0x7F) << shift;
                            if (!(b & 0x80))
                                return value;
                        }
                    };
                    const quint32 count = number();
                    for (quint32 i = 0, page = 0; i < count; ++i)
                        set.insert(int(page += number()));
                }
            }
            segments.append(segment);
        }
        for (const Segment &segment : std::as_const(segments)) {
            QSet<int> candidates;
            // A query word matches any word it begins, so the pages of those words are united
            // first; only then are the sets of the separate query words intersected.
            for (qsizetype i = 0; i < query.size(); ++i) {
                QSet<int> withWord;
                for (auto it = segment.pagesOfWord.begin(); it != segment.pagesOfWord.end(); ++it)
                    if (it.key().startsWith(query.at(i)))
                        withWord.unite(it.value());
                candidates = i == 0 ? withWord : candidates.intersect(withWord);
            }
            QList<int> newestFirst(candidates.begin(), candidates.end());
            // The set has no order of its own; sorting through reverse iterators puts the highest
            // page number first, such as 9, 5, 2.
            std::sort(newestFirst.rbegin(), newestFirst.rend());
            for (const int page : newestFirst) {
                // The page number is an index into this segment's own list, so it means nothing in
                // another segment.
                const QString name = segment.pages.at(page).toArray().at(0).toString();
                const QString dayMonth =
                    segment.pages.at(page).toArray().at(1).toString().left(7); // where its text lies
                // Windows-1250, a character it lacks as byte 2, its number and ";".
                QString function;
                const QByteArray stored = payload(
                    path(QStringLiteral("search/%1/p-%2.js").arg(dayMonth, joining::SearchFileStem(name.chopped(5)))),
                    &function);
                // Decoding comes before the escapes are resolved, because their characters do not
                // exist in Windows-1250. Byte 2 followed by "128512;" becomes U+1F600, which takes
                // two QChars.
                QString text = cp1250::toUnicode(this->text(stored, function));
                static const QRegularExpression escape(QStringLiteral("\x02(\\d+);"));
                for (QRegularExpressionMatch m = escape.match(text); m.hasMatch(); m = escape.match(text)) {
                    const char32_t c = m.captured(1).toUInt();
                    text.replace(m.capturedStart(), m.capturedLength(), QString::fromUcs4(&c, 1));
                }

                for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                    if (line.startsWith(QChar(1)))
                        continue;
                    const QStringList words = joining::SearchWords(line);
                    // The candidates hold the query words somewhere on the page, but a hit needs
                    // them together in one line, so a candidate may add nothing.
                    if (std::all_of(query.begin(), query.end(), [&](const QString &q) {
                            return std::any_of(words.begin(), words.end(),
                                               [&](const QString &w) { return w.startsWith(q); });
                        }))
                        found.append(name + QStringLiteral(": ") + line);
                }
            }
        }
        return found;
    }

    // Every file of the search with its bytes.
    QMap<QString, QByteArray> files() const
    {
        // The map sorts by relative path, so two results can be compared whatever order the
        // directory was walked in.
        QMap<QString, QByteArray> all;
        QDirIterator it(path(QStringLiteral("search")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            QFile file(name);
            if (file.open(QIODevice::ReadOnly))
                all.insert(QDir(dataDir).relativeFilePath(name), file.readAll());
        }
        return all;
    }
};
