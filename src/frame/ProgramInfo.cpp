/*
 * Builds the information box text from the program's state and starts the help command, passing a
 * failed start on to ReportError.
 */
#include "frame/ProgramInfo.h"

#include "common/Formats.h"
#include "frame/Reports.h"

#include <QDir>

namespace frame {

namespace {
QString withoutTrailingSeparator(const QString &dir)
{
    // "/opt/app//" loses both separators and becomes "/opt/app", while "/" stays because the last
    // character is never removed.
    QString native = QDir::toNativeSeparators(dir);
    while (native.size() > 1 && native.endsWith(QDir::separator()) &&
           QDir::toNativeSeparators(QDir(native).rootPath()) != native)
        native.chop(1);
    return native;
}
} // namespace

QString InformationText(const Module1 &m, const QString &programDir)
{
    const QChar lf = QLatin1Char('\n');
    return QStringLiteral("Program ") + m.ProgramTitle + lf + QStringLiteral("Located in: ") +
           withoutTrailingSeparator(programDir) + lf + QStringLiteral("Files in: ") + m.FilesDir + lf +
           QStringLiteral("Data in: ") + formats::currentDirText() + lf + lf +
           QStringLiteral("Zorvik is made by the Zorvik developers, 2026.");
}

void RunHelp(Module1 &m, Platform &platform)
{
    int number = 0;
    QString description;
    // The number and description filled in by the failed start are wrapped in a FileFailure, the
    // form ReportError takes; nothing is thrown.
    if (!platform.startProgram(m.HelpCommand, number, description))
        ReportError(m, platform, QStringLiteral("When loading help: "), m.HelpCommand,
                    textfile::FileFailure(number, description));
}

} // namespace frame
