#include "temporaries.h"

#include <QDir>
#include <QFile>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace files {

namespace {

#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif

// Enough for two export chunks of three outputs each, with room to spare.
constexpr std::size_t kSlots = 4096;

// A slot's buffer is kept for the next temporary, never freed while the
// process runs, so the handler never reads freed memory.
struct Slot {
    std::atomic<int> state{0}; // 0 free, 1 being filled, 2 registered
    NativeChar* path = nullptr;
    std::size_t capacity = 0;
    int folder = -1; ///< the descriptor the name is relative to (POSIX)
    std::size_t name = 0; ///< where, in path, the name relative to it starts
};

std::array<Slot, kSlots> registry;
std::atomic<std::size_t> hint{0};

std::basic_string<NativeChar> nativeName(const QString& path)
{
#ifdef _WIN32
    return QDir::toNativeSeparators(path).toStdWString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

// Only ever a name the writer made: a torn read by the handler (a slot
// refilled while it runs) removes nothing else.
bool isTemporaryName(const NativeChar* path)
{
    std::size_t length = 0, base = 0;
    for (; path[length] != 0; ++length)
        if (path[length] == '/' || path[length] == '\\')
            base = length + 1;
    static constexpr char kPrefix[] = ".vesk-", kSuffix[] = ".tmp";
    const std::size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
    // Keeps prefix and suffix from overlapping and the index below from wrapping:
    // "out/.vesk-a.tmp" has length 15 and base 4, so 11 characters against the 10 needed.
    if (length - base < prefix + suffix)
        return false;
    for (std::size_t i = 0; i < prefix; ++i)
        if (path[base + i] != static_cast<NativeChar>(kPrefix[i]))
            return false;
    for (std::size_t i = 0; i < suffix; ++i)
        if (path[length - suffix + i] != static_cast<NativeChar>(kSuffix[i]))
            return false;
    return true;
}

} // namespace

int RegisterTemporary(const fs::Folder& folder, const QString& entry)
{
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(&RemoveTemporaries); });
    const QString path = folder.pathOf(entry);
    const std::basic_string<NativeChar> name = nativeName(path);
    // The name relative to the handle is path's tail (the whole path without one).
    const std::size_t relative = folder.held() ? name.size() - nativeName(entry).size() : 0;
    const std::size_t start = hint.load(std::memory_order_relaxed);
    for (std::size_t k = 0; k < kSlots; ++k) {
        const std::size_t i = (start + k) % kSlots;
        int free = 0;
        if (!registry[i].state.compare_exchange_strong(free, 1, std::memory_order_acquire))
            continue;
        Slot& slot = registry[i];
        if (slot.capacity < name.size() + 1) {
            auto* grown
                = static_cast<NativeChar*>(std::realloc(slot.path, (name.size() + 1) * sizeof(NativeChar)));
            if (!grown) {
                slot.state.store(0, std::memory_order_release);
                return -1;
            }
            slot.path = grown;
            slot.capacity = name.size() + 1;
        }
        std::memcpy(slot.path, name.c_str(), (name.size() + 1) * sizeof(NativeChar));
        slot.folder = folder.descriptor();
        slot.name = relative;
        slot.state.store(2, std::memory_order_release);
        hint.store(i + 1, std::memory_order_relaxed);
        return static_cast<int>(i);
    }
    return -1;
}

void ForgetTemporary(int slot)
{
    if (slot >= 0 && static_cast<std::size_t>(slot) < kSlots)
        registry[static_cast<std::size_t>(slot)].state.store(0, std::memory_order_release);
}

void RemoveTemporaries()
{
    for (Slot& slot : registry) {
        int registered = 2;
        if (!slot.state.compare_exchange_strong(registered, 1, std::memory_order_acquire))
            continue;
        if (isTemporaryName(slot.path)) {
#ifdef _WIN32
            DeleteFileW(slot.path);
#else
            // By the handle: the folder may have been moved. One closed
            // meanwhile (an unwinding run) leaves the path to try.
            if (::unlinkat(slot.folder, slot.path + slot.name, 0) != 0 && slot.name != 0
                && (errno == EBADF || errno == ENOTDIR))
                ::unlink(slot.path);
#endif
        }
        slot.state.store(0, std::memory_order_release);
    }
}

} // namespace files
