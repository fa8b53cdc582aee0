/*
 * Turns the text of the imported mails list into a lookup and mails back into its lines.
 * forEachEntry is the one reader of the format, used by parse for the list and by missing for new
 * entries. An identity starting with "sha256:" is itself the digest, so its set in digests_ stays
 * empty and the key alone counts; for a Message-ID the set tells which mails were imported.
 */
#include "mailbox/ImportedMails.h"

#include <QList>

namespace mailbox {

namespace {
bool isDigestIdentity(const QByteArray &identity)
{
    return identity.startsWith("sha256:");
}
} // namespace

namespace {

// Calls visit(identity, digest) for each entry of text; digest is empty for an
// identity line without its digest line.
template <typename Visit> void forEachEntry(const QByteArray &text, Visit visit)
{
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && text.at(end) != '\r' && text.at(end) != '\n')
            ++end;
        if (end > at)
            lines.append(text.mid(at, end - at));
        // CR LF is stepped over as one line end: in "a\r\nb" end is 1 and the next line starts at
        // 3. A lone CR or LF moves on by one.
        at = end + (end + 1 < text.size() && text.at(end) == '\r' && text.at(end + 1) == '\n' ? 2 : 1);
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.startsWith('\t'))
            continue; // a digest line without its ID line
        // The increment of i takes the digest line together with its ID.
        if (!isDigestIdentity(line) && i + 1 < lines.size() && lines.at(i + 1).startsWith('\t'))
            visit(line, lines.at(++i).mid(1));
        else
            visit(line, QByteArray());
    }
}

} // namespace

ImportedMails ImportedMails::parse(const QByteArray &text)
{
    ImportedMails mails;
    forEachEntry(text, [&](const QByteArray &identity, const QByteArray &digest) {
        // The lookup creates the key, which is all that a digest identity needs.
        QSet<QByteArray> &known = mails.digests_[identity];
        if (!isDigestIdentity(identity))
            known.insert(digest); // an ID without a digest (empty): any mail of it
    });
    return mails;
}

QByteArray ImportedMails::missing(const QByteArray &text, const QByteArray &entries)
{
    const ImportedMails known = parse(text);
    QByteArray out;
    forEachEntry(entries, [&](const QByteArray &identity, const QByteArray &digest) {
        // entry would add a bare tab line to a Message-ID that has no digest, so such an identity
        // is written alone.
        if (known.seen(identity, digest) != Seen::Yes)
            out += digest.isEmpty() ? identity + "\r\n" : entry(identity, digest);
    });
    return out;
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
    // An empty digest in the set stands for any mail of that ID, so it matches whatever digest is
    // asked for.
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
