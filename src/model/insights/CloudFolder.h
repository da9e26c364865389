#pragma once
// The places a big item can be moved to: other drives, and the cloud
// folders whose client can leave a moved file online-only. Pure functions
// over the volume list and the cloud drives area's folder list.
#include "model/insights/Destination.h"
#include "model/scan/VolumeInfo.h"

#include <QList>
#include <QString>
#include <functional>

namespace korvane::CloudFolder {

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
