/*
 * Turns QString paths into the system's own form and runs the calls behind lookups, file creation,
 * writing, renames, syncs, listings and signals, with one half compiled for POSIX and the other
 * for Windows. A lookup yields an Entry, whose owner and bits can later go to
 * OutputFile::keepAttributes. An OutputFile comes from one of its static functions, is written,
 * synced if the data must last, and then closed. Creation and rename results are reduced to a
 * Status, with errno left beside it for the cause. The only variable shared between calls is the
 * number of the last caught signal.
 */
#include "platformfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <cstdio> // renameat2
#endif
#endif

namespace files::platform {

namespace {

// 0 is no signal's number, so it can stand for "none". Atomic because the handler may run between
// any two instructions of the code that reads it.
std::atomic<int> caughtSignal{0};

// Does nothing but store, since very little else is allowed inside a signal handler. A second
// signal overwrites the first, so the latest one is reported.
extern "C" void onInterrupt(int signal)
{
    caughtSignal.store(signal, std::memory_order_relaxed);
}

} // namespace

void catchInterrupts()
{
    // After this Ctrl+C no longer ends the process by itself: long work has to ask
    // interruptSignal() and stop on its own.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
#ifdef SIGHUP
    std::signal(SIGHUP, onInterrupt); // the terminal closed
#endif
}

int interruptSignal()
{
    return caughtSignal.load(std::memory_order_relaxed);
}

int exitCodeForSignal(int signal)
{
    // SIGINT is 2 and gives 130; SIGTERM is 15 and gives 143.
    return 128 + signal;
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , owned_(other.owned_)
{ }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept
{
    // Without this test a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        owned_ = other.owned_;
    }
    return *this;
}

OutputFile::~OutputFile()
{
    // The result is dropped here: whoever must know of a late write failure calls close() before
    // the object goes away.
    close();
}

qsizetype nameBytes(const QString& name)
{
#ifdef _WIN32
    // The same unit as maxNameBytes(), so that the two can be compared: a name of ten Cyrillic
    // letters counts 10 here, but 20 where names are stored as UTF-8.
    return name.size(); // NTFS and FAT count UTF-16 units
#else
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
    // An inode number is unique only within its device, so both are needed to tell two files
    // apart.
    e.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    // st_mode also carries the file type: 0100644, a regular file, becomes 0644. The set-user-ID,
    // set-group-ID and sticky bits are kept.
    e.mode = static_cast<unsigned>(st.st_mode) & 07777U;
    e.owner = st.st_uid;
    e.group = st.st_gid;
    return e;
}

Status statusOf(int error)
{
    // Only the outcomes with a Status of their own are told apart; errno itself is not touched and
    // still holds the exact cause.
    switch (error) {
    case EEXIST:
        return Status::Exists;
    case ENAMETOOLONG:
        return Status::NameTooLong;
    default:
        return Status::Failed;
    }
}

} // namespace

Entry lookUp(const QString& path)
{
    struct stat st { };
    // Any failure gives the default Entry, so Kind::Missing also covers a path whose folder may
    // not be searched.
    if (::lstat(native(path).constData(), &st) != 0)
        return {};
    return fromStat(st);
}

Entry lookUpTarget(const QString& path)
{
    struct stat st { };
    if (::stat(native(path).constData(), &st) != 0)
        return {};
    return fromStat(st);
}

OutputFile OutputFile::createNew(const QString& path, Status& status)
{
    // O_EXCL also refuses a dangling link: nothing is ever created through one.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    // Taken straight after the open, before another call can change errno. On failure the object
    // holds -1: isOpen() is false and close() has nothing to do.
    status = fd >= 0 ? Status::Ok : statusOf(errno);
    return OutputFile(fd, true);
}

OutputFile OutputFile::openStream(const QString& path, bool waitForReader)
{
    int fd;
    // A wait for a FIFO's reader can be broken off by a caught signal; the open is then simply
    // repeated.
    do
        fd = ::open(
            native(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (waitForReader ? 0 : O_NONBLOCK));
    while (fd < 0 && errno == EINTR);
    // O_NONBLOCK was wanted for the open alone. Left on, a full pipe would make write() fail with
    // EAGAIN instead of waiting for the reader.
    if (fd >= 0 && !waitForReader)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); // a full pipe is then waited on
    return OutputFile(fd, true);
}

OutputFile OutputFile::standardOutput()
{
    // Not owned: close() only forgets the descriptor, and the rest of the process can go on
    // printing.
    return OutputFile(STDOUT_FILENO, false);
}

