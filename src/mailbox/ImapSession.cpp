/*
 * Speaks IMAP by hand over a connection that libcurl has opened and logged in. A command goes out
 * under a fresh tag, then answers are assembled from lines and literals cut out of one receive
 * buffer, until the line with that tag arrives. open must come first, since it makes the
 * connection and selects the folder that the search and fetch work on. Once the connection is
 * lost, left in the middle of an answer or logged out, a shared flag makes further commands fail
 * at once.
 */
#include "mailbox/ImapSession.h"

#include "net/Curl.h"

#include <QRegularExpression>

#include <algorithm>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace mailbox {

namespace {

// A server that sends nothing for this long is given up.
constexpr int kWaitMs = 60 * 1000;
constexpr qsizetype kChunk = 256 * 1024;

[[noreturn]] void fail(const QString &reason)
{
    throw MailboxFailure{reason};
}

// Builds an IMAP quoted string, in which a quote or backslash needs a backslash before it: a"b
// becomes "a\"b".
QByteArray quoted(const QByteArray &s)
{
    QByteArray out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// The sequence set of a list of ascending UIDs, runs written "a:b".
QByteArray sequenceSet(const QList<quint32> &uids)
{
    // i stands on the first UID of a run and j on its last, so 3, 4, 5, 9 becomes "3:5,9". Runs
    // keep the command short when many neighbouring messages are fetched.
    QByteArray out;
    for (qsizetype i = 0; i < uids.size();) {
        qsizetype j = i;
        while (j + 1 < uids.size() && uids.at(j + 1) == uids.at(j) + 1)
            ++j;
        if (!out.isEmpty())
            out += ',';
        out += QByteArray::number(uids.at(i));
        if (j > i)
            out += ':' + QByteArray::number(uids.at(j));
        i = j + 1;
    }
    return out;
}

// One answer line of the server with the literals it announced: text[0], literal[0],
// text[1], ... ; text[k] for k < literals.size() ends with "{N}".
struct Response {
    // A complete response has one more text than literals, because the line after each literal is
    // added even when it is just ")".
    QList<QByteArray> text;
    QList<QByteArray> literals;
};

} // namespace

struct ImapSession::Impl {
    ImapAddress address;
    ImapLogin login;
    net::CurlEasy curl;
    // Received bytes; those before pos are already consumed, those from pos on are still to be
    // read.
    QByteArray in;
    qsizetype pos = 0;
    // Number of the last tag used; 0 means no command was sent yet, which close relies on.
    int tagNumber = 0;
    bool broken = false;

    QString where() const { return address.host + QLatin1Char(':') + QString::number(address.port); }

    // For failures after which the connection is of no more use. A plain fail, as for a command
    // the server refuses, leaves broken unset.
    [[noreturn]] void lost(const QString &what)
    {
        broken = true;
        fail(QStringLiteral("the connection to ") + where() + QStringLiteral(" was lost (") + what +
             QStringLiteral("); nothing was imported"));
    }

    // Sleeps until the socket can be read or written. The minute is counted anew at each call, so
    // a slow server that keeps sending is not cut off, however long the whole answer takes.
    void wait(bool forReading)
    {
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(curl.get(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
            lost(QStringLiteral("the connection is closed"));
#ifdef _WIN32
        WSAPOLLFD p{};
        p.fd = socket;
        p.events = forReading ? POLLRDNORM : POLLWRNORM;
        const int ready = WSAPoll(&p, 1, kWaitMs);
#else
        pollfd p{};
        p.fd = socket;
        p.events = forReading ? POLLIN : POLLOUT;
        // A signal can interrupt poll without anything being wrong, so the wait is started again.
        int ready;
        do
            ready = ::poll(&p, 1, kWaitMs);
        while (ready < 0 && errno == EINTR);
#endif
        if (ready == 0)
            lost(QStringLiteral("no answer for a minute"));
        if (ready < 0)
            lost(QStringLiteral("waiting for the server failed"));
    }

    void send(const QByteArray &bytes)
    {
        // curl_easy_send may take just part of the bytes, so the loop goes on from what was
        // accepted.
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            size_t n = 0;
            const CURLcode code =
                curl_easy_send(curl.get(), bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), &n);
            if (code == CURLE_AGAIN) {
                wait(false);
                continue;
            }
            if (code != CURLE_OK)
                lost(curl.errorText(code));
            sent += static_cast<qsizetype>(n);
        }
    }

