#pragma once
// The File menu's "Import Mails..." and "Describe Mail Header..." commands.
#include "common/Module1.h"
#include "common/Platform.h"

#include <QString>

class QWidget;

// Asks for the mailbox or a mail server's folder (offering the remembered one),
// imports its new transcript mails with a progress dialog that can cancel, holding
// the data directory's lock as a joining run does, reports what happened in a message
// box and the log, and returns the joining window's list of the A files to join: the
// new one and those earlier imports that an interrupted run left unjoined (empty when
// there are none). A server's password is the one typed in the window, else the
// keyring's, else asked for; one typed or asked for is kept in the keyring once the
// server has taken it.
QByteArray ImportMails(Module1 &m, Platform &platform, QWidget *parent);

// Asks for a saved mail file or a mailbox (whose first transcript mail is read),
// shows the proposed description beside the mail, and on OK stores it at MHPath,
// the previous file kept as MHPath followed by ".bak".
void DescribeMailHeader(Module1 &m, Platform &platform, QWidget *parent);
