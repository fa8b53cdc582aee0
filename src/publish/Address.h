#pragma once
// The address pages are published to, as the user writes it:
//   sftp://USER@HOST[:PORT]/PATH/   SSH file transfer; PATH absolute, or /~/... under the login's home
//   ftps://USER@HOST[:PORT]/PATH/   FTP with TLS required (explicit AUTH TLS, port 21 unless given)
//   ftp://USER@HOST[:PORT]/PATH/    plain FTP, unencrypted
// For ftp and ftps PATH is relative to the login directory. A missing final "/" is
// added. Refused with a reason: any other scheme, no user, no host, a query or a
// fragment, and a password written into the address (it would show in the process
// list and in the settings file).
#include <QString>

namespace publish {

struct Address {
    enum class Kind { Sftp, Ftps, Ftp };
    Kind kind = Kind::Sftp;
    QString user;
    QString host;
    int port = -1;  // -1: the scheme's own
    QString folder; // decoded, beginning and ending with "/"

    // The address as the user reads it and as the manifest and keyring know it:
    // scheme://user@host[:port]/folder/, never a password.
    QString text() const;
    // The address without its user, for the dialog's address box.
    QString textWithoutUser() const;
    // libcurl's URL of a file in the folder (empty name: the folder itself). ftps
    // becomes ftp:// with TLS demanded on the handle: ftps:// means implicit TLS to libcurl.
    QByteArray curlUrl(const QString &name = QString()) const;
    // A file's path as the server's commands take it: for sftp the folder's path,
    // for ftp and ftps the same path relative to the login directory.
    QString commandPath(const QString &name) const;
    bool isSsh() const { return kind == Kind::Sftp; }
};

struct AddressReading {
    Address address;
    QString problem; // empty when the address was read
    bool ok() const { return problem.isEmpty(); }
};

AddressReading ParseAddress(const QString &text);

} // namespace publish
