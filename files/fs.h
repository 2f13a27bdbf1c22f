#pragma once
// The file-system seam: every file-system call beyond what Qt offers (entry
// kinds without following links, device and inode, exclusive creation,
// no-replace renames and swaps, syncs, raw folder listings) lives here, once
// for POSIX and once for Windows; the tests run both (the Windows half under
// wine). Where Windows has no equivalent the function says so. Every call
// that changes the disk can be made to fail by a test (injectFaults).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFile;

namespace files::fs {

enum class Kind {
    Missing,
    Regular,
    Directory,
    Symlink, ///< only from lookUp: a link, whether or not it leads anywhere
    Special, ///< a device, FIFO or socket
};

/// What identifies a file whatever its names: device and inode (on Windows
/// the volume serial and file index).
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

struct Entry {
    Kind kind = Kind::Missing;
    FileId id;
    unsigned mode = 0; ///< permission bits, 07777 (POSIX meaning; Windows sets 0444 or 0666)
    unsigned owner = 0, group = 0;
    /// Whether the owner's write bit is set: a file without it is never replaced.
    bool ownerMayWrite() const { return (mode & 0200U) != 0; }
};

/// The directory entry at path itself; a link is Kind::Symlink.
Entry lookUp(const QString& path);
/// What path leads to, links followed; a dangling link is Kind::Missing.
Entry lookUpTarget(const QString& path);

/// How a creation or rename went.
enum class Status {
    Ok,
    Exists,
    NameTooLong,
    Unsupported, ///< the file system has no such operation (a swap on exFAT, FAT, SMB, Windows)
    Failed,
};

/// The error number of this thread's last failed call, as errno (on Windows
/// the system's error mapped to it), 0 when none is known.
int lastError();

/// The calls a test can make fail, one per system call that changes the disk.
enum class Call {
    Create, ///< OutputFile::createNew
    Write, ///< OutputFile::write
    Sync, ///< OutputFile::sync and syncFile
    Close, ///< OutputFile::close
    RenameNoReplace, ///< the system's no-replace rename (renameat2 RENAME_NOREPLACE)
    Link, ///< the hard link renameNoReplace falls back on
    Rename, ///< a plain rename (renameReplace, and renameNoReplace's last resort)
    Exchange,
    Remove,
    SyncFolder,
};
/// Decides, before the system is asked, whether call on path fails and with
/// which status (nullopt: the call runs); the error number of a failure is
/// what the function leaves in errno (0 when it sets none). Called from
/// several threads at once.
using Faults = std::function<std::optional<Status>(Call call, const QString& path)>;
/// Routes every later call through faults; an empty function ends that. For
/// tests: never changed while a write runs.
void injectFaults(Faults faults);

class OutputFile;

/// One entry of a folder as the system lists it.
struct FolderEntry {
    QString name; ///< decoded; meaningful only when decodable
    QByteArray raw; ///< the name's bytes as stored
    bool decodable = true; ///< false when the bytes are not valid in the file-name encoding
    Kind kind = Kind::Missing; ///< links reported as Kind::Symlink
};

/// A folder held open while a writer works in it, so that a folder moved or
/// renamed meanwhile (in a file manager) is still the one written into and
/// nothing appears at its old path. On POSIX every call names its entry
/// relative to the open folder (openat, renameat2, unlinkat, fstatat); on
/// Windows the folder is held without delete sharing, so it cannot be moved
/// while held, and the calls go by path. Copies share the handle; it closes
/// with the last one. The calls are those of the path functions below, with
/// a name in the folder (one component) instead of a path, and the same
/// injectable faults (on the path the name has in the folder as opened).
class Folder {
public:
    /// No handle: every name is a path, relative to the working folder.
    Folder() = default;
    /// Opens the folder the system resolves path to ("LINK/.." where the
    /// kernel takes it); one that cannot be opened (no read permission) is
    /// worked in by path, as without a handle.
    explicit Folder(const QString& path);

    /// Whether the folder is held open (else its calls go by path).
    bool held() const;
    /// The path name has in the folder as it was opened, for messages.
    QString pathOf(const QString& name) const { return prefix_ + name; }
    /// The folder's own path as it was opened ("." for the working folder).
    QString path() const;
    /// The descriptor that names are relative to (AT_FDCWD without a
    /// handle; -1 on Windows), for the signal-time cleanup of temporaries.
    int descriptor() const;

