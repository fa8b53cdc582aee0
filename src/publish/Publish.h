#pragma once
// Publishing: the new and changed pages of the data directory go to a web server's
// folder over SFTP, FTPS or FTP (libcurl), each written under a temporary name and
// renamed into place, so a reader of the site never sees half a page; the pages go
// first, index.html last. Every file that arrived whole is added to the manifest at
// once, so a run that breaks off (a dropped connection, a full disk, a cancel, a
// killed process) is completed by the next, which also removes a temporary file
// left behind. Nothing is retried in a loop: the first failure ends the run.
#include "publish/Address.h"
#include "publish/Choice.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace publish {

struct Credentials {
    QByteArray password; // the login's password, or the key file's passphrase; null: none
    QString identity;    // SSH private key file; empty: the SSH agent or the password
    QString knownHosts;  // empty: ~/.ssh/known_hosts
    QString caFile;      // ftps: CA certificates to trust; empty: the system's
};

struct Watch {
    // Before each file: its number (from 0) among count and its name.
    std::function<void(int index, int count, const QString &name)> starting;
    // While a file is sent; false cancels the run (the file in flight is not put in place).
    std::function<bool(qint64 sent, qint64 size)> sending;
};

struct Outcome {
    int uploaded = 0; // files that arrived whole in this run
    int chosen = 0;   // files that were to go up
    int pages = 0;    // the .html files of the data directory
    QStringList failures;
    bool cancelled = false;
    bool ok() const { return failures.isEmpty() && !cancelled; }
};

// The message for an unencrypted address; empty for the others.
QString PlainFtpWarning(const Address &address);

// What the published file's temporary name is on the server while it travels.
QString TemporaryName(const QString &name);
bool IsTemporaryName(const QString &name);

Outcome Publish(const QString &dataDir, const Address &address, const Credentials &credentials,
                const Watch &watch = Watch());

// Connects and logs in, checks the host key or certificate and looks at the folder.
// Empty when all is well, else what is wrong.
QString TestConnection(const Address &address, const Credentials &credentials);

// The summary of a run for a person: "published 3 of 1,204 pages to ADDRESS".
QString Summary(const Outcome &outcome, const Address &address);

// The run's entry in the data directory's log, Windows-1250: the summary and the
// failures on one line ("=! " in front when something failed). The address is
// Address::text(), which never holds a password, and no failure does either.
QByteArray LogLine(const Outcome &outcome, const Address &address);

} // namespace publish
