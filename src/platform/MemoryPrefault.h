#pragma once
// Making fresh memory ready before its first use. The first write to each
// page of fresh memory is a fault the kernel serves one page at a time: a
// window's first paint writes its whole drawing memory (4 MB at 1240 x 800)
// and spent about 4 ms in those faults on the window's thread. Asking the
// kernel to map the pages from a thread of its own, while the window builds
// its screens, takes that off the first paint.
//
// Only the kernel's page tables change, never the bytes: the memory may be
// written, or even unmapped, while the thread works.
//
// Threads: made and destroyed on one thread; the work runs on its own.
#include "platform/WorkAhead.h"

#include <cstddef>

namespace korvane::platform {

// Maps [begin, begin + size) writable now, on the calling thread, without
// touching its bytes. False where the kernel can't (before Linux 5.14) or a
// part of the range is not mapped.
bool prefaultWritable(const void* begin, std::size_t size);

// Runs prefaultWritable() on a thread of its own (see WorkAhead: without a
// thread the pages fault in as they are written) and waits for it when it
// goes, a few milliseconds at most.
class MemoryPrefault {
public:
    MemoryPrefault(const void* begin, std::size_t size);

private:
    WorkAhead m_work;
};

}  // namespace korvane::platform
