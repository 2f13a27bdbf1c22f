#pragma once
// The failure of a write, and the one mapping from any exception to the text
// the user is shown, used alike by the window, the command line and the batch
// export.

#include "usertext.h"

#include <QString>

#include <exception>

namespace files {

/// A failure to write an output; what() is the user's message in UTF-8. It
/// keeps the system's error number (errno, 0 when none), and its cause line
/// is SystemErrorCause of it.
class WriteError : public CausedError {
public:
    explicit WriteError(const QString& message, int systemError = 0)
        : CausedError(message, SystemErrorCause(systemError))
        , systemError_(systemError)
    { }
    int systemError() const noexcept { return systemError_; }

private:
    int systemError_ = 0;
};

/// "Cannot create file PATH", for the system error that refused it.
WriteError CannotCreate(const QString& path, int systemError = 0);
/// "Stream write error", for the system error that stopped the write.
WriteError StreamWriteError(int systemError = 0);

/// The user's message for an exception: what() of a std::exception (UTF-8),
/// "Out of memory" for std::bad_alloc, "Unknown error" for anything else.
/// error must not be null.
QString UserMessage(const std::exception_ptr& error);

} // namespace files
