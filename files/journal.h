#pragma once
// The journal of a publish into a folder held with its fs::FolderLock, as
// SQLite's rollback journal: ".vesk-journal" lists every file of the groups
// about to be renamed (its temporary, its target, where its old file goes
// and the new file's identity), written and synced before the first rename
// and removed, durably, after the last. A run killed in between leaves it;
// the next writer to take the lock undoes what it lists before anything
// else, so "the old files or the new ones, never a mix" holds across a
// crash once that next run has started.

#include "atomicwriter.h"

#include <QString>

#include <vector>

namespace files {

/// The journal's name in its folder.
inline constexpr char kJournalName[] = ".vesk-journal";

/// Records the staged files of groups (each made with Staging::Journaled, all
/// in folder) in folder's journal and syncs it; false when it could not be
/// made durable, and then nothing may be published. After false,
/// fs::lastError() tells why.
bool WriteJournal(const fs::Folder& folder, const std::vector<const std::vector<StagedFile>*>& groups);

/// Removes the journal and syncs the folder; false when that failed (the
/// next run will then undo the publish it records), fs::lastError() telling why.
bool RemoveJournal(const fs::Folder& folder);

/// The first thing a writer does under folder's lock: undoes what a dead
/// writer's journal lists (each old file moved back to its name; a name that
/// was new and still holds the new file removed), removes the journal, then
/// every temporary a locked writer left (".vesk-x*.tmp"). Returns false when
/// a journal was found that could not be read or undone whole: it is then
/// left in place.
bool RecoverFolder(const fs::Folder& folder);

} // namespace files
