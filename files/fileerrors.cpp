/*
 * Builds the errors for failed writes and turns a caught exception into the user's text, sorting
 * it by type through a rethrow.
 */
#include "fileerrors.h"

#include "messages.h"

#include <new>

namespace files {

WriteError CannotCreate(const QString& path, int systemError)
{
    return WriteError(QString::fromUtf8(msg::kCannotCreate).arg(path), systemError);
}

WriteError StreamWriteError(int systemError)
{
    return WriteError(QString::fromUtf8(msg::kWriteError), systemError);
}

QString UserMessage(const std::exception_ptr& error)
{
    // bad_alloc derives from std::exception, so its handler must stay first or it would never run.
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        // what() would be the library's "std::bad_alloc".
        return QString::fromUtf8(msg::kOutOfMemory);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString::fromUtf8(msg::kUnknownError);
    }
}

} // namespace files
