#pragma once
// A password kept in a file for a program run without a desktop (cron): the file's
// first line, ended by LF or CR LF (or by the file's end).
//
// Accepted: a regular file that neither its group nor others may read or write
// (on Windows, any regular file: its access is the folder's business). Anything else
// (missing, a directory or FIFO, open to others, empty first line, larger than
// 64 KiB) is refused with a reason that names the file and never quotes its text.
#include <QByteArray>
#include <QString>

namespace net {

struct SecretReading {
    QByteArray secret; // the first line, without its line end
    QString problem;   // empty when the secret was read
    bool ok() const { return problem.isEmpty(); }
};

SecretReading ReadSecretFile(const QString &path);

} // namespace net
