#include "frame/Startup.h"

#include "common/Formats.h"
#include "common/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace frame {

namespace {

bool isSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
#else
    return c == QLatin1Char('/');
#endif
}

QString startDirectory()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

// The root of the current drive (on Windows) or of the file system.
QString rootOfCurrentDrive()
{
    return QDir::toNativeSeparators(QDir(QDir::currentPath()).rootPath());
}

// The message for a data directory just made. An installed Zorvik is told where its
// sample data lie (ZORVIK_EXAMPLES, set by the launcher), so that a new user can try
// the joining at once.
void showNewDirectory(Platform &platform, const QString &directory)
{
    QString text = QStringLiteral("New directory created:\n") + directory;
    const QString examples = qEnvironmentVariable("ZORVIK_EXAMPLES");
    if (!examples.isEmpty() && QFileInfo(examples).isDir()) {
        text += QStringLiteral("\n\nSample data to try: ") + QDir::toNativeSeparators(examples) +
                QStringLiteral("\nCopy the A- files of its D folder here, then choose Create P from File.");
    }
    platform.messageBox(text, Platform::Icon::Information, Platform::Buttons::Ok);
}

void chooseDataDirectory(Module1 &m, Platform &platform)
{
    QString candidate = m.FilesDir + QStringLiteral("D");
    for (;;) {
        const QFileInfo info(candidate);
        if (!info.exists()) {
            if (!QDir().mkdir(candidate))
                return; // the data stay in the start directory, silently
            showNewDirectory(platform, candidate);
            QDir::setCurrent(candidate);
            return;
        }
        if (info.isDir()) {
            QDir::setCurrent(candidate);
            return;
        }
        const QString answer =
            platform.inputBox(QStringLiteral("Select a different name for a Data Directory"), candidate);
        if (answer.isEmpty()) {
            platform.messageBox(QStringLiteral("Data Directory not created, files will be written to:\n") +
                                    formats::currentDirText(),
                                Platform::Icon::Information, Platform::Buttons::Ok);
            return;
        }
        candidate = textfile::trimBlanks(answer);
    }
}

} // namespace

void InitModule(Module1 &m)
{
    m.ProgramTitle = QStringLiteral("Zorvik " ZORVIK_VERSION);
    m.LogPath = QStringLiteral("Zorvik.log");
}

void SetDirAndFiles(Module1 &m, Platform &platform, const QString &argument, const QString &programDir)
{
    const QString programDirSep = withTrailingSeparator(QDir::toNativeSeparators(programDir));
#ifdef Q_OS_WIN
    m.HelpCommand = programDirSep + QStringLiteral("ZorvikHelp.exe");
#else
    m.HelpCommand = programDirSep + QStringLiteral("ZorvikHelp");
#endif
    m.GGPath = QStringLiteral("gg.txt");

    QString arg = textfile::trimBlanks(argument);
    // A path in quotes, as a shell or a shortcut may hand it over, means the path inside.
    if (arg.size() >= 2 && arg.startsWith(QLatin1Char('"')) && arg.endsWith(QLatin1Char('"')))
        arg = textfile::trimBlanks(arg.mid(1, arg.size() - 2));

    if (!arg.isEmpty()) {
        qsizetype p = arg.size();
        while (p > 0 && !isSeparator(arg[p - 1]))
            --p;
        m.DocPath = arg.mid(p);
        m.FilesDir = m.DocPath.isEmpty() ? withTrailingSeparator(startDirectory()) : programDirSep;
        const QString directory = p > 0 ? arg.left(p) : rootOfCurrentDrive();
        // A directory named alone that is not there yet is made, as D is without an
        // argument (one level: a mistyped parent is not made into a tree); the
        // message comes once it is the current directory.
        const bool made = m.DocPath.isEmpty() && !QFileInfo::exists(directory) && QDir().mkdir(directory);
        if (!QDir::setCurrent(directory)) {
            // The name meant a file of that folder: the one of that name here is
            // another page, which the editor must neither show nor overwrite.
            m.DocPath.clear();
            platform.messageBox(QStringLiteral("Cannot enter the directory:\n") + directory +
                                    QStringLiteral("\nFiles will be written to:\n") + formats::currentDirText(),
                                Platform::Icon::Warning, Platform::Buttons::Ok);
        } else if (made) {
            showNewDirectory(platform, directory);
        }
    } else {
        m.FilesDir = withTrailingSeparator(startDirectory());
        m.DocPath = QStringLiteral("czat.html");
        chooseDataDirectory(m, platform);
    }

    SetFixedPaths(m);
}

void SetFixedPaths(Module1 &m)
{
    m.THPrefix = QStringLiteral("Zorvik_TH-");
    m.IniPath = m.FilesDir + QStringLiteral("Zorvik.ini");
    m.GHPath = m.FilesDir + QStringLiteral("Zorvik_GH.zvt");
    m.TTPath = m.FilesDir + QStringLiteral("Zorvik_TT.zvt");
    m.GTPath = m.FilesDir + QStringLiteral("Zorvik_GT.zvt");
    m.MHPath = m.FilesDir + QStringLiteral("Zorvik_MH.zvt");
    m.IHPath = m.FilesDir + QStringLiteral("Zorvik_IH.zvt");
    m.ITPath = m.FilesDir + QStringLiteral("Zorvik_IT.zvt");
}

StartAction DispatchOnDocPath(Module1 &m)
{
    const QString tail = m.DocPath.right(5).toLower();
    const QString shortTail = tail.right(4);
    if (tail == QLatin1String(".html") || shortTail == QLatin1String(".htm"))
        return StartAction::LoadPage;
    if (shortTail == QLatin1String(".txt")) {
        m.SentFile = m.DocPath;
        m.DocPath.clear();
        return StartAction::JoinSentFile;
    }
    return StartAction::Nothing;
}

} // namespace frame
