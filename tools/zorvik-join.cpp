// zorvik-join: the automatic joining of Zorvik without its window, for scripts and
// mail filters. The current directory is the data directory.
#include "common/Cp1250.h"
#include "common/Module1.h"
#include "common/Platform.h"
#include "common/TerminalText.h"
#include "common/TextFile.h"
#include "frame/HeadlessPlatform.h"
#include "frame/Reports.h"
#include "frame/Startup.h"
#include "joining/DataLock.h"
#include "joining/FileList.h"
#include "joining/IndexPage.h"
#include "joining/Joining.h"
#include "joining/OneClick.h"
#include "mailbox/DescribeHeader.h"
#include "mailbox/ImapImport.h"
#include "mailbox/ImportAndJoin.h"
#include "net/SecretFile.h"
#include "publish/Publish.h"
#include "templates/Templates.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Qt prints this between the usage line and the list of options.
const char kDescription[] = "Joins the transcript mails saved in the current directory (the data directory)\n"
                            "into pages, as the joining window of Zorvik does: stage A to B turns the A files\n"
                            "into pieces (B files), stage B to C joins the pieces into pages.";

// Scripts rely on what is promised here about the two streams and the exit status, so a change to
// printReport(), runStages(), publishPages() or the returns of main() has to be matched in this
// text.
const char kEpilogue[] = "\n"
                         "stdout: the report of each stage that got past its list, byte for byte but for\n"
                         "        control characters inside its lines, which are shown as \\xHH.\n"
                         "stderr: the text of every message box, then \"message: \" and the message line\n"
                         "        (control characters shown as \\xHH).\n"
                         "        With --publish: one summary line on stdout, the failures on stderr.\n"
                         "Exit status: 0 when every stage ran to its end (or the index was written) and\n"
                         "everything to publish is on the server, 1 when a stage stopped (nothing is then\n"
                         "published), the index could not be written or publishing failed, 2 for bad usage.\n";

