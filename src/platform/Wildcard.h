#pragma once
// The system's shell-wildcard matching of one name: "*", "?", bracket sets
// and backslash escapes, case-sensitive, "*" also matching a leading ".".
#include <QString>

namespace korvane::platform {

bool wildcardMatch(const QString& pattern, const QString& name);

// The same on NUL-terminated bytes; `ignoreCase` folds letter case. With no
// special treatment of "/", so "*" also matches across folder levels.
bool wildcardMatchBytes(const char* pattern, const char* text, bool ignoreCase);

}  // namespace korvane::platform
