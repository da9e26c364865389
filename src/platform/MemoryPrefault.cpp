#include "platform/MemoryPrefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace korvane::platform {

bool prefaultWritable(const void* begin, std::size_t size)
{
    if (!begin || size == 0)
        return true;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(begin) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(begin) + size;
    // In steps, so the window's thread, which may need the process's memory
    // map to allocate meanwhile, never waits for the whole range.
    const std::uintptr_t step = 64 * page;
    while (at < end) {
        const std::uintptr_t next = std::min(end, at + step);
        if (::madvise(reinterpret_cast<void*>(at), next - at, MADV_POPULATE_WRITE) != 0)
            return false;
        at = next;
    }
    return true;
}

MemoryPrefault::MemoryPrefault(const void* begin, std::size_t size)
    : m_work([begin, size] { prefaultWritable(begin, size); })
{
}

}  // namespace korvane::platform
