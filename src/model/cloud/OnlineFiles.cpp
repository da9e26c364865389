/*
 * Finds the mount a path lies on and judges by its file system type whether a cloud client serves
 * it. The text overload only parses and passes on to the entries overload.
 */
#include "model/cloud/OnlineFiles.h"

#include "platform/MountTable.h"

#include <QSet>

namespace korvane::OnlineFiles {

namespace {
bool insideCloudFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // Root needs its own case: appending a slash would give “//”, which ordinary absolute paths
    // don't start with.
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}
}  // namespace

bool onCloudMount(const QString& path, const QByteArray& mountInfo)
{
    return onCloudMount(path, platform::parseMountInfo(mountInfo));
}

bool onCloudMount(const QString& path, const QList<platform::MountEntry>& entries)
{
    static const QSet<QString> cloudTypes = {QStringLiteral("fuse.rclone"), QStringLiteral("fuse.onedriver"),
                                             QStringLiteral("fuse.google-drive-ocamlfuse")};
    const platform::MountEntry* best = nullptr;
    for (const platform::MountEntry& e : entries) {
        // The longest mount point holding the path wins, so a local disk mounted inside a cloud
        // mount counts as local. On equal length the later entry wins.
        if (insideCloudFolder(path, e.mountPoint) && (!best || e.mountPoint.size() >= best->mountPoint.size()))
            best = &e;
    }
    if (!best)
        return false;
    if (cloudTypes.contains(best->fsType))
        return true;
    if (best->fsType == QLatin1String("fuse.gvfsd-fuse")) {
        // gvfs puts every remote place under one mount, one folder each.
        const QString below = path.mid(best->mountPoint.size() + 1);
        // For /run/user/1000/gvfs/google-drive:x/f the mount point has 19 characters, so mid(20)
        // starts at “google-drive:”. Other gvfs places, such as an SMB share, give false.
        return below.startsWith(QLatin1String("google-drive:")) || below.startsWith(QLatin1String("onedrive:"));
    }
    return false;
}

}  // namespace korvane::OnlineFiles
