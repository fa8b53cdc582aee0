#pragma once
// The import as the first step of joining, as the window's "Import Mails..." and
// zorvik-join --mailbox run it: the new transcript mails go into a new A file, which
// is noted as one to join (joining/PendingJoin) before it is kept, and the list for
// the stages names it together with every imported file an interrupted run left
// unjoined. The one-click run (joining/OneClick) then joins them and clears the note;
// a run killed before that is finished by the next one, with or without new mail.
// The caller holds the data directory's lock (joining/DataLock) around both.
#include "common/Module1.h"
#include "common/Platform.h"
#include "mailbox/Import.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace mailbox {

struct ImportForJoining {
    bool headerProblem = false; // the mail header description is unusable; nothing was imported
    ImportResult import;        // what the import did (its report went to the log)
    QStringList unjoined;       // A files of earlier imports that no run has joined yet
    QStringList aFiles;         // the A files to join: unjoined and the new one, in name order
    // The stages' list for aFiles: "1 name", "2 name" ... separated by CR LF.
    QByteArray listText() const;
};

// Loads the mail header description (reporting its problems as stage A to B does),
// imports the source's new mails (a mailbox on disk is mailboxFile(path)), writes the
// import's report into the log and gives the A files to join.
ImportForJoining importForJoining(Module1 &m, Platform &platform, const MailSource &source,
                                  const ProgressCallback &progress = {});

} // namespace mailbox
