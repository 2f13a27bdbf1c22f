#pragma once
// How the C library's allocator hands memory back to the system, for
// programs whose threads render one file after another.

namespace platform {

/// Call first in main, before any thread starts. Blocks of up to a few MB
/// come from the heap instead of each from a memory map of its own, and
/// freed memory up to a bound stays for the next file. Left to itself,
/// glibc's adaptive threshold in some runs settles where every PDF maps and
/// faults in its buffers anew: a fifth more CPU per PDF. Elsewhere a no-op.
void keepMemoryForReuse();

} // namespace platform
