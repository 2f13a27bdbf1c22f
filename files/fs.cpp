/*
 * Creates, writes, syncs, renames, lists and locks files for the writer, with one half for POSIX
 * and one for Windows behind the same functions. On POSIX a Folder keeps a descriptor and works on
 * names relative to it, and the path functions go through a Folder made without a path; on Windows
 * it is the other way round, and the Folder's handle serves to keep its path true. New content
 * goes through an OutputFile: create or open, write, sync, then close, whose result counts too. A
 * recorded error number belongs to the calling thread and stays until the next one, so lastError()
 * has meaning right after a failure. Before many of the system calls a test may inject an outcome
 * through the one process-wide Faults pointer.
 */
#include "fs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <cstdio> // renameat2
#endif
#endif

namespace files::fs {

namespace {

// Per thread, so that a failure in one thread cannot replace the cause another is about to report.
thread_local int lastErrorNumber = 0;
// Null means that no faults are injected. A plain pointer lets fault() look at it without a lock.
std::atomic<const Faults*> injected{nullptr};

// The injected outcome of call, if a test set one.
std::optional<Status> fault(Call call, const QString& path)
{
    // Acquire pairs with the release store in injectFaults(), so the function object is seen fully
    // built.
    const Faults* faults = injected.load(std::memory_order_acquire);
    if (!faults)
        return std::nullopt;
    // The hook may set errno to choose the cause: one that sets ENOSPC and returns Status::Failed
    // makes lastError() give ENOSPC. One that leaves errno alone gives 0, not a stale number. The
    // caller's own errno is put back afterwards.
    const int saved = errno;
    errno = 0;
    const std::optional<Status> status = (*faults)(call, path);
    if (status)
        lastErrorNumber = errno;
    errno = saved;
    return status;
}

// For calls that return bool: whatever status is injected counts as a failure, even Status::Ok.
bool faulted(Call call, const QString& path)
{
    return fault(call, path).has_value();
}

} // namespace

// Ask before the next call into this namespace, which may record a number of its own. Most
// successes do not clear it, so it cannot tell whether a call failed.
int lastError()
{
    return lastErrorNumber;
}

void injectFaults(Faults faults)
{
    // Earlier ones are kept alive: a thread may still be reading one.
    static std::vector<std::unique_ptr<const Faults>> kept;
    // An empty function turns injection off. The earlier ones stay in kept, as a thread may have
    // loaded the pointer just before.
    if (!faults) {
        injected.store(nullptr, std::memory_order_release);
        return;
    }
    // Stored in kept before the pointer is published. The vector has no lock of its own, so calls
    // of this function must not overlap.
    kept.push_back(std::make_unique<const Faults>(std::move(faults)));
    injected.store(kept.back().get(), std::memory_order_release);
}

namespace {

// How often a waiting writer looks at the lock again.
constexpr std::chrono::milliseconds kLockPoll{20};

} // namespace

// The source is left with kNone, for which release() does nothing, so one object alone removes the
// lock file and closes the handle.
FolderLock::FolderLock(FolderLock&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone))
    , folder_(std::move(other.folder_))
{ }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        // Our own lock is let go first; overwriting handle_ would leave it held with nobody to
        // release it.
        release();
        handle_ = std::exchange(other.handle_, kNone);
        folder_ = std::move(other.folder_);
    }
    return *this;
}

FolderLock::~FolderLock()
{
    release();
}

// The source's fd_ becomes -1, which close() checks before owned_, so owned_ needs no reset.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , owned_(other.owned_)
    , path_(std::move(other.path_))
{ }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept
{
    if (this != &other) {
        // The result is lost here as in the destructor. A caller that must know whether the data
        // was taken calls close() itself first, as stage() does.
        close();
        fd_ = std::exchange(other.fd_, -1);
        owned_ = other.owned_;
        path_ = std::move(other.path_);
    }
    return *this;
}

OutputFile::~OutputFile()
{
    close();
}

QString Folder::path() const
{
    if (prefix_.isEmpty())
        return QStringLiteral(".");
    // Drops the separator the constructor added: "out/" gives "out". The root "/" is a single
    // character and stays, since cutting it would leave an empty path.
    return prefix_.size() > 1 ? prefix_.chopped(1) : prefix_;
}

