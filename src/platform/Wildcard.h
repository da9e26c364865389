#pragma once
// The system's shell-wildcard matching of one name: "*", "?", bracket sets
// and backslash escapes, case-sensitive, "*" also matching a leading ".".
#include <QString>

namespace korvane::platform {

bool wildcardMatch(const QString& pattern, const QString& name);

}  // namespace korvane::platform
