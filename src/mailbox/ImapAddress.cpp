/*
 * Parses mail server addresses into their parts, writes them back in one canonical form, and
 * converts folder names to and from the modified UTF-7 of IMAP. parseImapAddress splits the text
 * first and percent-decodes user and folder afterwards, so encoded separators stay part of the
 * names; account and text encode them again. The folder is kept as plain Unicode, and
 * encodeFolderName and decodeFolderName translate it for the protocol.
 */
#include "mailbox/ImapAddress.h"

#include <QStringDecoder>
#include <QUrl>

namespace mailbox {

namespace {

// %XX taken as a byte, everything else as its UTF-8; the whole must be UTF-8.
std::optional<QString> percentDecoded(const QString &text)
{
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) != '%') {
            bytes += utf8.at(i);
            continue;
        }
        bool ok = false;
        // Both digits must lie inside the text; for a "%4" at the end ok stays false and the whole
        // text is refused.
        const int value = i + 2 < utf8.size() ? utf8.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (!ok)
            return std::nullopt;
        bytes += static_cast<char>(value);
        i += 2;
    }
    // Stateless makes a UTF-8 sequence cut off at the end an error instead of input kept for a
    // later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

bool printable(char16_t c)
{
    return c >= 0x20 && c <= 0x7e;
}

} // namespace

QString ImapAddress::account() const
{
    // The host is held without brackets; an IPv6 address gets them back here, or its colons would
    // run into the port.
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return (implicitTls ? QStringLiteral("imaps://") : QStringLiteral("imap://")) +
           QString::fromLatin1(QUrl::toPercentEncoding(user)) + QLatin1Char('@') + h + QLatin1Char(':') +
           QString::number(port);
}

QString ImapAddress::text() const
{
    // The characters listed stay readable; '%' is not among them and is encoded, so that parsing
    // gives the same folder back.
    return account() + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(folder, "/.,&+"));
}

QByteArray ImapAddress::serverUrl() const
{
    // User and folder are left out of this form.
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return (implicitTls ? QByteArrayLiteral("imaps://") : QByteArrayLiteral("imap://")) + h.toUtf8() + ':' +
           QByteArray::number(port) + '/';
}

bool isImapAddress(const QString &text)
{
    // Looks at the scheme alone; parseImapAddress may still refuse the address.
    const QString t = text.trimmed();
    return t.startsWith(QStringLiteral("imap://"), Qt::CaseInsensitive) ||
           t.startsWith(QStringLiteral("imaps://"), Qt::CaseInsensitive);
}

std::optional<ImapAddress> parseImapAddress(const QString &input, QString &problem)
{
    const QString text = input.trimmed();
    ImapAddress a;
    QString rest;
    if (text.startsWith(QStringLiteral("imaps://"), Qt::CaseInsensitive)) {
        rest = text.mid(8);
    } else if (text.startsWith(QStringLiteral("imap://"), Qt::CaseInsensitive)) {
        a.implicitTls = false;
        a.port = 143;
        rest = text.mid(7);
    } else {
        problem = QStringLiteral("not a mail server address (imaps://USER@HOST/FOLDER)");
        return std::nullopt;
    }
    // The first slash ends the server part; later ones belong to the folder name.
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? rest : rest.left(slash);
    const QString folder = slash < 0 ? QString() : rest.mid(slash + 1);
    // The last '@' separates user and host, so "ann@x@host" gives the user "ann@x". Position 0
    // would be an empty user name and is refused with the missing one.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at <= 0) {
        problem = QStringLiteral("no user name in the address (imaps://USER@HOST/FOLDER)");
        return std::nullopt;
    }
    const QString userPart = authority.left(at);
    QString hostPart = authority.mid(at + 1);
    // Tested before decoding, so a user name may hold a colon written as "%3A". The message quotes
    // nothing of the address, which would repeat the password.
    if (userPart.contains(QLatin1Char(':'))) {
        problem = QStringLiteral("the address must not hold a password (user:password@); the password is asked "
                                 "for, or read from a password file");
        return std::nullopt;
    }
    const std::optional<QString> user = percentDecoded(userPart);
    if (!user || user->isEmpty()) {
        problem = QStringLiteral("bad user name in the address: ") + userPart;
        return std::nullopt;
    }
    a.user = *user;

    QString portText;
    if (hostPart.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPart.indexOf(QLatin1Char(']'));
        if (close < 0) {
            problem = QStringLiteral("no closing ] after the IPv6 address");
            return std::nullopt;
        }
        a.host = hostPart.mid(1, close - 1);
        const QString after = hostPart.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':'))) {
            problem = QStringLiteral("bad server name in the address: ") + hostPart;
            return std::nullopt;
        }
        portText = after.mid(1);
        // A colon with no port after it must fail, while an empty portText means that no port was
        // given and keeps the default. The "x" makes the port check below refuse it.
        if (after.startsWith(QLatin1Char(':')) && portText.isEmpty())
            portText = QStringLiteral("x");
    } else {
        // Without brackets the first colon starts the port, so a bare "::1" leaves an empty host
        // and is refused.
        const qsizetype colon = hostPart.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            portText = hostPart.mid(colon + 1);
            if (portText.isEmpty())
                portText = QStringLiteral("x");
            hostPart.truncate(colon);
        }
        a.host = hostPart;
    }
    // A colon can only get this far from a bracketed address, as other hosts were cut at theirs.
    static const QString hostLetters =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:_");
    bool hostOk = !a.host.isEmpty();
    for (const QChar c : a.host)
        hostOk = hostOk && hostLetters.contains(c);
    if (!hostOk) {
        problem = QStringLiteral("bad server name in the address: ") + (a.host.isEmpty() ? authority : a.host);
        return std::nullopt;
    }
    if (!portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        // toInt ignores leading blanks, hence the separate test that the first character is a
        // digit.
        if (!ok || port < 1 || port > 65535 || !portText.at(0).isDigit()) {
            problem = QStringLiteral("bad port in the address: ") + portText;
            return std::nullopt;
        }
        a.port = port;
    }
    const std::optional<QString> name = percentDecoded(folder);
    if (!name) {
        problem = QStringLiteral("bad percent-encoding in the folder name: ") + folder;
        return std::nullopt;
    }
    // Covers an address without a slash as well as one ending in it.
    a.folder = name->isEmpty() ? QStringLiteral("INBOX") : *name;
    // Checked on the decoded name, so a line break written as "%0D%0A" is caught too.
    for (const QChar c : a.folder) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            problem = QStringLiteral("the folder name holds a control character");
            return std::nullopt;
        }
    }
    return a;
}

