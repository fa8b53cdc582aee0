/*
 * Carries out the program's platform requests with Qt and the system keyring. Dialogs sit on the
 * active window, carry title_ and show text passed through forDisplay. Message boxes, modal
 * windows and keyring jobs each wait in an event loop of their own, so other events are still
 * handled before the caller goes on. Failures come back as return values: false, nullopt or a null
 * string.
 */
#include "frame/DesktopPlatform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>

#include <qt6keychain/keychain.h>

#include <cerrno>
#include <cstring>

namespace {
// Works on its own copy, so the caller's text keeps its CR LF pairs. "a\r\nb" is shown as "a\nb";
// a lone CR or LF stays.
QString forDisplay(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}
} // namespace

Platform::Answer DesktopPlatform::messageBox(const QString &text, Icon icon, Buttons buttons, Answer defaultAnswer)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title_);
    box.setText(forDisplay(text));
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    }
    switch (defaultAnswer) {
    case Answer::Yes: box.setDefaultButton(QMessageBox::Yes); break;
    case Answer::No: box.setDefaultButton(QMessageBox::No); break;
    case Answer::Cancel: box.setDefaultButton(QMessageBox::Cancel); break;
    // Ok names no button here, so the choice of default is left to Qt.
    case Answer::Ok: break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default:
        // OK ends up here too. Any result not matched above becomes the mildest answer the button
        // set offers: Cancel, else No, else Ok.
        return buttons == Buttons::YesNoCancel ? Answer::Cancel : (buttons == Buttons::YesNo ? Answer::No : Answer::Ok);
    }
}

QString DesktopPlatform::inputBox(const QString &prompt, const QString &defaultAnswer)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), title_, forDisplay(prompt),
                                                 QLineEdit::Normal, defaultAnswer, &ok);
    // Cancelling gives a null string, whatever had been typed.
    return ok ? answer : QString();
}

void DesktopPlatform::beep()
{
    QApplication::beep();
}

void DesktopPlatform::showModal(QWidget &window)
{
    // A dialog brings its own modal loop; any other widget gets one built below.
    if (auto *dialog = qobject_cast<QDialog *>(&window)) {
        dialog->exec();
        return;
    }
    // Handlers run by the loop may delete the window. The guard then turns null and ends the loop
    // before isVisible() is called on a dead object.
    QPointer<QWidget> guard(&window);
    window.setWindowModality(Qt::ApplicationModal);
    // Closing must only hide the window, so that the caller's reference stays valid after the
    // return.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QEventLoop loop;
    // Sleeps until events arrive, then checks visibility again, so hiding the window ends the wait
    // just as closing it does.
    while (guard && window.isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

QDateTime DesktopPlatform::now()
{
    return QDateTime::currentDateTime();
}

QLocale DesktopPlatform::locale()
{
    return QLocale::system();
}

bool DesktopPlatform::startProgram(const QString &path, int &errorNumber, QString &errorText)
{
    // The checks made before the start give a definite reason: a missing path yields ENOENT, a
    // directory or a file without execute permission EACCES. Directories are tested separately
    // because their execute bit only means they can be entered. The two output arguments are
    // written on failure only.
    const QFileInfo info(path);
    int err = 0;
    if (!info.exists())
        err = ENOENT;
    else if (info.isDir() || !info.isExecutable())
        err = EACCES;
    else if (!QProcess::startDetached(path, {}))
        err = errno != 0 ? errno : ENOEXEC;
    if (err == 0)
        return true;
    errorNumber = err;
    errorText = QString::fromLocal8Bit(std::strerror(err));
    return false;
}

bool DesktopPlatform::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

namespace {

// The keyring's service name: every entry of the program sits under it, keyed by
// the account's address.
const QString kKeyringService = QStringLiteral("Zorvik");

// qtkeychain works through jobs that finish on the event loop; the program asks for
// a secret only at a user's click, so it waits for the job there.
template <typename Job> bool runJob(Job &job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    // The job is a local variable of the caller, so it must not delete itself when finished; its
    // error and data are also read after the loop. The connection is made before start() so that
    // the finishing signal cannot be missed.
    job.setAutoDelete(false);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

} // namespace

std::optional<QByteArray> DesktopPlatform::readSecret(const QString &key)
{
    QKeychain::ReadPasswordJob job(kKeyringService);
    job.setKey(key);
    // A missing entry and a keyring that failed or refused look the same to the caller.
    if (!runJob(job))
        return std::nullopt;
    return job.binaryData();
}

bool DesktopPlatform::storeSecret(const QString &key, const QByteArray &secret)
{
    QKeychain::WritePasswordJob job(kKeyringService);
    job.setKey(key);
    job.setBinaryData(secret);
    return runJob(job);
}

void DesktopPlatform::forgetSecret(const QString &key)
{
    QKeychain::DeletePasswordJob job(kKeyringService);
    job.setKey(key);
    // The outcome is dropped, so the caller does not learn whether an entry was removed.
    runJob(job);
}

std::optional<QByteArray> DesktopPlatform::passwordBox(const QString &prompt)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), title_, forDisplay(prompt),
                                                 QLineEdit::Password, QString(), &ok);
    // Keeps cancelling apart from an empty password: the first gives nullopt, the second an empty
    // byte array.
    if (!ok)
        return std::nullopt;
    return answer.toUtf8();
}
