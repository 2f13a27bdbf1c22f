#pragma once
// The temporaries of this process, as git's tempfile list: every hidden
// temporary the writer makes is registered from its creation until it is
// renamed into place or removed, so that a signal handler and the normal exit
// can remove whatever a run leaves behind.

#include "fs.h"

#include <QString>

namespace files {

/// Registers the entry name in folder as a temporary of this process; returns
/// its slot, or -1 when the list is full (the caller's own cleanup is then
/// all there is). It is removed relative to the folder's handle, so a folder
/// moved meanwhile is still cleared, else by its path: the caller keeps the
/// folder open until it forgets the slot. The first registration also
/// removes the registered temporaries at exit.
int RegisterTemporary(const fs::Folder& folder, const QString& name);
/// Forgets the temporary in slot (it was renamed or removed); -1 is ignored.
void ForgetTemporary(int slot);
/// Removes every registered temporary. Async-signal-safe: for a signal
/// handler (platform::cleanUpOnTermination) as much as for exit.
void RemoveTemporaries();

} // namespace files
