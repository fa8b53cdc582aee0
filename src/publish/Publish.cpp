/*
 * Uploads the new and changed pages of a data directory over SFTP, FTP or FTP with TLS and records
 * what arrived. Publish reads the manifest, lets ChooseUploads pick the files and, if there are
 * some, opens a Session on one libcurl handle. It lists the folder, removes leftovers, then sends
 * file after file, adding a manifest line for each, until one upload or append fails. Session's
 * requests share the handle, so each clears the options it set for itself. libcurl calls back into
 * Session for data, progress and host keys.
 */
#include "publish/Publish.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "net/Curl.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <curl/curl.h>

namespace publish {

namespace {

const QString kTemporaryPrefix = QStringLiteral("zorvik-partial-");
const QString kTemporarySuffix = QStringLiteral(".tmp");

QString keyTypeName(curl_khtype type)
{
    switch (type) {
    case CURLKHTYPE_RSA1:
    case CURLKHTYPE_RSA: return QStringLiteral("RSA");
    case CURLKHTYPE_DSS: return QStringLiteral("DSA");
    case CURLKHTYPE_ECDSA: return QStringLiteral("ECDSA");
    case CURLKHTYPE_ED25519: return QStringLiteral("ED25519");
    // The message then reads "host key SHA256:...".
    default: return QStringLiteral("host");
    }
}

// One connection's worth of requests on one libcurl handle, which keeps the
// connection open from one request to the next.
class Session {
public:
    // Address and credentials are held by reference and must outlive the session. The options set
    // here last for all its requests. Without a handle nothing is set, so usable() has to be asked
    // before the first request.
    Session(const Address &address, const Credentials &credentials) : address_(address), credentials_(credentials)
    {
        CURL *h = curl_.get();
        if (!h)
            return;
        curl_.setLogin(address.user.toUtf8(), credentials.password);
        // Lets libcurl create missing folders, so that a first run can publish to one that does
        // not exist yet.
        curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Session::onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
        // libcurl calls the progress function only when NOPROGRESS is off.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        if (address.isSsh()) {
            curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "sftp");
            knownHosts_ = credentials.knownHosts.isEmpty() ? QDir::home().filePath(QStringLiteral(".ssh/known_hosts"))
                                                           : credentials.knownHosts;
            // libcurl copies string options, so the temporary byte array may go once the call
            // returns.
            curl_easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS, QFile::encodeName(knownHosts_).constData());
            curl_easy_setopt(h, CURLOPT_SSH_KEYFUNCTION, &Session::onHostKey);
            curl_easy_setopt(h, CURLOPT_SSH_KEYDATA, this);
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES,
                             static_cast<long>(CURLSSH_AUTH_PUBLICKEY | CURLSSH_AUTH_AGENT | CURLSSH_AUTH_PASSWORD |
                                               CURLSSH_AUTH_KEYBOARD));
            if (!credentials.identity.isEmpty()) {
                curl_easy_setopt(h, CURLOPT_SSH_PRIVATE_KEYFILE, QFile::encodeName(credentials.identity).constData());
                const QString publicKey = credentials.identity + QStringLiteral(".pub");
                // Without the .pub beside it, libssh2 takes the public half from the private key.
                curl_easy_setopt(h, CURLOPT_SSH_PUBLIC_KEYFILE,
                                 QFile::exists(publicKey) ? QFile::encodeName(publicKey).constData() : "");
                // The password doubles as the passphrase of the key file. A null one leaves the
                // option unset; an empty one that is not null is still set.
                if (!credentials.password.isNull())
                    curl_easy_setopt(h, CURLOPT_KEYPASSWD, credentials.password.constData());
            }
        } else {
            curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
            if (address.kind == Address::Kind::Ftps) {
                curl_.setTls(credentials.caFile);
                // Explicit AUTH TLS, on the commands and the data alike, or nothing.
                curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            } else {
                curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
            }
        }
    }

    bool usable() const { return bool(curl_); }

    // The folder's names; a folder that does not exist yet lists as empty (missing).
    bool list(QStringList &names, bool &missing, QString &problem)
    {
        // Without a file name the URL ends in "/", which makes libcurl list the folder.
        prepare(address_.curlUrl());
        QByteArray listing;
        curl_easy_setopt(curl_.get(), CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, &Session::onListing);
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &listing);
        const CURLcode code = perform();
        // Undone before any return: the next request on the handle would otherwise still ask for a
        // listing and write to a byte array that is gone.
        curl_easy_setopt(curl_.get(), CURLOPT_DIRLISTONLY, 0L);
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, nullptr);
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, nullptr);
        // libcurl reports a refused change of directory as access denied, so a folder the login
        // may not enter looks like a missing one here. Both count as success without names, and
        // the upload that follows shows whether the folder can be written.
        missing = code == CURLE_REMOTE_ACCESS_DENIED || code == CURLE_REMOTE_FILE_NOT_FOUND;
        if (code != CURLE_OK && !missing) {
            problem = failure(code);
            return false;
        }
        for (QByteArray line : listing.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            const QString name = QString::fromUtf8(line);
            // Some servers list the names with the folder's path in front.
            const QString base = name.section(QLatin1Char('/'), -1);
            // The empty piece after the last line end is dropped here too.
            if (!base.isEmpty() && base != QStringLiteral(".") && base != QStringLiteral(".."))
                names.append(base);
        }
        return true;
    }

    // Server commands before nothing: removes, renames (paths from the login directory).
    bool commands(const QList<QByteArray> &list, QString &problem)
    {
        // libcurl needs a URL even for bare commands, so the folder's is used; NOBODY keeps it
        // from fetching the listing afterwards.
        prepare(address_.curlUrl());
        net::CurlList quote;
        for (const QByteArray &c : list)
            quote.append(c);
        // libcurl keeps the pointer and does not copy the list, so quote must live through
        // perform() and the option is cleared before the list is freed.
        curl_easy_setopt(curl_.get(), CURLOPT_QUOTE, quote.get());
        curl_easy_setopt(curl_.get(), CURLOPT_NOBODY, 1L);
        const CURLcode code = perform();
        curl_easy_setopt(curl_.get(), CURLOPT_QUOTE, nullptr);
        curl_easy_setopt(curl_.get(), CURLOPT_NOBODY, 0L);
        if (code != CURLE_OK) {
            problem = failure(code);
            return false;
        }
        return true;
    }

    // A leading "*" tells libcurl to carry on when the command fails; without it a failure ends
    // the request with CURLE_QUOTE_ERROR. The SFTP path is quoted because libcurl splits that
    // command into arguments itself, while an FTP command goes to the server as it stands.
    QByteArray removeCommand(const QString &name, bool mayFail) const
    {
        const QByteArray star = mayFail ? "*" : "";
        if (address_.isSsh())
            return star + "rm " + quoted(address_.commandPath(name));
        return star + "DELE " + address_.commandPath(name).toUtf8();
    }

    // Sends the file under its temporary name and renames it into place. arrived
    // gets the size and SHA-256 of the bytes that went.
    bool upload(const QString &localPath, const QString &name, const Watch &watch, Published &arrived, QString &problem,
                bool &cancelled)
    {
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly)) {
            problem = file.errorString();
            return false;
        }
        const QString temporary = TemporaryName(name);
        Reading reading{&file, QCryptographicHash(QCryptographicHash::Sha256), 0, false};
        prepare(address_.curlUrl(temporary));
        net::CurlList after;
        // While renameReplaces_ holds, the old page is not removed first and stays readable until
        // the rename. Once a server has refused that, later uploads remove the old page before
        // renaming.
        for (const QByteArray &c : renameCommands(temporary, name, !renameReplaces_, false))
            after.append(c);
        CURL *h = curl_.get();
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &Session::onRead);
        curl_easy_setopt(h, CURLOPT_READDATA, &reading);
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, after.get());
        // Set for this transfer alone, so listings and clean-up commands neither report progress
        // nor can be cancelled by the watch.
        watch_ = &watch;
        CURLcode code = perform();
        watch_ = nullptr;
        // reading and after are locals, and commands() may run on the same handle below, so the
        // upload's options are cleared before anything else happens.
        curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, nullptr);
        curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
        // Tested before the code: a failed local read also ends in CURLE_ABORTED_BY_CALLBACK and
        // would otherwise pass for a cancel.
        if (reading.failed) {
            problem = file.errorString();
            return false;
        }
        if (code == CURLE_QUOTE_ERROR && renameReplaces_) {
            // The file is on the server but the rename refused to replace the old
            // one (SFTP's rename never does on OpenSSH): remove, then rename. Kept
            // for the rest of the run.
            renameReplaces_ = false;
            // These commands run as a request of their own, so FTP paths count from the login
            // directory. The removal may fail, which covers a page that was not there before. On
            // success the upload counts as complete; on failure commands() has set the problem.
            if (commands(renameCommands(temporary, name, true, true), problem))
                code = CURLE_OK;
            else
                return false;
        }
        if (code == CURLE_ABORTED_BY_CALLBACK) {
            cancelled = true;
            QString ignored;
            // The clean-up's own result is dropped: the run is cancelled either way.
            commands({removeCommand(temporary, true)}, ignored);
            return false;
        }
        if (code != CURLE_OK) {
            problem = brokeOff(code, temporary, file.size());
            return false;
        }
        // Taken from what onRead handed over, not from the earlier choice, so a page edited in
        // between is recorded as it was sent.
        arrived.size = reading.sent;
        arrived.sha256 = reading.hash.result().toHex();
        return true;
    }

    bool renameReplaces() const { return renameReplaces_; }

    // What went wrong with an upload that broke off, for a person. Neither FTP's
    // reply nor SFTP's status after a refused write reaches libcurl's error (it drops
    // the connection first), so whether the server still answers tells a full disk
    // or quota from a lost connection; when it answers, the part that arrived is
    // removed, which gives its space back.
    QString brokeOff(CURLcode code, const QString &temporary, qint64 size)
    {
        // Reason and byte count are taken first, because the removal below is a new request on the
        // same handle and would replace both.
        const QString reason = failure(code);
        curl_off_t sent = 0;
        curl_easy_getinfo(curl_.get(), CURLINFO_SIZE_UPLOAD_T, &sent);
        if (code == CURLE_REMOTE_DISK_FULL)
            return QStringLiteral("the server's disk is full (%1)").arg(reason);
        // The server or the login was refused here, so asking whether the server still answers
        // would tell nothing new.
        if (code == CURLE_LOGIN_DENIED || code == CURLE_PEER_FAILED_VERIFICATION || !hostKeyProblem_.isEmpty())
            return reason;
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QString part = QStringLiteral("the transfer broke off after %1 of %2 bytes (%3)")
                                 .arg(english.toString(static_cast<qint64>(sent)), english.toString(size), reason);
        // A server that is gone is not waited for long.
        curl_easy_setopt(curl_.get(), CURLOPT_CONNECTTIMEOUT, 10L);
        QString ignored;
        // The removal may fail without failing the request, so true means that the server could be
        // reached and logged in to, whether or not the file was there.
        const bool answers = commands({removeCommand(temporary, true)}, ignored);
        curl_easy_setopt(curl_.get(), CURLOPT_CONNECTTIMEOUT, net::kConnectTimeoutSeconds);
        if (answers)
            return part + QStringLiteral("; the server still answers, so it refused the rest: its disk may be full "
                                         "or the account's quota used up");
        return part + QStringLiteral("; the connection was lost");
    }