// The bytes are written by length and flushed at once, so that messages keep their place among the
// reports when stdout and stderr go to the same terminal or file.
void printErr(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// Filled by parse() and only read afterwards. An empty text means that the option was not given,
// which is unambiguous because parse() refuses an option with an empty value.
struct Options {
    QString filesDir;
    QString header;
    bool keepPieces = false;
    bool stampNames = false;
    QString listFile;
    // After a successful parse() this is a, b, ab or none; with --index it stays empty, and main()
    // returns before looking at it.
    QString stage;
    bool index = false;
    QString mailbox;
    QString describe;
    bool noWait = false;
    QString publish;
    QString identity;
    QString knownHosts;
    QString cacert;
    // Serves the mail server, and the web server too unless publishPasswordFile is given.
    QString passwordFile;
    QString publishPasswordFile;
};

// What the parser knows; --help and --version answer on stdout.
struct Parser {
    QCommandLineParser parser;
    // The value name in third place, here DIR, is what makes an option take a value. Options
    // without one are switches and are read with isSet() alone.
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
                                           "the A files, or the B files with --stage b; blanks, control characters "
                                           "and letters outside Windows-1250 in their names are replaced by _ on "
                                           "disk)."),
                            QStringLiteral("FILE")};
    QCommandLineOption stage{QStringLiteral("stage"),
                             QStringLiteral("a (A to B), b (B to C) or ab (A to B, then B to C when A to B "
                                            "succeeded; the default)."),
                             QStringLiteral("STAGE")};
    QCommandLineOption mailbox{QStringLiteral("mailbox"),
                               QStringLiteral("Import the new transcript mails of an mbox file, a Maildir or a mail "
                                              "server's folder (imaps://USER@HOST[:PORT]/FOLDER, or imap://... "
                                              "with STARTTLS) into one new A file (A-mail-NNNNNN.txt), then run "
                                              "the stages on that file and on any imported file an interrupted "
                                              "run left unjoined; with neither, say that there is no new mail and "
                                              "run nothing."),
                               QStringLiteral("PATH")};
    QCommandLineOption describe{QStringLiteral("describe-header"),
                                QStringLiteral("Print a mail header description (Zorvik_MH.zvt) for the mails saved "
                                               "in FILE, or say on stderr what FILE does not show."),
                                QStringLiteral("FILE")};
    QCommandLineOption index{QStringLiteral("index"),
                             QStringLiteral("Write index.html, the list of the pages in the current directory, "
                                            "looking at every page, and join nothing (once it exists, every stage "
                                            "B to C puts the pages it writes into it).")};
    QCommandLineOption noWait{QStringLiteral("no-wait"),
                              QStringLiteral("Fail at once (exit status 1) when another run holds the data directory "
                                             "(default: wait until it has ended).")};
    QCommandLineOption publish{
        QStringLiteral("publish"),
        QStringLiteral("After the stages ran to their end, upload the new and changed .html files "
                       "of the current directory to URL: sftp://USER@HOST[:PORT]/PATH/, "
                       "ftps://USER@HOST[:PORT]/PATH/ or ftp://... (unencrypted). What went up "
                       "is kept in Zorvik_Published.txt."),
        QStringLiteral("URL")};
    QCommandLineOption identity{QStringLiteral("identity"),
                                QStringLiteral("The SSH private key file for sftp (default: the SSH agent, or the "
                                               "password; the password file then holds the key's passphrase)."),
                                QStringLiteral("KEYFILE")};
    QCommandLineOption knownHosts{QStringLiteral("known-hosts"),
                                  QStringLiteral("The known-hosts file the sftp server's key is checked against "
                                                 "(default: ~/.ssh/known_hosts)."),
                                  QStringLiteral("FILE")};
    QCommandLineOption cacert{QStringLiteral("cacert"),
                              QStringLiteral("The CA certificates a server's TLS certificate is checked against "
                                             "(default: the system's)."),
                              QStringLiteral("FILE")};
    QCommandLineOption passwordFile{QStringLiteral("password-file"),
                                    QStringLiteral("Read the password of the mail server (--mailbox imaps://...) and "
                                                   "of the web server (--publish) from the first line of FILE, "
                                                   "which only its owner may read (chmod 600)."),
                                    QStringLiteral("FILE")};
    QCommandLineOption publishPasswordFile{QStringLiteral("publish-password-file"),
                                           QStringLiteral("The web server's password (or key passphrase) from FILE "
                                                          "instead, when it is not the mail server's."),
                                           QStringLiteral("FILE")};
    // Declared as an ordinary option, so that Qt does not print and exit by itself; main() looks
    // for it after parsing and answers.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this text.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version.")};

    Parser()
    {
        parser.setApplicationDescription(QString::fromLatin1(kDescription));
        // A word after a single dash is read as one long option, so -stage means --stage and not
        // the letters s, t, a, g, e.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // An option that is missing from these two lists is unknown to the parser, even though it
        // exists as a member: naming it on the command line is then an error.
        parser.addOptions(
            {files, header, keepPieces, stampNames, list, stage, mailbox, describe, index, noWait, help, version});
        parser.addOptions({publish, identity, knownHosts, cacert, passwordFile, publishPasswordFile});
    }
    // The usage line names the command as it is called, not the path it was run by.
    QString helpText() const
    {
        // Qt's first line holds the program as it was started, for example a full path. Everything
        // up to the first line break is replaced and the break itself stays.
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
        // isSet() has made sure that there is at least one value, so constLast() has something to
        // take: --stage a --stage b gives b, and --stage= gives an empty text and the complaint
        // below.
        into = p.parser.values(option).constLast();
        return into.isEmpty() ? QStringLiteral("--") + option.names().constLast() + QStringLiteral(" needs a value")
                              : QString();
    };
    // The pairs tie an option to the field it fills. They all have the same type, which the braced
    // list needs; a switch has a bool field and is handled after the loop.
    for (const auto &[option, into] :
         {std::pair{&p.files, &options.filesDir}, std::pair{&p.header, &options.header},
          std::pair{&p.list, &options.listFile}, std::pair{&p.stage, &options.stage},
          std::pair{&p.mailbox, &options.mailbox}, std::pair{&p.describe, &options.describe},
          std::pair{&p.publish, &options.publish}, std::pair{&p.identity, &options.identity},
          std::pair{&p.knownHosts, &options.knownHosts}, std::pair{&p.cacert, &options.cacert},
          std::pair{&p.passwordFile, &options.passwordFile},
          std::pair{&p.publishPasswordFile, &options.publishPasswordFile}}) {
        const QString problem = value(*option, *into);
        if (!problem.isEmpty())
            return problem;
    }
    options.keepPieces = p.parser.isSet(p.keepPieces);
    options.stampNames = p.parser.isSet(p.stampNames);
    options.noWait = p.parser.isSet(p.noWait);
    options.index = p.parser.isSet(p.index);
    // Checked before the default for stage is filled in, because afterwards a --stage given by the
    // user could not be told from the default.
    if (options.index) {
        if (!options.header.isEmpty() || options.keepPieces || options.stampNames || !options.listFile.isEmpty() ||
            !options.stage.isEmpty() || !options.mailbox.isEmpty() || !options.describe.isEmpty())
            return QStringLiteral("--index joins nothing and takes only --files");
        return QString();
    }
    if (options.stage.isEmpty())
        options.stage = QStringLiteral("ab");
    // This stage uploads the pages as they are. Without --publish there would be nothing to do,
    // and a list or mailbox would be ignored, so both are refused.
    if (options.stage == QStringLiteral("none")) {
        if (options.publish.isEmpty())
            return QStringLiteral("--stage none joins nothing: it goes with --publish");
        if (!options.listFile.isEmpty() || !options.mailbox.isEmpty())
            return QStringLiteral("--stage none joins nothing and takes no --list or --mailbox");
        return QString();
    }
    if (options.stage != QStringLiteral("a") && options.stage != QStringLiteral("b") &&
        options.stage != QStringLiteral("ab"))
        return QStringLiteral("--stage must be a, b, ab or none");
    // An import yields A files, which stage b alone does not read, and it makes the list that
    // --list would supply.
    if (!options.mailbox.isEmpty() && (!options.listFile.isEmpty() || options.stage == QStringLiteral("b")))
        return QStringLiteral("--mailbox makes the list itself and runs stage a or ab");
    if (mailbox::isImapAddress(options.mailbox)) {
        QString problem;
        // The parsed address is thrown away: this call is made for its complaint, so that a
        // mistyped address is a usage error before the data directory is locked.
        if (!mailbox::parseImapAddress(options.mailbox, problem))
            return QStringLiteral("--mailbox: ") + problem;
        // An mbox file or a Maildir needs no login, so the password file is demanded for a server
        // address alone.
        if (options.passwordFile.isEmpty())
            return QStringLiteral("--mailbox with a mail server needs --password-file");
    }
    return QString();
}

