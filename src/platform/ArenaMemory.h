#pragma once
// Memory for the scan tree's arena: large blocks that live as long as one
// scan and are written once, in order, by the scanner's workers. Blocks of at
// least one huge page are placed on huge-page boundaries and advised for
// transparent huge pages, so filling them takes one page fault per 2 MiB
// instead of one per 4 KiB (the faults were a fifth of a warm scan's time).
// Smaller blocks come from the ordinary allocator. Any thread.
#include <cstddef>

namespace korvane::platform {

inline constexpr size_t kHugePageBytes = size_t(2) << 20;

// A block of at least `bytes` (rounded up to whole huge pages when `bytes` is
// at least one huge page). Null when the system has no memory for it.
void* allocateArenaBlock(size_t bytes);
// Gives back a block from allocateArenaBlock with the same `bytes`.
void freeArenaBlock(void* block, size_t bytes);
// The size allocateArenaBlock really reserves for `bytes`.
size_t arenaBlockSize(size_t bytes);

}  // namespace korvane::platform
