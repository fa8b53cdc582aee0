/*
 * Reads a mail source once, writes each transcript mail not imported before into one new A file
 * and adds those mails to the remembered list. importMails first finishes what a killed run left,
 * then loads the list into an ImportedMails that its visitor both asks and extends while the
 * source is read. savedMail builds the bytes of one mail, and misreading reads them back with the
 * joining code before they are accepted. On disk the order is journal, A file, list, journal
 * removed, and completeInterruptedImport depends on it to tell how far a run got.
 */
#include "mailbox/Import.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "joining/FileFormats.h"
#include "joining/MailHeader.h"
#include "mailbox/ImportedMails.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <optional>

namespace mailbox {

const QString kImportedMailsFile = QStringLiteral("Zorvik_ImportedMails.txt");
const QString kImportPrefix = QStringLiteral("A-mail-");
const QString kImportJournalFile = QStringLiteral("Zorvik_ImportJournal.txt");

namespace {

using textfile::CRLF;

bool isTranscriptMail(const Message &message, const QByteArray &startLine)
{
    for (const Message::Field &f : message.fields()) {
        // The lengths are compared first, so the joined bytes are built only for a field that
        // could match: a field "From" with a value of 10 bytes needs a start line of 4 + 2 + 10 =
        // 16 bytes.
        if (startLine.size() == f.name.size() + 2 + f.value.size() && startLine == f.name + ": " + f.value)
            return true;
    }
    return false;
}

// Goes on from the highest number present and does not fill gaps: with 000001 and 000003 in the
// directory the next name is A-mail-000004.txt, and with none it is A-mail-000001.txt. Hidden
// files and names in another letter case count too.
QString nextImportName(const QString &dataDir)
{
    static const QRegularExpression number(QStringLiteral("^A-mail-(\\d{6})\\.txt$"),
                                           QRegularExpression::CaseInsensitiveOption);
    int last = 0;
    const QStringList names =
        QDir(dataDir).entryList({kImportPrefix + QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = number.match(name);
        if (match.hasMatch())
            last = std::max(last, match.captured(1).toInt());
    }
    return kImportPrefix + QStringLiteral("%1.txt").arg(last + 1, 6, 10, QLatin1Char('0'));
}

// A missing list means that nothing was imported yet. A list that exists but cannot be read must
// throw instead, since taking it for empty would import every mail again.
ImportedMails rememberedMails(const QString &path)
{
    if (!textfile::exists(path))
        return {};
    return ImportedMails::parse(textfile::readAll(path));
}

QString quoted(const QByteArray &line)
{
    return QLatin1Char('"') + cp1250::toUnicode(line) + QLatin1Char('"');
}

QString stamp(const joining::MailDateTime &when)
{
    return when.date.toString(Qt::ISODate) + QLatin1Char(' ') + when.time.toString(QStringLiteral("HH:mm:ss"));
}

// What stage A to B would make of the saved mail, when that is not this one mail
// with its own date; empty when it reads right.
QString misreading(const Message &message, const joining::MailHeader &header, const QByteArray &saved)
{
    const QList<QByteArray> lines = textfile::splitLines(saved);
    const joining::HeaderMatch reading = joining::MatchMailHeader(header, lines, 0);
    if (reading.fault != joining::HeaderMatch::Fault::None)
        return joining::HeaderMatchProblem(header, reading);
    const QByteArray &startLine = header.HeaderLines.at(0);
    const qsizetype bodyStart = 1 + reading.linesRead;
    for (qsizetype i = bodyStart; i < lines.size(); ++i) {
        if (lines.at(i) == startLine)
            return QStringLiteral("line %1 of its text equals the mail start line %2, so it would be taken for "
                                  "the start of another mail")
                .arg(i - bodyStart + 1)
                .arg(quoted(startLine));
    }
    // The date stage A takes from the Date field must be the one the field means.
    const std::optional<joining::MailDateTime> written = message.writtenDate();
    // The dates are compared only when the description takes a date from a line named Date,
    // because a date read from another field may rightly differ. The search starts after the start
    // line. A mail whose Date field gives no date has nothing to compare and passes.
    const bool fromDateField =
        std::any_of(header.HeaderLines.cbegin() + 1, header.HeaderLines.cend(), [&](const QByteArray &l) {
            return joining::IsDateLine(header, l) && l.left(l.indexOf(':')).compare("Date", Qt::CaseInsensitive) == 0;
        });
    if (fromDateField && written && (reading.when.date != written->date || reading.when.time != written->time))
        return QStringLiteral("the description reads its date as %1, but its Date field says %2")
            .arg(stamp(reading.when), stamp(*written));
    return QString();
}

// Adds the entries (as ImportedMails::entry writes them) that the list of imported
// mails does not hold yet.
void rememberMails(const QString &rememberedPath, const QByteArray &entries)
{
    // The file is read again here and only missing entries are added, so a repeated call with the
    // same entries changes nothing. That lets completeInterruptedImport run after a kill at any
    // point around the writing of the list.
    const QByteArray remembered = textfile::exists(rememberedPath) ? textfile::readAll(rememberedPath) : QByteArray();
    const QByteArray added = ImportedMails::missing(remembered, entries);
    if (!added.isEmpty())
        textfile::replaceFile(rememberedPath, ImportedMails::appended(remembered, added));
}

// What the source records once the import is kept. When that fails, the mails
// are fetched again next time and the list of imported mails passes them over.
ImportResult keep(const MailSource &source, ImportResult result)
{
    // A source need not record anything; mailboxFile leaves this step unset.
    if (!source.kept)
        return result;
    try {
        source.kept();
    } catch (const textfile::FileFailure &failure) {
        // This goes to problems and not to failure, because what was imported is already kept and
        // must still be reported as such.
        result.problems.append(source.name + QStringLiteral(": cannot record how far it was read: ") +
                               failure.description);
    }
    return result;
}

} // namespace

void completeInterruptedImport(const QString &dataDir)
{
    const QDir data(dataDir);
    const QString journalPath = data.filePath(kImportJournalFile);
    if (!textfile::exists(journalPath))
        return;
    const QByteArray journal = textfile::readAll(journalPath);
    // The journal's first line is the A file's name, the others the entries of the
    // mails in it.
    const qsizetype nameEnd = journal.indexOf(CRLF);
    // With A-mail-000004.txt as the first line, nameEnd is 17 and the entries begin at 19. A
    // journal without any CR LF is all name and has no entries.
    const QString aFile = cp1250::toUnicode(nameEnd < 0 ? journal : journal.left(nameEnd));
    // Whether the A file exists decides the case. It is committed after the journal and before the
    // list, so a journal without its A file tells of mails that were never kept; listing them
    // would make later imports pass them over. A name with a slash is not accepted, as the A file
    // lies directly in the data directory.
    if (!aFile.isEmpty() && !aFile.contains(QLatin1Char('/')) && textfile::isFile(data.filePath(aFile)))
        rememberMails(data.filePath(kImportedMailsFile), nameEnd < 0 ? QByteArray() : journal.mid(nameEnd + 2));
    // The journal goes last: a kill before this line only makes the next run do the same work
    // again.
    textfile::removeFile(journalPath);
}

QByteArray savedMail(const Message &message, const joining::MailHeader &header, qsizetype *undecodable)
{
    // The header is written in the order of the description's lines, whatever the order of the
    // fields in the message, and fields the description does not name are left out.
    QByteArray out = header.HeaderLines.at(0) + CRLF;
    for (int j = 1; j < header.HeaderCount; ++j) {
        const QByteArray &line = header.HeaderLines.at(j);
        const qsizetype colon = line.indexOf(':');
        std::optional<QByteArray> value;
        // A line that is empty, has no colon or starts with one names no field; it keeps value
        // unset and is copied as it stands.
        if (colon > 0)
            value = message.field(line.left(colon));
        if (!value && colon > 0 && joining::IsDateLine(header, line)) {
            // The description's own line would send stage A to the next line for the date.
            throw MailboxFailure{QStringLiteral("the mail has no ") + cp1250::toUnicode(line.left(colon)) +
                                 QStringLiteral(" field, which its date is read from")};
        }
        // The description's spelling of the name, so that its line still begins the field
        // (mail header names are not case-sensitive).
        out += (value ? line.left(colon) + ": " + *value : line) + CRLF;
    }
    // No empty line is put in here: one stands between header and text only when the description
    // has it as a header line.
    out += message.text(undecodable);
    // The check needs the finished bytes, text included, since a line of the text can be what
    // makes the mail read wrongly.
    const QString problem = misreading(message, header, out);
    if (!problem.isEmpty())
        throw MailboxFailure{problem};
    return out;
}

QString ImportResult::summary(const QString &mailboxPath) const
{
    // Failure and cancel are tested before the name, because aFile is empty after them as well and
    // they would otherwise be told as "No new mail".
    if (failure)
        return failure->text();
    if (cancelled)
        return QStringLiteral("Import cancelled; nothing was kept");
    if (aFile.isEmpty())
        return QStringLiteral("No new mail in ") + mailboxPath;
    return QString::number(imported) +
           (imported == 1 ? QStringLiteral(" new mail from ") : QStringLiteral(" new mails from ")) + mailboxPath +
           QStringLiteral(" in ") + aFile;
}

QString ImportResult::report(const QString &mailboxPath) const
{
    QStringList lines{summary(mailboxPath)};
    lines += problems;
    lines += notes;
    return lines.join(QStringLiteral("\r\n"));
}

// Goes by an utterance end in the text and not by the mail start line, as isTranscriptMail does,
// so it needs no description and can supply the sample mail from which one is made.
QByteArray firstTranscriptMail(const QString &mailboxPath)
{
    std::optional<QByteArray> found;
    try {
        readMailbox(mailboxPath, [&](const Message &message, const Position &) {
            std::optional<QByteArray> text;
            try {
                text = message.text();
            } catch (const MailboxFailure &) {
                return true; // a mail whose text cannot be read is no transcript mail to show
            }
            if (!text->contains(joining::kUtteranceEnd + CRLF))
                return true;
            QByteArray saved;
            for (const Message::Field &f : message.fields())
                saved += f.name + ": " + f.value + CRLF;
            found = saved + CRLF + *text;
            // False ends the reading, so the first match stays in found.
            return false;
        });
    } catch (const MailboxFailure &failure) {
        throw MailboxFailure(failure.as(QStringLiteral("Cannot read mailbox"), mailboxPath));
    }
    if (!found)
        throw MailboxFailure{QStringLiteral("No transcript mail (no text with lines ending with <br>) in ") +
                             mailboxPath};
    return *found;
}

// The reader holds its own copy of the path, as it is called after this function has returned.
// With kept unset, the list of imported mails alone tells old mails from new ones.
MailSource mailboxFile(const QString &path)
{
    MailSource source;
    source.name = path;
    source.read = [path](const Visitor &visit, const ProgressCallback &progress) {
        return readMailbox(path, visit, progress);
    };
    return source;
}

ImportResult importMails(const QString &mailboxPath, const joining::MailHeader &header, const QString &dataDir,
                         const ProgressCallback &progress, const BeforeKeeping &beforeKeeping)
{
    return importMails(mailboxFile(mailboxPath), header, dataDir, progress, beforeKeeping);
}

ImportResult importMails(const MailSource &source, const joining::MailHeader &header, const QString &dataDir,
                         const ProgressCallback &progress, const BeforeKeeping &beforeKeeping)
{
    const QString &mailboxPath = source.name;
    ImportResult result;
    const QDir data(dataDir);
    const QString rememberedPath = data.filePath(kImportedMailsFile);
    const QString journalPath = data.filePath(kImportJournalFile);
    ImportedMails known;
    // This must come before the list is loaded: the mails of an interrupted import would otherwise
    // be absent from known and go into a second A file.
    try {
        completeInterruptedImport(dataDir);
    } catch (const textfile::FileFailure &failure) {
        result.failure = failure.as(QStringLiteral("Cannot complete the interrupted import in"), journalPath);
        return result;
    }
    try {
        known = rememberedMails(rememberedPath);
    } catch (const textfile::FileFailure &failure) {
        result.failure = failure.as(QStringLiteral("Cannot read"), rememberedPath);
        return result;
    }

    const QString name = nextImportName(dataDir);
    // Opened by the first mail that is really written, so a run without new mails creates no A
    // file.
    std::optional<textfile::ReplacingFile> aFile;
    // The same entries go into the journal and then into the list, so completing an interrupted
    // import adds just what this run would have added.
    QByteArray newEntries;
    const QByteArray &startLine = header.HeaderLines.at(0);
    const auto where = [&](const Position &position) {
        return mailboxPath + QStringLiteral(", ") + position.text() + QStringLiteral(": ");
    };
    // Every path returns true, so a mail that is skipped, known or faulty does not end the
    // reading; a stop comes from the source or the progress callback.
    const auto visit = [&](const Message &message, const Position &position) {
        if (!isTranscriptMail(message, startLine))
            return true;
        const QByteArray id = message.identity();
        const QByteArray digest = message.digest();
        const ImportedMails::Seen seen = known.seen(id, digest);
        if (seen == ImportedMails::Seen::Yes) {
            ++result.known;
            return true;
        }
        // The two are equal for a mail without a Message-ID, whose digest serves as its identity.
        if (seen == ImportedMails::Seen::No && id == digest) {
            // Remembered by an earlier release under the digest it took then.
            const QByteArray former = message.formerIdentity();
            if (!former.isEmpty() && known.contains(former)) {
                ++result.known;
                return true;
            }
        }
        qsizetype undecodable = 0;
        QByteArray mail;
        try {
            // Built before the A file is opened, so a faulty mail leaves nothing in it. Such a
            // mail is not added to known or newEntries either, and a later import that meets it
            // tries it again.
            mail = savedMail(message, header, &undecodable);
        } catch (const MailboxFailure &problem) {
            // This one mail is passed over; the reading goes on.
            result.problems.append(where(position) + problem.description);
            return true;
        }
        if (!aFile)
            aFile.emplace(data.filePath(name));
        aFile->write(mail);
        // Added at once, so that a second copy of the mail further on in the same source is found:
        // a mail that occurs twice gives imported 1 and known 1.
        known.add(id, digest);
        newEntries += ImportedMails::entry(id, digest);
        ++result.imported;
        if (seen == ImportedMails::Seen::OtherUnderId)
            result.notes.append(where(position) +
                                QStringLiteral("imported, although a different mail with its "
                                               "Message-ID <") +
                                cp1250::toUnicode(id) + QStringLiteral("> was imported before"));
        if (undecodable > 0)
            result.notes.append(where(position) + QStringLiteral("imported; %1 byte(s) of its text that its charset "
                                                                 "cannot decode written as &#65533;")
                                                      .arg(undecodable));
        return true;
    };

    try {
        const ReadOutcome outcome = source.read(visit, progress);
        for (const ReadProblem &p : outcome.problems)
            result.problems.append(mailboxPath + QStringLiteral(", ") + p.position.text() + QStringLiteral(": ") +
                                   p.reason);
        if (outcome.stopped) {
            result.cancelled = true;
            // The count was raised while mails were being written to a file that is now dropped.
            result.imported = 0;
            return result; // the uncommitted A file removes itself
        }
        // Without new mails there is nothing to journal or list, but the source may still record
        // how far it was read.
        if (!aFile)
            return keep(source, result);
        // The journal must be written before the commit: a kill after a commit without it would
        // leave an A file whose mails are not listed, to be imported again. beforeKeeping runs
        // between the two, while a FileFailure it throws can still drop the whole import.
        textfile::replaceFile(journalPath, cp1250::fromUnicode(name) + CRLF + newEntries);
        if (beforeKeeping)
            beforeKeeping(name);
        aFile->commit();
    } catch (const MailboxFailure &failure) {
        result.failure = failure.as(QStringLiteral("Cannot read mailbox"), mailboxPath);
        result.imported = 0;
        return result;
    } catch (const textfile::FileFailure &failure) {
        result.failure = failure.as(QStringLiteral("Cannot write"), data.filePath(name));
        result.imported = 0;
        // If the A file is there in spite of the failure, the journal stays so that the next
        // import lists its mails. Otherwise it is removed; should that fail too,
        // completeInterruptedImport finds no A file and forgets the entries.
        if (textfile::exists(journalPath) && !textfile::isFile(data.filePath(name))) {
            try {
                textfile::removeFile(journalPath);
            } catch (const textfile::FileFailure &) {
            }
        }
        return result;
    }

    try {
        rememberMails(rememberedPath, newEntries);
    } catch (const textfile::FileFailure &failure) {
        // Without the list the mails would be imported again: keep nothing.
        try {
            // The A file goes first. If it cannot be removed, the journal is left as well, and the
            // next import adds the mails of that file to the list.
            textfile::removeFile(data.filePath(name));
            textfile::removeFile(journalPath);
        } catch (const textfile::FileFailure &) {
        }
        result.failure = failure.as(QStringLiteral("Cannot write"), rememberedPath);
        result.imported = 0;
        return result;
    }
    try {
        textfile::removeFile(journalPath);
    } catch (const textfile::FileFailure &) {
        // Left, it only makes the next import check that these mails are listed.
    }
    // Set only here, so a name in the result means that both the A file and the list have been
    // written.
    result.aFile = name;
    return keep(source, result);
}

} // namespace mailbox
