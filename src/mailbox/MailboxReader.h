#pragma once
// Reading a mailbox with GMime: an mbox file (messages after "From " lines, as mail
// spools and Thunderbird's local folders keep them) or a Maildir directory (one
// message per file in cur/ and new/). The mailbox is opened for reading only; it is
// never changed, moved or locked.
//
// Messages come in the mailbox's order: the file's order for an mbox, the order of
// the Date fields for a Maildir (a message without a usable date comes after the
// dated ones; equal dates keep the order of the file names). A message the library
// cannot build is named in the outcome's problems (its position and the library's
// reason) and passed over; a message built despite damage carries that damage.
// A path that is neither a readable file nor a Maildir throws MailboxFailure.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace mailbox {

struct MailboxFailure {
    QString reason;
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
    // The Message-ID, or "sha256:" and the digest of the whole message without one.
    QByteArray identity() const;
    // The Date field as seconds since 1970 (UTC), nullopt without a usable one.
    std::optional<qint64> date() const;
    // What the library found damaged while building the message; empty when sound.
    const QStringList &damage() const;
    // The text of the text/html part, or of the text/plain part when there is no
    // html part, decoded to Windows-1250 (numeric character references for letters
    // it cannot hold), every line ended by CR LF. Attachments are passed over.
    // Returns nullopt with the reason when the part's charset is unknown.
    std::optional<QByteArray> text(QString &reason) const;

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
// mbox without its "From " line): nullptr, with the reason, when the library cannot
// build it. The bytes are copied; the message does not refer to them.
std::unique_ptr<Message> parseMessage(const QByteArray &bytes, QString &problem);

// A directory, or a file that begins as an mbox does ("From "); anything else is taken
// for a file of saved mails.
bool isMailbox(const QString &path);

ReadOutcome readMailbox(const QString &path, const Visitor &visit, const ProgressCallback &progress = {});

} // namespace mailbox
