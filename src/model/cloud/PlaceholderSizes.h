#pragma once
// What a cloud drive's scan counts for a Nextcloud virtual file: the size of
// the file in the cloud, from the client's sync journal, rather than the one
// byte its "<name>.nextcloud" placeholder takes here. Fed to the scanner that
// StateServices::makeScanner makes for a logical (cloud) scan.
#include "model/scan/DiskScanner.h"
#include "platform/PathSizes.h"

#include <QList>
#include <QString>
#include <functional>

namespace korvane {

namespace platform {
struct CloudRoot;
}

namespace PlaceholderSizes {

// Reads a synced folder's placeholder sizes (keys relative to the folder,
// with the suffix); replaceable in tests.
using JournalReader = std::function<platform::PathSizes(const QString& syncRoot)>;

// The size override for a logical scan of `scanPath` (a real path, no link in
// it): none when the path lies in no discovered Nextcloud folder with virtual
// files. The journal is read once, on the walk's thread, when the first
// placeholder turns up; a placeholder the journal doesn't know keeps its one
// byte.
DiskScanner::SizeOverride forScan(const QString& scanPath);
// The same over the given folders and journal reader.
DiskScanner::SizeOverride forScan(const QString& scanPath, const QList<platform::CloudRoot>& roots,
                                  JournalReader read);

}  // namespace PlaceholderSizes

}  // namespace korvane
