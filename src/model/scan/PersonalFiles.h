#pragma once
// Which paths are the person's own data, a walk over exactly those items of
// a finished tree, the cloud provider of a path and a file's last-use date.
// Pure string rules on the paths (macOS places kept as data) against an
// injectable home folder (Fmt::home(), i.e. HOME).
#include "model/scan/FileNode.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace korvane::PersonalFiles {

enum class Area { Outside, Above, Personal };

QString home();
// home + "/Library/Mobile Documents", home + "/Library/CloudStorage".
QStringList cloudRoots();
// Names the walk never visits nor enters.
const QSet<QString>& skipNames();

// External drives (/media/<user>/<drive>, /run/media/<user>/<drive>,
// /mnt/<drive>, /Volumes/<drive>) are personal; the folders above them lead there.
Area area(const QString& path);
// Calls visit(child, path) for each personal item below root, parents first;
// the root itself is never visited. Items smaller than `minSize` are
// neither visited nor entered (nothing inside a folder is bigger than it),
// which spares a search for big items the walk of the small ones. Reads
// the tree without locks: callers hold the tree lock shared or walk a tree
// no one changes.
void walk(const FileNode* root, const std::function<void(const FileNode*, const QString&)>& visit,
          int64_t minSize = 0);
// "iCloud Drive", the CloudStorage provider's friendly name, the service of
// a cloud folder the last discovery found (CloudFolder::serviceOf), or nothing.
std::optional<QString> cloudName(const QString& path);
// The last time the item was opened, where the file system records it
// (access time on mounts without noatime); nothing otherwise.
std::optional<QDateTime> lastOpened(const QString& path);

}  // namespace korvane::PersonalFiles