bool OutputFile::write(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    // The system may take fewer bytes than offered: if 4 of 10 are taken, data moves on by 4 and
    // the remaining 6 are offered again. An empty array succeeds without a call.
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, since repeating a write that makes no progress could loop
        // forever.
        if (n <= 0)
            return false;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool OutputFile::sync()
{
    return ::fsync(fd_) == 0;
}

// Works on the open descriptor, so it must come before close(). The owner is set before the bits
// because a change of owner may clear the set-user-ID and set-group-ID bits, which fchmod then
// puts back.
void OutputFile::keepAttributes(const Entry& old)
{
    // Only root may give a file away; for anyone else the owner is already
    // right or cannot be changed, and the bits are what matters.
    if (::fchown(fd_, old.owner, old.group) != 0) {
        // not permitted: keep ours
    }
    ::fchmod(fd_, old.mode);
}

bool OutputFile::close()
{
    if (fd_ < 0)
        return true;
    // Emptied before the system call, so that a second close(), such as the destructor's, cannot
    // hit a number already given to another file.
    const int fd = std::exchange(fd_, -1);
    if (!owned_)
        return true;
    return ::close(fd) == 0;
}

Status renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = native(from), b = native(to);
#ifdef __linux__
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return Status::Ok;
    // EINVAL means that the file system does not know the flag, ENOSYS that the kernel lacks the
    // call: only these go on to the hard link. Any other error, EEXIST among them, is the final
    // answer.
    if (errno != EINVAL && errno != ENOSYS)
        return statusOf(errno);
#endif
    // No RENAME_NOREPLACE here: a hard link is created only where no name is.
    if (::link(a.constData(), b.constData()) == 0) {
        ::unlink(a.constData());
        return Status::Ok;
    }
    // These errors say that hard links are not offered here; the rest, such as EEXIST for a taken
    // name, are real answers.
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
        return statusOf(errno);
    // Neither (a FUSE folder without hard links): look, then rename. Another
    // writer could slip in between; nothing better is offered there.
    struct stat st { };
    // lstat, not stat, so that a dangling link also counts as a taken name.
    if (::lstat(b.constData(), &st) == 0)
        return Status::Exists;
    return renameReplace(from, to);
}

Status renameReplace(const QString& from, const QString& to)
{
    // rename() swaps the entry in one step: a reader of the target name finds the old file or the
    // new one, never a gap.
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return Status::Ok;
    return statusOf(errno);
}

bool exchange(const QString& a, const QString& b)
{
#ifdef __linux__
    // Both names must exist; neither is absent at any moment of the swap.
    return ::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(), RENAME_EXCHANGE)
        == 0;
#else
    Q_UNUSED(a);
    Q_UNUSED(b);
    return false;
#endif
}

bool removeEntry(const QString& path)
{
    return ::unlink(native(path).constData()) == 0;
}

bool syncFile(const QString& path)
{
    // Reading access is enough for fsync, so a file without write bits can be synced too.
    // O_NOFOLLOW makes a link fail rather than sync its target.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFolder(const QString& dir)
{
    const int fd = ::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    ::close(fd);
    return ok;
}

qsizetype maxNameBytes(const QString& dir)
{
    errno = 0;
    // An empty dir means the current folder, which pathconf would not accept as an empty path. It
    // returns -1 both for an error and for no fixed limit; either becomes 0, "unknown".
    const long max = ::pathconf(native(dir.isEmpty() ? QStringLiteral(".") : dir).constData(), _PC_NAME_MAX);
    return max > 0 ? static_cast<qsizetype>(max) : 0;
}

std::optional<std::vector<FolderEntry>> listFolder(const QString& dir)
{
    DIR* d = ::opendir(native(dir).constData());
    if (!d)
        return std::nullopt;
    // Owned by d and closed with it. Looking entries up relative to it needs no full paths, and
    // works with the raw bytes even of names that cannot be decoded.
    const int dirFd = ::dirfd(d);
    std::vector<FolderEntry> entries;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..")
            continue;
        FolderEntry entry;
        entry.raw = raw;
        // A new decoder for each name, so that an error in one does not mark the names after it.
        QStringDecoder decode(QStringDecoder::System);
        entry.name = decode(raw);
        entry.decodable = !decode.hasError();
        struct stat st { };
        // An entry removed since readdir returned it stays in the list as Kind::Missing; a caller
        // that asks for Kind::Regular, as RecoverFolder does, passes over it.
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            entry.kind = fromStat(st).kind;
        entries.push_back(std::move(entry));
    }
    ::closedir(d);
    return entries;
}

