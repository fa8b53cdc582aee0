#pragma once
// Importing transcript mails from a mailbox into one new A file of the data directory.
//
// A message is a transcript mail when one of its header fields, written
// "Name: value" (value unfolded, encoded words decoded, as Windows-1250), equals the
// mail start line of the description, every character counted. Each is written as
// stage A to B reads a saved mail: the start line; one line for each later header
// line of the description (an empty one gives an empty line, any other the
// message's field of the name before its first colon, "Name: value", or the
// description's line itself when the message has no such field); then the message's
// text. A transcript mail that stage A to B would not read back as that one mail with
// its own date (see savedMail) is reported and not kept, so that it neither stops
// stage A to B in the middle of the file nor counts as imported. Damage the library
// finds in a part the text does not come from does not keep a mail back.
//
// The mails imported are remembered by Message-ID and digest (or the digest alone of
// a message without one) in kImportedMailsFile in the data directory (its format:
// ImportedMails.h), so each is imported once; a different mail under a Message-ID
// already imported is imported and named in the notes. The A file and the remembered
// list are written only when the whole mailbox has been read: a failure or a cancel
// leaves no file behind and changes nothing. The two are kept together through
// kImportJournalFile: it names the A file and the mails in it before the A file is
// kept, and goes when the list holds them, so that an import killed in between is
// completed by the next one (the A file's mails are added to the list, or, when the
// A file was never kept, forgotten) and no mail comes into two A files.
#include "common/Failure.h"
#include "joining/MailHeader.h"
#include "mailbox/MailboxReader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mailbox {

extern const QString kImportedMailsFile;
extern const QString kImportJournalFile;
// New A files are "A-mail-", a six-digit running number and ".txt", so that each
// import sorts after the earlier ones.
extern const QString kImportPrefix;

struct ImportResult {
    QString aFile;        // the new A file's name in the data directory; empty when none was written
    int imported = 0;     // transcript mails written to it
    int known = 0;        // transcript mails imported by an earlier run
    QStringList problems; // messages passed over: the mailbox, the position and the reason
    QStringList notes;    // mails imported with a remark: the mailbox, the position and the remark
    bool cancelled = false;
    std::optional<common::Failure> failure; // the mailbox or a file could not be read or written; nothing kept
    // One line for the user: what was imported, or why nothing was.
    QString summary(const QString &mailboxPath) const;
    // The summary, each problem and each note on a line of its own (lines separated by CR LF).
    QString report(const QString &mailboxPath) const;
};

// Called with the new A file's name just before it is kept, so that a caller can note
// it first (for a run that may be killed before it has joined the file). Throwing
// textfile::FileFailure keeps nothing.
using BeforeKeeping = std::function<void(const QString &aFile)>;

// Where the mails come from: the name the reports give it, the reading (every message
// in order to visit; MailboxFailure when the source cannot be read to its end), and
// what to record once the import has been kept (the new A file, if any, and the list
// of imported mails written); that step may throw textfile::FileFailure.
struct MailSource {
    QString name;
    std::function<ReadOutcome(const Visitor &, const ProgressCallback &)> read;
    std::function<void()> kept;
};

// An mbox file or a Maildir directory.
MailSource mailboxFile(const QString &path);

ImportResult importMails(const MailSource &source, const joining::MailHeader &header, const QString &dataDir,
                         const ProgressCallback &progress = {}, const BeforeKeeping &beforeKeeping = {});
ImportResult importMails(const QString &mailboxPath, const joining::MailHeader &header, const QString &dataDir,
                         const ProgressCallback &progress = {}, const BeforeKeeping &beforeKeeping = {});

// Completes an import that was killed between keeping its A file and writing the list
// of imported mails (importMails does this first). Throws textfile::FileFailure.
void completeInterruptedImport(const QString &dataDir);

// The first message of the mailbox whose text holds an utterance (a line ending with
// "<br>"), written as a mail program saves it: every header field "Name: value", an
// empty line, the text. Throws MailboxFailure when there is none or the mailbox
// cannot be read.
QByteArray firstTranscriptMail(const QString &mailboxPath);

// The text a transcript mail gets in the A file, lines ended by CR LF. Throws
// MailboxFailure when its text cannot be decoded, or when stage A to B would not read it back
// as this one mail with the date of its Date field (the description would not read
// its header, the field the date is read from is missing, a line of its text equals
// the mail start line). undecodable, when given, counts the bytes of the text its
// charset could not decode.
QByteArray savedMail(const Message &message, const joining::MailHeader &header, qsizetype *undecodable = nullptr);

} // namespace mailbox
