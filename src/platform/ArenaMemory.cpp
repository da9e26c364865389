#include "platform/ArenaMemory.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace korvane::platform {

size_t arenaBlockSize(size_t bytes)
{
    if (bytes < kHugePageBytes)
        return bytes;
    return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

void* allocateArenaBlock(size_t bytes)
{
    const size_t size = arenaBlockSize(bytes);
    if (size < kHugePageBytes)
        return std::malloc(size);
    // Over-reserve by one huge page, then give back the unaligned ends, so
    // the block starts on a huge-page boundary.
    const size_t span = size + kHugePageBytes;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePageBytes - 1) & ~(uintptr_t(kHugePageBytes) - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const uintptr_t end = start + span;
    if (end > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Only advice: where transparent huge pages are off the block still works.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void freeArenaBlock(void* block, size_t bytes)
{
    if (!block)
        return;
    const size_t size = arenaBlockSize(bytes);
    if (size < kHugePageBytes)
        std::free(block);
    else
        ::munmap(block, size);
}

}  // namespace korvane::platform