qsizetype nameBytes(const QString& name)
{
#ifdef _WIN32
    return name.size(); // NTFS and FAT count UTF-16 units
#else
    // The POSIX limit counts bytes, not characters: 200 Cyrillic letters are 400 bytes in UTF-8
    // and do not fit a limit of 255.
    return QFile::encodeName(name).size();
#endif
}

#ifndef _WIN32
// ---------------------------------------------------------------- POSIX

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Shared by the look-ups by name, by path and by descriptor, so their ids and kinds can be
// compared with one another.
Entry fromStat(const struct stat& st)
{
    Entry e;
    if (S_ISREG(st.st_mode))
        e.kind = Kind::Regular;
    else if (S_ISDIR(st.st_mode))
        e.kind = Kind::Directory;
    else if (S_ISLNK(st.st_mode))
        e.kind = Kind::Symlink;
    else
        e.kind = Kind::Special;
    // Device and inode stay the same when a file is renamed within its file system. rollBack()
    // relies on this to tell our new file at the target from another writer's.
    e.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    // Drops the type bits and keeps the permissions with set-user-ID, set-group-ID and sticky:
    // 0100644 becomes 0644.
    e.mode = static_cast<unsigned>(st.st_mode) & 07777U;
    e.owner = st.st_uid;
    e.group = st.st_gid;
    return e;
}

// Records the number as well as translating it, and has no case that gives Status::Ok. Callers
// therefore use it for the recording alone, or compare its result with Ok to record and return
// false in one step.
Status statusOf(int error)
{
    lastErrorNumber = error;
    switch (error) {
    case EEXIST:
        return Status::Exists;
    case ENAMETOOLONG:
        return Status::NameTooLong;
    default:
        return Status::Failed;
    }
}

// Errors that say the file system or kernel lacks the operation, not that this file was refused.
// EPERM is among them because linkat gives it where hard links do not exist.
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

} // namespace

