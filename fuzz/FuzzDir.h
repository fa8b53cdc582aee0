#pragma once
// One scratch directory per fuzz process, memory-backed when the system has
// /dev/shm. Targets that write files clear it after every input, so nothing piles up.
#include "frame/HeadlessPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

inline QTemporaryDir &fuzzDir()
{
    // run-all.sh names a parent it removes after each target, so that a target that
    // stops on a finding (and skips its clean-up) leaves nothing behind either.
    const QString parent = qEnvironmentVariableIsSet("ZORVIK_FUZZ_TMP") ? qEnvironmentVariable("ZORVIK_FUZZ_TMP")
                           : QFile::exists(QStringLiteral("/dev/shm"))  ? QStringLiteral("/dev/shm")
                                                                        : QDir::tempPath();
    static QTemporaryDir dir(parent + QStringLiteral("/zorvik-fuzz-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    return dir;
}

// Removes every file of the directory except those named in keep.
inline void clearDir(const QString &path, const QStringList &keep = {})
{
    QDir dir(path);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!keep.contains(name))
            dir.remove(name);
    }
}

inline void writeOrAbort(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

inline QByteArray readOrAbort(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll();
}

// The input cut at its NUL bytes into at most `most` parts (the last keeps any further NULs).
inline QList<QByteArray> splitInput(const QByteArray &bytes, int most)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    while (parts.size() + 1 < most) {
        const qsizetype nul = bytes.indexOf('\0', start);
        if (nul < 0)
            break;
        parts.append(bytes.mid(start, nul - start));
        start = nul + 1;
    }
    parts.append(bytes.mid(start));
    return parts;
}

// The platform of every target: boxes take their default answer and are counted (a
// target can tell whether a report was raised), the clock stands still.
inline frame::HeadlessPlatform silentPlatform()
{
    return frame::HeadlessPlatform::standingStill(QDateTime(QDate(2005, 1, 3), QTime(20, 15, 7)),
                                                  QLocale(QLocale::English, QLocale::UnitedStates));
}
