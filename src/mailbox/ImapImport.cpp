/*
 * Builds a MailSource for a server folder from two closures that share one mark. The read closure
 * connects, finds where new mail begins, fetches it in batches and passes each parsed message to
 * the visitor; a run that reaches its end sets the mark. The kept closure then writes the mark to
 * the data directory, and does nothing while no read has finished. The connection test takes the
 * same first steps but fetches and records nothing.
 */
#include "mailbox/ImapImport.h"

#include "common/TextFile.h"
#include "mailbox/FolderMarks.h"

#include <memory>

namespace mailbox {

namespace {

FolderMarks marksOf(const QString &dataDir)
{
    try {
        return readFolderMarks(dataDir);
    } catch (const textfile::FileFailure &failure) {
        // testConnection catches MailboxFailure alone, so an untranslated file error would escape
        // it.
        throw MailboxFailure{QStringLiteral("cannot read ") + kFolderMarksFile + QStringLiteral(": ") +
                             failure.description};
    }
}

// Where the folder's new mail begins: after the recorded UID when the folder is
// still the one recorded.
quint32 lastUidOf(const FolderMarks &marks, const QString &key, quint32 uidValidity)
{
    // With UID 120 recorded under UIDVALIDITY 7, a server reporting 7 gives 120; one reporting 8
    // gives 0, which means from the first message.
    const auto it = marks.constFind(key);
    return it != marks.cend() && it->uidValidity == uidValidity ? it->lastUid : 0;
}

} // namespace

MailSource imapFolder(const ImapAddress &address, const ImapLogin &login, const QString &dataDir)
{
    // Shared, because both closures outlive this call and kept must see what read stored.
    auto reached = std::make_shared<std::optional<FolderMark>>();
    MailSource source;
    source.name = address.text();
    source.read = [address, login, dataDir, reached](const Visitor &visit, const ProgressCallback &progress) {
        ReadOutcome outcome;
        // Read before connecting, so an unreadable record ends the run before the server is
        // contacted.
        const FolderMarks marks = marksOf(dataDir);
        ImapSession session(address, login);
        const FolderStatus status = session.open();
        const quint32 last = lastUidOf(marks, address.text(), status.uidValidity);
        const QList<quint32> uids = status.exists == 0 ? QList<quint32>() : session.uidsAfter(last);
        const qint64 total = uids.size();
        qint64 done = 0;
        if (progress && !progress(0, total)) {
            outcome.stopped = true;
            return outcome;
        }
        // 450 UIDs make three fetches, of 200, 200 and 50.
        for (qsizetype from = 0; from < uids.size() && !outcome.stopped; from += kFetchBatch) {
            const bool whole = session.fetch(uids.mid(from, kFetchBatch), [&](quint32 uid, QByteArray &&bytes) {
                // Counts unparsable messages too, so a full run ends with done equal to total.
                ++done;
                Position position;
                position.number = static_cast<int>(done);
                position.file = QStringLiteral("UID ") + QString::number(uid);
                std::unique_ptr<Message> message;
                try {
                    message = parseMessage(bytes);
                } catch (const MailboxFailure &problem) {
                    outcome.problems.append(ReadProblem{position, problem.description});
                }
                // The session's response still holds these bytes; letting go here avoids keeping
                // them beside the parsed message during the visit.
                bytes = QByteArray();
                if (message && !visit(*message, position))
                    outcome.stopped = true;
                if (!outcome.stopped && progress && !progress(done, total))
                    outcome.stopped = true;
                return !outcome.stopped;
            });
            if (!whole)
                outcome.stopped = true;
        }
        if (outcome.stopped)
            return outcome;
        // Reached only when every batch came whole. The UIDs ascend, so the last is the highest:
        // after 120, new UIDs 121 and 125 record 125, and no new mail keeps 120.
        session.close();
        *reached = FolderMark{status.uidValidity, uids.isEmpty() ? last : uids.constLast()};
        return outcome;
    };
    source.kept = [address, dataDir, reached] {
        if (!*reached)
            return;
        // Read afresh, so marks written for other folders since the read began are not overwritten
        // with old ones.
        FolderMarks marks = readFolderMarks(dataDir);
        if (marks.value(address.text()) == **reached)
            return;
        marks.insert(address.text(), **reached);
        writeFolderMarks(dataDir, marks);
    };
    return source;
}

MailSource mailSource(const QString &mailbox, const ImapLogin &login, const QString &dataDir)
{
    if (!isImapAddress(mailbox))
        return mailboxFile(mailbox);
    QString problem;
    const std::optional<ImapAddress> address = parseImapAddress(mailbox, problem);
    if (!address)
        throw MailboxFailure{problem};
    // The closures hold the canonical address as the mark's key, so renaming the source leaves the
    // record alone.
    MailSource source = imapFolder(*address, login, dataDir);
    source.name = mailbox.trimmed(); // the reports name it as the user wrote it
    return source;
}

ConnectionTest testConnection(const ImapAddress &address, const ImapLogin &login, const QString &dataDir)
{
    ConnectionTest test;
    try {
        const FolderMarks marks = marksOf(dataDir);
        ImapSession session(address, login);
        const FolderStatus status = session.open();
        const quint32 last = lastUidOf(marks, address.text(), status.uidValidity);
        const qsizetype fresh = status.exists == 0 ? 0 : session.uidsAfter(last).size();
        session.close();
        test.ok = true;
        test.text = QString::number(status.exists) +
                    (status.exists == 1 ? QStringLiteral(" mail in ") : QStringLiteral(" mails in ")) + address.folder +
                    QStringLiteral(", ") + QString::number(fresh) + QStringLiteral(" of them not read here before");
    } catch (const MailboxFailure &failure) {
        test.text = failure.description;
    }
    return test;
}

} // namespace mailbox
