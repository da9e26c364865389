#pragma once
// Where the running application really lives, so the volume it runs from is
// never offered for ejecting.
#include <QString>

namespace korvane::RunningApp {

// The executable's real path (links resolved), computed once, thread-safe.
QString realPath();

}  // namespace korvane::RunningApp