    // Reads more bytes into the buffer; the server closing the connection is a failure.
    void receive()
    {
        // Drops the consumed front once it makes up at least half of the buffer, so the remaining
        // bytes are not moved for every short line. This changes pos, so an offset into the buffer
        // taken before a receive must not be used after it.
        if (pos > 0 && pos >= in.size() / 2) {
            in.remove(0, pos);
            pos = 0;
        }
        // Tries to read before waiting: the TLS layer may already hold decrypted bytes, and
        // polling the socket would not show them.
        for (;;) {
            const qsizetype old = in.size();
            in.resize(old + kChunk);
            size_t n = 0;
            const CURLcode code = curl_easy_recv(curl.get(), in.data() + old, static_cast<size_t>(kChunk), &n);
            // Cuts the buffer back to what really arrived; after an error or CURLE_AGAIN that is
            // its old size, so no filler is ever parsed as mail.
            in.resize(old + (code == CURLE_OK ? static_cast<qsizetype>(n) : 0));
            if (code == CURLE_AGAIN) {
                wait(true);
                continue;
            }
            if (code != CURLE_OK)
                lost(curl.errorText(code));
            // Success with zero bytes is how curl_easy_recv reports that the other side closed the
            // connection.
            if (n == 0)
                lost(QStringLiteral("the server closed it"));
            return;
        }
    }

    QByteArray readLine()
    {
        for (;;) {
            // Searches from pos again after each receive, so a line end split between two reads is
            // still found.
            const qsizetype end = in.indexOf("\r\n", pos);
            if (end >= 0) {
                QByteArray line = in.mid(pos, end - pos);
                pos = end + 2;
                return line;
            }
            receive();
        }
    }

    QByteArray readBytes(qsizetype count)
    {
        // Counts bytes and ignores line ends, since a literal may contain any number of them.
        while (in.size() - pos < count)
            receive();
        QByteArray bytes = in.mid(pos, count);
        pos += count;
        return bytes;
    }

    Response readResponse()
    {
        // A line such as "* 3 FETCH (UID 7 BODY[] {5}" announces 5 bytes; they become literals[0],
        // and the line after them, ")", becomes text[1] and ends the response.
        static const QRegularExpression literal(QStringLiteral("\\{(\\d+)\\}$"));
        Response r;
        for (;;) {
            QByteArray line = readLine();
            const bool announces = line.endsWith('}');
            r.text.append(line);
            if (!announces)
                return r;
            // A line can end in "}" without announcing a literal; it then simply ends the
            // response.
            const QRegularExpressionMatch m = literal.match(QLatin1String(line));
            if (!m.hasMatch())
                return r;
            bool ok = false;
            const qint64 size = m.captured(1).toLongLong(&ok);
            // Checked before reading, as the whole literal is held in memory. Exactly 512 MiB
            // still passes; a number too large for 64 bits clears ok and is refused as well.
            if (!ok || size > 512LL * 1024 * 1024)
                lost(QStringLiteral("the server announced a message too large to take"));
            r.literals.append(readBytes(static_cast<qsizetype>(size)));
        }
    }

