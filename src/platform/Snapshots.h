#pragma once
// Snapshots a file system lists of itself. Only snapper's layout is listed
// in a form an ordinary account can read ("<mount>/.snapshots/<n>/snapshot");
// elsewhere there is nothing to count.
#include <QString>

namespace korvane::platform {

int listedSnapshotCount(const QString& mountPoint);

}  // namespace korvane::platform