private:
    // What onRead carries from one call to the next. failed lets upload() tell a local read error
    // from a cancel.
    struct Reading {
        QFile *file;
        QCryptographicHash hash;
        qint64 sent;
        bool failed;
    };

    static QByteArray quoted(const QString &path) { return '"' + path.toUtf8() + '"'; }

    // After an upload the ftp commands run in the folder; before nothing, from the login directory.
    QList<QByteArray> renameCommands(const QString &from, const QString &to, bool removeFirst, bool fromLogin) const
    {
        // For a.html over FTP with removeFirst the list is "*DELE a.html", "RNFR
        // zorvik-partial-a.html.tmp", "RNTO a.html"; with fromLogin and the folder /pages/ each
        // name gets "pages/" in front. SFTP takes the folder's full path in both cases, so
        // fromLogin changes nothing there.
        QList<QByteArray> list;
        if (address_.isSsh()) {
            if (removeFirst)
                list.append("*rm " + quoted(address_.commandPath(to)));
            list.append("rename " + quoted(address_.commandPath(from)) + ' ' + quoted(address_.commandPath(to)));
            return list;
        }
        const auto path = [&](const QString &name) { return (fromLogin ? address_.commandPath(name) : name).toUtf8(); };
        if (removeFirst)
            list.append("*DELE " + path(to));
        // FTP wants RNTO directly after RNFR, so nothing may be put between the two.
        list.append("RNFR " + path(from));
        list.append("RNTO " + path(to));
        return list;
    }

    void prepare(const QByteArray &url)
    {
        // A refusal left from an earlier request would otherwise be reported for a later,
        // unrelated error, as failure() prefers it.
        hostKeyProblem_.clear();
        curl_easy_setopt(curl_.get(), CURLOPT_URL, url.constData());
    }

    CURLcode perform() { return curl_easy_perform(curl_.get()); }

    QString failure(CURLcode code) const
    {
        // libcurl knows merely that its callback rejected the key; the text written by onHostKey
        // says why.
        if (!hostKeyProblem_.isEmpty())
            return hostKeyProblem_;
        return curl_.errorText(code);
    }

    static size_t onListing(char *data, size_t size, size_t count, void *user)
    {
        // A listing can come in several pieces, so they are joined. Returning less than was given
        // would make libcurl abort the transfer.
        static_cast<QByteArray *>(user)->append(data, static_cast<qsizetype>(size * count));
        return size * count;
    }

    static size_t onRead(char *buffer, size_t size, size_t count, void *user)
    {
        auto *reading = static_cast<Reading *>(user);
        const qint64 got = reading->file->read(buffer, static_cast<qint64>(size * count));
        // A negative count must not reach the cast below, where it would turn into a huge size.
        // Zero, at the end of the file, tells libcurl that the data is complete.
        if (got < 0) {
            reading->failed = true;
            return CURL_READFUNC_ABORT;
        }
        reading->hash.addData(QByteArrayView(buffer, got));
        reading->sent += got;
        return static_cast<size_t>(got);
    }

    static int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
    {
        auto *self = static_cast<Session *>(user);
        // Returning 1 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which upload() takes as a
        // cancel. Without a watch, or with one that has no sending function, the transfer goes on.
        if (self->watch_ && self->watch_->sending && !self->watch_->sending(ulnow, ultotal))
            return 1;
        return 0;
    }

    static int onHostKey(CURL *, const curl_khkey *, const curl_khkey *found, curl_khmatch match, void *user)
    {
        // A key that matches the known hosts file passes; any other is refused, with the
        // explanation left in hostKeyProblem_ for failure(). The file itself is not changed.
        if (match == CURLKHMATCH_OK)
            return CURLKHSTAT_FINE;
        auto *self = static_cast<Session *>(user);
        // libcurl gives the key raw with its length, or as base64 text with length 0. The
        // fingerprint is taken over the raw bytes in both cases.
        const QByteArray blob = found->len ? QByteArray(found->key, static_cast<qsizetype>(found->len))
                                           : QByteArray::fromBase64(found->key);
        // Written the way OpenSSH prints it, without the "=" padding, so the two can be compared
        // as text.
        const QString fingerprint =
            QStringLiteral("SHA256:") +
            QString::fromLatin1(
                QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toBase64(QByteArray::OmitTrailingEquals));
        // With a port the host is named as known_hosts writes it for a port other than the
        // default, such as [example.org]:2222.
        QString host = self->address_.host;
        if (self->address_.port >= 0)
            host = QStringLiteral("[%1]:%2").arg(host).arg(self->address_.port);
        const QString key = keyTypeName(found->keytype) + QStringLiteral(" key ") + fingerprint;
        if (match == CURLKHMATCH_MISMATCH)
            self->hostKeyProblem_ =
                QStringLiteral("the host key of %1 has CHANGED: it now shows the %2, which does not match %3. "
                               "Someone may be listening in; refused. Ask the host's operator whether the key was "
                               "changed before you change %3.")
                    .arg(host, key, self->knownHosts_);
        else
            self->hostKeyProblem_ =
                QStringLiteral("the host key of %1 is unknown: it shows the %2, which is not in %3; refused. "
                               "Check the fingerprint with the host's operator, then add the key to %3 "
                               "(ssh-keyscan -H).")
                    .arg(host, key, self->knownHosts_);
        return CURLKHSTAT_REJECT;
    }

    const Address &address_;
    const Credentials &credentials_;
    net::CurlEasy curl_;
    QString knownHosts_;
    QString hostKeyProblem_;
    const Watch *watch_ = nullptr;
    bool renameReplaces_ = true; // until the server shows otherwise
};

} // namespace

