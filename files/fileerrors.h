#pragma once
// The failure of a write, and the one mapping from any exception to the text
// the user is shown, used alike by the window, the command line and the batch
// export.

#include <QString>

#include <exception>
#include <stdexcept>

namespace files {

/// A failure to write an output; what() is the user's message in UTF-8.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const QString& message)
        : std::runtime_error(message.toStdString())
    { }
};

/// "Cannot create file PATH".
WriteError CannotCreate(const QString& path);
/// "Stream write error".
WriteError StreamWriteError();

/// The user's message for an exception: what() of a std::exception (UTF-8),
/// "Out of memory" for std::bad_alloc, "Unknown error" for anything else.
/// error must not be null.
QString UserMessage(const std::exception_ptr& error);

} // namespace files
