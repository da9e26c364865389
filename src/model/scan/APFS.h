#pragma once
// The APFS container layout as the disk utility lists it, and the local
// backup snapshots. Linux has no APFS containers and runs neither utility:
// container() finds nothing, so every volume is measured by its own figures.
// The readers of the utilities' output stay so a listing can be understood
// wherever one is given.
#include "model/scan/DiskUsage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace korvane::APFS {

struct Container {
    QList<APFSVolumeInfo> volumes;
    std::optional<APFSVolumeInfo> mine;
};

// The container holding the volume of `path`; none on this platform.
std::optional<Container> container(const QString& path);

// "diskutil apfs list -plist" output (an XML property list): one list per
// container, in order. Nothing when it does not parse, the top is not a
// dictionary or "Containers" is not a list of dictionaries.
std::optional<QList<QList<APFSVolumeInfo>>> parseList(const QByteArray& plist);

// A snapshot device reduced to its volume device (disk3s1s1 → disk3s1).
QString volumeDevice(const QString& device);

// The first container with a volume on `device` (reduced first), with that volume.
std::optional<Container> findContainer(const QString& device, const QList<QList<APFSVolumeInfo>>& containers);

// Lines of a "tmutil listlocalsnapshots" listing that name a backup snapshot.
int countSnapshots(const QByteArray& listing);

// The local snapshots of the start-up volume that its file system lists.
int localSnapshotCount();

}  // namespace korvane::APFS
