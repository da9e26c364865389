#pragma once
// The places a big item can be moved to: other drives, and the cloud
// folders whose client can leave a moved file online-only. Pure functions
// over the volume list and the cloud drives area's folder list.
#include "model/insights/Destination.h"
#include "model/scan/VolumeInfo.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace korvane::platform {
struct CloudRoot;
}

namespace korvane::CloudFolder {

// The cloud folders of this computer as move destinations, in the cloud
// clients' discovery order (rclone, GNOME, then the sync folders); a folder
// can free a moved file's local copy where its client keeps files online-only.
QList<Destination> all();
// The service's name, plus " (account)" when the client names one.
QString displayName(const platform::CloudRoot& root);
// The service of the discovered cloud folder holding `path` (the folder
// itself included), from the last discovery; none outside every one.
std::optional<QString> serviceOf(const QString& path);

// The provider's display name of a folder in ~/Library/CloudStorage: the part
// before the first "-" (empty pieces dropped), "GoogleDrive" as "Google Drive".
QString friendlyName(const QString& folderName);

// The drives to move to: the listed volumes minus the root volume, volumes
// on the file system of "/" or of the home folder (moving there frees
// nothing) and read-only or unwritable ones. `fileSystemOf` gives a
// volume's or path's file-system identity; `writable` whether a folder
// can be written to.
QList<Destination> drives(const QList<VolumeInfo>& volumes, const std::function<QString(const QString&)>& fileSystemOf,
                          const std::function<bool(const QString&)>& writable);
// The cloud section of the move menu: only folders whose client can free
// a moved file's local copy.
QList<Destination> movableClouds(const QList<Destination>& clouds);

}  // namespace korvane::CloudFolder