QString PlainFtpWarning(const Address &address)
{
    if (address.kind != Address::Kind::Ftp)
        return QString();
    return QStringLiteral("warning: ftp:// sends the password and the pages unencrypted; use sftp:// or ftps:// "
                          "where the host offers them");
}

QString TemporaryName(const QString &name)
{
    // a.html becomes zorvik-partial-a.html.tmp. As it does not end in ".html", such a name does
    // not count as a page.
    return kTemporaryPrefix + name + kTemporarySuffix;
}

bool IsTemporaryName(const QString &name)
{
    // The length test asks for at least one character between prefix and suffix, so
    // "zorvik-partial-.tmp" is not taken for a temporary file.
    return name.startsWith(kTemporaryPrefix) && name.endsWith(kTemporarySuffix) &&
           name.size() > kTemporaryPrefix.size() + kTemporarySuffix.size();
}

Outcome Publish(const QString &dataDir, const Address &address, const Credentials &credentials, const Watch &watch)
{
    Outcome outcome;
    // The user is part of this key, so the same folder under another login has a record of its own
    // and gets all pages afresh.
    const QString key = address.text();
    Manifest manifest;
    try {
        manifest = ReadManifest(dataDir);
    } catch (const textfile::FileFailure &failure) {
        // Stops here, since going on with an empty manifest would send every page again.
        outcome.failures.append(QString::fromLatin1(kManifestName) + QStringLiteral(": ") + failure.description);
        return outcome;
    }
    const Choice choice = ChooseUploads(dataDir, manifest.filesOf(key));
    outcome.pages = choice.pages;
    outcome.chosen = static_cast<int>(choice.uploads.size());
    for (const QString &problem : choice.problems)
        outcome.failures.append(problem);
    // Changed in memory for now; the new times reach the disk with WriteManifest at the end.
    for (const LocalFile &touched : choice.touched)
        manifest.set(key, touched.name, touched.state);

    if (!choice.uploads.isEmpty()) {
        Session session(address, credentials);
        QStringList names;
        bool missing = false;
        QString problem;
        if (!session.usable()) {
            outcome.failures.append(QStringLiteral("libcurl could not be started"));
        } else if (!session.list(names, missing, problem)) {
            outcome.failures.append(address.textWithoutUser() + QStringLiteral(": ") + problem);
        } else {
            // A run that was killed left its temporary file behind.
            QList<QByteArray> leftovers;
            // The folder may hold other files of the user's, so only names of the form
            // TemporaryName() makes are removed.
            for (const QString &name : names) {
                if (IsTemporaryName(name))
                    leftovers.append(session.removeCommand(name, true));
            }
            if (!leftovers.isEmpty())
                session.commands(leftovers, problem); // each may fail; the upload says what matters
            for (int i = 0; i < choice.uploads.size(); ++i) {
                const LocalFile &local = choice.uploads.at(i);
                if (watch.starting)
                    watch.starting(i, outcome.chosen, local.name);
                Published arrived;
                bool cancelled = false;
                problem.clear();
                if (!session.upload(QDir(dataDir).filePath(local.name), local.name, watch, arrived, problem,
                                    cancelled)) {
                    // A cancel is noted as such and not listed among the failures.
                    outcome.cancelled = cancelled;
                    if (!cancelled)
                        outcome.failures.append(local.name + QStringLiteral(": ") + problem);
                    // The remaining files are not tried. index.html is last in the list, so when a
                    // page fails the index that links it is not put up.
                    break;
                }
                // The time noted when the file was chosen, before it was read for sending: a later
                // change shows up as a different time in the next run. It may be kModifiedUnknown,
                // which forces a new reading.
                arrived.modified = local.state.modified;
                ++outcome.uploaded;
                manifest.set(key, local.name, arrived);
                try {
                    // Written at once, so that a run killed during the next file still leaves a
                    // record of this one.
                    AppendToManifest(dataDir, key, local.name, arrived);
                } catch (const textfile::FileFailure &failure) {
                    outcome.failures.append(QString::fromLatin1(kManifestName) + QStringLiteral(": ") +
                                            failure.description);
                    // The file did arrive and stays counted as uploaded, but without a record of
                    // what follows no more are sent.
                    break;
                }
            }
        }
    }
    // Also reached after a failure or a cancel, so whatever did arrive is kept. With nothing
    // uploaded or touched the file is left alone.
    if (outcome.uploaded > 0 || !choice.touched.isEmpty()) {
        try {
            WriteManifest(dataDir, manifest);
        } catch (const textfile::FileFailure &failure) {
            outcome.failures.append(QString::fromLatin1(kManifestName) + QStringLiteral(": ") + failure.description);
        }
    }
    return outcome;
}

