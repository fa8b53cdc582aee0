#pragma once
// Mail as mail programs write it, for the import's tests: mbox messages built from
// their header fields and body (lines ended by LF, as an mbox keeps them).
#include "common/Module1.h"
#include "common/TextFile.h"
#include "joining/MailHeader.h"
#include "mailbox/Import.h"
#include "support/FakePlatform.h"

#include <QByteArray>
#include <QDir>
#include <QString>

// What stopped an import, in the words the user sees; empty when nothing did.
inline QString failureOf(const mailbox::ImportResult &r)
{
    return r.failure ? r.failure->text() : QString();
}

namespace mailfixtures {

// The description of the tests' transcript mails: start line "Subject: chat
// transcript", then the Date and From lines and the empty line.
inline joining::MailHeader transcriptHeader(const QString &dir)
{
    Module1 m;
    m.MHPath = QDir(dir).filePath(QStringLiteral("Zorvik_MH.zvt"));
    textfile::replaceFile(m.MHPath, "Date: 03214\r\n\r\nSubject: chat transcript\r\nDate:\r\nFrom:\r\n\r\n");
    FakePlatform platform;
    joining::MailHeader header;
    joining::LoadMailHeader(m, platform, header);
    return header;
}

// "From " line, the header fields (each ended by LF), an empty line, the body, and
// the empty line an mbox puts after every message.
inline QByteArray message(const QByteArray &fields, const QByteArray &body)
{
    return "From czat@example.pl Tue Jan  4 20:00:00 2005\n" + fields + "\n" + body + "\n";
}

inline QByteArray transcriptFields(const QByteArray &id, const QByteArray &time, const QByteArray &extra = {})
{
    QByteArray out;
    if (!id.isEmpty())
        out += "Message-ID: <" + id + ">\n";
    return out + "Subject: chat transcript\nDate: Tue, 4 Jan 2005 " + time +
           " +0100\nFrom: Chat Server <czat@example.pl>\n" + extra;
}

inline QByteArray htmlFields()
{
    return "MIME-Version: 1.0\nContent-Type: text/html; charset=us-ascii\n";
}

// What the import writes for such a mail: its Date and From lines, then its text.
inline QByteArray savedHeader(const QByteArray &time)
{
    return "Subject: chat transcript\r\nDate: Tue, 4 Jan 2005 " + time +
           " +0100\r\nFrom: Chat Server <czat@example.pl>\r\n\r\n";
}

} // namespace mailfixtures
