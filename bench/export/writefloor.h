#pragma once
// The write floor of the batch export: the same files written with the same
// durability by the least code that gives it. Each chunk of 128 inputs'
// files is staged under temporary names by `threads` threads, flushed to the
// disk by 16 threads at once, renamed into place, and the folder is synced.
// The export cannot be faster than this; its figure is a multiple of it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace bench {

struct FloorFile {
    QString name;
    QByteArray bytes;
};

/// Writes `files` into `dir` (which exists), `perInput` files to an input;
/// false on any failure, or where there is no POSIX.
inline bool WriteLikeTheExport(
    const QString& dir, const std::vector<FloorFile>& files, int threads, int perInput)
{
#if defined(Q_OS_UNIX)
    const QByteArray folder = QFile::encodeName(dir) + '/';
    std::atomic<bool> ok{true};
    const auto parallel = [](std::size_t count, int n, const auto& body) {
        std::atomic<std::size_t> next{0};
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<std::size_t>(n));
        for (int t = 0; t < n; ++t)
            pool.emplace_back([&] {
                for (std::size_t i; (i = next.fetch_add(1)) < count;)
                    body(i);
            });
    };
    const std::size_t chunk = 128 * static_cast<std::size_t>(perInput);
    for (std::size_t begin = 0; begin < files.size(); begin += chunk) {
        const std::size_t end = std::min(files.size(), begin + chunk);
        const auto temporary
            = [&](std::size_t i) { return folder + ".floor-" + QByteArray::number(qulonglong(i)); };
        parallel(end - begin, threads, [&](std::size_t k) {
            const QByteArray& bytes = files[begin + k].bytes;
            const int fd
                = ::open(temporary(begin + k).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
                ok = false;
            if (fd >= 0)
                ::close(fd);
        });
        parallel(end - begin, 16, [&](std::size_t k) {
            const int fd = ::open(temporary(begin + k).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0)
                ok = false;
            if (fd >= 0)
                ::close(fd);
        });
        for (std::size_t i = begin; i < end; ++i)
            if (std::rename(temporary(i).constData(), (folder + QFile::encodeName(files[i].name)).constData())
                != 0)
                ok = false;
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            ok = false;
        if (fd >= 0)
            ::close(fd);
    }
    return ok;
#else
    Q_UNUSED(dir);
    Q_UNUSED(files);
    Q_UNUSED(threads);
    Q_UNUSED(perInput);
    return false;
#endif
}

} // namespace bench
