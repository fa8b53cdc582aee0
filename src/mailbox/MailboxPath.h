#pragma once
// The mailbox the user imported from last, remembered in a small file of its own in
// the fixed-files directory (the settings record keeps only the editor font). The
// path is one Windows-1250 line; a path that Windows-1250 cannot hold is not kept.
// For a mail server's folder the path is its address (never a password), and a
// second line names the CA file given for the server (empty for the system's CAs).
#include <QString>

namespace mailbox {

extern const QString kMailboxPathFile;

// An empty text when nothing is remembered or the file cannot be read.
QString rememberedMailbox(const QString &filesDir);
// Returns false when the path cannot be kept (the file cannot be written, or a
// letter of the path has no Windows-1250 byte).
bool rememberMailbox(const QString &filesDir, const QString &path, const QString &caFile = QString());
// The CA file remembered with a server's address; empty when none.
QString rememberedCaFile(const QString &filesDir);

} // namespace mailbox
