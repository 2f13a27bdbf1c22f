#pragma once
// The window's system menu, where the platform lets a program change it
// (Windows). Elsewhere the window carries a menu of its own in that place.

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace app {

/// Whether the window's real system menu can be used: on Windows with its
/// own platform (not, say, the offscreen one the tests use). After the
/// application object exists.
bool HasNativeSystemMenu();

/// Appends a separator (unless `separator` is false) and the item `text`
/// with the command `command` to the system menu of `window`, creating its
/// native window if needed. Returns false where there is no such menu (not
/// Windows) or the system refused.
bool AppendToSystemMenu(QWidget& window, int command, const QString& text, bool separator = true);

/// The command value of a WM_SYSCOMMAND among the native events that
/// QWidget::nativeEvent receives; nullopt for every other event and platform.
std::optional<int> SystemCommandOf(const QByteArray& eventType, void* message);

} // namespace app
