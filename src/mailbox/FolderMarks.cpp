/*
 * Converts between the text of the marks file and a map keyed by folder address, and reads or
 * writes that file in the data directory. Writing replaces the whole file, so the map passed to
 * writeFolderMarks must hold the marks of all folders, not just the changed ones.
 */
#include "mailbox/FolderMarks.h"

#include "common/TextFile.h"

#include <QDir>

namespace mailbox {

const QString kFolderMarksFile = QStringLiteral("Zorvik_MailServer.txt");

namespace {

bool number(const QByteArray &word, quint32 &into)
{
    // The largest 32-bit number, 4294967295, has ten digits; toUInt below refuses ten-digit
    // numbers above it.
    if (word.isEmpty() || word.size() > 10)
        return false;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return false;
    }
    bool ok = false;
    into = word.toUInt(&ok);
    return ok;
}

} // namespace

FolderMarks parseFolderMarks(const QByteArray &text)
{
    FolderMarks marks;
    for (const QByteArray &line : textfile::splitLines(text)) {
        const QList<QByteArray> words = line.split(' ');
        FolderMark mark;
        // A doubled blank gives an empty extra word, so such a line is passed over too.
        if (words.size() != 3 || words.at(2).isEmpty() || !number(words.at(0), mark.uidValidity) ||
            !number(words.at(1), mark.lastUid))
            continue;
        // When an address stands on two lines, the later one wins.
        marks.insert(QString::fromLatin1(words.at(2)), mark);
    }
    return marks;
}

QByteArray formatFolderMarks(const FolderMarks &marks)
{
    QByteArray out;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        out += QByteArray::number(it->uidValidity) + ' ' + QByteArray::number(it->lastUid) + ' ' + it.key().toLatin1() +
               textfile::CRLF;
    return out;
}

FolderMarks readFolderMarks(const QString &dataDir)
{
    const QString path = QDir(dataDir).filePath(kFolderMarksFile);
    if (!textfile::exists(path))
        return {};
    return parseFolderMarks(textfile::readAll(path));
}

void writeFolderMarks(const QString &dataDir, const FolderMarks &marks)
{
    textfile::replaceFile(QDir(dataDir).filePath(kFolderMarksFile), formatFolderMarks(marks));
}

} // namespace mailbox
