#include "mailbox/MailboxPath.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"

#include <QDir>

namespace mailbox {

const QString kMailboxPathFile = QStringLiteral("Zorvik_Mailbox.txt");

QString rememberedMailbox(const QString &filesDir)
{
    try {
        const QString path = QDir(filesDir).filePath(kMailboxPathFile);
        if (!textfile::exists(path))
            return QString();
        return cp1250::toUnicode(textfile::splitLines(textfile::readAll(path)).value(0));
    } catch (const textfile::FileFailure &) {
        return QString();
    }
}

bool rememberMailbox(const QString &filesDir, const QString &path)
{
    const QByteArray bytes = cp1250::fromUnicode(path);
    if (cp1250::toUnicode(bytes) != path)
        return false;
    try {
        textfile::replaceFile(QDir(filesDir).filePath(kMailboxPathFile), bytes + textfile::CRLF);
        return true;
    } catch (const textfile::FileFailure &) {
        return false;
    }
}

} // namespace mailbox
