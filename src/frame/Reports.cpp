/*
 * Shows problems to the user and appends them to the log at LogPath. Both report routines build
 * one message, show it in a warning box, then hand it to WriteLog with a marker before and after
 * it. Text becomes Windows-1250 bytes before it is written.
 */
#include "frame/Reports.h"

#include "common/Cp1250.h"
#include "common/Formats.h"

namespace frame {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QByteArray LogStampLine(Module1 &m, Platform &platform)
{
    // Time and directory are read at the moment of writing, so after a report they reflect when
    // the box was closed.
    const QString stamp = QStringLiteral("=== ") + m.ProgramTitle + QStringLiteral("  ") +
                          formats::dateTimeText(platform.locale(), platform.now()) + QStringLiteral("  ") +
                          formats::currentDirText() + QStringLiteral(" ===");
    return cp1250::fromUnicode(stamp);
}

void WriteLog(Module1 &m, Platform &platform, const QByteArray &text)
{
    // Written in its parts: a stage's report can be large, and needs no second copy.
    try {
        // Opened for appending, so earlier entries stay. A failure at any step inside the try ends
        // the entry there, and the caller is not told.
        textfile::OutputFile log(platform.files(), m.LogPath, textfile::OutputFile::Append);
        log.write(LogStampLine(m, platform));
        log.write(textfile::CRLF);
        log.write(text);
        log.write(textfile::CRLF);
        log.close();
    } catch (const textfile::FileFailure &) {
        // Nothing more to tell: the message box has been shown already.
    }
}

void ReportError(Module1 &m, Platform &platform, const QString &first, const QString &second,
                 const textfile::FileFailure &error)
{
    // With description "Not found" and number 2 the first line reads "Not found (2)"; first and
    // second follow on lines of their own.
    const QString message = error.description + QStringLiteral(" (") + QString::number(error.number) +
                            QStringLiteral(")") + kCrLf + first + kCrLf + second;
    platform.messageBox(message, Platform::Icon::Warning, Platform::Buttons::Ok);
    // The entry already ends with CR LF and WriteLog adds another, which leaves an empty line
    // between entries.
    WriteLog(m, platform,
             cp1250::fromUnicode(QStringLiteral("=!! ") + message + kCrLf + QStringLiteral("!!!") + kCrLf));
}

void ReportProblem(Module1 &m, Platform &platform, const QString &first, const QString &second)
{
    const QString message = first + kCrLf + second;
    platform.messageBox(message, Platform::Icon::Warning, Platform::Buttons::Ok);
    WriteLog(m, platform, cp1250::fromUnicode(QStringLiteral("=! ") + message + kCrLf + QStringLiteral("!!") + kCrLf));
}

} // namespace frame
