// zorvik-join: the automatic joining of Zorvik without its window, for scripts and
// mail filters. The current directory is the data directory.
#include "common/Cp1250.h"
#include "common/Module1.h"
#include "common/Platform.h"
#include "common/TerminalText.h"
#include "common/TextFile.h"
#include "frame/HeadlessPlatform.h"
#include "frame/Startup.h"
#include "joining/FileList.h"
#include "joining/Joining.h"
#include "templates/Templates.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char kDescription[] = "Joins the transcript mails saved in the current directory (the data directory)\n"
                            "into pages, as the joining window of Zorvik does: stage A to B turns the A files\n"
                            "into pieces (B files), stage B to C joins the pieces into pages.";

const char kEpilogue[] = "\n"
                         "stdout: the report of each stage that got past its list, byte for byte but for\n"
                         "        control characters inside its lines, which are shown as \\xHH.\n"
                         "stderr: the text of every message box, then \"message: \" and the message line\n"
                         "        (control characters shown as \\xHH).\n"
                         "Exit status: 0 when every stage ran to its end, 1 when a stage stopped,\n"
                         "2 for bad usage.\n";

void printErr(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

struct Options {
    QString filesDir;
    QString header;
    bool keepPieces = false;
    bool stampNames = false;
    QString listFile;
    QString stage = QStringLiteral("ab");
};

// What the parser knows; --help and --version answer on stdout.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption files{QStringLiteral("files"),
                             QStringLiteral("The fixed-files directory holding Zorvik_MH.zvt, Zorvik_TH-*.zvt and "
                                            "Zorvik_TT.zvt (default: the directory of this program)."),
                             QStringLiteral("DIR")};
    QCommandLineOption header{QStringLiteral("header"),
                              QStringLiteral("The transcript header id: pages are named ID-... and begin with "
                                             "Zorvik_TH-ID.zvt (default: the first id found, or czat)."),
                              QStringLiteral("ID")};
    QCommandLineOption keepPieces{QStringLiteral("keep-pieces"),
                                  QStringLiteral("Keep the B files after stage B to C (default: delete them).")};
    QCommandLineOption stampNames{QStringLiteral("stamp-names"),
                                  QStringLiteral("Name pages by day and time, replacing a page of that name "
                                                 "(default: by day, with _1, _2 ... when the name exists).")};
    QCommandLineOption list{QStringLiteral("list"),
                            QStringLiteral("The list to process, as the window's text box would hold it (default: "
                                           "the A files, or the B files with --stage b; blanks in their names are "
                                           "replaced by _ on disk)."),
                            QStringLiteral("FILE")};
    QCommandLineOption stage{QStringLiteral("stage"),
                             QStringLiteral("a (A to B), b (B to C) or ab (A to B, then B to C when A to B "
                                            "succeeded; the default)."),
                             QStringLiteral("STAGE")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this text.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version.")};

    Parser()
    {
        parser.setApplicationDescription(QString::fromLatin1(kDescription));
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({files, header, keepPieces, stampNames, list, stage, help, version});
    }
    // The usage line names the command as it is called, not the path it was run by.
    QString helpText() const
    {
        QString text = parser.helpText();
        text.replace(0, text.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: zorvik-join [options]"));
        return text + QString::fromLatin1(kEpilogue);
    }
};

// Returns an empty text when the arguments are good, else what is wrong with them.
QString parse(Parser &p, const QStringList &args, Options &options)
{
    if (!p.parser.parse(args))
        return p.parser.errorText();
    if (!p.parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument: ") + p.parser.positionalArguments().constFirst();
    // A value option named twice takes its last value; an empty value means nothing.
    const auto value = [&](const QCommandLineOption &option, QString &into) -> QString {
        if (!p.parser.isSet(option))
            return QString();
        into = p.parser.values(option).constLast();
        return into.isEmpty() ? QStringLiteral("--") + option.names().constLast() + QStringLiteral(" needs a value")
                              : QString();
    };
    for (const auto &[option, into] : {std::pair{&p.files, &options.filesDir}, std::pair{&p.header, &options.header},
                                       std::pair{&p.list, &options.listFile}, std::pair{&p.stage, &options.stage}}) {
        const QString problem = value(*option, *into);
        if (!problem.isEmpty())
            return problem;
    }
    options.keepPieces = p.parser.isSet(p.keepPieces);
    options.stampNames = p.parser.isSet(p.stampNames);
    if (options.stage != QStringLiteral("a") && options.stage != QStringLiteral("b") &&
        options.stage != QStringLiteral("ab"))
        return QStringLiteral("--stage must be a, b or ab");
    return QString();
}

int usageError(const QString &problem)
{
    printErr(QStringLiteral("zorvik-join: ") + problem + QLatin1Char('\n'));
    printErr(QStringLiteral("Try 'zorvik-join --help' for more information.\n"));
    return 2;
}

void printOut(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void printReport(const joining::StageIO &io)
{
    if (!io.listAccepted)
        return;
    const QByteArray text = terminaltext::escapedLines(io.text);
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("zorvik-join"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORVIK_VERSION));
    Parser parser;
    Options options;
    const QString problem = parse(parser, QCoreApplication::arguments(), options);
    // --help and --version win over anything else on the line, as in other tools.
    if (parser.parser.isSet(parser.help)) {
        printOut(parser.helpText());
        return 0;
    }
    if (parser.parser.isSet(parser.version)) {
        printOut(QStringLiteral("zorvik-join " ZORVIK_VERSION "\n"));
        return 0;
    }
    if (!problem.isEmpty())
        return usageError(problem);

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
            printErr(QStringLiteral("zorvik-join: cannot replace the blanks in ") + terminaltext::escaped(name) +
                     QLatin1Char('\n'));
        list = listing.text;
    }

    // Message boxes become lines on stderr; questions take their default answer.
    frame::HeadlessPlatform platform;
    platform.onMessage = [](const QString &text) {
        QStringList lines = text.split(QStringLiteral("\r\n"));
        for (QString &line : lines)
            line = terminaltext::escaped(line);
        printErr(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    };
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
    printErr(QStringLiteral("message: ") + terminaltext::escaped(message) + QLatin1Char('\n'));
    return stopped ? 1 : 0;
}
