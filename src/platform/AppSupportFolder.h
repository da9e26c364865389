#pragma once
// Where Korvane keeps its own files (the history, caches, check-up results):
// "$XDG_DATA_HOME/Korvane", or "~/.local/share/Korvane" when XDG_DATA_HOME
// is unset or not an absolute path (as the XDG base-directory rules say).
// Read from the environment on every call, so tests can point it elsewhere.
#include <QString>

namespace korvane::platform {

// The folder's path; nothing is created.
QString appSupportFolder();

}  // namespace korvane::platform
