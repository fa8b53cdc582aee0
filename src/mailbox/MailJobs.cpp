#include "mailbox/MailJobs.h"

#include "common/Cp1250.h"
#include "common/TextFile.h"
#include "frame/Reports.h"
#include "joining/DataLock.h"
#include "joining/MailHeader.h"
#include "mailbox/DescribeHeader.h"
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

} // namespace

QByteArray ImportMails(Module1 &m, Platform &platform, QWidget *parent)
{
    const QString path =
        askForSource(m, platform, parent, QStringLiteral("Import Mails"),
                     QStringLiteral("Mailbox to import the transcript mails from (an mbox file or a Maildir folder):"));
    if (path.isEmpty())
        return QByteArray();
    mailbox::rememberMailbox(m.FilesDir, path);

    // zorvik-join --mailbox may be importing from cron into the same directory.
    auto lock = joining::LockForWindowRun(platform);
    if (!lock)
        return QByteArray();
    QProgressDialog progress(QStringLiteral("Importing mails from ") + path, QStringLiteral("Cancel"), 0, 1000, parent);
    progress.setWindowTitle(QStringLiteral("Import Mails"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const mailbox::ImportForJoining r =
        mailbox::importForJoining(m, platform, mailbox::pathSource(path, [&progress](qint64 done, qint64 total) {
                                      if (total > 0)
                                          progress.setValue(static_cast<int>(done * 1000 / total));
                                      QCoreApplication::processEvents();
                                      return !progress.wasCanceled();
                                  }));
    progress.reset();
    lock.reset(); // the joining window takes it again for its runs
    if (r.headerProblem) {
        frame::ReportProblem(m, platform, QStringLiteral("Mail Header File Problem"), m.MHPath);
        return QByteArray();
    }

    const QString report = r.import.report(path);
    const bool trouble = !r.import.failure.isEmpty() || !r.import.problems.isEmpty();
    platform.messageBox(report, trouble ? Platform::Icon::Warning : Platform::Icon::Information, Platform::Buttons::Ok);
    return r.import.failure.isEmpty() && !r.import.cancelled ? r.listText() : QByteArray();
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
        QString problem;
        const std::optional<QByteArray> mail = mailbox::isMailbox(path)
                                                   ? mailbox::firstTranscriptMail(path, problem)
                                                   : std::optional<QByteArray>(textfile::readAll(path));
        if (!mail) {
            platform.messageBox(problem, Platform::Icon::Warning, Platform::Buttons::Ok);
            return;
        }
        lines = textfile::splitLines(*mail);
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m, platform, QStringLiteral("When loading file: "), path, failure);
        return;
    }
    const mailbox::Description proposal = mailbox::describeHeader(lines);
    frmDescribe window(path, lines, proposal, parent);
    platform.showModal(window);
    if (window.result() != QDialog::Accepted || proposal.mh.isEmpty())
        return;
    try {
        mailbox::storeDescription(m.MHPath, proposal.mh);
    } catch (const textfile::FileFailure &failure) {
        frame::ReportError(m, platform, QStringLiteral("When writing file: "), m.MHPath, failure);
    }
}
