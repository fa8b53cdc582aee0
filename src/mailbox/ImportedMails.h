#pragma once
// The list of imported mails (kImportedMailsFile in the data directory), reader and
// writer side by side.
//
// The file is Windows-1250 text; its lines end with CR LF when written, and are read
// with CR LF, a lone LF or a lone CR, so that a copy an editor or another machine
// saved with other line ends reads the same. Empty lines are passed over.
//   <identity>           a mail imported: its Message-ID (without the angle
//                        brackets), or "sha256:" and the digest of a mail without one
//   TAB sha256:<digest>  right after an identity line that is a Message-ID: the
//                        digest of the mail imported under that ID
// A Message-ID line without a digest line (as earlier releases wrote the list)
// stands for every mail of that ID. A reader that takes every line for an identity
// (the earlier releases) still finds every mail: the digest lines are identities no
// mail has.
#include <QByteArray>
#include <QHash>
#include <QSet>

namespace mailbox {

class ImportedMails {
public:
    enum class Seen {
        No,           // neither the ID nor the digest is known
        Yes,          // this very mail was imported
        OtherUnderId, // the ID is known, for another mail
    };
    static ImportedMails parse(const QByteArray &text);
    // The lines for one mail, each ended by CR LF.
    static QByteArray entry(const QByteArray &identity, const QByteArray &digest);
    // The file's text with entries added: a last line without its line end is ended first.
    static QByteArray appended(const QByteArray &text, const QByteArray &entries);
    // The entries that the list text does not hold yet.
    static QByteArray missing(const QByteArray &text, const QByteArray &entries);

    Seen seen(const QByteArray &identity, const QByteArray &digest) const;
    bool contains(const QByteArray &identity) const { return digests_.contains(identity); }
    void add(const QByteArray &identity, const QByteArray &digest);

private:
    // identity -> digests of the mails imported under it; an empty one: any mail of it
    QHash<QByteArray, QSet<QByteArray>> digests_;
};

} // namespace mailbox