bool openForReading(QFile& file, const QString& path)
{
    // O_NONBLOCK so that opening a FIFO or a device never waits; the check is
    // made on what was opened, so nothing can be swapped in between.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the QFile owns the descriptor and closes it with itself.
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

void ignoreFileSizeSignal()
{
    // With the signal ignored, write() gets EFBIG, which OutputFile::write reports as false.
    std::signal(SIGXFSZ, SIG_IGN);
}

#else
// ---------------------------------------------------------------- Windows
// Not run by the tests. Folders and files are told apart through Qt; links
// (junctions, symbolic links) count as links; there is no owner to keep.

namespace {

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

Entry entryOf(const QString& path, bool follow)
{
    const QFileInfo info(path);
    Entry e;
    // A link's Entry has its kind and nothing more: the id and mode stay 0. With follow set,
    // QFileInfo answers for the target instead.
    if (!follow && info.isSymLink()) {
        e.kind = Kind::Symlink;
        return e;
    }
    if (!info.exists())
        return e;
    e.kind = info.isDir() ? Kind::Directory : info.isFile() ? Kind::Regular : Kind::Special;
    e.mode = info.isWritable() ? 0666U : 0444U;
    // Access 0 asks only for the file's data about itself and the sharing flags leave other users
    // of it undisturbed. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder. When no handle can
    // be had, the id stays 0.
    const HANDLE h
        = CreateFileW(native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION fi{};
        // The index comes in two halves: high 1 and low 2 make 0x100000002.
        if (GetFileInformationByHandle(h, &fi))
            e.id = {fi.dwVolumeSerialNumber, (std::uint64_t{fi.nFileIndexHigh} << 32) | fi.nFileIndexLow};
        CloseHandle(h);
    }
    return e;
}

// The writer's messages take their cause from errno, as the C runtime's own
// calls (_wopen, _write) leave it; the Windows calls are mapped to it here.
int errnoOf(DWORD error)
{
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
        // No errno matches: 0 tells the message writer that the cause is unknown.
        return 0;
    }
}

Status statusOfLastError()
{
    // Read first, since later calls may overwrite it; for the same reason this function has to run
    // right after the call that failed.
    const DWORD error = GetLastError();
    errno = errnoOf(error);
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
    // _O_BINARY keeps the runtime from turning each "\n" into "\r\n"; _O_NOINHERIT keeps the
    // descriptor out of child processes.
    const int fd = _wopen(native(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
        _S_IREAD | _S_IWRITE);
    status = fd >= 0 ? Status::Ok : errno == EEXIST ? Status::Exists : Status::Failed;
    return OutputFile(fd, true);
}

OutputFile OutputFile::openStream(const QString& path, bool)
{
    // The wait flag has no effect here.
    return OutputFile(_wopen(native(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT), true);
}

OutputFile OutputFile::standardOutput()
{
    _setmode(1, _O_BINARY);
    return OutputFile(1, false);
}

bool OutputFile::write(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // _write returns an int, so a chunk must fit one: 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const unsigned chunk = static_cast<unsigned>(std::min<qsizetype>(left, 1 << 30));
        const int n = _write(fd_, data, chunk);
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

bool OutputFile::sync()
{
    return _commit(fd_) == 0;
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
    return !owned_ || _close(fd) == 0;
}

Status renameNoReplace(const QString& from, const QString& to)
{
    // Without MOVEFILE_REPLACE_EXISTING a taken name makes the move fail, which becomes
    // Status::Exists.
    if (MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return Status::Ok;
    return statusOfLastError();
}

Status renameReplace(const QString& from, const QString& to)
{
    if (MoveFileExW(
            native(from).c_str(), native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Status::Ok;
    return statusOfLastError();
}

bool exchange(const QString& a, const QString& b)
{
    // Windows has no swap: three renames through a name beside a, each step
    // undone when the next fails. a is one of our hidden temporaries, so the
    // third name is hidden and ours too; only a kill between the steps can
    // leave it behind.
    const std::wstring from = native(a), to = native(b), aside = native(a + QStringLiteral("-old"));
    // With new content in a and old in b: the old goes aside, the new takes b, then the old takes
    // a.
    if (!MoveFileExW(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
        return false;
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
        return false;
    }
    if (!MoveFileExW(aside.c_str(), from.c_str(), MOVEFILE_WRITE_THROUGH)) {
        // Undone in reverse: b has to be vacated first, because these moves do not replace an
        // existing name.
        MoveFileExW(to.c_str(), from.c_str(), MOVEFILE_WRITE_THROUGH);
        MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
        return false;
    }
    return true;
}

bool removeEntry(const QString& path)
{
    return DeleteFileW(native(path).c_str()) != 0;
}

bool syncFile(const QString& path)
{
    // Opened for writing, though nothing is written, because _commit needs write access to flush.
    const int fd = _wopen(native(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return false;
    const bool ok = _commit(fd) == 0;
    _close(fd);
    return ok;
}

bool syncFolder(const QString&)
{
    return true; // MOVEFILE_WRITE_THROUGH made the rename durable
}

qsizetype maxNameBytes(const QString&)
{
    return 255;
}

std::optional<std::vector<FolderEntry>> listFolder(const QString& dir)
{
    const QDir d(dir);
    if (!d.exists())
        return std::nullopt;
    std::vector<FolderEntry> entries;
    // Hidden and System are asked for because Qt leaves such entries out otherwise. Names arrive
    // as UTF-16, so decodable keeps its default, true.
    const QFileInfoList infos
        = d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : infos) {
        FolderEntry e;
        e.name = info.fileName();
        e.raw = e.name.toUtf8();
        // The link test comes first: isDir() and isFile() answer for what the link leads to.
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
    if (!QFileInfo(path).isFile())
        return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

// Windows has no such signal, so there is nothing to ignore.
void ignoreFileSizeSignal() { }

#endif

} // namespace files::platform
