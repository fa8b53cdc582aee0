#pragma once
// A file without any write permission is one the user has locked, as the read-only
// mark does on other platforms. Commands that replace a page through an ordinary
// open refuse it as replaceFile does, for the superuser too, who could open it.
#include "TextFile.h"

#include <QFileInfo>

#include <cerrno>

namespace textfile {

// Throws FileFailure (EACCES) when path names a file without any write permission.
inline void refuseLockedFile(const QString &path)
{
    const QFileInfo info(path);
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.isFile() && !(info.permissions() & anyWrite))
        throw FileFailure::fromErrno(EACCES);
}

} // namespace textfile