    // Sends one command and reads up to its tagged answer, handing every untagged
    // answer to untagged (which returns false to stop reading). Returns the tagged
    // answer's text after the tag, or throws when it is not OK.
    QByteArray command(const QByteArray &text, const QString &what,
                       const std::function<bool(Response &)> &untagged = {})
    {
        if (broken)
            fail(QStringLiteral("the connection to ") + where() + QStringLiteral(" is closed"));
        // The space after the tag matters in the comparison below: without it, Z1 would also match
        // a line beginning with Z10. Only the first text is compared, so mail content inside a
        // literal cannot pass for the tagged answer.
        const QByteArray tag = "Z" + QByteArray::number(++tagNumber);
        send(tag + ' ' + text + "\r\n");
        for (;;) {
            Response r = readResponse();
            const QByteArray &first = r.text.constFirst();
            if (first.startsWith(tag + ' ')) {
                const QByteArray status = first.mid(tag.size() + 1);
                if (status.startsWith("OK"))
                    return status;
                fail(what + QStringLiteral(": the server answered ") + QString::fromUtf8(status.left(300)));
            }
            // Also met after LOGOUT, where the server says BYE before its tagged answer; close
            // swallows the resulting failure.
            if (first.startsWith("* BYE"))
                lost(QStringLiteral("the server said ") + QString::fromUtf8(first.mid(6).left(300)));
            if (first.startsWith("* ") && untagged && !untagged(r)) {
                broken = true; // the rest of the answer is left unread
                return QByteArray();
            }
        }
    }
};

ImapSession::ImapSession(const ImapAddress &address, const ImapLogin &login) : d_(std::make_unique<Impl>())
{
    d_->address = address;
    d_->login = login;
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
ImapSession::~ImapSession() = default;

FolderStatus ImapSession::open()
{
    CURL *c = d_->curl.get();
    if (!c)
        fail(QStringLiteral("cannot start libcurl"));
    const QByteArray url = d_->address.serverUrl();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "imap,imaps");
    // Never a password or a mail in the clear: imap:// must get STARTTLS.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    d_->curl.setTls(d_->login.caFile);
    d_->curl.setLogin(d_->address.user.toUtf8(), d_->login.password);
    // libcurl connects, checks the certificate, logs in and leaves the connection to us.
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    const CURLcode code = curl_easy_perform(c);
    // Turns the commonest libcurl errors into reasons the user can act on; the others get a
    // general text with libcurl's detail.
    if (code != CURLE_OK) {
        const QString detail = d_->curl.errorText(code);
        switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            fail(QStringLiteral("the certificate of ") + d_->where() +
                 QStringLiteral(" is not trusted, so no password was sent (") + detail +
                 QStringLiteral("); for a server with a certificate of its own, name its CA file"));
        case CURLE_USE_SSL_FAILED:
            fail(d_->where() + QStringLiteral(" offers no STARTTLS, and mail is never read in the clear; "
                                              "use imaps:// if the server offers it"));
        case CURLE_LOGIN_DENIED:
            fail(d_->where() + QStringLiteral(" refused the user name or password (user ") + d_->address.user +
                 QLatin1Char(')'));
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            fail(QStringLiteral("cannot reach ") + d_->where() + QStringLiteral(": ") + detail);
        default: fail(QStringLiteral("cannot talk to ") + d_->where() + QStringLiteral(": ") + detail);
        }
    }

    static const QRegularExpression validity(QStringLiteral("^\\* OK \\[UIDVALIDITY (\\d+)\\]"));
    static const QRegularExpression exists(QStringLiteral("^\\* (\\d+) EXISTS"));
    FolderStatus status;
    bool sawValidity = false;
    const QByteArray name = encodeFolderName(d_->address.folder);
    // The handler returns true each time, so the answer is read to its tagged end. "* OK
    // [UIDVALIDITY 7]" sets 7 and "* 12 EXISTS" sets 12; other lines are passed over.
    d_->command("EXAMINE " + quoted(name), QStringLiteral("cannot open the folder ") + d_->address.folder,
                [&](Response &r) {
                    const QString line = QString::fromLatin1(r.text.constFirst());
                    QRegularExpressionMatch m = validity.match(line);
                    if (m.hasMatch()) {
                        status.uidValidity = m.captured(1).toUInt();
                        sawValidity = true;
                    }
                    m = exists.match(line);
                    if (m.hasMatch())
                        status.exists = m.captured(1).toUInt();
                    return true;
                });
    // toUInt yields 0 for a number beyond 32 bits, so such a value is refused like a missing one.
    if (!sawValidity || status.uidValidity == 0)
        fail(QStringLiteral("the server gave no UIDVALIDITY for the folder ") + d_->address.folder +
             QStringLiteral(", so new mail could not be told from old"));
    return status;
}

