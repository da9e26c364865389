#pragma once
// The window's first text waits on the system's font configuration:
// fontconfig parses its XML files and maps its caches the first time it is
// asked (about 7 ms), after the window's library has loaded and the
// application exists. Nothing before that needs it, so a thread of its own
// reads it while the window's library loads; the first text then finds it
// ready.
//
// fontconfig's own start is safe from several threads: whichever finishes
// first is kept and the other is dropped, so the window never waits on this
// thread (if it gets there first it reads the configuration itself, as it
// would have without this).
//
// Threads: made and destroyed on one thread; the work runs on its own.
#include "platform/WorkAhead.h"

namespace korvane::platform {

// Starts reading the font configuration, which does nothing when fontconfig
// can't be loaded (the window then reports what is missing as before), and
// waits for the reading to end when it goes (within milliseconds).
class FontSetupAhead {
public:
    FontSetupAhead();

private:
    WorkAhead m_work;
};

}  // namespace korvane::platform
