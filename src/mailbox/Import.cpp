#include "mailbox/Import.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "joining/FileFormats.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace mailbox {

const QString kImportedMailsFile = QStringLiteral("Zorvik_ImportedMails.txt");
const QString kImportPrefix = QStringLiteral("A-mail-");

namespace {

using textfile::CRLF;

bool isTranscriptMail(const Message &message, const QByteArray &startLine)
{
    for (const Message::Field &f : message.fields()) {
        if (startLine.size() == f.name.size() + 2 + f.value.size() && startLine == f.name + ": " + f.value)
            return true;
    }
    return false;
}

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

QSet<QByteArray> rememberedMails(const QString &path)
{
    QSet<QByteArray> known;
    if (!textfile::exists(path))
        return known;
    for (const QByteArray &line : textfile::splitLines(textfile::readAll(path))) {
        if (!line.isEmpty())
            known.insert(line);
    }
    return known;
}

} // namespace

QByteArray savedMail(const Message &message, const joining::MailHeader &header, QString &problem)
{
    QByteArray out = header.HeaderLines.at(0) + CRLF;
    for (int j = 1; j < header.HeaderCount; ++j) {
        const QByteArray &line = header.HeaderLines.at(j);
        const qsizetype colon = line.indexOf(':');
        std::optional<QByteArray> value;
        if (colon > 0)
            value = message.field(line.left(colon));
        // The description's spelling of the name, so that its line still begins the field
        // (mail header names are not case-sensitive).
        out += (value ? line.left(colon) + ": " + *value : line) + CRLF;
    }
    const std::optional<QByteArray> text = message.text(problem);
    if (!text)
        return QByteArray();
    // The header as stage A to B will read it (a date may stand on the line after its key).
    const qsizetype firstLineEnd = text->indexOf(CRLF);
    const QList<QByteArray> head = textfile::splitLines(out + text->left(firstLineEnd < 0 ? 0 : firstLineEnd + 2));
    problem = joining::HeaderMatchProblem(header, joining::MatchMailHeader(header, head, 0));
    return problem.isEmpty() ? out + *text : QByteArray();
}

QString ImportResult::summary(const QString &mailboxPath) const
{
    if (!failure.isEmpty())
        return failure;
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
    return lines.join(QStringLiteral("\r\n"));
}

std::optional<QByteArray> firstTranscriptMail(const QString &mailboxPath, QString &problem)
{
    std::optional<QByteArray> found;
    try {
        readMailbox(mailboxPath, [&](const Message &message, const Position &) {
            QString reason;
            const std::optional<QByteArray> text = message.text(reason);
            if (!text || !text->contains(joining::kUtteranceEnd + CRLF))
                return true;
            QByteArray saved;
            for (const Message::Field &f : message.fields())
                saved += f.name + ": " + f.value + CRLF;
            found = saved + CRLF + *text;
            return false;
        });
    } catch (const MailboxFailure &failure) {
        problem = QStringLiteral("Cannot read mailbox ") + mailboxPath + QStringLiteral(": ") + failure.reason;
        return std::nullopt;
    }
    if (!found)
        problem = QStringLiteral("No transcript mail (no text with lines ending with <br>) in ") + mailboxPath;
    return found;
}

ImportResult importMails(const QString &mailboxPath, const joining::MailHeader &header, const QString &dataDir,
                         const ProgressCallback &progress)
{
    ImportResult result;
    const QDir data(dataDir);
    const QString rememberedPath = data.filePath(kImportedMailsFile);
    QSet<QByteArray> known;
    try {
        known = rememberedMails(rememberedPath);
    } catch (const textfile::FileFailure &failure) {
        result.failure = QStringLiteral("Cannot read ") + rememberedPath + QStringLiteral(": ") + failure.description;
        return result;
    }

    const QString name = nextImportName(dataDir);
    std::optional<textfile::ReplacingFile> aFile;
    QByteArray newIds;
    const QByteArray &startLine = header.HeaderLines.at(0);
    const auto visit = [&](const Message &message, const Position &position) {
        if (!isTranscriptMail(message, startLine))
            return true;
        const QByteArray id = message.identity();
        if (known.contains(id)) {
            ++result.known;
            return true;
        }
        QString problem;
        if (!message.damage().isEmpty())
            problem = message.damage().join(QStringLiteral("; "));
        QByteArray mail;
        if (problem.isEmpty())
            mail = savedMail(message, header, problem);
        if (!problem.isEmpty()) {
            result.problems.append(mailboxPath + QStringLiteral(", ") + position.text() + QStringLiteral(": ") +
                                   problem);
            return true;
        }
        if (!aFile)
            aFile.emplace(data.filePath(name));
        aFile->write(mail);
        known.insert(id);
        newIds += id + CRLF;
        ++result.imported;
        return true;
    };

    try {
        const ReadOutcome outcome = readMailbox(mailboxPath, visit, progress);
        for (const ReadProblem &p : outcome.problems)
            result.problems.append(mailboxPath + QStringLiteral(", ") + p.position.text() + QStringLiteral(": ") +
                                   p.reason);
        if (outcome.stopped) {
            result.cancelled = true;
            result.imported = 0;
            return result; // the uncommitted A file removes itself
        }
        if (!aFile)
            return result;
        aFile->commit();
    } catch (const MailboxFailure &failure) {
        result.failure = QStringLiteral("Cannot read mailbox ") + mailboxPath + QStringLiteral(": ") + failure.reason;
        result.imported = 0;
        return result;
    } catch (const textfile::FileFailure &failure) {
        result.failure =
            QStringLiteral("Cannot write ") + data.filePath(name) + QStringLiteral(": ") + failure.description;
        result.imported = 0;
        return result;
    }

    try {
        QByteArray remembered = textfile::exists(rememberedPath) ? textfile::readAll(rememberedPath) : QByteArray();
        if (!remembered.isEmpty() && !remembered.endsWith(CRLF))
            remembered += CRLF;
        textfile::replaceFile(rememberedPath, remembered + newIds);
    } catch (const textfile::FileFailure &failure) {
        // Without the list the mails would be imported again: keep nothing.
        try {
            textfile::removeFile(data.filePath(name));
        } catch (const textfile::FileFailure &) {
        }
        result.failure = QStringLiteral("Cannot write ") + rememberedPath + QStringLiteral(": ") + failure.description;
        result.imported = 0;
        return result;
    }
    result.aFile = name;
    return result;
}

} // namespace mailbox
