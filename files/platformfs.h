#pragma once
// The platform seam: every file-system and process call beyond what Qt offers
// (entry kinds without following links, device and inode, exclusive creation,
// no-replace renames, syncs, raw folder listings, signals) lives here, once
// for POSIX and once for Windows. The Windows half compiles but is not run by
// the tests; where Windows has no equivalent the function says so.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QFile;

namespace files::platform {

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
enum class Status { Ok, Exists, NameTooLong, Failed };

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
    /// Writes every byte; false on any failure (a full disk, a file size limit).
    bool write(const QByteArray& bytes);
    /// Flushes the data to the disk.
    bool sync();
    /// Gives the file the owner (when allowed) and permission bits of old.
    void keepAttributes(const Entry& old);
    /// Closes; false when the system reports a late write failure.
    bool close();

private:
    explicit OutputFile(int fd, bool owned)
        : fd_(fd)
        , owned_(owned)
    { }
    int fd_ = -1;
    bool owned_ = true;
};

/// Renames from to to, failing with Status::Exists when to exists (also as a
/// dangling link or a name differing only in case on a case-insensitive
/// folder), atomically where the system allows it (renameat2, else a hard
/// link; a file system with neither gets a look before the rename).
Status renameNoReplace(const QString& from, const QString& to);
/// Renames from over to, replacing the entry at to (never following a link).
Status renameReplace(const QString& from, const QString& to);
/// Swaps the two names (atomically on Linux; on Windows by three renames,
/// each undone when the next fails); false when they could not be swapped.
bool exchange(const QString& a, const QString& b);
/// Removes the entry at path (a link itself, not its target).
bool removeEntry(const QString& path);

/// Flushes a closed file's data to the disk, by name.
bool syncFile(const QString& path);
/// Makes the folder's entries (new names) durable.
bool syncFolder(const QString& dir);

/// The longest file name, in bytes of the file system's encoding, that dir's
/// file system takes; 0 when unknown.
qsizetype maxNameBytes(const QString& dir);
/// A file name's length in the file system's encoding.
qsizetype nameBytes(const QString& name);

/// One entry of a folder as the system lists it.
struct FolderEntry {
    QString name; ///< decoded; meaningful only when decodable
    QByteArray raw; ///< the name's bytes as stored
    bool decodable = true; ///< false when the bytes are not valid in the file-name encoding
    Kind kind = Kind::Missing; ///< links reported as Kind::Symlink
};

/// Every entry of dir but "." and "..", in no particular order; nullopt when
/// it cannot be read.
std::optional<std::vector<FolderEntry>> listFolder(const QString& dir);

/// Opens path for reading into file only if it is a regular file (links
/// followed), never waiting on a FIFO or device; false otherwise.
bool openForReading(QFile& file, const QString& path);

/// Makes a write beyond the file size limit fail instead of killing the process.
void ignoreFileSizeSignal();
/// From now on SIGINT, SIGTERM (and SIGHUP where there is one) only set a
/// flag, read by interruptSignal().
void catchInterrupts();
/// The signal that arrived since catchInterrupts(), 0 for none.
int interruptSignal();
/// The exit status a shell reports for a process ended by signal: 128 + signal.
int exitCodeForSignal(int signal);

} // namespace files::platform
