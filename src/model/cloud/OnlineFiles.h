#pragma once
// Whether a file lies on a cloud client's mount (rclone, onedriver,
// google-drive-ocamlfuse, or GNOME's Google Drive and OneDrive through gvfs):
// such mounts fetch contents on demand. CloudFiles asks it for paths outside
// the discovered cloud folders; everyone else asks CloudFiles::isOnlineOnly.
#include "platform/MountTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvane::OnlineFiles {

// Over the text of /proc/self/mountinfo.
bool onCloudMount(const QString& path, const QByteArray& mountInfo);
// Over its entries, parsed once for many paths.
bool onCloudMount(const QString& path, const QList<platform::MountEntry>& entries);

}  // namespace korvane::OnlineFiles
