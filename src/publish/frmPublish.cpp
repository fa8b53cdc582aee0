/*
 * Lets the user edit, test, save and run the publishing of the pages, and runs it unattended after
 * a join. The window's buttons all read the form through one function that parses the address,
 * then build the credentials from the typed password, the keyring or a question. Both ways of
 * publishing end in PublishWithProgress, which blocks on the calling thread, keeps a cancel button
 * alive and writes the log entry. The settings file and the keyring are the state shared between
 * the window and the run after a join, which reads both without a form.
 */
#include "publish/frmPublish.h"

#include "common/TextFile.h"
#include "frame/Reports.h"
#include "frame/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString failuresText(const publish::Outcome &outcome)
{
    return outcome.failures.join(QStringLiteral("\r\n"));
}

// The password to log in with: typed now, else the keyring's, else asked for.
// FTP and FTPS always log in with one; SFTP may do without (a key or the agent).
// nullopt when the user cancelled the question.
std::optional<QByteArray> passwordFor(Platform &platform, const publish::Address &address, const QByteArray &typed)
{
    // A typed password wins even when the keyring has one, so a new password can be tested before
    // it is saved.
    if (!typed.isEmpty())
        return typed;
    if (const std::optional<QByteArray> kept = platform.readSecret(KeyringKey(address)))
        return kept;
    // An empty answer means "no password" and lets the run go on; nullopt would stop it. This is
    // why callers test the optional first and the bytes afterwards.
    if (address.isSsh())
        return QByteArray();
    return platform.passwordBox(QStringLiteral("Password of ") + address.text());
}

} // namespace

// The key is built from the address text, so each different text has its own entry. Changing the
// prefix or the form of text() would leave the passwords already kept unfound.
QString KeyringKey(const publish::Address &address)
{
    return QStringLiteral("Zorvik publish ") + address.text();
}

