// zorvik-join: the automatic joining of Zorvik without its window, for scripts and
// mail filters. The current directory is the data directory.
#include "common/Cp1250.h"
#include "common/Module1.h"
#include "common/Platform.h"
#include "common/TextFile.h"
#include "frame/Startup.h"
#include "joining/FileList.h"
#include "joining/IndexPage.h"
#include "joining/Joining.h"
#include "templates/Templates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char kUsage[] =
    "Usage: zorvik-join [--files DIR] [--header ID] [--keep-pieces] [--stamp-names] [--list FILE] [--stage a|b|ab]\n"
    "       zorvik-join [--files DIR] --index\n"
    "\n"
    "Joins the transcript mails saved in the current directory (the data directory)\n"
    "into pages, as the joining window of Zorvik does: stage A to B turns the A files\n"
    "into pieces (B files), stage B to C joins the pieces into pages.\n"
    "\n"
    "  --files DIR    the fixed-files directory holding Zorvik_MH.zvt, Zorvik_TH-*.zvt\n"
    "                 and Zorvik_TT.zvt (default: the directory of this program)\n"
    "  --header ID    the transcript header id: pages are named ID-... and begin with\n"
    "                 Zorvik_TH-ID.zvt (default: the first id found, or czat)\n"
    "  --keep-pieces  keep the B files after stage B to C (default: delete them)\n"
    "  --stamp-names  name pages by day and time, replacing a page of that name\n"
    "                 (default: by day, with _1, _2 ... when the name exists)\n"
    "  --list FILE    the list to process, as the window's text box would hold it\n"
    "                 (default: the A files, or the B files with --stage b; blanks\n"
    "                 in their names are replaced by _ on disk)\n"
    "  --stage STAGE  a (A to B), b (B to C) or ab (A to B, then B to C when A to B\n"
    "                 succeeded; the default)\n"
    "  --index        write index.html, the list of the pages in the current directory,\n"
    "                 and join nothing (once it exists, every stage B to C that\n"
    "                 writes pages rewrites it)\n"
    "  --help         show this text\n"
    "\n"
    "stdout: the report of each stage that got past its list, byte for byte.\n"
    "stderr: the text of every message box, then \"message: \" and the message line.\n"
    "Exit status: 0 when every stage ran to its end (or the index was written),\n"
    "1 when a stage stopped (or the index could not be written), 2 for bad usage.\n";

void printErr(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// Message boxes become lines on stderr; questions take their default answer.
class ConsolePlatform final : public Platform {
public:
    Answer messageBox(const QString &text, Icon, Buttons buttons, Answer defaultAnswer) override
    {
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        printErr(lines + QLatin1Char('\n'));
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        return defaultAnswer == Answer::Ok ? Answer::Yes : defaultAnswer;
    }
    QString inputBox(const QString &, const QString &) override { return QString(); }
    void beep() override {}
    void showModal(QWidget &) override {}
    QDateTime now() override { return QDateTime::currentDateTime(); }
    QLocale locale() override { return QLocale::system(); }
    bool startProgram(const QString &, int &errorNumber, QString &errorText) override
    {
        errorNumber = 0;
        errorText.clear();
        return false;
    }
    bool openUrl(const QUrl &) override { return false; }
};

struct Options {
    QString filesDir;
    QString header;
    bool keepPieces = false;
    bool stampNames = false;
    QString listFile;
    QString stage;
    bool index = false;
    bool help = false;
};

// Returns an empty text when the arguments are good, else what is wrong with them.
QString parse(const QStringList &args, Options &options)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        QString arg = args.at(i);
        std::optional<QString> inlineValue;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QStringLiteral("--")) && eq > 0) {
            inlineValue = arg.mid(eq + 1);
            arg = arg.left(eq);
        }
        const auto value = [&](QString &into) -> QString {
            if (inlineValue) {
                into = *inlineValue;
            } else if (i + 1 < args.size()) {
                into = args.at(++i);
            } else {
                return arg + QStringLiteral(" needs a value");
            }
            return into.isEmpty() ? arg + QStringLiteral(" needs a value") : QString();
        };
        const auto flag = [&](bool &into) -> QString {
            into = true;
            return inlineValue ? arg + QStringLiteral(" takes no value") : QString();
        };
        QString problem;
        if (arg == QStringLiteral("--files"))
            problem = value(options.filesDir);
        else if (arg == QStringLiteral("--header"))
            problem = value(options.header);
        else if (arg == QStringLiteral("--list"))
            problem = value(options.listFile);
        else if (arg == QStringLiteral("--stage"))
            problem = value(options.stage);
        else if (arg == QStringLiteral("--keep-pieces"))
            problem = flag(options.keepPieces);
        else if (arg == QStringLiteral("--stamp-names"))
            problem = flag(options.stampNames);
        else if (arg == QStringLiteral("--index"))
            problem = flag(options.index);
        else if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h"))
            problem = flag(options.help);
        else
            problem = QStringLiteral("unknown argument: ") + args.at(i);
        if (!problem.isEmpty())
            return problem;
    }
    if (options.index) {
        if (!options.header.isEmpty() || options.keepPieces || options.stampNames || !options.listFile.isEmpty() ||
            !options.stage.isEmpty())
            return QStringLiteral("--index joins nothing and takes only --files");
        return QString();
    }
    if (options.stage.isEmpty())
        options.stage = QStringLiteral("ab");
    if (options.stage != QStringLiteral("a") && options.stage != QStringLiteral("b") &&
        options.stage != QStringLiteral("ab"))
        return QStringLiteral("--stage must be a, b or ab");
    return QString();
}

