#pragma once
// Places resolved with their links, by their bytes: a real path whose
// names are not UTF-8 keeps them, where a text path would read as a
// look-alike.
#include <QByteArray>
#include <optional>

namespace korvane::platform {

// The path with every link on the way resolved; nothing when it doesn't
// exist, can't be reached or holds a NUL byte.
std::optional<QByteArray> realPathBytes(const QByteArray& path);

// A place that may not exist yet: the deepest folder on the way that exists
// (links followed), resolved, and the missing rest after it. Nothing for a
// relative path or one with a NUL byte.
std::optional<QByteArray> realPlaceBytes(const QByteArray& path);

}  // namespace korvane::platform
