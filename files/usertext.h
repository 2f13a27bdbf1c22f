#pragma once
// What the user is shown for a failure, the same in the error box and on the
// command line: the message that the failure raised, with the box's "." rule,
// and when the system knows why, a second line in Russian with the cause and
// what to do.

#include <QString>

#include <exception>
#include <stdexcept>

namespace files {

/// A failure that knows its cause: what() is the message (UTF-8), cause()
/// the second line, empty when nothing is known.
class CausedError : public std::runtime_error {
public:
    explicit CausedError(const QString& message, QString cause = {})
        : std::runtime_error(message.toStdString())
        , cause_(std::move(cause))
    { }
    const QString& cause() const noexcept { return cause_; }

private:
    QString cause_;
};

/// The message as the error box shows it: "." appended when the message is
/// not empty and its last character sorts after ".".
QString ErrorBoxText(const QString& message);

/// The lines shown for a failure: ErrorBoxText(message), then, when there is
/// one, a line break and the cause.
QString ShownText(const QString& message, const QString& cause);

/// The cause line of an exception: CausedError's cause, else empty.
/// error must not be null.
QString UserCause(const std::exception_ptr& error);

/// The cause line for a system error number (errno; the Windows half of the
/// file seam maps its errors to these): why a file could not be written and
/// what to do. Empty for 0 and for errors with no advice.
QString SystemErrorCause(int error);

/// The cause line for a system error number that stopped a file being read
/// (as fs::openForReading leaves it): why, and what to do. Empty for 0 and
/// for errors with no advice.
QString ReadErrorCause(int error);

} // namespace files
