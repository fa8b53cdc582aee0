#pragma once
// The lock that keeps two joining runs out of one data directory: a run of either
// stage (the window's or zorvik-join's) holds it for its whole length, so that no
// run joins a piece another run is rewriting or deletes a piece another run reads.
// It is a lock file of its own name in the data directory; a lock left by a process
// that no longer runs (a killed run) is taken over.
#include "common/Platform.h"

#include <QLockFile>
#include <QString>

#include <memory>

namespace joining {

extern const char kLockFileName[];

class DataLock {
public:
    DataLock(); // for the current directory, the data directory
    DataLock(const DataLock &) = delete;
    DataLock &operator=(const DataLock &) = delete;

    bool tryLock(); // at once
    bool lock();    // waits as long as another run holds it
    // The process that holds the lock, for a message: "process 123 (zorvik-join)
    // on host".
    QString holder() const;
    // After a failed tryLock: false when the lock file could not be made at all (a
    // data directory that takes no new file).
    bool heldByAnother() const { return problem_.isEmpty() && file_.error() == QLockFile::LockFailedError; }
    // After a failed tryLock: what stands at the lock's name when it is no lock file
    // (a directory, a symbolic link), for a message; empty otherwise. Such a thing is
    // neither waited for nor removed.
    QString problem() const { return problem_; }
    // Released when destroyed, on every way out.

private:
    QLockFile file_;
    QString problem_;
};

// The lock for a run started from a window: taken at once, or nullptr after a
// warning box that says who holds it (or what stands at its name).
std::unique_ptr<DataLock> LockForWindowRun(Platform &platform);

} // namespace joining
