#pragma once
// Zorvik_Published.txt in the data directory: what was uploaded, per address.
// A text file (Windows-1250, CR LF), one line per file that arrived whole on a
// server, its fields separated by a tab:
//   ADDRESS <tab> NAME <tab> SIZE <tab> SHA-256 in lower-case hex <tab> MODIFIED
// ADDRESS is Address::text() (never a password), SIZE the file's length in bytes,
// MODIFIED the file's last-modified time as milliseconds since 1970 UTC when its
// hash was taken (a file whose size and time are unchanged is not read again), or 0
// when that time was too recent to be trusted (the file is read again next time).
// A run appends a line as each file arrives, so a later line for the same address
// and name replaces an earlier one; the run's end writes the file anew, one line per
// file, sorted. Reading passes over a line that does not have these fields (a line
// cut off when the run was killed), so that file counts as not uploaded.
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>

namespace publish {

inline constexpr char kManifestName[] = "Zorvik_Published.txt";

inline constexpr qint64 kModifiedUnknown = 0;

struct Published {
    qint64 size = -1;
    QByteArray sha256; // 64 lower-case hex digits
    qint64 modified = -1;
    bool operator==(const Published &) const = default;
};

// The files of one address, by name.
using PublishedFiles = QHash<QString, Published>;

class Manifest {
public:
    // Parses the whole file's bytes.
    static Manifest fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    // One line as a run appends it.
    static QByteArray line(const QString &address, const QString &name, const Published &file);

    PublishedFiles filesOf(const QString &address) const { return addresses_.value(address); }
    void set(const QString &address, const QString &name, const Published &file);
    bool operator==(const Manifest &) const = default;

private:
    QMap<QString, PublishedFiles> addresses_;
};

// The manifest of dataDir; an empty one when the file does not exist. Throws
// textfile::FileFailure when it exists and cannot be read.
Manifest ReadManifest(const QString &dataDir);
// Throws textfile::FileFailure.
void WriteManifest(const QString &dataDir, const Manifest &manifest);
void AppendToManifest(const QString &dataDir, const QString &address, const QString &name, const Published &file);

} // namespace publish
