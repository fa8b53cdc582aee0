#pragma once
// The address of a folder on a mail server, as the user types it:
//
//   imaps://USER@HOST[:PORT]/FOLDER   TLS from the first byte, port 993 unless given
//   imap://USER@HOST[:PORT]/FOLDER    port 143; the server must offer STARTTLS, which
//                                     is then required (nothing travels in the clear)
//
// The scheme is matched without regard to letter case. USER is everything before the
// last "@" ahead of the host (so "jan@example.pl@mail.example.pl" works), HOST a name,
// an IPv4 address or an IPv6 address in brackets. FOLDER is the folder's name as the
// server writes it, its levels separated by the server's own separator ("INBOX/Czat"
// or "INBOX.Czat"), Polish letters typed as they are or percent-encoded as UTF-8
// ("Pok%C3%B3j"); an address without a folder means INBOX. A password in the address
// ("user:secret@host") is refused: passwords live in the keyring or a password file.
// Anything else is refused with a reason; nothing is guessed.
#include <QByteArray>
#include <QString>

#include <optional>

namespace mailbox {

struct ImapAddress {
    bool implicitTls = true; // imaps; false for imap with STARTTLS required
    QString user;
    QString host;
    int port = 993;
    QString folder; // Unicode, as the server names it

    // The address written back in one canonical form (ASCII: the user and the
    // folder percent-encoded where needed, the port always given), which the
    // reader above reads back to an equal address.
    QString text() const;
    // The account without its folder, the key of its password in the keyring.
    QString account() const;
    // The URL libcurl connects to (no user, no password, no folder).
    QByteArray serverUrl() const;
    bool operator==(const ImapAddress &) const = default;
};

// True when the text begins with "imap://" or "imaps://" (any letter case): the text
// then names a server folder, never a file.
bool isImapAddress(const QString &text);

std::optional<ImapAddress> parseImapAddress(const QString &text, QString &problem);

// IMAP's modified UTF-7 for folder names: printable ASCII stands for itself ("&" as
// "&-"), every other run of letters is "&", their UTF-16 in base64 with "," for "/"
// and no padding, and "-". Written here because neither GLib nor GMime offers it.
QByteArray encodeFolderName(const QString &name);
// nullopt for bytes that no encoder would write (a bare "&", bad base64, a surrogate
// left alone, an ASCII letter encoded, a byte outside printable ASCII).
std::optional<QString> decodeFolderName(const QByteArray &encoded);

} // namespace mailbox
