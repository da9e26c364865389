#include "platform/MemoryRelease.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <thread>
#include <unistd.h>

namespace korvane::platform {

void releaseFreedMemory()
{
    ::malloc_trim(0);
}

void boundMallocArenas()
{
    // glibc's default is eight per core. One per core keeps allocation on
    // many threads uncontended enough (the media libraries allocate their
    // big buffers once per conversion), while far fewer arenas each hold on
    // to blocks their threads freed: after three 1080p conversions and a
    // release, 43 MB stayed resident instead of 119 MB.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    ::mallopt(M_ARENA_MAX, int(cores));
}

namespace {
// A "Name:   1234 kB" line of /proc/self/status, in bytes.
int64_t statusKilobytes(const char* name)
{
    FILE* f = std::fopen("/proc/self/status", "re");
    if (!f)
        return 0;
    char line[256];
    int64_t kb = 0;
    const size_t len = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, name, len) == 0 && line[len] == ':') {
            long long v = 0;
            if (std::sscanf(line + len + 1, "%lld", &v) == 1)
                kb = v;
            break;
        }
    }
    std::fclose(f);
    return kb * 1024;
}
}  // namespace

int64_t residentBytes()
{
    return statusKilobytes("VmRSS");
}

int64_t peakResidentBytes()
{
    return statusKilobytes("VmHWM");
}

}  // namespace korvane::platform
