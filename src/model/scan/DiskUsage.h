#pragma once
// What one volume uses beyond its visible files.
#include "model/scan/VolumeInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace korvane {

struct APFSVolumeInfo {
    QString name = QStringLiteral("?");
    QStringList roles;
    int64_t used = 0;
    QString device;
    bool operator==(const APFSVolumeInfo&) const = default;
};

struct DiskUsage {
    int64_t expected = 0;               // bytes a scan of this volume is expected to find
    QList<APFSVolumeInfo> neighbours;   // other container volumes over 50,000,000 bytes
    int64_t totalUsed = 0;              // bytes the volume reports as used
    int snapshots = 0;                  // local snapshots the file system lists

    // Slow (may ask the file system for snapshots); call off the main thread.
    static DiskUsage measure(const VolumeInfo& volume);

    // The rules behind measure(): `container` is the volume's APFS container
    // with `mine` its own entry (null for any other volume), `snapshots` the
    // local snapshots counted for a start-up volume.
    static DiskUsage compute(const VolumeInfo& volume, const QList<APFSVolumeInfo>* container,
                             const APFSVolumeInfo* mine, int snapshots);
};

}  // namespace korvane
