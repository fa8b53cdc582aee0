#include "joining/FileList.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "frame/Reports.h"
#include "joining/FileFormats.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace joining {

namespace {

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
        const std::optional<ListEntry> entry = ReadListLine(line);
        if (!entry)
            continue;
        const QByteArray &number = entry->number;
        const QByteArray &name = entry->name;
        if (!name.startsWith(pref))
            continue;
        if (holdsSeparator(name) || !isOrdinaryFile(localName(name))) {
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

// Renames without replacing a file of the new name.
bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
#ifdef _WIN32
    // QFile::rename never replaces a file there.
    const QString target = QFile::decodeName(to);
    errno = QFileInfo::exists(target) ? EEXIST : EACCES;
    return QFile::rename(QFile::decodeName(from), target);
#else
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: link and unlink do the same.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    return ::unlink(from.constData()) == 0;
#endif
}

// The names of the regular files of the current directory, as the file system
// holds them: read as bytes, so that a name that is not valid in the file system's
// encoding can be renamed by its own bytes.
QList<QByteArray> regularFileNames()
{
    QList<QByteArray> names;
#ifdef _WIN32
    // Names are UTF-16 there and always valid.
    for (const QString &name : QDir::current().entryList(QDir::Files | QDir::Hidden | QDir::System))
        names.append(QFile::encodeName(name));
#else
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir("."), ::closedir);
    for (const dirent *entry = dir ? ::readdir(dir.get()) : nullptr; entry; entry = ::readdir(dir.get())) {
        struct stat st;
        if (::stat(entry->d_name, &st) == 0 && S_ISREG(st.st_mode))
            names.append(QByteArray(entry->d_name));
    }
#endif
    return names;
}

} // namespace

FileListing ListJoiningFiles(Module1 &m, Platform &platform, const QString &pattern)
{
    const QRegularExpression matches = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    QList<QString> names;
    FileListing listing;
    for (const QByteArray &raw : regularFileNames()) {
        const QString name = QFile::decodeName(raw);
        if (raw.startsWith('.') || !matches.match(name).hasMatch())
            continue;
        const QString listable = listableName(name);
        if (listable == name && QFile::encodeName(name) == raw) {
            names.append(name);
            continue;
        }
        if (renameWithoutReplacing(raw, QFile::encodeName(listable))) {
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
    QStringList names;
    for (QDirIterator it(QStringLiteral("."), {QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden); it.hasNext();)
        names.append(QFileInfo(it.next()).fileName());
    names.sort();
    for (const QString &name : std::as_const(names)) {
        try {
            textfile::removeFile(name);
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
