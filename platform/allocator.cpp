#include "allocator.h"

#if defined(__linux__)
#include <malloc.h>
#endif

namespace platform {

void keepMemoryForReuse()
{
#if defined(__GLIBC__)
    // Bounded: every thread's heap may keep this much free, and the peak
    // memory of a PDF of a large file must stay within its limit.
    constexpr int kMapFrom = 4 << 20;
    constexpr int kKeepUpTo = 16 << 20;
    mallopt(M_MMAP_THRESHOLD, kMapFrom);
    mallopt(M_TRIM_THRESHOLD, kKeepUpTo);
#endif
}

} // namespace platform
