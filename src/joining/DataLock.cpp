#include "joining/DataLock.h"

#include <QDir>

namespace joining {

const char kLockFileName[] = "Zorvik-joining.lock";

DataLock::DataLock() : file_(QDir::current().absoluteFilePath(QLatin1String(kLockFileName)))
{
    // A run may take long; only a dead holder makes the lock stale.
    file_.setStaleLockTime(0);
}

bool DataLock::tryLock()
{
    return file_.tryLock(0);
}

bool DataLock::lock()
{
    return file_.lock();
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
