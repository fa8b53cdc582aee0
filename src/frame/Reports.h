#pragma once
// The log and the two report routines. A report shows its message box first and
// writes the log entry after the user has closed it. A log that cannot be written
// is passed over: the user has already seen the message.
#include "common/Module1.h"
#include "common/Platform.h"
#include "common/TextFile.h"

#include <QByteArray>
#include <QString>

namespace frame {

// The stamp line: "=== " title, two blanks, now, two blanks, the current directory, " ===".
QByteArray LogStampLine(Module1 &m, Platform &platform);

// Appends the stamp line and the entry text, each followed by CR LF.
void WriteLog(Module1 &m, Platform &platform, const QByteArray &text);

// "description (number)", CR LF, first, CR LF, second; warning box; "=!! " entry.
void ReportError(Module1 &m, Platform &platform, const QString &first, const QString &second,
                 const textfile::FileFailure &error);
// first, CR LF, second; warning box; "=! " entry.
void ReportProblem(Module1 &m, Platform &platform, const QString &first, const QString &second);

} // namespace frame
