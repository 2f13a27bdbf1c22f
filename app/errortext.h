#pragma once
// The error box's rule for its text, shared with the command-line tool, which
// prints each failure as the box would show it. Qt Core only.

#include <QString>

namespace app {

/// The text the error box shows for a message: "." appended when the message
/// is not empty and its last character sorts after ".".
inline QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

} // namespace app