// Returns the status for bad usage, so that callers can report and leave main() in one statement.
int usageError(const QString &problem)
{
    printErr(QStringLiteral("zorvik-join: ") + problem + QLatin1Char('\n'));
    printErr(QStringLiteral("Try 'zorvik-join --help' for more information.\n"));
    return 2;
}

void printOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Text goes out in the local encoding. Reports and header descriptions are already bytes and take
// the other overload, which leaves them unconverted.
void printOut(const QString &text)
{
    printOut(text.toLocal8Bit());
}

// Puts the description alone on stdout, so that it can be redirected into a file; the mails left
// out and the counts go to stderr. It needs neither the fixed files nor the lock, and main() calls
// it before either is set up.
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
    // An empty description means that none could be made, and missing then says what the file did
    // not show.
    if (d.mh.isEmpty()) {
        printErr(QStringLiteral("zorvik-join: cannot describe the mail header from ") + file + QStringLiteral(": ") +
                 d.missing + QLatin1Char('\n'));
        return 1;
    }
    printOut(d.mh);
    for (const QString &mail : d.leftOut)
        printErr(QStringLiteral("zorvik-join: left out ") + terminaltext::escaped(mail) + QLatin1Char('\n'));
    printErr(QStringLiteral("described from %1 transcript mail(s); %2 other mail(s) passed over\n")
                 .arg(d.mails)
                 .arg(d.others));
    return 0;
}

// Imports the new mails; returns the list of the A files to join (the new one and any
// that an interrupted run left unjoined), or nullopt with the exit status.
std::optional<QByteArray> importMailbox(Module1 &m, Platform &platform, const mailbox::MailSource &source, int &status)
{
    const mailbox::ImportForJoining r = mailbox::importForJoining(m, platform, source);
    // Without a usable header description nothing can be said about the mails, so this comes
    // before the summary and the list of problems.
    if (r.headerProblem) {
        printErr(QStringLiteral("zorvik-join: Mail Header File Problem: ") + m.MHPath + QLatin1Char('\n'));
        status = 1;
        return std::nullopt;
    }
    // A mail's Date line or charset, or a Maildir file name, may hold control characters.
    const QString summary = terminaltext::escaped(r.import.summary(source.name));
    // Printed before the failure check, so that the details of single mails are not lost when the
    // import as a whole failed.
    for (const QString &line : r.import.problems + r.import.notes)
        printErr(QStringLiteral("zorvik-join: ") + terminaltext::escaped(line) + QLatin1Char('\n'));
    // The summary of a failed import goes to stderr, as stdout is kept for imports that worked.
    if (r.import.failure) {
        printErr(QStringLiteral("zorvik-join: ") + summary + QLatin1Char('\n'));
        status = 1;
        return std::nullopt;
    }
    printOut(summary.toLocal8Bit() + '\n');
    for (const QString &name : r.unjoined)
        printErr(QStringLiteral("zorvik-join: joining ") + terminaltext::escaped(name) +
                 QStringLiteral(", imported earlier and left unjoined by an interrupted run\n"));
    // No list with status 0 means that there was nothing to join. The caller tells this from a
    // failure by the status and still publishes. With no new mail there can be a list all the
    // same, made of files left unjoined earlier.
    status = 0;
    if (r.aFiles.isEmpty())
        return std::nullopt;
    return r.listText() + textfile::CRLF;
}

