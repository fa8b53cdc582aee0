// Importing from a folder of a real mail server: Dovecot, started by each test on the
// loopback address as an unprivileged user, with a certificate of its own.
#include "DovecotServer.h"

#include "common/Module1.h"
#include "common/TextFile.h"
#include "joining/MailHeader.h"
#include "mailbox/FolderMarks.h"
#include "mailbox/ImapAddress.h"
#include "mailbox/ImapImport.h"
#include "mailbox/Import.h"
#include "mailbox/MailFixtures.h"
#include "support/FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <iconv.h>
#include <memory>

using namespace mailbox;

namespace {

// Runs the mail import against a Dovecot server that a test fills with messages, and compares the
// files, marks and flags left behind with what should be there. Imports go either through
// importFrom, which calls the library in this process, or through join, which runs the
// command-line program and catches its output. Both write into data_, and the server's own list of
// message files shows whether an import touched anything there. Tests of addresses, folder names
// and marks need no server, so init makes the server object but leaves it to the tests to call
// start().
QByteArray fixture(const QString &name)
{
    return textfile::readAll(QStringLiteral(ZORVIK_TEST_DATA "/") + name);
}

// The number n goes into the Message-ID, the time and the first utterance, so a mail can be told
// apart in any of them. The time counts n in seconds from 10:00:00: 1 gives 10:00:01 and 75 gives
// 10:01:15. The hour stays between 10 and 21, so times repeat after 43200 mails.
QByteArray transcriptMail(int n, const QByteArray &extra = {})
{
    const QByteArray number = QByteArray::number(n);
    return "Message-ID: <imap" + number +
           "@example.pl>\n"
           "Subject: chat transcript\n"
           "Date: Tue, 4 Jan 2005 " +
           QByteArray::number(10 + n / 3600 % 12) + ':' + QByteArray::number(n / 60 % 60).rightJustified(2, '0') + ':' +
           QByteArray::number(n % 60).rightJustified(2, '0') +
           " +0100\n"
           "From: Chat Server <czat@example.pl>\n"
           "Content-Type: text/html; charset=us-ascii\n"
           "\n"
           "ola: mail " +
           number + "<br>\n" + extra + "ewa: " + extra + "koniec<br>\n";
}

// The messages of an mbox as a mail server keeps them: without their "From " lines.
QList<QByteArray> messagesOf(const QByteArray &mbox)
{
    QList<QByteArray> out;
    qsizetype at = 0;
    while (at < mbox.size()) {
        // The current "From " line is not found again, because the LF before it lies just ahead of
        // at. A body line beginning with "From " would be taken for a new message, so the mbox
        // must have such lines quoted.
        const qsizetype next = mbox.indexOf("\nFrom ", at);
        // One past the LF that was found, so that LF stays with this message and the next turn
        // starts right at the "F" of the next one.
        const qsizetype end = next < 0 ? mbox.size() : next + 1;
        const qsizetype body = mbox.indexOf('\n', at) + 1;
        QByteArray message = mbox.mid(body, end - body);
        // In "From a\nX: 1\n\nhi\n\nFrom b" the cut gives "X: 1\n\nhi\n\n", and chopping one LF
        // leaves the message ending with "hi\n", as it was before it went into the mbox.
        if (message.endsWith("\n\n"))
            message.chop(1); // the empty line that parts messages in an mbox
        out.append(message);
        at = end;
    }
    return out;
}

} // namespace

