#pragma once
// One connection to a folder of a mail server, opened for reading only.
//
// libcurl connects (TLS from the start for imaps, STARTTLS required for imap), checks
// the certificate and its host name against the system's CAs or the CA file given,
// and only then logs in; the folder is then opened with EXAMINE, so the server keeps
// it read-only, and messages are fetched with BODY.PEEK[], which sets no flag. Nothing
// is ever stored, copied, moved or deleted on the server.
//
// The commands after the login are written and read here over libcurl's connection
// (curl_easy_send/recv) rather than as libcurl custom requests: libcurl hands the
// answer to a custom command over line by line and takes a mail line that begins
// with its tag for the end of the answer, so a message could not come back whole.
// Here a message is an IMAP literal, read byte for byte by its announced length.
//
// Every failure (no connection, a certificate that does not verify, a refused login,
// no such folder, a dropped connection, a message the server will not give, no
// answer for a minute) throws MailboxFailure with a reason for the user; the password
// never appears in it.
#include "mailbox/ImapAddress.h"
#include "mailbox/MailboxReader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace mailbox {

struct ImapLogin {
    QByteArray password;
    QString caFile; // empty: the system's CAs
};

struct FolderStatus {
    quint32 uidValidity = 0;
    quint32 exists = 0; // messages in the folder
};

class ImapSession {
public:
    ImapSession(const ImapAddress &address, const ImapLogin &login);
    ~ImapSession();
    ImapSession(const ImapSession &) = delete;
    ImapSession &operator=(const ImapSession &) = delete;

    // Connects, logs in and opens the folder with EXAMINE.
    FolderStatus open();
    // The UIDs above lastUid, in ascending order.
    QList<quint32> uidsAfter(quint32 lastUid);
    // Fetches the messages of these UIDs (BODY.PEEK[]), handing each to got in the
    // server's order; got returns false to stop (the connection is then closed).
    // Returns false when stopped. A UID the server does not answer for is a failure.
    bool fetch(const QList<quint32> &uids, const std::function<bool(quint32 uid, QByteArray &&bytes)> &got);
    // Says goodbye to the server; failures are ignored.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace mailbox
