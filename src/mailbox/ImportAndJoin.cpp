/*
 * Runs one import for the joining stages and puts together the A files they are to take. The
 * header description and the note of pending files are loaded first; importMails then calls back
 * to note the new file before keeping it. Files left by earlier runs stay in the result even when
 * the import fails or finds nothing.
 */
#include "mailbox/ImportAndJoin.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "frame/Reports.h"
#include "joining/FileFormats.h"
#include "joining/MailHeader.h"
#include "joining/PendingJoin.h"

#include <QDir>

namespace mailbox {

QByteArray ImportForJoining::listText() const
{
    QList<QByteArray> lines;
    // Numbers start at 1, as the lines already added are counted before each append.
    for (const QString &name : aFiles)
        lines.append(joining::ListLine(lines.size() + 1, cp1250::fromUnicode(name)));
    return lines.join(textfile::CRLF);
}

ImportForJoining importForJoining(Module1 &m, Platform &platform, const MailSource &source,
                                  const ProgressCallback &progress)
{
    ImportForJoining out;
    joining::MailHeader header;
    joining::LoadMailHeader(m, platform, header);
    if (header.HeaderCount == 0) {
        out.headerProblem = true;
        return out;
    }

    joining::PendingJoin pending;
    try {
        pending = joining::PendingJoin::load();
    } catch (const textfile::FileFailure &failure) {
        out.import.failure = failure.as(QStringLiteral("Cannot read"), QLatin1String(joining::kPendingJoinFile));
        frame::WriteLog(m, platform, cp1250::fromUnicode(out.import.report(source.name)));
        return out;
    }
    // Taken before the import, because note adds the new file to pending; read later, it would
    // name that file as left over and list it twice.
    out.unjoined = pending.aFiles();

    // The new file is one to join before it exists: a run killed after keeping it
    // still finds it noted.
    const BeforeKeeping note = [&pending](const QString &aFile) {
        // A FileFailure thrown in here makes importMails drop the new A file.
        pending.addAFile(aFile);
        pending.save();
    };
    out.import = importMails(source, header, QDir::currentPath(), progress, note);
    frame::WriteLog(m, platform, cp1250::fromUnicode(out.import.report(source.name)));

    out.aFiles = out.unjoined;
    if (!out.import.failure && !out.import.aFile.isEmpty())
        out.aFiles.append(out.import.aFile);
    if (!out.unjoined.isEmpty()) {
        QByteArray log;
        for (const QString &name : std::as_const(out.unjoined))
            log += "=! Imported earlier and not yet joined (an interrupted run), joined now: " +
                   cp1250::fromUnicode(name) + textfile::CRLF;
        frame::WriteLog(m, platform, log);
    }
    return out;
}

} // namespace mailbox