// Printable ASCII stands for itself, '&' becomes "&-", and each unbroken run of other letters
// becomes one base64 piece between '&' and '-'. U+00E9 gives the bytes 00 E9 and so "&AOk-".
QByteArray encodeFolderName(const QString &name)
{
    QByteArray out;
    QByteArray run; // UTF-16BE of the letters waiting to be encoded
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        out += '&' + run.toBase64(QByteArray::OmitTrailingEquals).replace('/', ',') + '-';
        run.clear();
    };
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (printable(u)) {
            // The waiting run must go out before this character, or the order of the letters would
            // change.
            flush();
            out += u == '&' ? QByteArrayLiteral("&-") : QByteArray(1, static_cast<char>(u));
        } else {
            run += static_cast<char>(u >> 8);
            run += static_cast<char>(u & 0xff);
        }
    }
    // Writes a run that reaches the end of the name.
    flush();
    return out;
}

// Gives a name only when encodeFolderName would write exactly these bytes for it. "&AGE-" decodes
// to "a", which is encoded as plain "a", so it is refused.
std::optional<QString> decodeFolderName(const QByteArray &encoded)
{
    QString out;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (!printable(static_cast<unsigned char>(c)))
            return std::nullopt;
        if (c != '&') {
            out += QLatin1Char(c);
            continue;
        }
        const qsizetype end = encoded.indexOf('-', i + 1);
        if (end < 0)
            return std::nullopt;
        if (end == i + 1) {
            out += QLatin1Char('&');
            // Stops on the '-', which the loop's own step then passes.
            i = end;
            continue;
        }
        QByteArray b64 = encoded.mid(i + 1, end - i - 1);
        b64.replace(',', '/');
        const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
        // An odd number of bytes would leave half a UTF-16 unit, and the loop below reads them in
        // pairs, high byte first.
        if (!decoded || decoded.decoded.size() % 2 != 0 || decoded.decoded.isEmpty())
            return std::nullopt;
        for (qsizetype k = 0; k < decoded.decoded.size(); k += 2)
            out += QChar(static_cast<char16_t>((static_cast<unsigned char>(decoded.decoded.at(k)) << 8) |
                                               static_cast<unsigned char>(decoded.decoded.at(k + 1))));
        i = end;
    }
    // Only what an encoder writes: anything else (printable ASCII encoded, stray bits
    // after the last letter, a lone surrogate) would name a folder two ways.
    if (!QStringView(out).isValidUtf16() || encodeFolderName(out) != encoded)
        return std::nullopt;
    return out;
}

} // namespace mailbox
