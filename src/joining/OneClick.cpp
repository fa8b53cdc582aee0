#include "joining/OneClick.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "frame/Reports.h"
#include "joining/FileList.h"
#include "joining/PendingJoin.h"

#include <optional>

namespace joining {

namespace {

// The A files a list names (those that exist), as stage A to B will take them.
QList<QByteArray> listedAFiles(Module1 &m, const QByteArray &list)
{
    StageIO scratch;
    scratch.text = list;
    QList<QByteArray> names;
    const QByteArray kept = m.TextBuffer;
    GetFileList(m, "A-", scratch, names);
    m.TextBuffer = kept;
    return names;
}

// A failure to keep the record stops nothing that the stages do: the mails are in
// their A files either way. It is logged, so that a second page of the same lines
// after a later rerun can be explained.
void logRecordFailure(Module1 &m, Platform &platform, const textfile::FileFailure &failure)
{
    frame::WriteLog(m, platform,
                    "=! Cannot keep " + QByteArray(kPendingJoinFile) + ": " + cp1250::fromUnicode(failure.description) +
                        textfile::CRLF);
}

// The pages an interrupted run began over files this run joins again are written
// anew by it; left, they would stand beside the new ones.
void removeInterruptedPages(Module1 &m, Platform &platform, PendingJoin &record)
{
    QByteArray log;
    for (const QString &page : record.pages()) {
        if (!textfile::isFile(page))
            continue;
        try {
            textfile::removeFile(page);
            log += "=! Begun by an interrupted run, written again: " + cp1250::fromUnicode(page) + textfile::CRLF;
        } catch (const textfile::FileFailure &failure) {
            log += "=! Begun by an interrupted run: " + cp1250::fromUnicode(page) + " (" +
                   cp1250::fromUnicode(failure.description) + ")" + textfile::CRLF;
        }
    }
    if (!log.isEmpty())
        frame::WriteLog(m, platform, log);
}

} // namespace

bool RunOneClick(Module1 &m, Platform &platform, JoiningState &state, const JoinChoices &choices, OneClickRun &run)
{
    const QByteArray list = run.a.text;
    std::optional<PendingJoin> record;
    QList<QByteArray> aFiles;
    try {
        PendingJoin pending = PendingJoin::load();
        if (!pending.isEmpty()) {
            aFiles = listedAFiles(m, list);
            if (pending.anyIn(aFiles))
                record = pending;
        }
    } catch (const textfile::FileFailure &failure) {
        logRecordFailure(m, platform, failure);
    }

    // Pieces that are not kept go from stage A to stage B in memory (PieceHandOff.h).
    if (!choices.keepPieces && !run.a.handOff)
        run.a.handOff = HandOverPieces();
    const bool stopped = RunA(m, platform, run.a);
    run.message = run.a.message;
    if (stopped)
        return true;
    if (run.betweenStages)
        run.betweenStages(run.a);

    if (record && record->allIn(aFiles)) {
        removeInterruptedPages(m, platform, *record);
        record->joined({}); // forgets the pages only
    }
    if (record) {
        // The caller's hook is kept by value: the stage calls this after the block ends.
        run.b.pageOpening = [&record, userHook = run.b.pageOpening](const QString &page) {
            record->addPage(page);
            record->save(); // before the page exists; a failure stops the stage
            if (userHook)
                userHook(page);
        };
    }
    run.b.text = run.a.textChanged ? run.a.text : list;
    run.b.message = run.a.message;
    run.b.handOff = run.a.handOff;
    RunB(m, platform, state, choices, run.b);
    run.ranB = true;
    run.message = OneClickMessage(run.a.message, run.b);
    if (!run.b.finished)
        return true;
    if (record) {
        try {
            record->joined(aFiles);
            record->save();
        } catch (const textfile::FileFailure &failure) {
            logRecordFailure(m, platform, failure);
        }
    }
    return false;
}

} // namespace joining
