#pragma once
// Zorvik_Publish.txt in the fixed-files directory: the window's publishing settings,
// one "Key=value" line each (Windows-1250, CR LF):
//   Address=sftp://user@host/folder/   the address, with its user, never a password
//   Identity=PATH                      SSH key file (empty: the agent or a password)
//   KnownHosts=PATH                    known-hosts file (empty: ~/.ssh/known_hosts)
//   CaFile=PATH                        CA certificates for ftps (empty: the system's)
//   AfterJoin=1                        publish at the end of the bear's join (0: not)
// Unknown keys and lines without "=" are passed over; a missing file gives the
// defaults. The password is never written here: it lives in the keyring.
#include <QByteArray>
#include <QString>

namespace publish {

inline constexpr char kSettingsName[] = "Zorvik_Publish.txt";

struct PublishSettings {
    QString address;
    QString identity;
    QString knownHosts;
    QString caFile;
    bool afterJoin = false;
    bool operator==(const PublishSettings &) const = default;

    static PublishSettings fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;
};

// The settings file's path in the fixed-files directory (FilesDir ends with a separator).
QString SettingsPath(const QString &filesDir);
// A missing file gives the defaults; throws textfile::FileFailure when it cannot be read.
PublishSettings ReadPublishSettings(const QString &filesDir);
// Throws textfile::FileFailure.
void WritePublishSettings(const QString &filesDir, const PublishSettings &settings);

} // namespace publish