    Entry lookUp(const QString& name) const;
    /// As OutputFile::createNew.
    OutputFile createNew(const QString& name, Status& status) const;
    Status renameNoReplace(const QString& from, const QString& to) const;
    Status renameReplace(const QString& from, const QString& to) const;
    Status exchange(const QString& a, const QString& b) const;
    bool removeEntry(const QString& name) const;
    bool syncFile(const QString& name) const;
    void unhide(const QString& name) const;
    /// Makes the folder's entries (new names) durable.
    bool sync() const;
    /// As listFolder.
    std::optional<std::vector<FolderEntry>> list() const;
    /// As openForReading, lastError() telling why it failed.
    bool openForReading(QFile& file, const QString& name) const;

private:
    friend class FolderLock;
    /// What a POSIX call is given for name: the name itself relative to the
    /// handle, else its path.
    QString resolved(const QString& name) const { return held() ? name : pathOf(name); }
    struct Handle;
    std::shared_ptr<const Handle> handle_;
    QString prefix_; ///< the folder's path as given, ending in a separator; empty for the working folder
};

/// An exclusive lock on a folder, held by this process: a hidden lock file
/// ".vesk-lock" in it, locked with flock (on Windows opened for nobody else
/// and deleted when closed). Every writer that publishes into the folder
/// takes it, so a live holder's half-published group is never seen by
/// another writer, and whatever a dead holder left can be recovered by the
/// next one. The file is removed on release; one left by a killed process
/// is taken over (its lock died with it).
class FolderLock {
public:
    FolderLock() = default;
    /// Takes the lock on dir, waiting while another process holds it, or
    /// until stop returns true. Not held when the folder takes no lock file
    /// (a read-only folder, a file system without locks) or stop ended the
    /// wait. The lock keeps its own copy of dir's handle.
    explicit FolderLock(const Folder& dir, const std::function<bool()>& stop = {});
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return handle_ != kNone; }

    /// The lock file's name in the folder.
    static constexpr char kName[] = ".vesk-lock";

private:
    void release();
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone; ///< a descriptor, or a Windows HANDLE
    Folder folder_;
};

/// A file open for writing, owning its descriptor.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Creates path, which must not exist (not even as a dangling link), for
    /// writing; permission bits 0666 less the umask.
    static OutputFile createNew(const QString& path, Status& status);
    /// Opens an existing device or FIFO for writing as a stream: no creation,
    /// no truncation. With waitForReader a FIFO without a reader waits for
    /// one, as a shell redirect does; without, it fails at once.
    static OutputFile openStream(const QString& path, bool waitForReader);
    /// The process's standard output (not closed by this object).
    static OutputFile standardOutput();

    bool isOpen() const { return fd_ >= 0; }
    /// The open file's identity (what a name must still lead to before it is removed).
    FileId id() const;
    /// Writes every byte; false on any failure (a full disk, a file size limit).
    bool write(const QByteArray& bytes);
    /// Flushes the data to the disk.
    bool sync();
    /// Gives the file the owner (when allowed) and permission bits of old,
    /// but never set-user-ID or set-group-ID (as a copy would not).
    void keepAttributes(const Entry& old);
    /// Closes; false when the system reports a late write failure.
    bool close();

private:
    friend class Folder;
    explicit OutputFile(int fd, bool owned, const QString& path = QString())
        : fd_(fd)
        , owned_(owned)
        , path_(path)
    { }
    int fd_ = -1;
    bool owned_ = true;
    QString path_; ///< for injected faults
};

/// Renames from to to, failing with Status::Exists when to exists (also as a
/// dangling link or a name differing only in case on a case-insensitive
/// folder), atomically where the system allows it (renameat2, else a hard
/// link; a file system with neither gets a look before the rename).
Status renameNoReplace(const QString& from, const QString& to);
/// Renames from over to, replacing the entry at to (never following a link).
Status renameReplace(const QString& from, const QString& to);
/// Swaps the two names atomically (renameat2 RENAME_EXCHANGE); Unsupported
/// where the system or the file system cannot (not Linux; exFAT, FAT, SMB),
/// the names then untouched.
Status exchange(const QString& a, const QString& b);
/// Removes the entry at path (a link itself, not its target).
bool removeEntry(const QString& path);

/// Flushes a closed file's data to the disk, by name.
bool syncFile(const QString& path);
/// Gives a file made by createNew (hidden on Windows, where a leading dot
/// does not hide) the visibility of an ordinary file, before it is published.
void unhide(const QString& path);
/// Makes the folder's entries (new names) durable.
bool syncFolder(const QString& dir);

/// The longest file name, in bytes of the file system's encoding, that dir's
/// file system takes; 0 when unknown.
qsizetype maxNameBytes(const QString& dir);
/// A file name's length in the file system's encoding.
qsizetype nameBytes(const QString& name);

/// Every entry of dir but "." and "..", in no particular order; nullopt when
/// it cannot be read.
std::optional<std::vector<FolderEntry>> listFolder(const QString& dir);

/// Opens path for reading into file only if it is a regular file (links
/// followed), never waiting on a FIFO or device; false otherwise, with
/// lastError() telling why (EISDIR for a folder, ENODEV for any other
/// entry that is no regular file; on Windows EACCES for a denied read and
/// EBUSY for a file another program holds open without sharing).
bool openForReading(QFile& file, const QString& path);

} // namespace files::fs
