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

thread_local int lastErrorNumber = 0;
std::atomic<const Faults*> injected{nullptr};

// The injected outcome of call, if a test set one.
std::optional<Status> fault(Call call, const QString& path)
{
    const Faults* faults = injected.load(std::memory_order_acquire);
    if (!faults)
        return std::nullopt;
    const std::optional<Status> status = (*faults)(call, path);
    if (status)
        lastErrorNumber = 0;
    return status;
}

bool faulted(Call call, const QString& path)
{
    return fault(call, path).has_value();
}

} // namespace

int lastError()
{
    return lastErrorNumber;
}

void injectFaults(Faults faults)
{
    // Earlier ones are kept alive: a thread may still be reading one.
    static std::vector<std::unique_ptr<const Faults>> kept;
    if (!faults) {
        injected.store(nullptr, std::memory_order_release);
        return;
    }
    kept.push_back(std::make_unique<const Faults>(std::move(faults)));
    injected.store(kept.back().get(), std::memory_order_release);
}

namespace {

// How often a waiting writer looks at the lock again.
constexpr std::chrono::milliseconds kLockPoll{20};

QString lockPath(const QString& dir)
{
    return QDir(dir).filePath(QLatin1String(FolderLock::kName));
}

} // namespace

FolderLock::FolderLock(FolderLock&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone))
    , path_(std::move(other.path_))
{ }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, kNone);
        path_ = std::move(other.path_);
    }
    return *this;
}

FolderLock::~FolderLock()
{
    release();
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , owned_(other.owned_)
    , path_(std::move(other.path_))
{ }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept
{
    if (this != &other) {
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

qsizetype nameBytes(const QString& name)
{
#ifdef _WIN32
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
    e.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    e.mode = static_cast<unsigned>(st.st_mode) & 07777U;
    e.owner = st.st_uid;
    e.group = st.st_gid;
    return e;
}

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

} // namespace

FolderLock::FolderLock(const QString& dir, const std::function<bool()>& stop)
    : path_(lockPath(dir))
{
    const QByteArray name = native(path_);
    for (;;) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd < 0)
            return;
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
        if (::fstat(fd, &locked) == 0 && ::lstat(name.constData(), &named) == 0
            && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            handle_ = fd;
            return;
        }
        ::close(fd);
    }
}

void FolderLock::release()
{
    if (handle_ == kNone)
        return;
    ::unlink(native(path_).constData()); // while held: no one else is between
    ::close(static_cast<int>(std::exchange(handle_, kNone)));
}

Entry lookUp(const QString& path)
{
    struct stat st { };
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
    if (const auto f = fault(Call::Create, path)) {
        status = *f;
        return {};
    }
    // O_EXCL also refuses a dangling link: nothing is ever created through one.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    status = fd >= 0 ? Status::Ok : statusOf(errno);
    return OutputFile(fd, true, path);
}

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
    return OutputFile(STDOUT_FILENO, false);
}

bool OutputFile::write(const QByteArray& bytes)
{
    if (faulted(Call::Write, path_))
        return false;
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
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
    struct stat st { };
    if (::fstat(fd_, &st) != 0)
        return {};
    return fromStat(st).id;
}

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
    if (fd_ < 0)
        return true;
    const int fd = std::exchange(fd_, -1);
    if (!owned_)
        return true;
    const bool injectedFailure = faulted(Call::Close, path_);
    if (::close(fd) != 0) {
        statusOf(errno);
        return false;
    }
    return !injectedFailure;
}

namespace {

bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

} // namespace

Status renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = native(from), b = native(to);
    if (const auto f = fault(Call::RenameNoReplace, to); f && *f != Status::Unsupported) {
        return *f;
    } else if (!f) {
#ifdef __linux__
        if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
            return Status::Ok;
        if (errno != EINVAL && errno != ENOSYS)
            return statusOf(errno);
#endif
    }
    // No RENAME_NOREPLACE here: a hard link is created only where no name is.
    if (const auto f = fault(Call::Link, to); f && *f != Status::Unsupported) {
        return *f;
    } else if (!f) {
        if (::link(a.constData(), b.constData()) == 0) {
            ::unlink(a.constData());
            return Status::Ok;
        }
        if (!unsupported(errno))
            return statusOf(errno);
    }
    // Neither (exFAT, FAT, a FUSE folder): look, then rename. Another writer
    // could slip in between; nothing better is offered there.
    struct stat st { };
    if (::lstat(b.constData(), &st) == 0)
        return statusOf(EEXIST);
    return renameReplace(from, to);
}

