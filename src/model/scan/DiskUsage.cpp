#include "model/scan/DiskUsage.h"

#include "model/scan/APFS.h"
#include "platform/Snapshots.h"
#include "platform/VolumeSource.h"

#include <algorithm>

namespace korvane {

namespace {

// Container volumes smaller than this are not worth a line of their own.
constexpr int64_t kNeighbourThreshold = 50'000'000;

bool holdsFiles(const APFSVolumeInfo& v)
{
    return v.roles.contains(QStringLiteral("System")) || v.roles.contains(QStringLiteral("Data"));
}

}  // namespace

DiskUsage DiskUsage::measure(const VolumeInfo& given)
{
    // Fresh figures where the file system answers. "Available" here is every
    // free block, also those kept for the administrator, so total − available
    // is the file system's own used figure and reserved blocks never show up
    // as hidden space.
    VolumeInfo volume = given;
    if (const auto figures = platform::VolumeSource().statFs(volume.path()); figures && figures->frsize > 0) {
        volume.total = int64_t(figures->blocks * figures->frsize);
        volume.available = int64_t(figures->bfree * figures->frsize);
    }
    const auto container = APFS::container(volume.path());
    int snapshots = 0;
    if (volume.isRoot)
        snapshots = container ? APFS::localSnapshotCount() : platform::listedSnapshotCount(volume.path());
    return compute(volume, container ? &container->volumes : nullptr,
                   container && container->mine ? &*container->mine : nullptr, snapshots);
}

DiskUsage DiskUsage::compute(const VolumeInfo& volume, const QList<APFSVolumeInfo>* container,
                             const APFSVolumeInfo* mine, int snapshots)
{
    DiskUsage usage;
    const int64_t ownUsed = std::max<int64_t>(0, volume.total - volume.available);
    if (!container) {
        usage.expected = usage.totalUsed = ownUsed;
        usage.snapshots = volume.isRoot ? snapshots : 0;
        return usage;
    }
    if (!volume.isRoot) {
        usage.expected = usage.totalUsed = mine ? mine->used : 0;
        return usage;
    }
    for (const APFSVolumeInfo& v : *container) {
        if (holdsFiles(v))
            usage.expected += v.used;
        else if (v.used > kNeighbourThreshold)
            usage.neighbours.append(v);
    }
    usage.totalUsed = ownUsed;
    usage.snapshots = snapshots;
    return usage;
}

}  // namespace korvane