void printReport(const joining::StageIO &io)
{
    // A stage that rejected its list has no report to show; its message boxes and message line
    // have gone to stderr or will do so.
    if (!io.listAccepted)
        return;
    const QByteArray text = terminaltext::escapedLines(io.text);
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

// What --publish needs, checked before anything is joined; nullopt after a usage error.
struct PublishJob {
    publish::Address address;
    publish::Credentials credentials;
};

// Reads the address and the password without connecting. Whenever it returns nullopt it has set
// problem, which main() turns into a usage error, so that a wrong address or an unreadable
// password file is found before any joining.
std::optional<PublishJob> preparePublishing(const Options &options, QString &problem)
{
    const publish::AddressReading reading = publish::ParseAddress(options.publish);
    if (!reading.ok()) {
        problem = QStringLiteral("--publish: ") + reading.problem;
        return std::nullopt;
    }
    PublishJob job;
    job.address = reading.address;
    const bool ownFile = !options.publishPasswordFile.isEmpty();
    // The web server's own file wins. With --password-file M and --publish-password-file W the
    // upload uses W, and main() reads M for the mail server; with M alone both use M.
    const QString passwordFile = ownFile ? options.publishPasswordFile : options.passwordFile;
    // Without either file the password stays empty, which is no error here: sftp can use a key or
    // the agent.
    if (!passwordFile.isEmpty()) {
        const net::SecretReading secret = net::ReadSecretFile(passwordFile);
        if (!secret.ok()) {
            problem = (ownFile ? QStringLiteral("--publish-password-file: ") : QStringLiteral("--password-file: ")) +
                      secret.problem;
            return std::nullopt;
        }
        job.credentials.password = secret.secret;
    }
    job.credentials.identity = options.identity;
    job.credentials.knownHosts = options.knownHosts;
    job.credentials.caFile = options.cacert;
    return job;
}

// Uploads from the current directory, which is the data directory. main() calls it with the lock
// held, so that no other run rewrites pages during the upload. The warning about an unencrypted
// connection does not stop it; the status depends on the outcome alone.
int publishPages(const PublishJob &job)
{
    const QString warning = publish::PlainFtpWarning(job.address);
    if (!warning.isEmpty())
        printErr(QStringLiteral("zorvik-join: ") + warning + QLatin1Char('\n'));
    const publish::Outcome outcome = publish::Publish(QDir::currentPath(), job.address, job.credentials);
    for (const QString &failure : outcome.failures)
        printErr(QStringLiteral("zorvik-join: publish: ") + terminaltext::escaped(failure) + QLatin1Char('\n'));
    printOut(publish::Summary(outcome, job.address) + QLatin1Char('\n'));
    return outcome.ok() ? 0 : 1;
}

// Takes the data directory's lock, waiting for another run unless noWait; false, said
// on stderr, when it cannot be had.
bool holdDataDirectory(joining::DataLock &lock, bool noWait)
{
    if (lock.tryLock())
        return true;
    // The order of these checks matters: a problem the lock can explain comes first, then a lock
    // file that could not be made. Waiting makes sense only after both, when another run really
    // holds the lock.
    if (!lock.problem().isEmpty()) {
        printErr(QStringLiteral("zorvik-join: ") + lock.problem() + QLatin1Char('\n'));
        return false;
    }
    if (!lock.heldByAnother()) {
        printErr(QStringLiteral("zorvik-join: cannot make the lock file ") + QLatin1String(joining::kLockFileName) +
                 QStringLiteral(" in the data directory\n"));
        return false;
    }
    if (noWait) {
        printErr(QStringLiteral("zorvik-join: the data directory is in use by ") + lock.holder() + QLatin1Char('\n'));
        return false;
    }
    // Said before the blocking call below, so that the user sees why the program stands still and
    // who it waits for.
    printErr(QStringLiteral("zorvik-join: waiting for ") + lock.holder() +
             QStringLiteral(", which is working in the data directory\n"));
    if (!lock.lock()) {
        printErr(QStringLiteral("zorvik-join: cannot lock the data directory\n"));
        return false;
    }
    return true;
}

// The stages asked for on the list; returns the exit status.
int runStages(Module1 &m, Platform &platform, const Options &options, const QByteArray &list)
{
    joining::JoiningState state;
    joining::JoinChoices choices;
    choices.keepPieces = options.keepPieces;
    choices.nameByStamp = options.stampNames;
    // With the header id czat pages begin with czat-. value() gives an empty text instead of
    // failing when the index is outside the list, and the prefix is then just the dash.
    choices.pagePrefix = m.THIds.value(m.THIndex) + QLatin1Char('-');

    bool stopped = false;
    QString message;
    if (options.stage == QStringLiteral("ab")) {
        joining::OneClickRun run;
        run.a.text = list;
        // Stage A's report is printed through this call, ahead of stage B, so the reports come out
        // in the order of the work.
        run.betweenStages = [](const joining::StageIO &a) { printReport(a); };
        stopped = joining::RunOneClick(m, platform, state, choices, run);
        // When B ran, only its own report is left to print, A's having gone out through
        // betweenStages. When B did not run, A's is printed here.
        if (!run.ranB)
            printReport(run.a);
        else
            printReport(run.b);
        message = run.message;
    } else if (options.stage == QStringLiteral("a")) {
        joining::StageIO io;
        io.text = list;
        // RunA gets no choices: --keep-pieces and --stamp-names concern the joining of pieces into
        // pages and have no effect with --stage a.
        stopped = joining::RunA(m, platform, io);
        printReport(io);
        message = io.message;
    } else {
        // Only stage b comes this far, as parse() lets no other value through and main() has dealt
        // with none. RunB's result is read from finished, where the two calls above return whether
        // they stopped.
        joining::StageIO io;
        io.text = list;
        joining::RunB(m, platform, state, choices, io);
        printReport(io);
        stopped = !io.finished;
        message = io.message;
    }
    // Printed whether the stages stopped or not, and after the reports, so it is the last word of
    // the joining.
    printErr(QStringLiteral("message: ") + terminaltext::escaped(message) + QLatin1Char('\n'));
    return stopped ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
#ifdef _WIN32
    // The reports contain CR LF. In text mode Windows would put another CR before the LF and write
    // CR CR LF, and they would no longer be byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("zorvik-join"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORVIK_VERSION));
    Parser parser;
    Options options;
    // The problem is kept and not reported yet: isSet() still knows the options that were
    // recognised, so --help with a bad option beside it prints the help and returns 0.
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
    // Holds a value exactly when --publish was given and could be prepared; the returns below test
    // it to decide whether to upload.
    std::optional<PublishJob> publishJob;
    if (!options.publish.isEmpty()) {
        QString publishProblem;
        publishJob = preparePublishing(options, publishProblem);
        if (!publishJob)
            return usageError(publishProblem);
    }
    if (!options.describe.isEmpty())
        return describeHeader(options.describe);
    // The password file is checked before anything else happens, and before any connection.
    QByteArray password;
    if (!options.passwordFile.isEmpty()) {
        const net::SecretReading reading = net::ReadSecretFile(options.passwordFile);
        if (!reading.ok())
            return usageError(QStringLiteral("--password-file ") + reading.problem);
        password = reading.secret;
    }

    Module1 m;
    m.ProgramTitle = QStringLiteral("Zorvik " ZORVIK_VERSION);
    m.LogPath = QStringLiteral("Zorvik.log");
    // A relative --files is taken from the current directory, while the default is the directory
    // of the program and not that of the data.
    const QString filesDir = options.filesDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                        : QDir::current().absoluteFilePath(options.filesDir);
    if (!QFileInfo(filesDir).isDir())
        return usageError(QStringLiteral("not a directory: ") + filesDir);
    m.FilesDir = withTrailingSeparator(QDir::toNativeSeparators(filesDir));
    // The fixed paths are set once FilesDir is filled in, and the list of header ids is built
    // before --header is looked up in it.
    frame::SetFixedPaths(m);
    templates::CreateTHList(m);
    if (!options.header.isEmpty()) {
        // An exact match is tried first, and the loop runs only when there is none, stopping at
        // the first id that matches without regard to case. With the ids Czat and czat, --header
        // czat finds the second and --header CZAT the first.
        qsizetype index = m.THIds.indexOf(options.header);
        for (qsizetype i = 0; index < 0 && i < m.THIds.size(); ++i) {
            if (m.THIds.at(i).compare(options.header, Qt::CaseInsensitive) == 0)
                index = i;
        }
        if (index < 0)
            return usageError(QStringLiteral("unknown header id: ") + options.header + QStringLiteral(" (known: ") +
                              m.THIds.join(QStringLiteral(", ")) + QLatin1Char(')'));
        m.THIndex = static_cast<int>(index);
        // The header's path follows from THIndex, so it is set again after the index has changed.
        templates::SetTHPath(m);
    }

    // The whole run, listing included, holds the data directory.
    joining::DataLock lock;
    if (!holdDataDirectory(lock, options.noWait))
        return 1;

    // Message boxes become lines on stderr; questions take their default answer.
    frame::HeadlessPlatform platform;
    platform.onMessage = [](const QString &text) {
        // The text is split before escaping and joined again afterwards. Escaped as a whole, its
        // own line breaks would show up as \x0d\x0a.
        QStringList lines = text.split(QStringLiteral("\r\n"));
        for (QString &line : lines)
            line = terminaltext::escaped(line);
        printErr(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    };
    if (options.index) {
        const bool written = joining::CreateIndexPage(m, platform);
        printErr(QStringLiteral("message: ") + (written ? QStringLiteral("index.html written") : QString()) +
                 QLatin1Char('\n'));
        return written ? 0 : 1;
    }

    // publishJob has a value here: parse() accepts this stage only together with --publish, and a
    // failed preparation has already returned.
    if (options.stage == QStringLiteral("none"))
        return publishPages(*publishJob);

    // True for a and ab, which both start from A files; stage b starts from B files.
    const bool runA = options.stage.contains(QLatin1Char('a'));
    QByteArray list;
    if (!options.mailbox.isEmpty()) {
        // An optional lets the source be declared outside the try block and used after it. For an
        // mbox file or a Maildir without --password-file the password in the login is empty.
        std::optional<mailbox::MailSource> source;
        try {
            source =
                mailbox::mailSource(options.mailbox, mailbox::ImapLogin{password, options.cacert}, QDir::currentPath());
        } catch (const mailbox::MailboxFailure &failure) {
            printErr(QStringLiteral("zorvik-join: ") + terminaltext::escaped(failure.text()) + QLatin1Char('\n'));
            return 1;
        }
        int status = 0;
        const std::optional<QByteArray> imported = importMailbox(m, platform, *source, status);
        // Status 1 is returned as it is and nothing is uploaded; status 0 without a list goes on
        // to publishing if that was asked for.
        if (!imported) // no new mail: the pages may still have changed
            return status == 0 && publishJob ? publishPages(*publishJob) : status;
        list = *imported;
    } else if (!options.listFile.isEmpty()) {
        // The bytes are taken as they stand, like the text of the window's box. An unreadable list
        // counts as bad usage and gives 2, though the lock is already held by then.
        try {
            list = textfile::readAll(options.listFile);
        } catch (const textfile::FileFailure &failure) {
            return usageError(QStringLiteral("cannot read ") + options.listFile + QStringLiteral(": ") +
                              failure.description);
        }
    } else {
        // Listing can rename files on disk, which is one reason why it has to happen under the
        // lock. Renamed and passed-over files are named on stderr, as the list itself is not
        // printed.
        const joining::FileListing listing =
            joining::ListJoiningFiles(m, platform, runA ? QStringLiteral("A-*.txt") : QStringLiteral("B-*.txt"));
        for (const QString &line : listing.renamed)
            printErr(QStringLiteral("zorvik-join: renamed ") + terminaltext::escaped(line) + QLatin1Char('\n'));
        for (const QString &line : listing.passedOver)
            printErr(QStringLiteral("zorvik-join: passed over ") + terminaltext::escaped(line) + QLatin1Char('\n'));
        list = listing.text;
    }

    const int status = runStages(m, platform, options, list);
    if (status != 0)
        return status; // a stage that stopped: nothing is published
    return publishJob ? publishPages(*publishJob) : 0;
}
