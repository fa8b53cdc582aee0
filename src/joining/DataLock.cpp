#include "joining/DataLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace joining {

const char kLockFileName[] = "Zorvik-joining.lock";

DataLock::DataLock() : file_(QDir::current().absoluteFilePath(QLatin1String(kLockFileName)))
{
    // A run may take long; only a dead holder makes the lock stale.
    file_.setStaleLockTime(0);
}

namespace {

// What stands at the lock's name when it cannot be a lock file: QLockFile makes its
// file with O_EXCL, which fails on any name taken, and would take a directory or a
// symbolic link for a lock another run holds, waiting for it for ever.
QString obstacleAt(const QString &path)
{
    const QFileInfo info(path);
    QString what;
    if (info.isSymLink())
        what = info.exists() ? QStringLiteral("a symbolic link") : QStringLiteral("a symbolic link to nowhere");
    else if (info.isDir())
        what = QStringLiteral("a directory");
    else if (info.exists() && !info.isFile())
        what = QStringLiteral("a special file");
    if (what.isEmpty())
        return QString();
    return QLatin1String(kLockFileName) + QStringLiteral(" in the data directory is ") + what +
           QStringLiteral(", not a lock file");
}

} // namespace

bool DataLock::tryLock()
{
    problem_ = obstacleAt(file_.fileName());
    if (!problem_.isEmpty())
        return false;
    if (file_.tryLock(0))
        return true;
    // A run killed between making the lock file and writing its process id into it
    // leaves a file that names no holder, which would never count as stale. One
    // older than any such moment is taken over (the removal itself makes sure that
    // no living process holds it).
    constexpr qint64 kNamelessAfterMs = 5000;
    qint64 pid = 0;
    QString host;
    QString app;
    const QFileInfo info(file_.fileName());
    if (heldByAnother() && !file_.getLockInfo(&pid, &host, &app) &&
        info.lastModified().msecsTo(QDateTime::currentDateTime()) > kNamelessAfterMs && file_.removeStaleLockFile())
        return file_.tryLock(0);
    return false;
}

bool DataLock::lock()
{
    while (!tryLock()) {
        if (!heldByAnother())
            return false;
        QThread::msleep(100);
    }
    return true;
}

QString DataLock::holder() const
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (!file_.getLockInfo(&pid, &host, &app))
        return QStringLiteral("another process");
    QString text = QStringLiteral("process ") + QString::number(pid);
    if (!app.isEmpty())
        text += QStringLiteral(" (") + app + QLatin1Char(')');
    if (!host.isEmpty())
        text += QStringLiteral(" on ") + host;
    return text;
}

std::unique_ptr<DataLock> LockForWindowRun(Platform &platform)
{
    auto lock = std::make_unique<DataLock>();
    if (lock->tryLock())
        return lock;
    QString text;
    if (!lock->problem().isEmpty())
        text = lock->problem() + QLatin1Char('.');
    else if (lock->heldByAnother())
        text = QStringLiteral("Another joining run is working in this data directory: ") + lock->holder() +
               QStringLiteral(".\r\nTry again when it has ended.");
    else
        text = QStringLiteral("Cannot make the lock file ") + QLatin1String(kLockFileName) +
               QStringLiteral(" in this data directory.");
    platform.messageBox(text, Platform::Icon::Warning, Platform::Buttons::Ok);
    return nullptr;
}

} // namespace joining
