#pragma once
// The one writer of output files. Every file the system writes (the window's
// Save commands, report/chart/gif/pdf/summary -o, the batch export) is created
// under a hidden temporary name beside its target and renamed into place only
// when complete, so a failure or a crash leaves the old file or the new one,
// never a part, and any leftover is a hidden ".vesk-*.tmp" file.
//
// The calling sequence:
//
//   one file:   WriteFileAtomically(path, bytes) stages, syncs and publishes
//               in one call, or throws and leaves path as it was;
//   a group:    StageFile() for each file (sync = false when there are
//               many), then make them durable (folder.syncFile on each
//               temporary), then PublishTogether(group), then
//               folder.sync(); or Discard() each staged file that is not to
//               be published.
//
// A group's files are staged and published through one fs::Folder, the
// target folder held open: a folder moved meanwhile is still the one the
// group goes into, and nothing is written at its old path.
//
// From StageFile until it is published or discarded a temporary is
// registered (temporaries.h), so a signal or the exit removes it.

#include "fs.h"
#include "inputset.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class QIODevice;

namespace files {

/// Writes bytes to path whole or not at all, replacing what is there:
/// - a regular file is replaced; the new file keeps its permission bits (and
///   owner where allowed) but not set-user-ID or set-group-ID; one without
///   its owner's write bit is never replaced, even by root;
/// - a link to a regular file or device is followed, as a shell redirect
///   would; a dangling link is itself replaced, so nothing is created where it
///   points;
/// - a device or FIFO is written into as a stream (so /dev/null works); a
///   FIFO without a reader is waited on only with Streams::WaitForReader;
/// - a folder is refused;
/// - one of inputs (see InputSet) is refused with "PATH — входной файл
///   этого же задания; он не заменяется".
/// The temporary is made in the folder the system resolves path's folder to
/// (so "LINK/../x" stages where it is renamed). The data is on the disk when
/// the function returns. Throws WriteError: "Cannot create file PATH", "File
/// name too long: PATH", "Stream write error" (a full disk, a file size
/// limit); an existing file then stays as it was.
enum class Streams {
    WaitForReader, ///< as a shell redirect does (the command line)
    FailWithoutReader, ///< "Cannot create file" instead (the window must not hang)
};
void WriteFileAtomically(const QString& path, const QByteArray& bytes,
    Streams streams = Streams::WaitForReader, const InputSet& inputs = {});

/// Writes bytes to the standard output; throws WriteError "Stream write error".
void WriteToStandardOutput(const QByteArray& bytes);

/// A file's content written in pieces into a sequential device, for content
/// too large to hold whole (a long PDF document). It may throw; the file is
/// then not written, and the exception passes on. A failed write of the
/// device shows as "Stream write error" once the writer returns.
using ContentWriter = std::function<void(QIODevice& out)>;
/// WriteFileAtomically and WriteToStandardOutput with the content from a writer.
void WriteFileAtomically(const QString& path, const ContentWriter& content,
    Streams streams = Streams::WaitForReader, const InputSet& inputs = {});
void WriteToStandardOutput(const ContentWriter& content);

/// Whether any directory entry is at path, a dangling link included: the
/// test for "the file exists" before a replace question.
bool EntryExists(const QString& path);

/// Throws WriteError "File name too long: SHOWN" when path's last component
/// is longer than its folder's file system takes.
void CheckNameLength(const QString& path, const QString& shown);

/// A complete new file under a hidden temporary name in the folder of its
/// target, not yet published.
struct StagedFile {
    fs::Folder folder; ///< the target's folder, held open while the file is on its way
    QString temporary; ///< where the bytes are: a name in folder
    QString target; ///< the name it is to get in folder
    fs::FileId id; ///< the new file's identity, whatever its name
    int registration = -1; ///< its slot in the list of temporaries
    /// For a journaled publish: the name in folder the old file is moved to,
    /// chosen before, so the journal can say where to find it. Empty otherwise.
    QString aside;

    QString temporaryPath() const { return folder.pathOf(temporary); }
    QString targetPath() const { return folder.pathOf(target); }
};

/// Who a temporary belongs to, as its name tells a later run.
enum class Staging {
    Alone, ///< a single write: ".vesk-" and 16 hex digits, ".tmp"
    /// a writer holding the folder's lock (the batch export): ".vesk-x" and
    /// 15 hex digits, ".tmp", and an aside name chosen; one of these found
    /// under the lock is a dead run's (RecoverFolder)
    Journaled,
};

/// Writes bytes to a new hidden temporary file in target's folder (as the
/// system resolves it). With sync the data is flushed to the disk before
/// returning; keep (when not Missing) gives the file those attributes. Throws
/// WriteError as WriteFileAtomically, with shown in the messages; nothing is
/// left behind on failure.
StagedFile StageFile(const QString& target, const QByteArray& bytes, bool sync, const fs::Entry& keep,
    const QString& shown, Staging staging = Staging::Alone);
/// The same with the content from a writer.
StagedFile StageFile(const QString& target, const ContentWriter& content, bool sync, const fs::Entry& keep,
    const QString& shown, Staging staging = Staging::Alone);
/// The same for the target name in a folder already held, as a group's files are.
StagedFile StageFile(const fs::Folder& folder, const QString& name, const QByteArray& bytes, bool sync,
    const fs::Entry& keep, const QString& shown, Staging staging = Staging::Alone);
StagedFile StageFile(const fs::Folder& folder, const QString& name, const ContentWriter& content, bool sync,
    const fs::Entry& keep, const QString& shown, Staging staging = Staging::Alone);

/// An old file that could not be put back at its name and is kept, whole,
/// under a hidden name beside it.
struct KeptFile {
    QString target; ///< where it was (a path, for the message)
    QString at; ///< where it is now (a path)
};

/// How publishing a group went: Status::Ok, or the status and index of the
/// file that failed, everything of the group then being as before but for
/// the files in kept.
struct PublishResult {
    fs::Status status = fs::Status::Ok;
    std::size_t failed = 0;
    int error = 0; ///< the system's error number for the failure, 0 when none is known
    std::vector<KeptFile> kept;
    /// Journaled files only: the old files moved aside (names in the group's
    /// folder), which the caller removes (DropOldFiles) once the journal is
    /// gone, so that a crash before can still put them back.
    std::vector<QString> oldFiles;
};

/// Renames every staged file to its target, all or none: when one fails, the
/// ones before it are put back as they were (the old files, or no file) and
/// every temporary that holds no old file is removed. An old file is put back
/// only over our own new file, and a name we created is removed only while it
/// still holds our file: what another writer put there meanwhile stays. A
/// temporary holding an old file is never removed until its new file is in
/// place; an old file that cannot be put back is left whole in kept.
/// Without replace a target that exists fails with Status::Exists and is
/// never touched; with replace, a target that did not exist when looked at
/// and appears meanwhile fails the same way. A folder, device, FIFO or socket
/// at a target fails with Status::Failed (a folder with EISDIR as its
/// error). Every file of the group is in one folder. An old file is swapped out
/// atomically where the file system can (Linux's RENAME_EXCHANGE), else (and
/// always for a journaled file) moved aside to a hidden name first and back
/// on failure. The caller has made the
/// data durable first; the folder entries are synced by the caller afterwards.
PublishResult PublishTogether(const std::vector<StagedFile>& group, bool replace);

/// Removes a staged file that will not be published.
void Discard(const StagedFile& staged);

/// Removes the old files a journaled publish moved aside in folder.
void DropOldFiles(const fs::Folder& folder, const std::vector<QString>& oldFiles);

} // namespace files
