#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace korvane::platform {

// The file's access time, when the mount that holds it records access times
// (not mounted noatime); nothing otherwise or when the file cannot be read.
std::optional<QDateTime> lastAccessTime(const QString& path);

}  // namespace korvane::platform
