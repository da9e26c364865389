#pragma once
// A mounted, browsable volume with its capacity figures. Value type,
// compared field by field; identified by its mount point `url`.
#include <QString>
#include <QUrl>
#include <cstdint>

namespace korvane {

struct VolumeInfo {
    QUrl url;                    // the mount point (a file URL)
    QString name;                // Volumes::displayName: label, system name for "/", "Home", last component
    int64_t total = 0;           // always above 0
    int64_t available = 0;       // 0 when unknown
    int64_t importantAvailable = 0;  // what an unprivileged user can use; `available` when unknown
    bool isRoot = false;
    bool isInternal = false;
    bool canEject = false;       // never true for the root volume
    bool isDiskImage = false;    // only ever true when canEject is
    bool isReadOnly = false;

    QString path() const { return url.toLocalFile(); }
    bool operator==(const VolumeInfo&) const = default;
};

}  // namespace korvane
