#pragma once
// One mail's header read by the rules of stage A to B, without files: whether the
// mail description takes the mail, and its date. The import checks every mail with
// it before keeping the mail, and the description checks itself with it.
#include "joining/MailDate.h"
#include "joining/MailHeader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace mailbox {

struct HeaderReading {
    std::optional<joining::MailDateTime> when; // set when the header matches and its date reads
    QString problem;                           // else what stage A to B would report
    qsizetype bodyStart = 0;                   // the first line after the header
};

// lines[start] is the mail start line; the header lines follow it.
HeaderReading readHeader(const joining::MailHeader &header, const QList<QByteArray> &lines, qsizetype start);

} // namespace mailbox
