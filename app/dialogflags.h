#pragma once
// The window flags every dialog of the program is given.

#include <Qt>

namespace app {

/// A caption with the system menu and a close box, and no minimise or
/// maximise box: a dialog minimised on its own would leave its owner blocked
/// behind nothing visible. Each dialog also gets its owning window as parent,
/// which makes it a transient window of that owner, kept above it and
/// minimised and restored with it.
inline constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace app
