#include "views/shell/IconCache.h"

#include "model/scan/FileNode.h"

#include <QCache>
#include <QFileIconProvider>
#include <QFileInfo>

namespace korvane::IconCache {

namespace {

struct Store {
    QCache<QString, QIcon> icons{kCapacity};
    std::function<QIcon(const QString&)> lookup;
};

Store& store()
{
    static Store s;
    return s;
}

QIcon desktopIcon(const QString& path)
{
    static QFileIconProvider provider;
    const QFileInfo info(path);
    QIcon icon = info.exists() ? provider.icon(info) : QIcon();
    if (icon.isNull())
        icon = provider.icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    return icon;
}

}  // namespace

QIcon iconForPath(const QString& path)
{
    Store& s = store();
    if (QIcon* hit = s.icons.object(path))
        return *hit;
    QIcon icon = s.lookup ? s.lookup(path) : desktopIcon(path);
    // Rendered once at the list size; views scale this pixmap to their frame.
    const QPixmap px = icon.pixmap(kIconPx, kIconPx);
    QIcon kept = px.isNull() ? icon : QIcon(px);
    s.icons.insert(path, new QIcon(kept));
    return kept;
}

QIcon icon(const FileNode* node)
{
    return iconForPath(node->path());
}

void setLookup(std::function<QIcon(const QString&)> lookup)
{
    store().lookup = std::move(lookup);
    store().icons.clear();
}

int count()
{
    return store().icons.count();
}

void clear()
{
    store().icons.clear();
}

}  // namespace korvane::IconCache
