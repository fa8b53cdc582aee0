// zorvik-join: the automatic joining of Zorvik without its window, for scripts and
// mail filters. The current directory is the data directory.
#include "common/Cp1250.h"
#include "common/Module1.h"
#include "common/Platform.h"
#include "common/TextFile.h"
#include "frame/Reports.h"
#include "frame/Startup.h"
#include "joining/FileList.h"
#include "joining/Joining.h"
#include "joining/MailHeader.h"
#include "mailbox/DescribeHeader.h"
#include "mailbox/Import.h"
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
    "       zorvik-join [--files DIR] [--header ID] [--keep-pieces] [--stamp-names] [--stage a|ab] --mailbox PATH\n"
    "       zorvik-join --describe-header FILE\n"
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
    "  --mailbox PATH import the new transcript mails of an mbox file or a Maildir\n"
    "                 into one new A file (A-mail-NNNNNN.txt), then run the stages\n"
    "                 on that file alone; with no new mail, say so and run nothing\n"
    "  --describe-header FILE\n"
    "                 print a mail header description (Zorvik_MH.zvt) for the mails\n"
    "                 saved in FILE, or say on stderr what FILE does not show\n"
    "  --help         show this text\n"
    "\n"
    "stdout: the report of each stage that got past its list, byte for byte.\n"
    "stderr: the text of every message box, then \"message: \" and the message line.\n"
    "Exit status: 0 when every stage ran to its end, 1 when a stage stopped,\n"
    "2 for bad usage.\n";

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
};

struct Options {
    QString filesDir;
    QString header;
    bool keepPieces = false;
    bool stampNames = false;
    QString listFile;
    QString stage = QStringLiteral("ab");
    QString mailbox;
    QString describe;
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
        else if (arg == QStringLiteral("--mailbox"))
            problem = value(options.mailbox);
        else if (arg == QStringLiteral("--describe-header"))
            problem = value(options.describe);
        else if (arg == QStringLiteral("--keep-pieces"))
            problem = flag(options.keepPieces);
        else if (arg == QStringLiteral("--stamp-names"))
            problem = flag(options.stampNames);
        else if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h"))
            problem = flag(options.help);
        else
            problem = QStringLiteral("unknown argument: ") + args.at(i);
        if (!problem.isEmpty())
            return problem;
    }
    if (options.stage != QStringLiteral("a") && options.stage != QStringLiteral("b") &&
        options.stage != QStringLiteral("ab"))
        return QStringLiteral("--stage must be a, b or ab");
    if (!options.mailbox.isEmpty() && (!options.listFile.isEmpty() || options.stage == QStringLiteral("b")))
        return QStringLiteral("--mailbox makes the list itself and runs stage a or ab");
    return QString();
}

int usageError(const QString &problem)
{
    printErr(QStringLiteral("zorvik-join: ") + problem + QLatin1Char('\n'));
    printErr(QString::fromLatin1(kUsage));
    return 2;
}

void printOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

int describeHeader(const QString &file)
{
    QByteArray text;
    try {
        text = textfile::readAll(file);
    } catch (const textfile::FileFailure &failure) {
        printErr(QStringLiteral("zorvik-join: cannot read ") + file + QStringLiteral(": ") + failure.description +
                 QLatin1Char('\n'));
        return 1;
    }
    const mailbox::Description d = mailbox::describeHeader(textfile::splitLines(text));
    if (d.mh.isEmpty()) {
        printErr(QStringLiteral("zorvik-join: cannot describe the mail header from ") + file + QStringLiteral(": ") +
                 d.missing + QLatin1Char('\n'));
        return 1;
    }
    printOut(d.mh);
    printErr(QStringLiteral("described from %1 transcript mail(s); %2 other mail(s) passed over\n")
                 .arg(d.mails)
                 .arg(d.others));
    return 0;
}

// Imports the new mails; returns the list of the new A file, or nullopt with the exit status.
std::optional<QByteArray> importMailbox(Module1 &m, Platform &platform, const QString &path, int &status)
{
    joining::MailHeader header;
    joining::LoadMailHeader(m, platform, header);
    if (header.HeaderCount == 0) {
        printErr(QStringLiteral("zorvik-join: Mail Header File Problem: ") + m.MHPath + QLatin1Char('\n'));
        status = 1;
        return std::nullopt;
    }
    const mailbox::ImportResult r = mailbox::importMails(path, header, QDir::currentPath());
    const QString summary = r.summary(path);
    for (const QString &problem : r.problems)
        printErr(QStringLiteral("zorvik-join: ") + problem + QLatin1Char('\n'));
    frame::WriteLog(m, platform, cp1250::fromUnicode(r.report(path)));
    if (!r.failure.isEmpty()) {
        printErr(QStringLiteral("zorvik-join: ") + summary + QLatin1Char('\n'));
        status = 1;
        return std::nullopt;
    }
    printOut(summary.toLocal8Bit() + '\n');
    status = 0;
    if (r.aFile.isEmpty())
        return std::nullopt;
    return "1 " + r.aFile.toLocal8Bit() + textfile::CRLF;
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
    if (!options.describe.isEmpty())
        return describeHeader(options.describe);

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
    ConsolePlatform platform;
    QByteArray list;
    if (!options.mailbox.isEmpty()) {
        int status = 0;
        const std::optional<QByteArray> imported = importMailbox(m, platform, options.mailbox, status);
        if (!imported)
            return status;
        list = *imported;
    } else if (!options.listFile.isEmpty()) {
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
