/*
 * Keeps the last mailbox path and its CA file as the first two lines of one small file, read
 * through a shared helper and always rewritten together.
 */
#include "mailbox/MailboxPath.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"

#include <QDir>

namespace mailbox {

const QString kMailboxPathFile = QStringLiteral("Zorvik_Mailbox.txt");

namespace {

QString rememberedLine(const QString &filesDir, int index)
{
    try {
        const QString path = QDir(filesDir).filePath(kMailboxPathFile);
        if (!textfile::exists(path))
            return QString();
        // value() gives an empty array past the last line, so a file holding only a path yields an
        // empty CA file.
        return cp1250::toUnicode(textfile::splitLines(textfile::readAll(path)).value(index));
    } catch (const textfile::FileFailure &) {
        return QString();
    }
}

} // namespace

QString rememberedMailbox(const QString &filesDir)
{
    return rememberedLine(filesDir, 0);
}

QString rememberedCaFile(const QString &filesDir)
{
    return rememberedLine(filesDir, 1);
}

bool rememberMailbox(const QString &filesDir, const QString &path, const QString &caFile)
{
    QByteArray bytes = cp1250::fromUnicode(path);
    const QByteArray ca = cp1250::fromUnicode(caFile);
    // A letter Windows-1250 lacks does not survive the round trip; returning here leaves the
    // earlier file as it was.
    if (cp1250::toUnicode(bytes) != path || cp1250::toUnicode(ca) != caFile)
        return false;
    // With no CA file just the path line is written, which drops any CA file remembered before.
    if (!ca.isEmpty())
        bytes += textfile::CRLF + ca;
    try {
        textfile::replaceFile(QDir(filesDir).filePath(kMailboxPathFile), bytes + textfile::CRLF);
        return true;
    } catch (const textfile::FileFailure &) {
        return false;
    }
}

} // namespace mailbox
