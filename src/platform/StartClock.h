#pragma once
// How long the process has been running, for the window's start measurement
// (the first-paint line of app/FirstPaintMark.h and bench/window-start.sh).
#include <cstdint>

namespace korvane::platform {

// The boot clock (CLOCK_BOOTTIME) in nanoseconds: the clock the kernel
// counts a process's start time in, so a launcher can read it just before
// exec and subtract.
int64_t bootClockNanoseconds();

// Milliseconds since the kernel started this process, from its start time in
// /proc/self/stat (a clock tick's resolution, 10 ms on Debian); -1 when the
// system doesn't say.
double millisecondsSinceProcessStart();

}  // namespace korvane::platform
