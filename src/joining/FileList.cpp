#include "joining/FileList.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace joining {

namespace {

bool isPlainNumber(const QByteArray &word)
{
    if (word.isEmpty())
        return false;
    return std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool holdsSeparator(const QByteArray &name)
{
    return name.contains('/') || name.contains('\\');
}

bool isOrdinaryFile(const QString &name)
{
    const QFileInfo info(QDir::current(), name);
    return textfile::isFile(name) && !info.isHidden();
}

qsizetype skipBlanks(const QByteArray &text, qsizetype at)
{
    while (at < text.size() && text.at(at) == ' ')
        ++at;
    return at;
}

void sortWithoutCase(QList<QByteArray> &names)
{
    QList<std::pair<QString, QByteArray>> keyed;
    keyed.reserve(names.size());
    for (const QByteArray &name : names)
        keyed.append({cp1250::toUnicode(name), name});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    names.clear();
    for (const auto &k : keyed)
        names.append(k.second);
}

} // namespace

QString localName(const QByteArray &name)
{
    return cp1250::toUnicode(name);
}

bool GetFileList(Module1 &m, const QByteArray &pref, StageIO &io, QList<QByteArray> &lstB)
{
    m.TextBuffer = io.text;
    lstB.clear();
    qsizetype lineStart = 0;
    while (!m.TextBuffer.isEmpty()) {
        const QByteArray line = NextLine(m);
        const qsizetype thisLine = lineStart;
        lineStart += line.size() + 2;
        m.WordBuffer = textfile::trimBlanks(line);
        const QByteArray number = NextWord(m);
        if (!isPlainNumber(number))
            continue;
        const QByteArray name = NextWord(m);
        if (!name.startsWith(pref))
            continue;
        if (holdsSeparator(name) || !isOrdinaryFile(localName(name))) {
            lstB.clear();
            m.TextBuffer.clear();
            m.WordBuffer.clear();
            // Select the name where it stands, whatever blanks surround the number.
            const qsizetype afterNumber = skipBlanks(line, 0) + number.size();
            io.selectStart = thisLine + skipBlanks(line, afterNumber);
            io.selectLength = name.size();
            io.message = QStringLiteral("No such file ") + localName(name);
            return true;
        }
        lstB.append(name);
    }
    m.WordBuffer.clear();
    if (lstB.isEmpty()) {
        io.message = QStringLiteral("No files to process");
        return true;
    }
    sortWithoutCase(lstB);
    return false;
}

FileListing ListJoiningFiles(const QString &pattern)
{
    QDir dir = QDir::current();
    dir.setNameFilters({pattern});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    FileListing listing;
    for (const QString &found : dir.entryList()) {
        QString name = found;
        if (name.contains(QLatin1Char(' '))) {
            QString blankless = name;
            blankless.replace(QLatin1Char(' '), QLatin1Char('_'));
            if (dir.rename(name, blankless))
                name = blankless;
            else
                listing.renameFailures.append(name);
        }
        ++listing.count;
        listing.text += QByteArray::number(listing.count) + ' ' + cp1250::fromUnicode(name) + textfile::CRLF;
    }
    return listing;
}

} // namespace joining
