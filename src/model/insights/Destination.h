#pragma once
// A place items can be moved to: a drive with its free space, or a cloud
// folder. Plain value.
#include <QString>
#include <cstdint>
#include <optional>

namespace korvane {

struct Destination {
    enum class Kind { Drive, Cloud };
    QString id;    // the destination folder's path
    Kind kind = Kind::Drive;
    QString name;
    QString url;   // the destination folder (path)
    std::optional<int64_t> free;  // drives only
    // Whether the folder's client can leave a moved file online-only
    // (rclone and GNOME mounts, Nextcloud with virtual files).
    bool canFreeLocalCopy = false;
    bool operator==(const Destination&) const = default;
};

}  // namespace korvane
