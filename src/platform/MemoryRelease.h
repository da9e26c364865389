#pragma once
// Giving freed memory back to the system after a heavy job, and reading how
// much the process holds.
//
// A video conversion allocates hundreds of megabytes of frame buffers on the
// decoder's, the encoder's and the job's threads. glibc keeps what those
// threads free in their own malloc arenas (and large blocks stop being mapped
// separately once one was freed), so the window stayed at over a gigabyte
// after a job had ended. releaseFreedMemory() hands the free pages of every
// arena back; nothing still in use moves. Any thread; it takes about ten
// milliseconds per hundred megabytes freed, so call it off the window's
// thread once a job ends.
#include <cstdint>

namespace korvane::platform {

// Returns the free pages of every malloc arena to the system.
void releaseFreedMemory();

// Bounds how many malloc arenas the process's threads spread over, so freed
// blocks are reused across threads instead of kept per thread. Call once at
// start, before threads are made.
void boundMallocArenas();

// The process's resident size now, and its highest so far, in bytes; 0 when
// the system doesn't say.
int64_t residentBytes();
int64_t peakResidentBytes();

}  // namespace korvane::platform