// Owns the descriptor. Folders that share this object through the shared pointer keep it open
// until the last of them is gone; a copy of the Handle itself would close the same number twice.
struct Folder::Handle {
    explicit Handle(int descriptor)
        : fd(descriptor)
    { }
    ~Handle() { ::close(fd); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int fd;
};

Folder::Folder(const QString& path)
    : prefix_(path)
{
    // From here prefix_ is empty or ends in a slash, which path() counts on when it cuts the last
    // character.
    if (!prefix_.isEmpty() && !prefix_.endsWith(u'/'))
        prefix_ += u'/';
    const int fd = ::open(
        native(path.isEmpty() ? QStringLiteral(".") : path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is not reported here: handle_ stays null, held() returns
    // false, and descriptor() falls back to the current directory.
    if (fd >= 0)
        handle_ = std::make_shared<const Handle>(fd);
}

bool Folder::held() const
{
    return handle_ != nullptr;
}

int Folder::descriptor() const
{
    // AT_FDCWD makes the system resolve a relative name from the current directory, as the plain
    // calls do, so the code below needs no second form for a Folder without a handle.
    return handle_ ? handle_->fd : AT_FDCWD;
}

Entry Folder::lookUp(const QString& name) const
{
    struct stat st { };
    // A link is described itself, not what it points to. Any failure, not just an absent name,
    // gives the default Entry.
    if (::fstatat(descriptor(), native(resolved(name)).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return fromStat(st);
}

OutputFile Folder::createNew(const QString& name, Status& status) const
{
    const QString shown = pathOf(name);
    // Asked before the system call, so an injected failure leaves no file behind.
    if (const auto f = fault(Call::Create, shown)) {
        status = *f;
        return {};
    }
    // O_EXCL also refuses a dangling link: nothing is ever created through one.
    const int fd = ::openat(descriptor(), native(resolved(name)).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    // On failure the OutputFile carries fd -1 and is not open. stage() tries another name on
    // Status::Exists and gives up on other failures, so the two must stay apart.
    status = fd >= 0 ? Status::Ok : statusOf(errno);
    return OutputFile(fd, true, shown);
}

// Tries three ways, from the strongest down: a rename that refuses an existing target, a hard link
// followed by removing the old name, and a look followed by a plain rename. It goes on to the next
// only when the way before is not supported; a real refusal, such as an existing target, ends it
// at once.
Status Folder::renameNoReplace(const QString& from, const QString& to) const
{
    const int dir = descriptor();
    const QByteArray a = native(resolved(from)), b = native(resolved(to));
    const QString target = pathOf(to);
    // An injected Status::Unsupported skips the system call and goes on to the next way, so a test
    // can reach the fallbacks on a system that would not need them. Any other injected status is
    // the result.
    if (const auto f = fault(Call::RenameNoReplace, target); f && *f != Status::Unsupported) {
        return *f;
    } else if (!f) {
#ifdef __linux__
        if (::renameat2(dir, a.constData(), dir, b.constData(), RENAME_NOREPLACE) == 0)
            return Status::Ok;
        // EINVAL means the file system does not take the flag, ENOSYS that the kernel lacks the
        // call. Anything else, EEXIST above all, is the answer.
        if (errno != EINVAL && errno != ENOSYS)
            return statusOf(errno);
#endif
    }
    // No RENAME_NOREPLACE here: a hard link is created only where no name is.
    if (const auto f = fault(Call::Link, target); f && *f != Status::Unsupported) {
        return *f;
    } else if (!f) {
        // For a moment the file has both names. The target is complete as soon as the link exists,
        // so the result is Ok even if removing the old name fails.
        if (::linkat(dir, a.constData(), dir, b.constData(), 0) == 0) {
            ::unlinkat(dir, a.constData(), 0);
            return Status::Ok;
        }
        if (!unsupported(errno))
            return statusOf(errno);
    }
    // Neither (exFAT, FAT, a FUSE folder): look, then rename. Another writer
    // could slip in between; nothing better is offered there.
    struct stat st { };
    // Goes through statusOf() so that lastError() gives EEXIST, as it does when the system itself
    // refuses.
    if (::fstatat(dir, b.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return statusOf(EEXIST);
    return renameReplace(from, to);
}

// The rename is atomic: whoever opens the target meanwhile gets the old file or the new one. Both
// names are in the same folder, so it does not cross file systems.
Status Folder::renameReplace(const QString& from, const QString& to) const
{
    if (const auto f = fault(Call::Rename, pathOf(to)))
        return *f;
    const int dir = descriptor();
    if (::renameat(dir, native(resolved(from)).constData(), dir, native(resolved(to)).constData()) == 0)
        return Status::Ok;
    return statusOf(errno);
}

// Both names must exist. Afterwards the old file is under a and the new one under b, with no
// moment at which b is absent.
Status Folder::exchange(const QString& a, const QString& b) const
{
    if (const auto f = fault(Call::Exchange, pathOf(b)))
        return *f;
#ifdef __linux__
    const int dir = descriptor();
    if (::renameat2(
            dir, native(resolved(a)).constData(), dir, native(resolved(b)).constData(), RENAME_EXCHANGE)
        == 0)
        return Status::Ok;
    const int error = errno;
    const Status status = statusOf(error);
    // Unsupported tells replaceInto() to move the old file aside instead; a plain Failed would end
    // the publish there.
    return unsupported(error) ? Status::Unsupported : status;
#else
    Q_UNUSED(a);
    return Status::Unsupported;
#endif
}

bool Folder::removeEntry(const QString& name) const
{
    if (faulted(Call::Remove, pathOf(name)))
        return false;
    // With no flags unlinkat refuses a folder and removes a link itself, not its target.
    if (::unlinkat(descriptor(), native(resolved(name)).constData(), 0) == 0)
        return true;
    statusOf(errno);
    return false;
}

bool Folder::syncFile(const QString& name) const
{
    if (faulted(Call::Sync, pathOf(name)))
        return false;
    // A new descriptor will do: fsync flushes the file's data whoever wrote it, so a group's files
    // can be synced after their writers have closed them. O_NOFOLLOW keeps a link at the name from
    // being synced in its place.
    const int fd
        = ::openat(descriptor(), native(resolved(name)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return statusOf(errno) == Status::Ok;
    const bool ok = ::fsync(fd) == 0;
    // Recorded before the close, which may change errno.
    if (!ok)
        statusOf(errno);
    ::close(fd);
    return ok;
}

// Nothing to do: here the leading dot of the temporary name hides the file, and the rename takes
// that away.
void Folder::unhide(const QString&) const { }

bool Folder::sync() const
{
    if (faulted(Call::SyncFolder, path()))
        return false;
    // "." relative to the held descriptor is the folder itself even if it was moved since, while
    // its path might by now name another one.
    const int fd = ::openat(descriptor(), native(held() ? QStringLiteral(".") : path()).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return statusOf(errno) == Status::Ok;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    if (!ok)
        statusOf(errno);
    ::close(fd);
    return ok;
}

// No value means that the folder could not be read; an empty folder gives an empty list.
std::optional<std::vector<FolderEntry>> Folder::list() const
{
    // A descriptor of its own: the listing's position is not shared.
    const int fd = ::openat(descriptor(), native(held() ? QStringLiteral(".") : path()).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success the DIR owns fd and closedir closes it. When fdopendir fails fd is still ours,
    // hence the close below.
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    std::vector<FolderEntry> entries;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..")
            continue;
        FolderEntry entry;
        // The exact bytes are kept beside the decoded name: a name holding the byte 0xFF is not
        // valid UTF-8, and its decoded form could not be turned back into the name on disk.
        entry.raw = raw;
        QStringDecoder decode(QStringDecoder::Utf8);
        entry.name = decode(raw);
        entry.decodable = !decode.hasError();
        // The entry's type as the folder stores it, where the file system
        // keeps one: a stat per entry made a folder of many outputs slow to read.
        switch (e->d_type) {
        case DT_REG:
            entry.kind = Kind::Regular;
            break;
        case DT_DIR:
            entry.kind = Kind::Directory;
            break;
        case DT_LNK:
            entry.kind = Kind::Symlink;
            break;
        // Some file systems do not store the type; one stat for the entry finds it then. If that
        // fails too, kind keeps its default.
        case DT_UNKNOWN: {
            struct stat st { };
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                entry.kind = fromStat(st).kind;
            break;
        }
        default:
            entry.kind = Kind::Special;
            break;
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(d);
    return entries;
}

// Links are followed, and the file behind them must be a regular one. False leaves the cause in
// lastError().
bool Folder::openForReading(QFile& file, const QString& name) const
{
    // O_NONBLOCK so that opening a FIFO or a device never waits; the check is
    // made on what was opened, so nothing can be swapped in between.
    const int fd = ::openat(
        descriptor(), native(resolved(name)).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        lastErrorNumber = errno;
        return false;
    }
    struct stat st { };
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        // A folder gives EISDIR and a FIFO, socket or device ENODEV, so the user sees a reason
        // although the open itself succeeded.
        lastErrorNumber = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Cleared so that, should Qt refuse the descriptor, no older failure is named as the cause.
    // With AutoCloseHandle the file closes fd from here on.
    lastErrorNumber = 0;
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

// Waits for the lock, or returns without it when the file cannot be opened, flock fails for
// another reason or stop returns true. Nothing is thrown: handle_ then keeps its initial value.
FolderLock::FolderLock(const Folder& dir, const std::function<bool()>& stop)
    : folder_(dir)
{
    const int at = dir.descriptor();
    const QByteArray name = native(dir.resolved(QLatin1String(kName)));
    for (;;) {
        // Without O_EXCL, as a waiter must open the very file the holder has locked. O_NOFOLLOW
        // refuses a link put at the name.
        const int fd
            = ::openat(at, name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd < 0)
            return;
        // Tried without blocking, so that stop is asked between tries, about every 20 ms. A
        // blocking flock could not be called off that way.
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || (stop && stop())) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(kLockPoll);
        }
        // The holder before us removes the file as it lets go: a lock on a
        // removed file locks nothing, so take the one at the name.
        struct stat locked {
        }, named{};
        // Say A holds the lock and B waits on the same file. A removes the file and closes it, C
        // creates a new one at the name and locks it, and B now gets the lock on the removed file.
        // The inodes differ, so B closes its file and starts again; otherwise B and C would both
        // believe they hold the folder.
        if (::fstat(fd, &locked) == 0 && ::fstatat(at, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            handle_ = fd;
            return;
        }
        ::close(fd);
    }
}

// The name goes before the descriptor. The other way round, a waiter could lock the file in
// between, and we would then remove the file it holds.
void FolderLock::release()
{
    if (handle_ == kNone)
        return;
    // While held: no one else is between.
    ::unlinkat(folder_.descriptor(), native(folder_.resolved(QLatin1String(kName))).constData(), 0);
    ::close(static_cast<int>(std::exchange(handle_, kNone)));
}

Entry lookUp(const QString& path)
{
    return Folder().lookUp(path);
}

// Follows links to the end. A dangling one gives the default Entry, by which writeAtomically()
// knows to replace the link itself.
Entry lookUpTarget(const QString& path)
{
    struct stat st { };
    if (::stat(native(path).constData(), &st) != 0)
        return {};
    return fromStat(st);
}

OutputFile OutputFile::createNew(const QString& path, Status& status)
{
    return Folder().createNew(path, status);
}

// Without O_CREAT or O_TRUNC: it writes into what is there. Opening a FIFO without a reader
// blocks, unless waitForReader is false; O_NONBLOCK then makes the open fail at once.
OutputFile OutputFile::openStream(const QString& path, bool waitForReader)
{
    int fd;
    do
        fd = ::open(
            native(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (waitForReader ? 0 : O_NONBLOCK));
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 && !waitForReader)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); // a full pipe is then waited on
    return OutputFile(fd, true);
}

OutputFile OutputFile::standardOutput()
{
    // Not owned, so close() and the destructor leave the process's standard output open.
    return OutputFile(STDOUT_FILENO, false);
}

bool OutputFile::write(const QByteArray& bytes)
{
    if (faulted(Call::Write, path_))
        return false;
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    // The system may take fewer bytes than offered, as a pipe often does: if 4096 of 10000 are
    // taken, the next round offers the other 5904. Empty bytes skip the loop and succeed.
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing and gives no error sets no errno, so it is reported as a
            // full disk; trying again could loop for ever.
            statusOf(n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool OutputFile::sync()
{
    if (faulted(Call::Sync, path_))
        return false;
    if (::fsync(fd_) == 0)
        return true;
    statusOf(errno);
    return false;
}

FileId OutputFile::id() const
{
    // Asked of the descriptor, not the name, so it is the file we created whatever is at that name
    // now.
    struct stat st { };
    if (::fstat(fd_, &st) != 0)
        return {};
    return fromStat(st).id;
}

// Used on the new file before its content is written. Set-user-ID and set-group-ID are dropped, so
// new content does not run with the old file's rights: 04755 becomes 0755.
void OutputFile::keepAttributes(const Entry& old)
{
    // Only root may give a file away; for anyone else the owner is already
    // right or cannot be changed, and the bits are what matters.
    if (::fchown(fd_, old.owner, old.group) != 0) {
        // not permitted: keep ours
    }
    ::fchmod(fd_, old.mode & ~static_cast<unsigned>(S_ISUID | S_ISGID));
}

bool OutputFile::close()
{
    // A second call succeeds and does nothing, so a failure is reported once, by the first call.
    if (fd_ < 0)
        return true;
    // Given up before the close: even after a failed one the number may already belong to another
    // file, and closing it again would hit that one.
    const int fd = std::exchange(fd_, -1);
    if (!owned_)
        return true;
    // The real close is still made when a failure is injected, so a test does not leak the
    // descriptor.
    const bool injectedFailure = faulted(Call::Close, path_);
    if (::close(fd) != 0) {
        statusOf(errno);
        return false;
    }
    return !injectedFailure;
}

// This and the path functions after it hand whole paths as names to a Folder without a handle, so
// both forms share one implementation.
Status renameNoReplace(const QString& from, const QString& to)
{
    return Folder().renameNoReplace(from, to);
}

Status renameReplace(const QString& from, const QString& to)
{
    return Folder().renameReplace(from, to);
}

Status exchange(const QString& a, const QString& b)
{
    return Folder().exchange(a, b);
}

bool removeEntry(const QString& path)
{
    return Folder().removeEntry(path);
}

bool syncFile(const QString& path)
{
    return Folder().syncFile(path);
}

void unhide(const QString&) { }

bool syncFolder(const QString& dir)
{
    return Folder(dir).sync();
}

qsizetype maxNameBytes(const QString& dir)
{
    errno = 0;
    const long max = ::pathconf(native(dir.isEmpty() ? QStringLiteral(".") : dir).constData(), _PC_NAME_MAX);
    // pathconf gives -1 for an error and for no limit alike. Both become 0, on which
    // CheckNameLength() skips its test and leaves the refusal to the system.
    return max > 0 ? static_cast<qsizetype>(max) : 0;
}

std::optional<std::vector<FolderEntry>> listFolder(const QString& dir)
{
    return Folder(dir).list();
}

bool openForReading(QFile& file, const QString& path)
{
    return Folder().openForReading(file, path);
}

#else
// ---------------------------------------------------------------- Windows
// Folders and files are told apart through Qt; links (junctions, symbolic
// links) count as links; there is no owner to keep.

namespace {

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

Entry entryOf(const QString& path, bool follow)
{
    const QFileInfo info(path);
    Entry e;
    // Tested first, because the other questions to QFileInfo look through the link at its target.
    if (!follow && info.isSymLink()) {
        e.kind = Kind::Symlink;
        return e;
    }
    // Access 0 asks for attributes alone, and sharing everything lets the open succeed while
    // others use the file. Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened.
    const HANDLE h
        = CreateFileW(native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A device name (NUL, CON, COM1 ..., in any folder) is no file to Qt; it
    // is written into as a stream, as /dev/null is.
    if (h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR) {
        CloseHandle(h);
        e.kind = Kind::Special;
        e.mode = 0666U;
        return e;
    }
    if (info.exists()) {
        e.kind = info.isDir() ? Kind::Directory : info.isFile() ? Kind::Regular : Kind::Special;
        // Windows has no such bits; these two values carry whether the file is writable into the
        // same checks that POSIX modes go through.
        e.mode = info.isWritable() ? 0666U : 0444U;
        BY_HANDLE_FILE_INFORMATION fi{};
        if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &fi))
            e.id = {fi.dwVolumeSerialNumber, (std::uint64_t{fi.nFileIndexHigh} << 32) | fi.nFileIndexLow};
    }
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return e;
}

// The writer's messages take their cause from errno, as the C runtime's own
// calls (_wopen, _write) leave it; the Windows calls are mapped to it here.
int errnoOf(DWORD error)
{
    // 0 stands for no known cause.
    switch (error) {
    case ERROR_ACCESS_DENIED: // the folder took a new file: the target is protected or held open
        return EPERM;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    default:
        return 0;
    }
}

Status statusOfLastError()
{
    // Read before anything else, since a later Windows call may overwrite it.
    const DWORD error = GetLastError();
    lastErrorNumber = errnoOf(error);
    errno = lastErrorNumber;
    switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return Status::Exists;
    case ERROR_FILENAME_EXCED_RANGE:
        return Status::NameTooLong;
    default:
        return Status::Failed;
    }
}

} // namespace

struct Folder::Handle {
    explicit Handle(HANDLE handle)
        : h(handle)
    { }
    ~Handle() { CloseHandle(h); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE h;
};

Folder::Folder(const QString& path)
    : prefix_(path)
{
    // "C:" gets no slash: "C:/" would be the root of the drive, while "C:" is the current folder
    // on it.
    if (!prefix_.isEmpty() && !prefix_.endsWith(u'/') && !prefix_.endsWith(u'\\') && !prefix_.endsWith(u':'))
        prefix_ += u'/';
    // Without FILE_SHARE_DELETE: while it is held, Explorer (or anyone) cannot
    // move or rename the folder, so every path below stays true. Read access,
    // as a handle for attributes only is not checked against sharing.
    const HANDLE h = CreateFileW(native(path.isEmpty() ? QStringLiteral(".") : path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The open handle is what keeps the folder in place, so the methods below can go by path. As
    // on POSIX, a failure shows in held() alone.
    if (h != INVALID_HANDLE_VALUE)
        handle_ = std::make_shared<const Handle>(h);
}

bool Folder::held() const
{
    return handle_ != nullptr;
}

int Folder::descriptor() const
{
    // There is no descriptor to work relative to here; the methods use pathOf() instead.
    return -1;
}

Entry Folder::lookUp(const QString& name) const
{
    return fs::lookUp(pathOf(name));
}

OutputFile Folder::createNew(const QString& name, Status& status) const
{
    return OutputFile::createNew(pathOf(name), status);
}

Status Folder::renameNoReplace(const QString& from, const QString& to) const
{
    return fs::renameNoReplace(pathOf(from), pathOf(to));
}

Status Folder::renameReplace(const QString& from, const QString& to) const
{
    return fs::renameReplace(pathOf(from), pathOf(to));
}

Status Folder::exchange(const QString& a, const QString& b) const
{
    return fs::exchange(pathOf(a), pathOf(b));
}

bool Folder::removeEntry(const QString& name) const
{
    return fs::removeEntry(pathOf(name));
}

bool Folder::syncFile(const QString& name) const
{
    return fs::syncFile(pathOf(name));
}

void Folder::unhide(const QString& name) const
{
    fs::unhide(pathOf(name));
}

bool Folder::sync() const
{
    return syncFolder(path());
}

std::optional<std::vector<FolderEntry>> Folder::list() const
{
    return listFolder(path());
}

bool Folder::openForReading(QFile& file, const QString& name) const
{
    return fs::openForReading(file, pathOf(name));
}

FolderLock::FolderLock(const Folder& dir, const std::function<bool()>& stop)
    : folder_(dir)
{
    const std::wstring name = native(dir.pathOf(QLatin1String(kName)));
    // denied counts over the whole wait: 49 refusals are slept through at 20 ms, about one second,
    // and the 50th gives up. A sharing violation means a living holder and is waited on without a
    // limit, until stop says otherwise.
    for (int denied = 0;;) {
        // Shared with nobody: a second opener fails until the holder's handle
        // closes, which also deletes the file, whatever ended the holder.
        const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(h);
            return;
        }
        const DWORD error = GetLastError();
        // ERROR_ACCESS_DENIED for a moment: the last holder's file is being
        // deleted; for long: a folder we may not write in.
        const bool busy = error == ERROR_SHARING_VIOLATION || (error == ERROR_ACCESS_DENIED && ++denied < 50);
        if (!busy || (stop && stop()))
            return;
        std::this_thread::sleep_for(kLockPoll);
    }
}

void FolderLock::release()
{
    if (handle_ == kNone)
        return;
    // Closing also deletes the file, through FILE_FLAG_DELETE_ON_CLOSE, so no separate removal is
    // needed.
    CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, kNone)));
}

Entry lookUp(const QString& path)
{
    return entryOf(path, false);
}

Entry lookUpTarget(const QString& path)
{
    return entryOf(path, true);
}

OutputFile OutputFile::createNew(const QString& path, Status& status)
{
    if (const auto f = fault(Call::Create, path)) {
        status = *f;
        return {};
    }
    const std::wstring name = native(path);
    // _O_EXCL refuses an existing name, _O_BINARY writes line feeds unchanged, and _O_NOINHERIT
    // keeps a child process from holding the file open.
    const int fd = _wopen(
        name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        lastErrorNumber = errno;
        status = errno == EEXIST ? Status::Exists
            : errno == ENAMETOOLONG ? Status::NameTooLong
                                    : Status::Failed;
        return {};
    }
    // Hidden: a leading dot hides nothing in Explorer.
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN);
    // The hidden attribute stays with the file when it is renamed, so publishing calls unhide()
    // first.
    status = Status::Ok;
    return OutputFile(fd, true, path);
}

// The flag for waiting on a reader has no effect here.
OutputFile OutputFile::openStream(const QString& path, bool)
{
    return OutputFile(_wopen(native(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT), true);
}

OutputFile OutputFile::standardOutput()
{
    // In text mode each line feed would go out as two bytes, which ruins binary content such as a
    // PDF.
    _setmode(1, _O_BINARY);
    return OutputFile(1, false);
}

bool OutputFile::write(const QByteArray& bytes)
{
    if (faulted(Call::Write, path_))
        return false;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // _write returns an int, so a count must stay within its range: 1 << 30 does, and 2.5 GiB
        // goes out in at least three calls.
        const unsigned chunk = static_cast<unsigned>(std::min<qsizetype>(left, 1 << 30));
        const int n = _write(fd_, data, chunk);
        if (n <= 0) {
            lastErrorNumber = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool OutputFile::sync()
{
    if (faulted(Call::Sync, path_))
        return false;
    if (_commit(fd_) == 0)
        return true;
    lastErrorNumber = errno;
    return false;
}

FileId OutputFile::id() const
{
    BY_HANDLE_FILE_INFORMATION fi{};
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &fi))
        return {};
    // Built just as entryOf() builds it, volume serial and 64-bit file index, so that the two
    // compare equal for the same file.
    return {fi.dwVolumeSerialNumber, (std::uint64_t{fi.nFileIndexHigh} << 32) | fi.nFileIndexLow};
}

void OutputFile::keepAttributes(const Entry& old)
{
    Q_UNUSED(old); // a replaceable file on Windows is writable; nothing else is kept
}

bool OutputFile::close()
{
    if (fd_ < 0)
        return true;
    const int fd = std::exchange(fd_, -1);
    if (!owned_)
        return true;
    const bool injectedFailure = faulted(Call::Close, path_);
    // _close comes first in the condition, so the descriptor is closed even when a failure is
    // injected.
    return _close(fd) == 0 && !injectedFailure;
}

Status renameNoReplace(const QString& from, const QString& to)
{
    // MoveFileExW without MOVEFILE_REPLACE_EXISTING never replaces: no link
    // and no look are needed.
    if (const auto f = fault(Call::RenameNoReplace, to); f && *f != Status::Unsupported)
        return *f;
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy,
    // which could be seen half done.
    if (MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return Status::Ok;
    return statusOfLastError();
}

Status renameReplace(const QString& from, const QString& to)
{
    if (const auto f = fault(Call::Rename, to))
        return *f;
    if (MoveFileExW(
            native(from).c_str(), native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Status::Ok;
    return statusOfLastError();
}

Status exchange(const QString& a, const QString& b)
{
    Q_UNUSED(a);
    if (const auto f = fault(Call::Exchange, b))
        return *f;
    return Status::Unsupported; // the writer moves the old file aside instead
}

bool removeEntry(const QString& path)
{
    if (faulted(Call::Remove, path))
        return false;
    if (DeleteFileW(native(path).c_str()) != 0)
        return true;
    statusOfLastError();
    return false;
}

bool syncFile(const QString& path)
{
    if (faulted(Call::Sync, path))
        return false;
    // Opened for writing although nothing is written: Windows flushes a file only through a handle
    // with write access.
    const int fd = _wopen(native(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return false;
    const bool ok = _commit(fd) == 0;
    _close(fd);
    return ok;
}

void unhide(const QString& path)
{
    const std::wstring name = native(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // The invalid value has all bits set, the hidden one too, so it must be ruled out first.
    // Failure is not reported: the file would merely stay hidden.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0)
        SetFileAttributesW(name.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
}

bool syncFolder(const QString& dir)
{
    // MOVEFILE_WRITE_THROUGH made the renames durable.
    return !faulted(Call::SyncFolder, dir);
}

qsizetype maxNameBytes(const QString&)
{
    // In UTF-16 units, the same measure nameBytes() uses here.
    return 255;
}

std::optional<std::vector<FolderEntry>> listFolder(const QString& dir)
{
    const QDir d(dir);
    if (!d.exists())
        return std::nullopt;
    std::vector<FolderEntry> entries;
    // Hidden and system entries are asked for explicitly; without QDir::Hidden the hidden
    // temporaries would not be listed.
    const QFileInfoList infos
        = d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : infos) {
        FolderEntry e;
        e.name = info.fileName();
        e.raw = e.name.toUtf8();
        // The link test comes first, as isDir() and isFile() answer for the link's target.
        e.kind = info.isSymLink() ? Kind::Symlink
            : info.isDir() ? Kind::Directory
            : info.isFile() ? Kind::Regular
                            : Kind::Special;
        entries.push_back(std::move(e));
    }
    return entries;
}

bool openForReading(QFile& file, const QString& path)
{
    const QFileInfo info(path);
    // A missing file passes this test on purpose: CreateFileW below then fails and gives the
    // reason.
    if (info.exists() && !info.isFile()) {
        lastErrorNumber = info.isDir() ? EISDIR : ENODEV;
        return false;
    }
    // Opened here rather than by QFile, which keeps no reason: a file held
    // open by another program without sharing (ERROR_SHARING_VIOLATION) is
    // told apart from one that is missing or forbidden.
    const HANDLE h = CreateFileW(native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        switch (error) {
        case ERROR_ACCESS_DENIED: // to a reader: no right to read it
            lastErrorNumber = EACCES;
            break;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            lastErrorNumber = ENOENT;
            break;
        default:
            lastErrorNumber = errnoOf(error);
        }
        return false;
    }
    // A device name (CON, NUL ...) opens too; only a disk file is read.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        lastErrorNumber = ENODEV;
        return false;
    }
    // On success the descriptor owns h, and closing it closes the handle; on failure h is still
    // ours to close.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        lastErrorNumber = 0;
        return false;
    }
    lastErrorNumber = 0;
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

#endif

} // namespace files::fs
