#pragma once
// Starts a desktop application from its entry: the entry's Exec as an
// argument list (field codes already dropped by the reader), never through a
// shell, detached from Korvane, in the home folder.
#include "platform/RunningApplications.h"

namespace korvane::platform {

// False when the entry has nothing to start or the program did not start.
bool launchDesktopEntry(const DesktopEntry& entry);

}  // namespace korvane::platform
