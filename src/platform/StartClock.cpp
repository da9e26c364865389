#include "platform/StartClock.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace korvane::platform {

int64_t bootClockNanoseconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double millisecondsSinceProcessStart()
{
    FILE* f = std::fopen("/proc/self/stat", "re");
    if (!f)
        return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read)
        return -1;
    // The command name (field 2) may hold spaces and parentheses: the fields
    // after it start behind its last ')'. The start time is field 22.
    const char* p = std::strrchr(line, ')');
    if (!p)
        return -1;
    unsigned long long start = 0;
    int field = 2;
    for (++p; *p && field < 22; ++p) {
        if (*p == ' ')
            ++field;
    }
    if (field != 22 || std::sscanf(p, "%llu", &start) != 1)
        return -1;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks <= 0)
        return -1;
    const double startedMs = double(start) * 1000.0 / double(ticks);
    return double(bootClockNanoseconds()) / 1e6 - startedMs;
}

}  // namespace korvane::platform
