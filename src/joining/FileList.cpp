#include "joining/FileList.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "frame/Reports.h"
#include "joining/FileFormats.h"
#include "joining/PieceHandOff.h"

#include <QDir>
#include <QFileInfo>

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace joining {

namespace {

bool holdsSeparator(const QByteArray &name)
{
    return name.contains('/') || name.contains('\\');
}

// One look at the name; a hidden file does not count (a name beginning with a dot
// cannot begin with a stage's prefix, so only Windows has to ask).
bool isOrdinaryFile(const textfile::Files &files, const QString &name)
{
    if (files.kindOf(name) != textfile::FileKind::Regular)
        return false;
#ifdef _WIN32
    if (!files.memory() && QFileInfo(name).isHidden())
        return false;
#endif
    return true;
}

qsizetype skipBlanks(const QByteArray &text, qsizetype at)
{
    while (at < text.size() && text.at(at) == ' ')
        ++at;
    return at;
}

// Letter case folds alike in Windows-1250 and Unicode for ASCII letters, so names of
// ASCII alone (as the stages write them) are sorted by their bytes, without a copy
// of each in Unicode.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool asciiLessWithoutCase(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char x = asciiLower(a.at(i));
        const char y = asciiLower(b.at(i));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void sortWithoutCase(QList<QByteArray> &names)
{
    const bool ascii = std::all_of(names.cbegin(), names.cend(), [](const QByteArray &name) {
        return std::all_of(name.cbegin(), name.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    });
    if (ascii) {
        std::stable_sort(names.begin(), names.end(), asciiLessWithoutCase);
        return;
    }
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

bool GetFileList(Module1 &m, const QByteArray &pref, StageIO &io, QList<QByteArray> &lstB, const textfile::Files &files,
                 const PieceHandOff *handOff)
{
    m.TextBuffer = io.text;
    lstB.clear();
    qsizetype lineStart = 0;
    while (!m.TextBuffer.isEmpty()) {
        const QByteArray line = NextLine(m);
        const qsizetype thisLine = lineStart;
        lineStart += line.size() + 2;
        const std::optional<ListEntry> entry = ReadListLine(line);
        if (!entry)
            continue;
        const QByteArray &number = entry->number;
        const QByteArray &name = entry->name;
        if (!name.startsWith(pref))
            continue;
        const bool held = handOff && handOff->holds(name);
        if (holdsSeparator(name) || (!held && !isOrdinaryFile(files, localName(name)))) {
            lstB.clear();
            m.TextBuffer.clear();
            // Select the name where it stands, whatever blanks surround the number.
            const qsizetype afterNumber = skipBlanks(line, 0) + number.size();
            io.selectStart = thisLine + skipBlanks(line, afterNumber);
            io.selectLength = name.size();
            io.message = QStringLiteral("No such file ") + localName(name);
            return true;
        }
        lstB.append(name);
    }
    m.TextBuffer.clear(); // lets go of the copy of the list text that it took
    if (lstB.isEmpty()) {
        io.message = QStringLiteral("No files to process");
        return true;
    }
    sortWithoutCase(lstB);
    return false;
}

namespace {

// The name with every byte outside printable ASCII written as \xHH, for messages.
QString shownName(const QByteArray &raw)
{
    QString shown;
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            shown += QLatin1Char(c);
        else
            shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return shown;
}

// The name a list line can hold: see ListJoiningFiles.
QString listableName(const QString &name)
{
    QString out;
    for (const char32_t c : name.toUcs4()) {
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        const bool odd = c == U' ' || control || c == 0xFFFD || cp1250::fromUnicode(c) < 0;
        out += odd ? QString(QLatin1Char('_')) : QString::fromUcs4(&c, 1);
    }
    return out;
}

// The names of the regular files of the current directory, as the file system
// holds them: read as bytes, so that a name that is not valid in the file system's
// encoding can be renamed by its own bytes.
QList<QByteArray> regularFileNames(const textfile::Files &files)
{
    QList<QByteArray> names;
    for (const textfile::DirEntry &entry : files.listCurrentDir()) {
        if (entry.kind == textfile::FileKind::Regular)
            names.append(entry.name);
    }
    return names;
}

} // namespace

FileListing ListJoiningFiles(Module1 &m, Platform &platform, const QString &pattern)
{
    const QRegularExpression matches = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    QList<QString> names;
    FileListing listing;
    const textfile::Files &files = platform.files();
    for (const QByteArray &raw : regularFileNames(files)) {
        const QString name = QFile::decodeName(raw);
        if (raw.startsWith('.') || !matches.match(name).hasMatch())
            continue;
        const QString listable = listableName(name);
        if (listable == name && QFile::encodeName(name) == raw) {
            names.append(name);
            continue;
        }
        if (files.renameWithoutReplacing(raw, QFile::encodeName(listable))) {
            listing.renamed.append(shownName(raw) + QStringLiteral(" -> ") + listable);
            names.append(listable);
        } else {
            listing.passedOver.append(shownName(raw) + QStringLiteral(" (cannot be renamed to ") + listable +
                                      QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)) +
                                      QLatin1Char(')'));
        }
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &name : std::as_const(names)) {
        ++listing.count;
        listing.text += ListLine(listing.count, cp1250::fromUnicode(name)) + textfile::CRLF;
    }
    QByteArray log;
    for (const QString &line : std::as_const(listing.renamed))
        log += "Renamed " + cp1250::fromUnicode(line) + textfile::CRLF;
    for (const QString &line : std::as_const(listing.passedOver))
        log += "=! Passed over " + cp1250::fromUnicode(line) + textfile::CRLF;
    if (!log.isEmpty())
        frame::WriteLog(m, platform, log);
    return listing;
}

void ClearInterruptedRun(Module1 &m, Platform &platform)
{
    const QString suffix = textfile::unfinishedName(QString());
    QByteArray log;
    // Unsorted, each name's kind as the directory gives it: a data directory of years
    // of pages is read in a fraction of the run.
    const textfile::Files &files = platform.files();
    const QByteArray ending = QFile::encodeName(suffix);
    QStringList names;
    for (const textfile::DirEntry &entry : files.listCurrentDir()) {
        if (entry.kind == textfile::FileKind::Regular && entry.name.endsWith(ending))
            names.append(QFile::decodeName(entry.name));
    }
    names.sort();
    for (const QString &name : std::as_const(names)) {
        try {
            files.removeFile(name);
            log += "=! Left unfinished by an interrupted run, removed: " + cp1250::fromUnicode(name) + textfile::CRLF;
        } catch (const textfile::FileFailure &failure) {
            log += "=! Left unfinished by an interrupted run: " + cp1250::fromUnicode(name) + " (" +
                   cp1250::fromUnicode(failure.description) + ")" + textfile::CRLF;
        }
    }
    if (!log.isEmpty())
        frame::WriteLog(m, platform, log);
}

} // namespace joining
