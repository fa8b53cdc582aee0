#include "mailbox/ImportedMails.h"

#include <QList>

namespace mailbox {

namespace {
bool isDigestIdentity(const QByteArray &identity)
{
    return identity.startsWith("sha256:");
}
} // namespace

ImportedMails ImportedMails::parse(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && text.at(end) != '\r' && text.at(end) != '\n')
            ++end;
        if (end > at)
            lines.append(text.mid(at, end - at));
        at = end + (end + 1 < text.size() && text.at(end) == '\r' && text.at(end + 1) == '\n' ? 2 : 1);
    }
    ImportedMails mails;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.startsWith('\t'))
            continue; // a digest line without its ID line
        QSet<QByteArray> &known = mails.digests_[line];
        if (isDigestIdentity(line))
            continue;
        if (i + 1 < lines.size() && lines.at(i + 1).startsWith('\t'))
            known.insert(lines.at(++i).mid(1));
        else
            known.insert(QByteArray()); // an ID without a digest: any mail of it
    }
    return mails;
}

QByteArray ImportedMails::entry(const QByteArray &identity, const QByteArray &digest)
{
    QByteArray out = identity + "\r\n";
    if (!isDigestIdentity(identity))
        out += '\t' + digest + "\r\n";
    return out;
}

QByteArray ImportedMails::appended(const QByteArray &text, const QByteArray &entries)
{
    if (text.isEmpty() || text.endsWith('\n') || text.endsWith('\r'))
        return text + entries;
    return text + "\r\n" + entries;
}

ImportedMails::Seen ImportedMails::seen(const QByteArray &identity, const QByteArray &digest) const
{
    const auto it = digests_.constFind(identity);
    if (it == digests_.cend())
        return Seen::No;
    if (isDigestIdentity(identity) || it->contains(QByteArray()) || it->contains(digest))
        return Seen::Yes;
    return Seen::OtherUnderId;
}

void ImportedMails::add(const QByteArray &identity, const QByteArray &digest)
{
    QSet<QByteArray> &known = digests_[identity];
    if (!isDigestIdentity(identity))
        known.insert(digest);
}

} // namespace mailbox
