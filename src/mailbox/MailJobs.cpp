/*
 * Carries out two commands of a window: importing new mails for joining, and making a mail header
 * description from a sample. ImportMails goes from the source window through password, source and
 * lock to importForJoining, and returns the list of A files to join, empty when the run was broken
 * off or failed. DescribeMailHeader reads a sample, shows the proposal of describeHeader and
 * stores it only when it is accepted.
 */
#include "mailbox/MailJobs.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "frame/Reports.h"
#include "joining/DataLock.h"
#include "joining/MailHeader.h"
#include "mailbox/DescribeHeader.h"
#include "mailbox/ImapImport.h"
#include "mailbox/Import.h"
#include "mailbox/ImportAndJoin.h"
#include "mailbox/MailboxPath.h"
#include "mailbox/frmDescribe.h"
#include "mailbox/frmMailSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressDialog>

namespace {

// The path the user gave, or an empty text on Cancel; a new answer is remembered.
QString askForSource(Module1 &m, Platform &platform, QWidget *parent, const QString &caption, const QString &prompt)
{
    frmMailSource window(caption, prompt, mailbox::rememberedMailbox(m.FilesDir), parent);
    platform.showModal(window);
    return window.result() == QDialog::Accepted ? window.path() : QString();
}

struct ServerPassword {
    QByteArray secret;  // empty when none was given
    bool fresh = false; // typed or asked for: kept in the keyring once the server took it
};

// The password typed in the window, else the keyring's, else one asked for.
ServerPassword passwordFor(Platform &platform, const mailbox::ImapAddress &address, const QByteArray &typed)
{
    // A typed password goes before the one in the keyring, so that a changed password can take the
    // place of the stored one.
    if (!typed.isEmpty())
        return {typed, true};
    if (const std::optional<QByteArray> kept = platform.readSecret(address.account()))
        return {*kept, false};
    const std::optional<QByteArray> asked = platform.passwordBox(
        QStringLiteral("Password of ") + address.user + QStringLiteral(" at ") + address.host + QLatin1Char(':'));
    // A cancelled box gives an empty secret, which both callers take as no password.
    return {asked.value_or(QByteArray()), true};
}

} // namespace