class TestImap : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<DovecotServer> server_;
    QString files_;
    QString data_;
    // Loaded by init from the same Zorvik_MH.zvt that the command-line program finds under files_,
    // so both ways of importing go by one description.
    joining::MailHeader header_;

    QString inData(const QString &name) const { return QDir(data_).filePath(name); }
    QStringList dataFiles() const { return QDir(data_).entryList(QDir::Files, QDir::Name); }
    QString address(const QString &folder = QStringLiteral("INBOX")) const
    {
        // The host is localhost because the server's certificate is made for that name. The folder
        // is filled in last: a percent-encoded one holds text such as %20, which a later arg()
        // would take for a place marker.
        return QStringLiteral("imaps://%1@localhost:%2/%3").arg(server_->user).arg(server_->imapsPort()).arg(folder);
    }
    // Drops the problem text and gives an empty address on failure, so it suits addresses known to
    // be good. The tests use its text() as the key under which a folder's mark is kept.
    static ImapAddress parsed(const QString &text)
    {
        QString problem;
        return parseImapAddress(text, problem).value_or(ImapAddress());
    }
    ImapLogin login() const { return ImapLogin{server_->password(), server_->caFile()}; }
    ImportResult importFrom(const QString &text, const ImapLogin &with, const ProgressCallback &progress = {})
    {
        // A failure can reach the caller as an exception or inside the result. Turning the first
        // into the second lets the tests look at failureOf() alone.
        try {
            return importMails(mailSource(text, with, data_), header_, data_, progress);
        } catch (const MailboxFailure &failure) {
            ImportResult r;
            r.failure = failure;
            return r;
        }
    }
    ImportResult importFrom(const QString &text) { return importFrom(text, login()); }

    struct Run {
        // Stays -1 when the program did not start, ran out of time or crashed, so none of these
        // can pass for an exit status the tests expect.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    Run join(const QString &dataDir, const QStringList &args) const
    {
        QProcess process;
        process.setWorkingDirectory(dataDir);
        process.start(QStringLiteral(ZORVIK_JOIN_EXE), QStringList{QStringLiteral("--files"), files_} + args);
        // Two minutes at most. On a timeout the QProcess goes out of scope here, and its
        // destructor kills a program that still runs.
        if (!process.waitForFinished(120000))
            return {};
        Run r;
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput();
        r.err = process.readAllStandardError();
        return r;
    }
    // Writes to the same path at every call, so a new password file replaces the one before it; a
    // run has to be made before the next call. The path lies beside the data directory and not in
    // it, so dataFiles() does not list it.
    QString passwordFile(const QByteArray &secret, QFile::Permissions permissions) const
    {
        const QString path = root_->filePath(QStringLiteral("password"));
        textfile::replaceFile(path, secret + '\n');
        // Set after the writing, since a newly written file gets its permissions from the
        // defaults, and the program refuses a password file that others may read.
        QFile::setPermissions(path, permissions);
        return path;
    }
    // No file of the data directory, nor anything the tool wrote, holds the password.
    void checkPasswordNowhere(const Run &r)
    {
        // A failed check inside a helper leaves the helper only: the test is marked as failed, but
        // its remaining lines still run.
        QVERIFY(!r.out.contains(server_->password()));
        QVERIFY(!r.err.contains(server_->password()));
        for (const QString &name : dataFiles())
            QVERIFY2(!textfile::readAll(inData(name)).contains(server_->password()), qPrintable(name));
    }
    // Messages are never marked read, flagged, moved or deleted by an import.
    void checkFlagsKept(const QStringList &before, const QString &folder = QString())
    {
        // The lists hold file names together with flags, so a message that was removed, added or
        // moved away shows up as well as a changed flag.
        QCOMPARE(server_->messageFlags(folder), before);
    }

private Q_SLOTS:
    void init()
    {
        root_ = std::make_unique<QTemporaryDir>();
        QDir(root_->path()).mkpath(QStringLiteral("files"));
        QDir(root_->path()).mkpath(QStringLiteral("data"));
        files_ = root_->filePath(QStringLiteral("files"));
        data_ = root_->filePath(QStringLiteral("data"));
        // The description files the program looks for under --files, copied from the test data so
        // that a run cannot alter the originals.
        for (const char *name : {"Zorvik_MH.zvt", "Zorvik_TH-czat.zvt", "Zorvik_TT.zvt"})
            textfile::replaceFile(QDir(files_).filePath(QLatin1String(name)), fixture(QLatin1String(name)));
        Module1 m;
        m.MHPath = QDir(files_).filePath(QStringLiteral("Zorvik_MH.zvt"));
        FakePlatform platform;
        joining::LoadMailHeader(m, platform, header_);
        // A failure in init makes Qt Test skip the test itself. Without header lines the import
        // would have nothing to recognise transcript mails by.
        QVERIFY(header_.HeaderCount > 0);
        server_ = std::make_unique<DovecotServer>();
    }
    // Called after a failed test too, so a server left running by an early return from a test is
    // still disposed of, before the directory with the data goes.
    void cleanup()
    {
        server_.reset();
        root_.reset();
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("problem");
        const QString none;
        QTest::newRow("imaps, default port") << "imaps://jan@mail.example.pl/INBOX/Czat" << true << "jan"
                                             << "mail.example.pl" << 993 << "INBOX/Czat" << none;
        QTest::newRow("imap with STARTTLS") << "IMAP://jan@mail.example.pl/INBOX.Czat" << false << "jan"
                                            << "mail.example.pl" << 143 << "INBOX.Czat" << none;
        QTest::newRow("no folder means INBOX") << "imaps://jan@mail.example.pl:10993" << true << "jan"
                                               << "mail.example.pl" << 10993 << "INBOX" << none;
        QTest::newRow("user is a mail address")
            << "imaps://jan@example.pl@mail.example.pl/INBOX" << true << "jan@example.pl"
            << "mail.example.pl" << 993 << "INBOX" << none;
        QTest::newRow("Polish letters typed") << QStringLiteral("imaps://jan@h/Archiwum/Łódź czat") << true << "jan"
                                              << "h" << 993 << QStringLiteral("Archiwum/Łódź czat") << none;
        // Names the same folder as the row before, and %40 in the user name stands for @, so the
        // expected user again holds a plain @.
        QTest::newRow("Polish letters percent-encoded")
            << "imaps://jan%40example.pl@h/Archiwum/%C5%81%C3%B3d%C5%BA%20czat" << true << "jan@example.pl"
            << "h" << 993 << QStringLiteral("Archiwum/Łódź czat") << none;
        QTest::newRow("IPv6") << "imaps://jan@[::1]:1993/INBOX" << true << "jan"
                              << "::1" << 1993 << "INBOX" << none;
        // From here on the rows expect a refusal. Their user, host, port and folder columns are
        // fillers, as the test returns before comparing them.
        QTest::newRow("password in the address")
            << "imaps://jan:tajne@h/INBOX" << true << ""
            << "" << 0 << ""
            << "the address must not hold a password (user:password@); the password is asked for, or read from "
               "a password file";
        QTest::newRow("no user") << "imaps://h/INBOX" << true << ""
                                 << "" << 0 << ""
                                 << "no user name in the address (imaps://USER@HOST/FOLDER)";
        // A TCP port has 16 bits, so 65535 is the highest there is.
        QTest::newRow("bad port") << "imaps://jan@h:99999/INBOX" << true << ""
                                  << "" << 0 << ""
                                  << "bad port in the address: 99999";
        // %C3 is the first byte of a two-byte UTF-8 character whose second byte does not follow,
        // so the name cannot be decoded.
        QTest::newRow("bad percent") << "imaps://jan@h/Pok%C3" << true << ""
                                     << "" << 0 << ""
                                     << "bad percent-encoding in the folder name: Pok%C3";
        QTest::newRow("not a server") << "/home/jan/mbox" << true << ""
                                      << "" << 0 << ""
                                      << "not a mail server address (imaps://USER@HOST/FOLDER)";
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, tls);
        QFETCH(QString, user);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, folder);
        QFETCH(QString, problem);
        QString found;
        const std::optional<ImapAddress> a = parseImapAddress(text, found);
        QCOMPARE(found, problem);
        // An address and a problem exclude each other: one of the two is given, never both or
        // neither.
        QCOMPARE(a.has_value(), problem.isEmpty());
        if (!a)
            return;
        QCOMPARE(a->implicitTls, tls);
        QCOMPARE(a->user, user);
        QCOMPARE(a->host, host);
        QCOMPARE(a->port, port);
        QCOMPARE(a->folder, folder);
        // The canonical form is ASCII without blanks and reads back to the same address.
        const QString canonical = a->text();
        // The marks file writes an address as the last of three fields parted by blanks, so a
        // blank or a line end inside it would break the line apart.
        for (const QChar c : canonical)
            QVERIFY(c.unicode() > 0x20 && c.unicode() < 0x7f);
        QString again;
        QCOMPARE(parseImapAddress(canonical, again), a);
    }

    void folderNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("ASCII") << QStringLiteral("INBOX/Czat") << QByteArray("INBOX/Czat");
        // The ampersand opens an encoded run, so a literal one is written as "&-", a run with
        // nothing in it.
        QTest::newRow("ampersand") << QStringLiteral("Tom & Jerry") << QByteArray("Tom &- Jerry");
        // The letters Ł and ó are 0141 and 00F3 in UTF-16. These 32 bits cut into groups of six
        // give AUEA8w, the last group filled up with zero bits; d stands for itself and ends the
        // run.
        QTest::newRow("Polish letters") << QStringLiteral("Łódź") << QByteArray("&AUEA8w-d&AXo-");
        // Four letters in a row are 8 bytes or 64 bits, which need 11 characters with two zero
        // bits at the end, not a whole number of four-character groups. No "=" is written to fill
        // the group.
        QTest::newRow("run ending in the middle of a group")
            << QStringLiteral("zażółć gęślą jaźń") << QByteArray("za&AXwA8wFCAQc- g&ARkBWw-l&AQU- ja&AXoBRA-");
        // Shows the comma that this encoding uses where ordinary base64 has a slash, because the
        // slash may part folder levels.
        QTest::newRow("RFC example") << QStringLiteral("~peter/mail/台北/日本語")
                                     << QByteArray("~peter/mail/&U,BTFw-/&ZeVnLIqe-");
        // A character beyond U+FFFF goes in as its two UTF-16 surrogates, here D83D and DE00, in a
        // single run.
        QTest::newRow("outside the BMP") << QStringLiteral("czat 😀") << QByteArray("czat &2D3eAA-");
    }
    void folderNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, encoded);
        QCOMPARE(encodeFolderName(name), encoded);
        QCOMPARE(decodeFolderName(encoded), std::optional<QString>(name));
        // glibc's own converter, where it has one, agrees.
        const iconv_t cd = iconv_open("UTF-7-IMAP", "UTF-8");
        // A system whose iconv lacks this encoding has had the two comparisons above, and the test
        // ends there without failing.
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;
        QByteArray utf8 = name.toUtf8();
        // Roomy enough for the longest case: one two-byte letter becomes five characters such as
        // "&AXo-", and the buffer has 24 for it.
        QByteArray out(utf8.size() * 4 + 16, '\0');
        char *in = utf8.data();
        size_t inLeft = static_cast<size_t>(utf8.size());
        char *to = out.data();
        size_t outLeft = static_cast<size_t>(out.size());
        const size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
        // With no input this call writes out what the converter still holds back. A name that ends
        // in an encoded run would otherwise lack its last characters and the closing "-".
        iconv(cd, nullptr, nullptr, &to, &outLeft);
        iconv_close(cd);
        QVERIFY(done != static_cast<size_t>(-1));
        out.truncate(out.size() - static_cast<qsizetype>(outLeft));
        QCOMPARE(out, encoded);
    }

    void badFolderNames_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("bare ampersand") << QByteArray("Tom & Jerry");
        QTest::newRow("unterminated") << QByteArray("&AUEA8w");
        // Decodes to "AB", but printable ASCII must be written as itself; accepting this would
        // give one folder two spellings.
        QTest::newRow("ASCII encoded") << QByteArray("&AEEAQg-");
        // Four characters carry 24 bits, which is one UTF-16 unit and half of another.
        QTest::newRow("odd bytes") << QByteArray("&AUE8-");
        // Decodes to D83D alone, the first half of a surrogate pair without its second.
        QTest::newRow("lone surrogate") << QByteArray("&2D0-");
        QTest::newRow("eight-bit byte") << QByteArray("Pok\xc3\xb3j");
    }
    void badFolderNames()
    {
        QFETCH(QByteArray, encoded);
        QCOMPARE(decodeFolderName(encoded), std::nullopt);
    }

    void folderMarks()
    {
        // A mark is the folder's UIDVALIDITY and the last UID read, kept under the canonical
        // address. Both numbers have 32 bits in IMAP, which is why 4294967296 (2^32) counts as
        // damage further down.
        const FolderMarks marks{{QStringLiteral("imaps://jan@h:993/INBOX"), FolderMark{1797486200, 42}},
                                {QStringLiteral("imap://ewa@g:143/Archiwum/%C5%81%C3%B3d%C5%BA"), FolderMark{7, 0}}};
        const QByteArray text = formatFolderMarks(marks);
        QCOMPARE(text, QByteArray("7 0 imap://ewa@g:143/Archiwum/%C5%81%C3%B3d%C5%BA\r\n"
                                  "1797486200 42 imaps://jan@h:993/INBOX\r\n"));
        QCOMPARE(parseFolderMarks(text), marks);
        writeFolderMarks(data_, marks);
        QCOMPARE(readFolderMarks(data_), marks);
        // Lines damaged by hand are passed over: those folders are read from the start.
        QCOMPARE(parseFolderMarks("x 1 imaps://a@h:993/A\r\n1 2\r\n4294967296 1 imaps://a@h:993/B\r\n"
                                  "5 6 imaps://a@h:993/C\r\n"),
                 (FolderMarks{{QStringLiteral("imaps://a@h:993/C"), FolderMark{5, 6}}}));
    }

    // The same mails from the server and from an mbox give the same A file and the
    // same pages, byte for byte; a second run imports nothing, and mail delivered
    // later is imported alone.
    void serverPagesEqualMboxPages()
    {
        QCOMPARE(server_->start(), QString());
        const QByteArray mbox = fixture(QStringLiteral("chat.mbox"));
        for (const QByteArray &message : messagesOf(mbox))
            server_->deliver(message);
        // Taken after delivery and before any import, as the state that all the later runs must
        // leave alone.
        const QStringList flags = server_->messageFlags();
        QCOMPARE(flags.size(), 7);

        // A data directory of its own, so that both runs start without a record of earlier imports
        // and both number their file 000001.
        const QString fromMbox = root_->filePath(QStringLiteral("mbox-data"));
        QDir().mkpath(fromMbox);
        const Run byFile = join(fromMbox, {QStringLiteral("--mailbox"), QStringLiteral(ZORVIK_TEST_DATA "/chat.mbox")});
        QCOMPARE(byFile.exitCode, 0);

        const QString pw = passwordFile(server_->password(), QFile::ReadOwner | QFile::WriteOwner);
        const QStringList args{QStringLiteral("--mailbox"), address(),        QStringLiteral("--password-file"), pw,
                               QStringLiteral("--cacert"),  server_->caFile()};
        const Run byServer = join(data_, args);
        // Seven messages were delivered and four are imported; two of them get a line on standard
        // error that names the message. The second run must not repeat these lines.
        QCOMPARE(byServer.err.count("zorvik-join: " + address().toUtf8() + ", message "), 2);
        QCOMPARE(byServer.exitCode, 0);
        QVERIFY(byServer.out.startsWith("4 new mails from " + address().toUtf8() + " in A-mail-000001.txt\n"));
        const QStringList pages = QDir(fromMbox).entryList({QStringLiteral("czat-*.html")}, QDir::Files);
        QCOMPARE(pages, QStringList{QStringLiteral("czat-2005-01-03.html")});
        QCOMPARE(QDir(data_).entryList({QStringLiteral("czat-*.html")}, QDir::Files), pages);
        // The pages alone would not show a difference that the joining evens out, so the A file
        // they are made from is compared too.
        for (const QString &name : pages + QStringList{QStringLiteral("A-mail-000001.txt")})
            QCOMPARE(textfile::readAll(inData(name)), textfile::readAll(QDir(fromMbox).filePath(name)));
        // The record of imported mails must not depend on where the mails came from, or a folder
        // read after its mbox would be imported again.
        QCOMPARE(textfile::readAll(inData(kImportedMailsFile)),
                 textfile::readAll(QDir(fromMbox).filePath(kImportedMailsFile)));
        checkFlagsKept(flags);
        checkPasswordNowhere(byServer);

        const Run again = join(data_, args);
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.out, "No new mail in " + address().toUtf8() + '\n');
        QCOMPARE(again.err, QByteArray()); // nothing fetched, so no problem repeated

        server_->deliver(transcriptMail(1));
        const ImportResult later = importFrom(address());
        QCOMPARE(failureOf(later), QString());
        // The second run found nothing new and so used up no number: the next file is 000002.
        QCOMPARE(later.aFile, QStringLiteral("A-mail-000002.txt"));
        QCOMPARE(later.imported, 1);
        QCOMPARE(later.known, 0); // the old mails were not even fetched
        // Just the three header lines of the description are written. The Message-ID and
        // Content-Type lines are gone, and the LF line ends have become CRLF.
        QCOMPARE(textfile::readAll(inData(later.aFile)),
                 QByteArray("Subject: chat transcript\r\nDate: Tue, 4 Jan 2005 10:00:01 +0100\r\n"
                            "From: Chat Server <czat@example.pl>\r\n\r\nola: mail 1<br>\r\newa: koniec<br>\r\n"));
        // The seven old entries must be as they were. The entry of the new message is taken from
        // the present list, where it is expected to sort last.
        checkFlagsKept(flags + QStringList{server_->messageFlags().constLast()});
    }

    void aNewUidValidityImportsNothingTwice()
    {
        QCOMPARE(server_->start(), QString());
        for (int n = 1; n <= 3; ++n)
            server_->deliver(transcriptMail(n));
        QCOMPARE(importFrom(address()).imported, 3);
        const FolderMark first = readFolderMarks(data_).value(parsed(address()).text());
        // The UIDs of a new folder begin at 1, so after three deliveries the last one read is 3.
        QCOMPARE(first.lastUid, 3u);

        QCOMPARE(server_->renewUidValidity(), QString());
        server_->deliver(transcriptMail(4));
        const ImportResult r = importFrom(address());
        QCOMPARE(failureOf(r), QString());
        QCOMPARE(r.imported, 1);
        // The old mark no longer applies, since UIDs mean nothing across a change of UIDVALIDITY.
        // All four mails are fetched again, and three are recognised as imported before.
        QCOMPARE(r.known, 3);
        QVERIFY(textfile::readAll(inData(r.aFile)).contains("ola: mail 4<br>"));
        const FolderMark second = readFolderMarks(data_).value(parsed(address()).text());
        QCOMPARE(second.uidValidity, first.uidValidity + 1000);
        // The mark now holds the new validity, so a further run finds nothing and names no file.
        QCOMPARE(importFrom(address()).aFile, QString());
    }

    void failuresKeepNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong password") << "password"
                                        << "refused the user name or password (user zorvik)";
        QTest::newRow("untrusted certificate") << "certificate"
                                               << "is not trusted, so no password was sent";
        QTest::newRow("no such folder") << "folder"
                                        << "cannot open the folder Nowhere: the server answered NO";
        QTest::newRow("server not running") << "stopped"
                                            << "cannot reach localhost:";
    }
    void failuresKeepNothing()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QCOMPARE(server_->start(), QString());
        // There has to be a mail to import, or a count of 0 would prove nothing about the failure.
        server_->deliver(transcriptMail(1));
        ImapLogin with = login();
        QString folder = QStringLiteral("INBOX");
        // The wrong password has the right one inside it, so the check further down also catches a
        // message that quotes the password that was tried.
        if (what == QStringLiteral("password"))
            with.password = "not-" + with.password;
        else if (what == QStringLiteral("certificate"))
            with.caFile.clear();
        else if (what == QStringLiteral("folder"))
            folder = QStringLiteral("Nowhere");
        else if (what == QStringLiteral("unreadable")) {
            server_->deliver(transcriptMail(2));
            server_->spoilLastDelivered();
            server_->deliver(transcriptMail(3));
        } else
            server_->stop();
        const ImportResult r = importFrom(address(folder), with);
        QVERIFY2(failureOf(r).contains(reason), qPrintable(failureOf(r)));
        QVERIFY(
            failureOf(r).startsWith(QStringLiteral("Cannot read mailbox ") + address(folder) + QStringLiteral(": ")));
        QVERIFY(!failureOf(r).contains(QString::fromLatin1(server_->password())));
        QCOMPARE(r.imported, 0);
        // Neither mails nor a folder mark may stay behind: a mark kept after a failure would make
        // the next run pass over mails that were never imported.
        QCOMPARE(dataFiles(), QStringList());
        if (what == QStringLiteral("certificate")) {
            // The connection ended in the TLS handshake: no login was ever tried.
            QVERIFY(server_->log().contains(QStringLiteral("TLS handshaking")));
            QVERIFY(!server_->log().contains(QStringLiteral("Login: ")));
            QVERIFY(!server_->log().contains(QStringLiteral("auth failed")));
            QVERIFY(!server_->log().contains(QStringLiteral("user=<zorvik>")));
        }
    }

    // zorvik-join: a failure is exit status 1; a password file others may read is
    // refused with exit status 2 before any connection.
    void theToolsFailures()
    {
        QCOMPARE(server_->start(), QString());
        server_->deliver(transcriptMail(1));
        // Holds the real password after the prefix, so checkPasswordNowhere would find it in a
        // message that repeats what was sent.
        const QString wrong = passwordFile("wrong-" + server_->password(), QFile::ReadOwner | QFile::WriteOwner);
        Run r = join(data_, {QStringLiteral("--mailbox"), address(), QStringLiteral("--password-file"), wrong,
                             QStringLiteral("--cacert"), server_->caFile()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("refused the user name or password"), r.err.constData());
        checkPasswordNowhere(r);
        // The program keeps a log even when it fails, so that file is allowed, but no A file,
        // record or mark.
        QCOMPARE(dataFiles(), QStringList{QStringLiteral("Zorvik.log")});

        // The password is right this time and the --cacert option is left out, so the certificate
        // must be what stops the run.
        const QString right = passwordFile(server_->password(), QFile::ReadOwner | QFile::WriteOwner);
        r = join(data_, {QStringLiteral("--mailbox"), address(), QStringLiteral("--password-file"), right});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("is not trusted, so no password was sent"), r.err.constData());

        // Read before the refused run, as an unchanged log is the proof that the program did not
        // get as far as connecting.
        const QString logBefore = server_->log();
        const QString open = passwordFile(server_->password(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        r = join(data_, {QStringLiteral("--mailbox"), address(), QStringLiteral("--password-file"), open,
                         QStringLiteral("--cacert"), server_->caFile()});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("its group or others may read or change it"), r.err.constData());
        QCOMPARE(server_->log(), logBefore); // no connection was made

        r = join(data_, {QStringLiteral("--mailbox"), address()});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains("needs --password-file"));
        QCOMPARE(dataFiles(), QStringList{QStringLiteral("Zorvik.log")});
    }

    // The server goes away in the middle of a long fetch: nothing is kept, and the
    // next run, with the server back, gets every mail.
    void theServerStopsInTheMiddle()
    {
        QCOMPARE(server_->start(), QString());
        // Three batches, so that the connection breaks with one batch done and more still to come.
        constexpr int count = 3 * kFetchBatch;
        for (int n = 1; n <= count; ++n)
            server_->deliver(transcriptMail(n));
        const QStringList flags = server_->messageFlags();
        bool stopped = false;
        const ImportResult broken = importFrom(address(), login(), [&](qint64 done, qint64 total) {
            // The tenth mail of the second batch, as count / 3 is one batch. The comparison is for
            // equality, so it relies on progress being told for that very number; the QVERIFY on
            // stopped fails if it never came.
            if (done == count / 3 + 10 && !stopped) {
                server_->stop();
                stopped = true;
            }
            return done <= total;
        });
        QVERIFY(stopped);
        QVERIFY2(failureOf(broken).contains(QStringLiteral("was lost")),
                 qPrintable(failureOf(broken) + QString::number(broken.imported)));
        QCOMPARE(broken.imported, 0);
        QCOMPARE(dataFiles(), QStringList());

        // The same server object starts again on the files it has, so the messages delivered
        // before are still there.
        QCOMPARE(server_->start(), QString());
        const ImportResult r = importFrom(address());
        QCOMPARE(failureOf(r), QString());
        QCOMPARE(r.imported, count);
        // The first line of the description opens each mail in the A file, so counting it shows
        // that no mail is missing or doubled.
        QCOMPARE(textfile::readAll(inData(r.aFile)).count("Subject: chat transcript\r\n"), count);
        QCOMPARE(readFolderMarks(data_).size(), 1);
        checkFlagsKept(flags);
    }

    void cancellingKeepsNothing()
    {
        QCOMPARE(server_->start(), QString());
        for (int n = 1; n <= 5; ++n)
            server_->deliver(transcriptMail(n));
        // Returning false asks the import to stop: it goes on after mails 1 and 2 and ends at 3 of
        // 5.
        const ImportResult r = importFrom(address(), login(), [](qint64 done, qint64) { return done < 3; });
        QVERIFY(r.cancelled);
        QCOMPARE(dataFiles(), QStringList());
        // All five come now, including those fetched before the cancelling, as that run left no
        // mark.
        QCOMPARE(importFrom(address()).imported, 5);
    }

    // Mail read already, flagged or answered keeps its flags, and unread mail stays
    // unread.
    void flagsStayAsTheyWere()
    {
        QCOMPARE(server_->start(), QString());
        server_->deliver(transcriptMail(1));
        // Maildir letters: S for seen, F for flagged, R for replied. A file name gives them in
        // alphabetical order, hence "FR".
        server_->deliver(transcriptMail(2), QString(), "S");
        server_->deliver(transcriptMail(3), QString(), "FR");
        server_->deliver(transcriptMail(4), QString(), "");
        const QStringList before = server_->messageFlags();
        QCOMPARE(importFrom(address()).imported, 4);
        QStringList flags;
        for (const QString &line : server_->messageFlags())
            flags.append(line.section(QLatin1Char('\t'), 1));
        // Sorted by flags, since the file names that decided the order have been cut off. The two
        // empty entries are mails 1 and 4. This shows that the flags were really set, which the
        // comparison with before does not.
        flags.sort();
        QCOMPARE(flags, (QStringList{QString(), QString(), QStringLiteral("FR"), QStringLiteral("S")}));
        checkFlagsKept(before);
    }

    void aNestedFolderWithAPolishName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("typed") << QStringLiteral("Archiwum/Łódź czat");
        QTest::newRow("percent-encoded") << QStringLiteral("Archiwum/%C5%81%C3%B3d%C5%BA%20czat");
    }
    void aNestedFolderWithAPolishName()
    {
        QFETCH(QString, folder);
        QCOMPARE(server_->start(), QString());
        // Maildir++ keeps "Archiwum/Łódź czat" in a directory named in modified UTF-7.
        const QString onDisk = QStringLiteral(".Archiwum.&AUEA8w-d&AXo- czat");
        server_->deliver(transcriptMail(1), onDisk);
        // Would be counted or found in the A file if the import fell back to INBOX instead of
        // opening the folder asked for.
        server_->deliver(transcriptMail(2)); // INBOX, not imported
        const ImportResult r = importFrom(address(folder));
        QCOMPARE(failureOf(r), QString());
        QCOMPARE(r.imported, 1);
        QVERIFY(textfile::readAll(inData(r.aFile)).contains("ola: mail 1<br>"));
        const ConnectionTest test = testConnection(parsed(address(folder)), login(), data_);
        QVERIFY(test.ok);
        // The import before this has set the folder's mark in data_, so the one mail counts as
        // read. The name is shown decoded whichever way the address was typed.
        QCOMPARE(test.text, QStringLiteral("1 mail in Archiwum/Łódź czat, 0 of them not read here before"));
    }

    void startTlsIsUsedAndRequired()
    {
        QCOMPARE(server_->start(), QString());
        server_->deliver(transcriptMail(1));
        // The same server on its plain port, where the connection begins unencrypted and TLS has
        // to be asked for.
        const QString plain =
            QStringLiteral("imap://%1@localhost:%2/INBOX").arg(server_->user).arg(server_->imapPort());
        const ImportResult r = importFrom(plain);
        QCOMPARE(failureOf(r), QString());
        QCOMPARE(r.imported, 1);
        QVERIFY(server_->log().contains(QStringLiteral("TLS")));
        // imap:// to the imaps port: the TLS server never offers STARTTLS, nothing goes in the clear.
        const ImportResult wrong = importFrom(
            QStringLiteral("imap://%1@localhost:%2/INBOX").arg(server_->user).arg(server_->imapsPort()), login());
        QVERIFY(!failureOf(wrong).isEmpty());
        QCOMPARE(wrong.imported, 0);
    }
};

// Starts the tests with a QCoreApplication, so they run on machines without a display.
QTEST_GUILESS_MAIN(TestImap)
#include "tst_imap.moc"
