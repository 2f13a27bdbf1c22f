#pragma once
// Windows' own save dialog, called directly: Qt's native one always gives it
// a default extension (the first pattern's), so "graph" would come back as
// "graph.TXT". This one returns exactly the name typed, and will not walk
// into a folder at a result file's name typed (WalksIntoTypedFileName).

#include "export/savedialogstate.h"

#include <QString>

#include <optional>

class QWidget;

namespace app {

/// Whether the system's save dialog is used (Windows with its own platform).
bool HasNativeSaveDialog();

/// Shows the system's save dialog for `dialog` (title, file name, start
/// folder, its one filter entry), owned by parent's window. The full path
/// chosen, or nullopt on Cancel (and where there is no such dialog).
std::optional<QString> RunNativeSaveDialog(QWidget* parent, const exporting::SaveDialogState& dialog);

} // namespace app