QString TestConnection(const Address &address, const Credentials &credentials)
{
    Session session(address, credentials);
    if (!session.usable())
        return QStringLiteral("libcurl could not be started");
    QStringList names;
    bool missing = false;
    QString problem;
    // A folder that does not exist yet passes the test, since list() succeeds for it. An empty
    // result means that the connection works.
    if (!session.list(names, missing, problem))
        return problem;
    return QString();
}

QString Summary(const Outcome &outcome, const Address &address)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // All values go in through one arg() call: the address may hold an encoded space, and a
    // further arg() would take its %20 for a place marker. The fixed locale writes 1,234 whatever
    // the system's language.
    QString text = QStringLiteral("published %1 of %2 page%3 to %4")
                       .arg(english.toString(outcome.uploaded), english.toString(outcome.pages),
                            outcome.pages == 1 ? QString() : QStringLiteral("s"), address.text());
    // With 5 files chosen and 3 uploaded the text ends in "(2 not sent)"; after a cancel that
    // count is left out.
    if (outcome.cancelled)
        text += QStringLiteral(" (cancelled)");
    else if (outcome.uploaded < outcome.chosen)
        text += QStringLiteral(" (%1 not sent)").arg(english.toString(outcome.chosen - outcome.uploaded));
    return text;
}

QByteArray LogLine(const Outcome &outcome, const Address &address)
{
    QString line = Summary(outcome, address);
    // A cancelled run without failures keeps the plain summary, with no mark in front.
    if (!outcome.failures.isEmpty())
        line =
            QStringLiteral("=! ") + line + QStringLiteral("; failed: ") + outcome.failures.join(QStringLiteral("; "));
    // A server's words could hold a line end: the entry stays one line.
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cp1250::fromUnicode(line);
}

} // namespace publish
