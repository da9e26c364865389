#pragma once
// The one place file icons come from: the desktop's icon for a path (its
// icon theme's picture for the file's type, judged by the name), asked
// once per path and kept, at 32 x 32. Bounded (oldest-unused entries leave
// past kCapacity), so a long session over huge trees cannot grow it without
// end. Symbols (named like "trash") come from Icons, which caches them itself.
//
// Main thread only.
#include <QIcon>
#include <QString>
#include <functional>

namespace korvane {

class FileNode;

namespace IconCache {

inline constexpr int kCapacity = 2000;
inline constexpr int kIconPx = 32;

// Never null. A path that no longer exists still gets a generic icon.
QIcon icon(const FileNode* node);
QIcon iconForPath(const QString& path);

// Tests: replace the desktop lookup (empty restores it); clears the cache.
void setLookup(std::function<QIcon(const QString& path)> lookup);
int count();
void clear();

}  // namespace IconCache
}  // namespace korvane
