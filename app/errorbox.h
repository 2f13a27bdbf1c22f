#pragma once
// The one way failures reach the user: every handler of the window runs
// through RunHandler, and whatever escapes it is shown in the error box.
// An exception must never cross Qt's event loop.

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace app {

/// The application title: the error box's caption. It is deliberately not
/// Qt's application display name, which X11 would append to every caption.
inline constexpr char16_t kApplicationTitle[] = u"VESK.ZRTan";

/// Shows the error box for `message` (the "." rule applied) and, when there
/// is one, the cause below it (files::ShownText). Returns once the user has
/// closed it; the window active before it is activated again.
void ShowErrorBox(const QString& message, const QString& cause = {});

/// Receives the text the error box would show, caption and icon being fixed.
using ErrorBoxFn = std::function<void(const QString& text)>;

/// Replaces the error box (tests read what it would show); an empty function
/// brings back the real box. Returns the replacement that was in force.
ErrorBoxFn SetErrorBox(ErrorBoxFn box);

/// The real box for `text`, not yet shown: application-modal, caption
/// kApplicationTitle, the stop icon, OK only, `text` as plain text, the
/// dialog flags (no minimise or maximise box), transient for `owner`.
std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text, QWidget* owner = nullptr);

/// The single catch point: runs `handler`; an exception escaping it ends the
/// handler and its message and cause (files::UserMessage, files::UserCause)
/// are shown in the error box.
void RunHandler(const std::function<void()>& handler) noexcept;

} // namespace app
