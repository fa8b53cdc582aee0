#pragma once
// The wait cursor over every window of the program while a long job runs in the
// window's own thread; back to the cursor before on every way out.
#include <QApplication>

namespace frame {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace frame