QList<quint32> ImapSession::uidsAfter(quint32 lastUid)
{
    QList<quint32> uids;
    // Widened to 64 bits before adding, because the highest 32-bit UID plus one would wrap round
    // to 0.
    d_->command("UID SEARCH UID " + QByteArray::number(quint64(lastUid) + 1) + ":*",
                QStringLiteral("cannot list the messages of ") + d_->address.folder, [&](Response &r) {
                    const QByteArray &line = r.text.constFirst();
                    if (!line.startsWith("* SEARCH"))
                        return true;
                    // mid(8) skips "* SEARCH". From " 121 125" the split gives an empty word,
                    // which toUInt rejects, then 121 and 125.
                    for (const QByteArray &word : line.mid(8).split(' ')) {
                        bool ok = false;
                        const quint32 uid = word.toUInt(&ok);
                        // "n:*" also names the last message when n lies beyond it.
                        if (ok && uid > lastUid)
                            uids.append(uid);
                    }
                    return true;
                });
    // The server may answer in any order and over several lines. sequenceSet needs ascending UIDs
    // to find runs, and the importer takes the last one as the highest.
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return uids;
}

bool ImapSession::fetch(const QList<quint32> &uids, const std::function<bool(quint32, QByteArray &&)> &got)
{
    static const QRegularExpression uidItem(QStringLiteral("[( ]UID (\\d+)[ )]"));
    // A FETCH without a sequence set would not be a valid command.
    if (uids.isEmpty())
        return true;
    // The UIDs still owed by the server; whatever is left when the command ends was not delivered.
    QList<quint32> missing = uids;
    bool stopped = false;
    d_->command("UID FETCH " + sequenceSet(uids) + " (UID BODY.PEEK[])",
                QStringLiteral("cannot fetch the messages of ") + d_->address.folder, [&](Response &r) {
                    if (!r.text.constFirst().contains(" FETCH ("))
                        return true;
                    quint32 uid = 0;
                    int body = -1;
                    // The UID may stand before or after the body, so every text part is searched;
                    // the added space lets a UID at the very end of a part match. The literal that
                    // follows text k has the same index k, which is how the body is found.
                    for (qsizetype k = 0; k < r.text.size(); ++k) {
                        const QRegularExpressionMatch m = uidItem.match(QString::fromLatin1(r.text.at(k) + ' '));
                        if (m.hasMatch())
                            uid = m.captured(1).toUInt();
                        if (k < r.literals.size() && r.text.at(k).contains("BODY[] {"))
                            body = static_cast<int>(k);
                    }
                    if (uid == 0 || !missing.contains(uid))
                        return true; // an answer about another message (a flag change seen by the server)
                    if (body < 0)
                        fail(QStringLiteral("the server will not give message UID ") + QString::number(uid) +
                             QStringLiteral(" of ") + d_->address.folder + QStringLiteral("; nothing was imported"));
                    // Removed before the hand-over, so a second answer for the same UID is passed
                    // over by the check above.
                    missing.removeOne(uid);
                    // The literal is handed over by move, which spares a copy of the message.
                    // Returning false makes command mark the connection broken, as the rest of the
                    // batch stays unread.
                    if (!got(uid, std::move(r.literals[body]))) {
                        stopped = true;
                        return false;
                    }
                    return true;
                });
    // Tested first, because after a stop some UIDs are usually still missing and would be reported
    // as a failure.
    if (stopped)
        return false;
    if (!missing.isEmpty())
        fail(QStringLiteral("the server did not give message UID ") + QString::number(missing.constFirst()) +
             QStringLiteral(" of ") + d_->address.folder + QStringLiteral("; nothing was imported"));
    return true;
}

void ImapSession::close()
{
    // LOGOUT makes sense only on a usable connection that has already carried a command.
    if (d_->broken || d_->tagNumber == 0)
        return;
    try {
        d_->command("LOGOUT", QString());
    } catch (const MailboxFailure &) {
    }
    // Later commands are refused, and a second close returns at once.
    d_->broken = true;
}

} // namespace mailbox
