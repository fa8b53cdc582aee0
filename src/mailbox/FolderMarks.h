#pragma once
// How far each server folder has been imported into the data directory, kept in
// kFolderMarksFile there so that the next run fetches only newer mail.
//
// The file's format, stated here once (reader and writer are side by side in
// FolderMarks.cpp): one line per folder, ended by CR LF,
//
//   UIDVALIDITY LASTUID ADDRESS
//
// two unsigned decimal numbers of 32 bits (the folder's UIDVALIDITY when it was read,
// the highest UID seen then) and the folder's address in its canonical form
// (ImapAddress::text: ASCII, no blank), separated by one blank each. The lines are
// written in the order of the addresses. A line the reader cannot take (damaged by
// hand) is passed over: that folder is then read again from its first message, and
// the list of imported mails keeps every mail from being imported twice.
#include <QByteArray>
#include <QMap>
#include <QString>

namespace mailbox {

extern const QString kFolderMarksFile;

struct FolderMark {
    quint32 uidValidity = 0;
    quint32 lastUid = 0;
    bool operator==(const FolderMark &) const = default;
};

using FolderMarks = QMap<QString, FolderMark>; // by canonical address

FolderMarks parseFolderMarks(const QByteArray &text);
QByteArray formatFolderMarks(const FolderMarks &marks);

// The marks of the data directory; none when the file does not exist. Throws
// textfile::FileFailure when it cannot be read or written.
FolderMarks readFolderMarks(const QString &dataDir);
void writeFolderMarks(const QString &dataDir, const FolderMarks &marks);

} // namespace mailbox
