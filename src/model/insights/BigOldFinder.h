#pragma once
// The search for what is worth a second look after a scan: the biggest files
// and packages of the person's own data, and big folders nothing changed in
// for more than a year (an old folder stands for everything inside it).
//
// Threads: find() runs on a background thread. It holds the tree's lock
// shared only while it collects nodes, paths, sizes and dates, and asks the
// file system (last-opened dates, cloud upload state) after releasing it.
// The result reaches the application through the insights area's state part,
// which publishes it on the main thread.
#include "model/insights/BigItem.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <optional>

namespace korvane::BigOldFinder {

inline constexpr int64_t kMinFileSize = 100'000'000;
inline constexpr int64_t kMinFolderSize = 1'000'000'000;
inline constexpr int kMaxFiles = 400;
inline constexpr qint64 kOldAfterSeconds = 31'536'000;  // 365 days

// What the finder asks of the file system, one call per listed item;
// replaceable so tests need no real files.
struct Probes {
    std::function<std::optional<QDateTime>(const QString& path)> lastOpened;
    std::function<std::optional<QString>(const QString& path)> cloudName;
    std::function<std::optional<bool>(const QString& path)> uploadState;
    // The desktop's own folders (XDG user folders), never listed as old.
    std::function<QStringList()> userFolders;

    static Probes real();
};

// The list, largest first; empty for a root outside the person's data.
QList<BigItem> find(const FileNode* root, const TreeHandle& tree, const Probes& probes = Probes::real(),
                    const QDateTime& now = QDateTime::currentDateTime());

// The kind of a node from its name's extension; `Other` for an unknown file
// or package, `Folder` for a plain folder.
BigItem::Kind kind(const FileNode* node);

}  // namespace korvane::BigOldFinder
