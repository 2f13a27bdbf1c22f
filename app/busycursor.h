#pragma once

#include <QApplication>

namespace app {

/// Shows the application-wide busy cursor from construction until restore()
/// or destruction, whichever comes first, so that every way out of a command,
/// a failure included, brings the default cursor back.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { restore(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    /// Brings the default cursor back now; later calls do nothing.
    void restore()
    {
        if (active_)
            QApplication::restoreOverrideCursor();
        active_ = false;
    }

private:
    bool active_ = true;
};

} // namespace app
