/*
 * Splits the address a user types into its parts and builds from them the forms other code needs:
 * a text to show, a URL for libcurl and a path for server commands. ParseAddress stores the parts
 * decoded, the folder with a slash at both ends. The builders rely on that: they join host, folder
 * and file name without adding separators, and encode again where the result is a URL. Parsing
 * stops at the first problem found.
 */
#include "publish/Address.h"

#include <QUrl>

namespace publish {

namespace {

QString schemeOf(Address::Kind kind)
{
    switch (kind) {
    case Address::Kind::Sftp: return QStringLiteral("sftp");
    case Address::Kind::Ftps: return QStringLiteral("ftps");
    case Address::Kind::Ftp: return QStringLiteral("ftp");
    }
    return QString();
}

QString hostPart(const Address &a)
{
    // The colons of an IPv6 host would run into the port's, so it is bracketed: ::1 with port 2222
    // gives [::1]:2222.
    QString host = a.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + a.host + QLatin1Char(']') : a.host;
    if (a.port >= 0)
        host += QLatin1Char(':') + QString::number(a.port);
    return host;
}

QString encodedFolder(const QString &folder)
{
    // Slashes stay separators: "/my pages/" becomes "/my%20pages/".
    return QString::fromLatin1(QUrl::toPercentEncoding(folder, "/~"));
}

} // namespace

QString Address::text() const
{
    return schemeOf(kind) + QStringLiteral("://") + QString::fromLatin1(QUrl::toPercentEncoding(user)) +
           QLatin1Char('@') + hostPart(*this) + encodedFolder(folder);
}

QString Address::textWithoutUser() const
{
    return schemeOf(kind) + QStringLiteral("://") + hostPart(*this) + encodedFolder(folder);
}

QByteArray Address::curlUrl(const QString &name) const
{
    const QString scheme = kind == Kind::Sftp ? QStringLiteral("sftp") : QStringLiteral("ftp");
    // The name is encoded too, so that a "#" or "?" stays part of the path: a#b.html becomes
    // a%23b.html.
    return (scheme + QStringLiteral("://") + hostPart(*this) + encodedFolder(folder)).toLatin1() +
           QUrl::toPercentEncoding(name);
}

QString Address::commandPath(const QString &name) const
{
    if (kind == Kind::Sftp)
        return folder + name;
    // Folder "/pages/" and a.html give "pages/a.html"; folder "/" gives just "a.html".
    return folder.mid(1) + name;
}

AddressReading ParseAddress(const QString &text)
{
    AddressReading r;
    const QString trimmed = text.trimmed();
    // StrictMode makes a malformed address invalid, where the tolerant mode would try to repair
    // it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty()) {
        r.problem = QStringLiteral("no address given");
        return r;
    }
    if (!url.isValid()) {
        r.problem = QStringLiteral("not an address: ") + url.errorString();
        return r;
    }
    // Checked before anything else, so no later message can quote it.
    if (!url.password(QUrl::FullyDecoded).isEmpty() ||
        (trimmed.contains(QLatin1Char('@')) && trimmed.section(QLatin1Char('@'), 0, 0).count(QLatin1Char(':')) > 1)) {
        r.problem = QStringLiteral("the address holds a password; give it another way (a password file or the "
                                   "keyring), never in the address");
        return r;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("sftp"))
        r.address.kind = Address::Kind::Sftp;
    else if (scheme == QStringLiteral("ftps"))
        r.address.kind = Address::Kind::Ftps;
    else if (scheme == QStringLiteral("ftp"))
        r.address.kind = Address::Kind::Ftp;
    else {
        r.problem = QStringLiteral("the address must begin with sftp://, ftps:// or ftp://: ") +
                    url.toDisplayString(QUrl::RemoveUserInfo);
        return r;
    }
    r.address.user = url.userName(QUrl::FullyDecoded);
    r.address.host = url.host(QUrl::FullyDecoded).toLower();
    r.address.port = url.port(-1);
    if (r.address.host.isEmpty()) {
        r.problem = QStringLiteral("the address names no host: ") + url.toDisplayString(QUrl::RemoveUserInfo);
        return r;
    }
    if (r.address.user.isEmpty()) {
        r.problem = QStringLiteral("the address names no user (USER@HOST): ") + url.toDisplayString();
        return r;
    }
    if (url.hasQuery() || url.hasFragment()) {
        r.problem = QStringLiteral("the address may not have a query or a fragment: ") + url.toDisplayString();
        return r;
    }
    QString folder = url.path(QUrl::FullyDecoded);
    // An address without a path ends up with the folder "/", and "/pages" with "/pages/".
    if (!folder.startsWith(QLatin1Char('/')))
        folder.prepend(QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The folder goes into server commands, where a line break would end the command and a quote
    // mark would close a quoted path. The test is on the decoded text, so %0A and %22 are caught
    // too.
    if (folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r')) || folder.contains(QLatin1Char('"'))) {
        r.problem = QStringLiteral("the folder of the address holds a line break or a quote mark");
        return r;
    }
    r.address.folder = folder;
    return r;
}

} // namespace publish