Status renameReplace(const QString& from, const QString& to)
{
    if (const auto f = fault(Call::Rename, to))
        return *f;
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return Status::Ok;
    return statusOf(errno);
}

Status exchange(const QString& a, const QString& b)
{
    if (const auto f = fault(Call::Exchange, b))
        return *f;
#ifdef __linux__
    if (::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(), RENAME_EXCHANGE) == 0)
        return Status::Ok;
    const int error = errno;
    const Status status = statusOf(error);
    return unsupported(error) ? Status::Unsupported : status;
#else
    Q_UNUSED(a);
    return Status::Unsupported;
#endif
}

bool removeEntry(const QString& path)
{
    if (faulted(Call::Remove, path))
        return false;
    if (::unlink(native(path).constData()) == 0)
        return true;
    statusOf(errno);
    return false;
}

bool syncFile(const QString& path)
{
    if (faulted(Call::Sync, path))
        return false;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return statusOf(errno) == Status::Ok;
    const bool ok = ::fsync(fd) == 0;
    if (!ok)
        statusOf(errno);
    ::close(fd);
    return ok;
}

void unhide(const QString&) { }

bool syncFolder(const QString& dir)
{
    if (faulted(Call::SyncFolder, dir))
        return false;
    const int fd = ::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return statusOf(errno) == Status::Ok;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    if (!ok)
        statusOf(errno);
    ::close(fd);
    return ok;
}

qsizetype maxNameBytes(const QString& dir)
{
    errno = 0;
    const long max = ::pathconf(native(dir.isEmpty() ? QStringLiteral(".") : dir).constData(), _PC_NAME_MAX);
    return max > 0 ? static_cast<qsizetype>(max) : 0;
}

std::optional<std::vector<FolderEntry>> listFolder(const QString& dir)
{
    DIR* d = ::opendir(native(dir).constData());
    if (!d)
        return std::nullopt;
    const int dirFd = ::dirfd(d);
    std::vector<FolderEntry> entries;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..")
            continue;
        FolderEntry entry;
        entry.raw = raw;
        QStringDecoder decode(QStringDecoder::Utf8);
        entry.name = decode(raw);
        entry.decodable = !decode.hasError();
        struct stat st { };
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
    if (fd < 0) {
        lastErrorNumber = errno;
        return false;
    }
    struct stat st { };
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        lastErrorNumber = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    lastErrorNumber = 0;
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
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
    if (!follow && info.isSymLink()) {
        e.kind = Kind::Symlink;
        return e;
    }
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

FolderLock::FolderLock(const QString& dir, const std::function<bool()>& stop)
    : path_(lockPath(dir))
{
    const std::wstring name = native(path_);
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
    status = Status::Ok;
    return OutputFile(fd, true, path);
}

OutputFile OutputFile::openStream(const QString& path, bool)
{
    return OutputFile(_wopen(native(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT), true);
}

OutputFile OutputFile::standardOutput()
{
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
    return _close(fd) == 0 && !injectedFailure;
}

Status renameNoReplace(const QString& from, const QString& to)
{
    // MoveFileExW without MOVEFILE_REPLACE_EXISTING never replaces: no link
    // and no look are needed.
    if (const auto f = fault(Call::RenameNoReplace, to); f && *f != Status::Unsupported)
        return *f;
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
    return 255;
}

std::optional<std::vector<FolderEntry>> listFolder(const QString& dir)
{
    const QDir d(dir);
    if (!d.exists())
        return std::nullopt;
    std::vector<FolderEntry> entries;
    const QFileInfoList infos
        = d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : infos) {
        FolderEntry e;
        e.name = info.fileName();
        e.raw = e.name.toUtf8();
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