int usageError(const QString &problem)
{
    printErr(QStringLiteral("zorvik-join: ") + problem + QLatin1Char('\n'));
    printErr(QString::fromLatin1(kUsage));
    return 2;
}

void printReport(const joining::StageIO &io)
{
    if (!io.listAccepted)
        return;
    std::fwrite(io.text.constData(), 1, static_cast<size_t>(io.text.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    Options options;
    const QString problem = parse(QCoreApplication::arguments(), options);
    if (!problem.isEmpty())
        return usageError(problem);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    Module1 m;
    m.ProgramTitle = QStringLiteral("Zorvik " ZORVIK_VERSION);
    m.LogPath = QStringLiteral("Zorvik.log");
    const QString filesDir = options.filesDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                        : QDir::current().absoluteFilePath(options.filesDir);
    if (!QFileInfo(filesDir).isDir())
        return usageError(QStringLiteral("not a directory: ") + filesDir);
    m.FilesDir = withTrailingSeparator(QDir::toNativeSeparators(filesDir));
    frame::SetFixedPaths(m);
    templates::CreateTHList(m);
    if (options.index) {
        ConsolePlatform platform;
        const bool written = joining::CreateIndexPage(m, platform);
        printErr(QStringLiteral("message: ") + (written ? QStringLiteral("index.html written") : QString()) +
                 QLatin1Char('\n'));
        return written ? 0 : 1;
    }
    if (!options.header.isEmpty()) {
        qsizetype index = m.THIds.indexOf(options.header);
        for (qsizetype i = 0; index < 0 && i < m.THIds.size(); ++i) {
            if (m.THIds.at(i).compare(options.header, Qt::CaseInsensitive) == 0)
                index = i;
        }
        if (index < 0)
            return usageError(QStringLiteral("unknown header id: ") + options.header + QStringLiteral(" (known: ") +
                              m.THIds.join(QStringLiteral(", ")) + QLatin1Char(')'));
        m.THIndex = static_cast<int>(index);
        templates::SetTHPath(m);
    }

    const bool runA = options.stage.contains(QLatin1Char('a'));
    const bool runB = options.stage.contains(QLatin1Char('b'));
    QByteArray list;
    if (!options.listFile.isEmpty()) {
        try {
            list = textfile::readAll(options.listFile);
        } catch (const textfile::FileFailure &failure) {
            return usageError(QStringLiteral("cannot read ") + options.listFile + QStringLiteral(": ") +
                              failure.description);
        }
    } else {
        const joining::FileListing listing =
            joining::ListJoiningFiles(runA ? QStringLiteral("A-*.txt") : QStringLiteral("B-*.txt"));
        for (const QString &name : listing.renameFailures)
            printErr(QStringLiteral("zorvik-join: cannot replace the blanks in ") + name + QLatin1Char('\n'));
        list = listing.text;
    }

    ConsolePlatform platform;
    joining::JoiningState state;
    joining::JoinChoices choices;
    choices.keepPieces = options.keepPieces;
    choices.nameByStamp = options.stampNames;
    choices.pagePrefix = m.THIds.value(m.THIndex) + QLatin1Char('-');

    bool stopped = false;
    QString message;
    QByteArray text = list;
    if (runA) {
        joining::StageIO io;
        io.text = text;
        stopped = joining::RunA(m, platform, io);
        printReport(io);
        text = io.text;
        message = io.message;
    }
    if (runB && !stopped) {
        joining::StageIO io;
        io.text = text;
        io.message = message;
        joining::RunB(m, platform, state, choices, io);
        printReport(io);
        stopped = !io.finished;
        // The one-click run shows both stages' messages.
        message = runA ? QStringLiteral("A: ") + message + QStringLiteral(", B: ") + io.message : io.message;
    }
    printErr(QStringLiteral("message: ") + message + QLatin1Char('\n'));
    return stopped ? 1 : 0;
}
