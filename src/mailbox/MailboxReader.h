#pragma once
// Reading a mailbox with GMime: an mbox file (messages after "From " lines, as mail
// spools and Thunderbird's local folders keep them) or a Maildir directory (one
// message per file in cur/ and new/). The mailbox is opened for reading only; it is
// never changed, moved or written, and no lock file is made.
//
// An mbox is cut at its "From " lines (MboxSplitter) and each message is parsed on
// its own, so a damaged message is named in the outcome's problems and passed over,
// and the reading goes on to the end. While it reads, the reader holds a shared
// fcntl lock on the mbox, as mail programs do, after waiting briefly for a delivery
// that holds the fcntl lock or the dot-lock "<mbox>.lock"; a dot-lock older than
// five minutes is taken for one left behind. The last message, when the file changed
// during the read, may still be growing: it is named in the problems and left for
// the next reading.
//
// A message is built in two steps: its header when it is read, its body only when
// its text is asked for, so that mail that is no transcript costs little whatever
// it holds. A header of more than kMaxHeaderLines lines, or a body of more than
// kMaxMimeParts part boundaries, is not built: such a message is named in the
// problems (or its text gives the reason).
//
// Messages come in the mailbox's order: the file's order for an mbox, the order of
// the Date fields for a Maildir (a message without a usable date comes after the
// dated ones; equal dates keep the order of the file names). Only regular files are
// opened: a FIFO, a device or a link to one (a mailbox path, a Maildir entry) is
// refused before it is opened. A path that is neither a readable file nor a Maildir
// throws MailboxFailure.
#include "joining/MailDate.h"

#include "common/Failure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace mailbox {

constexpr int kMaxHeaderLines = 10000;
constexpr int kMaxMimeParts = 10000;

// A mailbox or message that cannot be read; the description says why.
struct MailboxFailure : common::Failure {
    using Failure::Failure;
    explicit MailboxFailure(const Failure &failure) : Failure(failure) {}
};

// Where a message lies: its number (from 1) and its byte offset in an mbox, or its
// file inside a Maildir.
struct Position {
    int number = 0;
    qint64 offset = -1;
    QString file;
    QString text() const;
};

class Message {
public:
    struct Field {
        QByteArray name;  // as the message writes it
        QByteArray value; // unfolded, encoded words decoded, as Windows-1250
    };
    struct Impl;
    explicit Message(std::unique_ptr<Impl> impl);
    ~Message();
    Message(const Message &) = delete;
    Message &operator=(const Message &) = delete;

    const QList<Field> &fields() const;
    // The first field of that name (ASCII letter case ignored, as mail header names are).
    std::optional<QByteArray> field(const QByteArray &name) const;
    // The Message-ID, or the digest() of a message without one.
    QByteArray identity() const;
    // "sha256:" and the digest of what makes the mail: its Date field as written and
    // its body, line ends counted as LF, without the line ends at its end. A mail
    // program's status fields and an mbox's separator do not change it.
    QByteArray digest() const;
    // The identity an earlier release gave a mail without a Message-ID (the digest of
    // the whole message as the library writes it); empty for a mail with one.
    QByteArray formerIdentity() const;
    // The Date field as seconds since 1970 (UTC), nullopt without a usable one.
    std::optional<qint64> date() const;
    // The Date field's date and time as written, its time zone not applied.
    std::optional<joining::MailDateTime> writtenDate() const;
    // What the library found damaged while building the whole message; empty when
    // sound. Builds the body.
    const QStringList &damage() const;
    // The text of the text/html part, or of the text/plain part when there is no
    // html part (a part whose Content-Type cannot be read counts as text/plain),
    // decoded to Windows-1250 (numeric character references for letters it cannot
    // hold, "&#65533;" for each byte the charset cannot decode, counted in
    // undecodable), every line ended by CR LF. Of an html part that is a whole
    // document only the content of its body element is given. Attachments are passed
    // over. Throws MailboxFailure with the reason when the part's charset is unknown,
    // or when no text part is found in a body the library found damaged.
    QByteArray text(qsizetype *undecodable = nullptr) const;

private:
    std::unique_ptr<Impl> d_;
};

struct ReadProblem {
    Position position;
    QString reason;
};

struct ReadOutcome {
    QList<ReadProblem> problems;
    bool stopped = false; // the visitor or the progress callback asked to stop
};

// visit returns false to stop reading. progress, when given, is called now and then
// with the work done and the whole work, and returns false to stop.
using Visitor = std::function<bool(const Message &, const Position &)>;
using ProgressCallback = std::function<bool(qint64 done, qint64 total)>;

// One message from its own bytes (a message fetched from a server, or cut from an
// mbox without its "From " line). Throws MailboxFailure with the reason when the
// library cannot build it or it has no header field. The bytes are shared, not changed.
std::unique_ptr<Message> parseMessage(const QByteArray &bytes);

// A directory, or a file that begins as an mbox does ("From ", after blank lines if
// any); anything else is taken for a file of saved mails. What is neither a regular
// file nor a directory counts as a mailbox, so that reading it refuses it.
bool isMailbox(const QString &path);

ReadOutcome readMailbox(const QString &path, const Visitor &visit, const ProgressCallback &progress = {});

} // namespace mailbox
