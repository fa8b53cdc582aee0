#pragma once
// A server folder as the source of an import, and the one place that tells a server
// address from a mailbox path.
//
// Each run fetches only the messages above the UID recorded for the folder in the
// data directory (FolderMarks.h), as long as the folder's UIDVALIDITY is the one
// recorded; when it changed, the folder is read again from its first message and the
// list of imported mails keeps every mail from being imported twice. The record
// moves on only after the import was kept (the new A file and the list written); a
// failure or a cancel leaves it as it was, so the next run fetches the same mail.
#include "mailbox/ImapAddress.h"
#include "mailbox/ImapSession.h"
#include "mailbox/Import.h"

#include <optional>

namespace mailbox {

// How many messages one FETCH command asks for.
constexpr int kFetchBatch = 200;

MailSource imapFolder(const ImapAddress &address, const ImapLogin &login, const QString &dataDir);

// The source a mailbox text names: a server folder for an imap:// or imaps://
// address (login used), else an mbox file or Maildir. Throws MailboxFailure for an
// address that cannot be read.
MailSource mailSource(const QString &mailbox, const ImapLogin &login, const QString &dataDir);

// Connects, logs in and opens the folder, and says what was found ("12 mails in
// INBOX/Czat, 3 of them not yet imported here") or why it failed.
struct ConnectionTest {
    bool ok = false;
    QString text;
};
ConnectionTest testConnection(const ImapAddress &address, const ImapLogin &login, const QString &dataDir);

} // namespace mailbox
