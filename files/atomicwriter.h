#pragma once
// The one writer of output files. Every file the system writes (the window's
// Save commands, report/chart/gif -o, the batch export) is created under a
// hidden temporary name beside its target and renamed into place only when
// complete, so a failure or a crash leaves the old file or the new one, never
// a part, and any leftover is a hidden ".vesk-*.tmp" file.

#include "platformfs.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace files {

/// Writes bytes to path whole or not at all, replacing what is there:
/// - a regular file is replaced; the new file keeps its permission bits (and
///   owner where allowed); one without its owner's write bit is never
///   replaced, even by root;
/// - a link to a regular file or device is followed, as a shell redirect
///   would; a dangling link is itself replaced, so nothing is created where it
///   points;
/// - a device or FIFO is written into as a stream (so /dev/null works); a
///   FIFO without a reader is waited on only with Streams::WaitForReader;
/// - a folder is refused.
/// The data is on the disk when the function returns. Throws WriteError:
/// "Cannot create file PATH", "File name too long: PATH", "Stream write error"
/// (a full disk, a file size limit); an existing file then stays as it was.
enum class Streams {
    WaitForReader, ///< as a shell redirect does (the command line)
    FailWithoutReader, ///< "Cannot create file" instead (the window must not hang)
};
void WriteFileAtomically(
    const QString& path, const QByteArray& bytes, Streams streams = Streams::WaitForReader);

/// Writes bytes to the standard output; throws WriteError "Stream write error".
void WriteToStandardOutput(const QByteArray& bytes);

/// Whether any directory entry is at path, a dangling link included: the
/// test for "the file exists" before a replace question.
bool EntryExists(const QString& path);

/// Throws WriteError "File name too long: SHOWN" when path's last component
/// is longer than its folder's file system takes.
void CheckNameLength(const QString& path, const QString& shown);

/// A complete new file under a hidden temporary name in the folder of its
/// target, not yet published.
struct StagedFile {
    QString temporary; ///< where the bytes are
    QString target; ///< the name it is to get
};

/// Writes bytes to a new hidden temporary file in target's folder. With sync
/// the data is flushed to the disk before returning; keep (when not Missing)
/// gives the file those attributes. Throws WriteError as WriteFileAtomically,
/// with shown in the messages; nothing is left behind on failure.
StagedFile StageFile(const QString& target, const QByteArray& bytes, bool sync, const platform::Entry& keep,
    const QString& shown);

/// How publishing a group went: Status::Ok, or the status and index of the
/// file that failed, everything of the group then being as before.
struct PublishResult {
    platform::Status status = platform::Status::Ok;
    std::size_t failed = 0;
};

/// Renames every staged file to its target, all or none: when one fails, the
/// ones before it are put back as they were (the old files, or no file) and
/// every temporary is removed. Without replace a target that exists fails
/// with Status::Exists and is never touched; a folder at a target fails with
/// Status::Failed. The caller has made the data
/// durable first; the folder entries are synced by the caller afterwards.
/// Where the system cannot swap two names (not Linux), a replaced file of the
/// group cannot be put back.
PublishResult PublishTogether(const std::vector<StagedFile>& group, bool replace);

/// Removes a staged file that will not be published.
void Discard(const StagedFile& staged);

} // namespace files
