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

bool DataLock::tryLock()
{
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

} // namespace joining