// Returns only when the run is over. The outcome is logged whether it succeeded, failed or was
// cancelled; telling the user is left to the caller.
publish::Outcome PublishWithProgress(Module1 &m, Platform &platform, const publish::Address &address,
                                     const publish::Credentials &credentials, QWidget *parent)
{
    QProgressDialog progress(QStringLiteral("Connecting to ") + address.textWithoutUser(), QStringLiteral("Cancel"), 0,
                             1, parent);
    progress.setWindowTitle(QStringLiteral("Publish"));
    progress.setWindowModality(Qt::WindowModal);
    // Shows the dialog at once; by default Qt waits to see whether the work takes long, and
    // connecting gives no progress to judge by.
    progress.setMinimumDuration(0);
    progress.setValue(0);
    publish::Watch watch;
    watch.starting = [&](int index, int count, const QString &name) {
        progress.setMaximum(count);
        // The value counts the files already finished, the label the one under way: with 3 files
        // the values are 0, 1, 2 and the labels "1 of 3" to "3 of 3". The maximum is never reached
        // here, so the dialog does not reset and hide itself while the last file is still being
        // sent.
        progress.setValue(index);
        progress.setLabelText(QStringLiteral("Sending %1 (%2 of %3)").arg(name).arg(index + 1).arg(count));
    };
    // The transfer runs on this thread: the window's events (Cancel) are taken as bytes go.
    watch.sending = [&](qint64, qint64) {
        // Without this the click on Cancel would wait in the queue during a long file and
        // wasCanceled() would stay false.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    publish::Outcome outcome;
    {
        // The inner block ends the wait cursor before the log is written and before the caller
        // shows a message box.
        const frame::WaitCursor wait;
        // The pages are taken from the process's current directory, so that must be the data
        // directory when this is called.
        outcome = publish::Publish(QDir::currentPath(), address, credentials, watch);
    }
    progress.reset();
    frame::WriteLog(m, platform, publish::LogLine(outcome, address));
    return outcome;
}

// The settings are read last, when the fields and the message label they fill exist.
frmPublish::frmPublish(Module1 &m, Platform &platform, QWidget *parent) : QDialog(parent), m_(m), platform_(platform)
{
    setWindowTitle(QStringLiteral("Publish"));
    auto *form = new QFormLayout;
    const auto line = [&](const QString &label, const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setAccessibleName(name);
        form->addRow(label, edit);
        return edit;
    };
    txtAddress = line(QStringLiteral("&Address:"), QStringLiteral("Address"));
    txtAddress->setPlaceholderText(QStringLiteral("sftp://host/folder/  or  ftps://host/folder/"));
    txtUser = line(QStringLiteral("&User:"), QStringLiteral("User"));
    txtPassword = line(QStringLiteral("&Password:"), QStringLiteral("Password"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtKeyFile = line(QStringLiteral("SSH &key file:"), QStringLiteral("Key file"));
    txtKeyFile->setPlaceholderText(QStringLiteral("empty: the SSH agent or the password"));
    txtKnownHosts = line(QStringLiteral("Known &hosts:"), QStringLiteral("Known hosts file"));
    txtKnownHosts->setPlaceholderText(QStringLiteral("empty: ~/.ssh/known_hosts"));
    txtCaFile = line(QStringLiteral("&CA file:"), QStringLiteral("CA file"));
    txtCaFile->setPlaceholderText(QStringLiteral("empty: the system's certificates"));
    chkAfterJoin = new QCheckBox(QStringLiteral("Publish after each &join"), this);
    form->addRow(QString(), chkAfterJoin);
    cmdTest = new QPushButton(QStringLiteral("&Test connection"), this);
    form->addRow(QString(), cmdTest);
    lblMsg = new QLabel(this);
    lblMsg->setWordWrap(true);
    lblMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttons = new QDialogButtonBox(this);
    cmdPublish = buttons->addButton(QStringLiteral("P&ublish"), QDialogButtonBox::AcceptRole);
    // The box's own accepted and rejected signals are not connected: each button has its own slot,
    // so Save and Publish can leave the window open when the address is wrong.
    cmdSave = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::ApplyRole);
    cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblMsg);
    layout->addWidget(buttons);
    resize(560, sizeHint().height());

    connect(cmdTest, &QPushButton::clicked, this, &frmPublish::cmdTest_Click);
    connect(cmdPublish, &QPushButton::clicked, this, &frmPublish::cmdPublish_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmPublish::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    publish::PublishSettings settings;
    try {
        settings = publish::ReadPublishSettings(m_.FilesDir);
    } catch (const textfile::FileFailure &failure) {
        // The window still opens, with default values and the reason in the label.
        lblMsg->setText(QString::fromLatin1(publish::kSettingsName) + QStringLiteral(": ") + failure.description);
    }
    const publish::AddressReading reading = publish::ParseAddress(settings.address);
    if (reading.ok()) {
        txtAddress->setText(reading.address.textWithoutUser());
        txtUser->setText(reading.address.user);
        // The kept password is not put into the field, only hinted at. The field stays empty,
        // which later makes passwordFor look in the keyring.
        if (platform_.readSecret(KeyringKey(reading.address)))
            txtPassword->setPlaceholderText(QStringLiteral("kept in the keyring"));
    } else {
        // An address that does not parse is shown as it was stored, so the user can correct it.
        txtAddress->setText(settings.address);
    }
    txtKeyFile->setText(settings.identity);
    txtKnownHosts->setText(settings.knownHosts);
    txtCaFile->setText(settings.caFile);
    chkAfterJoin->setChecked(settings.afterJoin);
}

// Reads the form for all three actions. The address is set only on success; on a problem the label
// says why and the result is nullopt, so callers must stop there.
std::optional<publish::PublishSettings> frmPublish::typedSettings(publish::Address &address)
{
    QUrl url(txtAddress->text().trimmed());
    if (!txtUser->text().trimmed().isEmpty())
        url.setUserName(txtUser->text().trimmed());
    const publish::AddressReading reading = publish::ParseAddress(url.toString());
    if (!reading.ok()) {
        lblMsg->setText(reading.problem);
        return std::nullopt;
    }
    address = reading.address;
    publish::PublishSettings settings;
    // The parsed address is stored, not the typed text, so the file and the keyring key agree on
    // its form.
    settings.address = address.text();
    settings.identity = txtKeyFile->text().trimmed();
    settings.knownHosts = txtKnownHosts->text().trimmed();
    settings.caFile = txtCaFile->text().trimmed();
    settings.afterJoin = chkAfterJoin->isChecked();
    return settings;
}

// Writes the file first and the password second. Only a failed file gives false; a keyring that
// refuses the password does not stop the save or the publishing that follows it.
bool frmPublish::save(const publish::PublishSettings &settings, const publish::Address &address)
{
    try {
        publish::WritePublishSettings(m_.FilesDir, settings);
    } catch (const textfile::FileFailure &failure) {
        platform_.messageBox(QStringLiteral("When saving the publishing settings: ") +
                                 publish::SettingsPath(m_.FilesDir) + QStringLiteral("\r\n") + failure.description,
                             Platform::Icon::Warning, Platform::Buttons::Ok);
        return false;
    }
    const QByteArray typed = txtPassword->text().toUtf8();
    // An empty field leaves the password already kept for this address untouched.
    if (!typed.isEmpty() && !platform_.storeSecret(KeyringKey(address), typed))
        lblMsg->setText(QStringLiteral("No keyring: the password is asked for each time."));
    return true;
}

// Gives nullopt only when the password question was cancelled.
std::optional<publish::Credentials> frmPublish::credentials(const publish::PublishSettings &settings,
                                                            const publish::Address &address)
{
    const std::optional<QByteArray> password = passwordFor(platform_, address, txtPassword->text().toUtf8());
    if (!password)
        return std::nullopt;
    publish::Credentials c;
    // Publish takes a null array as "no password", and an empty one need not be null, so every
    // empty password is turned into a null one.
    c.password = password->isEmpty() ? QByteArray() : *password;
    c.identity = settings.identity;
    c.knownHosts = settings.knownHosts;
    c.caFile = settings.caFile;
    return c;
}

// Tests what is in the form now and saves nothing, neither the settings nor the password.
void frmPublish::cmdTest_Click()
{
    publish::Address address;
    const std::optional<publish::PublishSettings> settings = typedSettings(address);
    if (!settings)
        return;
    const std::optional<publish::Credentials> c = credentials(*settings, address);
    if (!c)
        return;
    lblMsg->setText(QStringLiteral("Connecting to ") + address.textWithoutUser() + QStringLiteral("..."));
    // The connection test blocks this thread, so the label must be painted now; setText alone
    // would show only after the test had ended.
    lblMsg->repaint();
    QString problem;
    {
        const frame::WaitCursor wait;
        problem = publish::TestConnection(address, *c);
    }
    QString text = problem.isEmpty() ? QStringLiteral("Connection works.") : problem;
    // The warning about an unencrypted address is added to a good result as well as to a bad one.
    const QString warning = publish::PlainFtpWarning(address);
    if (!warning.isEmpty())
        text += QLatin1Char('\n') + warning;
    lblMsg->setText(text);
}

void frmPublish::cmdSave_Click()
{
    publish::Address address;
    const std::optional<publish::PublishSettings> settings = typedSettings(address);
    if (settings && save(*settings, address))
        accept();
}

// Saving comes before the password question, so the settings stay saved when that question is
// cancelled; the window then remains open.
void frmPublish::cmdPublish_Click()
{
    publish::Address address;
    const std::optional<publish::PublishSettings> settings = typedSettings(address);
    if (!settings || !save(*settings, address))
        return;
    const std::optional<publish::Credentials> c = credentials(*settings, address);
    if (!c)
        return;
    const publish::Outcome outcome = PublishWithProgress(m_, platform_, address, *c, this);
    QString text = publish::Summary(outcome, address);
    const QString warning = publish::PlainFtpWarning(address);
    if (!warning.isEmpty())
        text += QStringLiteral("\r\n") + warning;
    if (!outcome.failures.isEmpty())
        text += QStringLiteral("\r\n\r\n") + failuresText(outcome);
    platform_.messageBox(text, outcome.ok() ? Platform::Icon::Information : Platform::Icon::Warning,
                         Platform::Buttons::Ok);
    // The window closes after a failed or cancelled run too: the settings are already saved and
    // the message box has told the result.
    accept();
}

void PublishPages(Module1 &m, Platform &platform, QWidget *parent)
{
    frmPublish window(m, platform, parent);
    platform.showModal(window);
}

// Gives the words for the caller's report: empty when publishing after a join is switched off,
// "not published" when it could not start, else the number of files sent.
QString PublishAfterJoin(Module1 &m, Platform &platform, QWidget *parent)
{
    publish::PublishSettings settings;
    try {
        settings = publish::ReadPublishSettings(m.FilesDir);
    } catch (const textfile::FileFailure &failure) {
        platform.messageBox(QStringLiteral("When reading the publishing settings: ") +
                                publish::SettingsPath(m.FilesDir) + QStringLiteral("\r\n") + failure.description,
                            Platform::Icon::Warning, Platform::Buttons::Ok);
        return QStringLiteral("not published");
    }
    if (!settings.afterJoin)
        return QString();
    const publish::AddressReading reading = publish::ParseAddress(settings.address);
    if (!reading.ok()) {
        platform.messageBox(QStringLiteral("Publish: ") + reading.problem, Platform::Icon::Warning,
                            Platform::Buttons::Ok);
        return QStringLiteral("not published");
    }
    // There is no field to type in here, so the password comes from the keyring; failing that, FTP
    // and FTPS ask for it, while SFTP goes on without one.
    const std::optional<QByteArray> password = passwordFor(platform, reading.address, QByteArray());
    if (!password)
        return QStringLiteral("not published");
    publish::Credentials c;
    c.password = password->isEmpty() ? QByteArray() : *password;
    c.identity = settings.identity;
    c.knownHosts = settings.knownHosts;
    c.caFile = settings.caFile;
    const publish::Outcome outcome = PublishWithProgress(m, platform, reading.address, c, parent);
    // A run that was only cancelled has no failures and shows no box; the returned words tell of
    // it.
    if (!outcome.failures.isEmpty())
        platform.messageBox(publish::Summary(outcome, reading.address) + QStringLiteral("\r\n\r\n") +
                                failuresText(outcome),
                            Platform::Icon::Warning, Platform::Buttons::Ok);
    // With 3 of 10 files sent this gives "published 3 (cancelled)" or "published 3 of 10
    // (failed)"; a run both cancelled and failed counts as cancelled. A good run gives just
    // "published 3".
    QString words = QStringLiteral("published %1").arg(outcome.uploaded);
    if (outcome.cancelled)
        words += QStringLiteral(" (cancelled)");
    else if (!outcome.ok())
        words += QStringLiteral(" of %1 (failed)").arg(outcome.chosen);
    return words;
}