QByteArray ImportMails(Module1 &m, Platform &platform, QWidget *parent)
{
    frmMailSource window(
        QStringLiteral("Import Mails"),
        QStringLiteral("Mailbox to import the transcript mails from (an mbox file or a Maildir folder):"),
        mailbox::rememberedMailbox(m.FilesDir), parent);
    // Called while the window is open, so the CA file is the one chosen at that moment.
    window.offerServer(mailbox::rememberedCaFile(m.FilesDir), [&](const mailbox::ImapAddress &address,
                                                                  const QByteArray &typed) {
        const ServerPassword password = passwordFor(platform, address, typed);
        if (password.secret.isEmpty())
            return QStringLiteral("No password");
        const mailbox::ConnectionTest test =
            mailbox::testConnection(address, mailbox::ImapLogin{password.secret, window.caFile()}, QDir::currentPath());
        // Stored only after a successful test, so a mistyped password does not replace a good one
        // in the keyring.
        if (test.ok && password.fresh)
            platform.storeSecret(address.account(), password.secret);
        return test.text;
    });
    platform.showModal(window);
    if (window.result() != QDialog::Accepted)
        return QByteArray();
    const QString path = window.path();
    if (path.isEmpty())
        return QByteArray();
    // Remembered before the import runs, so the choice is offered again even when the import
    // fails.
    mailbox::rememberMailbox(m.FilesDir, path, window.serverChosen() ? window.caFile() : QString());

    mailbox::ImapLogin login{QByteArray(), window.caFile()};
    std::optional<mailbox::ImapAddress> address;
    ServerPassword password;
    QString problem;
    if (window.serverChosen()) {
        address = window.server(problem);
        if (address) {
            password = passwordFor(platform, *address, window.typedPassword());
            if (password.secret.isEmpty())
                return QByteArray(); // the password box was cancelled
            login.password = password.secret;
        }
    }
    std::optional<mailbox::MailSource> source;
    try {
        source = mailbox::mailSource(path, login, QDir::currentPath());
    } catch (const mailbox::MailboxFailure &failure) {
        platform.messageBox(failure.text(), Platform::Icon::Warning, Platform::Buttons::Ok);
        return QByteArray();
    }

    // zorvik-join --mailbox may be importing from cron into the same directory.
    auto lock = joining::LockForWindowRun(platform);
    if (!lock)
        return QByteArray();
    QProgressDialog progress(QStringLiteral("Importing mails from ") + path, QStringLiteral("Cancel"), 0, 1000, parent);
    progress.setWindowTitle(QStringLiteral("Import Mails"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const mailbox::ImportForJoining r =
        mailbox::importForJoining(m, platform, *source, [&progress](qint64 done, qint64 total) {
            // The bar runs from 0 to 1000, so 512 of 2048 gives 250. A total of 0 leaves it where
            // it is and avoids a division by zero.
            if (total > 0)
                progress.setValue(static_cast<int>(done * 1000 / total));
            // The import runs in this thread, so a click on Cancel is only noticed when events are
            // handled here. The false returned after it stops the reading, and the import then
            // keeps nothing.
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.reset();
    lock.reset(); // the joining window takes it again for its runs
    if (r.headerProblem) {
        frame::ReportProblem(m, platform, QStringLiteral("Mail Header File Problem"), m.MHPath);
        return QByteArray();
    }
    // The password is stored once the import has ended without a failure. address is set only for
    // a server, so a mailbox on disk stores nothing.
    if (address && password.fresh && !r.import.failure)
        platform.storeSecret(address->account(), password.secret);

    const QString report = r.import.report(path);
    // Notes alone are no trouble, as their mails were imported; a mail passed over is.
    const bool trouble = r.import.failure || !r.import.problems.isEmpty();
    platform.messageBox(report, trouble ? Platform::Icon::Warning : Platform::Icon::Information, Platform::Buttons::Ok);
    // Without new mails the list can still name files that an interrupted run left. After a
    // failure or a cancel it is empty, and those files stay noted for a later run.
    return !r.import.failure && !r.import.cancelled ? r.listText() : QByteArray();
}

void DescribeMailHeader(Module1 &m, Platform &platform, QWidget *parent)
{
    const QString path =
        askForSource(m, platform, parent, QStringLiteral("Describe Mail Header"),
                     QStringLiteral("A file of saved mails, or a mailbox (its first transcript mail is read):"));
    if (path.isEmpty())
        return;
    QList<QByteArray> lines;
    try {
        QByteArray mail;
        // Only MailboxFailure is handled inside; a FileFailure from reading a plain file passes on
        // to the outer handler, which reports it with the path.
        try {
            mail = mailbox::isMailbox(path) ? mailbox::firstTranscriptMail(path) : textfile::readAll(path);
        } catch (const mailbox::MailboxFailure &failure) {
            platform.messageBox(failure.text(), Platform::Icon::Warning, Platform::Buttons::Ok);
            return;
        }
        lines = textfile::splitLines(mail);
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m, platform, QStringLiteral("When loading file: "), path, failure);
        return;
    }
    const mailbox::Description proposal = mailbox::describeHeader(lines);
    frmDescribe window(path, lines, proposal, parent);
    platform.showModal(window);
    // An empty proposal is not stored even when the window was accepted, so it cannot overwrite an
    // existing description.
    if (window.result() != QDialog::Accepted || proposal.mh.isEmpty())
        return;
    try {
        mailbox::storeDescription(m.MHPath, proposal.mh);
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m, platform, QStringLiteral("When writing file: "), m.MHPath, failure);
    }
}
