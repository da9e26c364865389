#pragma once
// The cloud clients' own data folders (the copies of cloud files they keep on
// this computer), named by their owner so that the AI and the insights never
// take them for clutter to delete.
#include <QString>
#include <optional>

namespace korvane::CloudSync {

// The client owning the data folder that holds `path` (strictly inside it):
// rclone's cache ($XDG_CACHE_HOME/rclone/vfs and vfsMeta), pCloud's ~/.pcloud,
// a discovered Dropbox folder's .dropbox.cache. None elsewhere.
std::optional<QString> provider(const QString& path);
// The note the prompts add about such a folder; none outside them.
std::optional<QString> context(const QString& path);

}  // namespace korvane::CloudSync
