#include "views/shell/IconCache.h"

#include "model/scan/FileNode.h"

#include <QCache>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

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

// Without a desktop (xvfb, a bare window manager) Qt knows no icon theme
// beyond "hicolor", which has no file-type icons; the first full theme
// installed stands in, as the first installed font does for the family.
void useInstalledIconTheme()
{
    static const bool once = [] {
        const QString current = QIcon::themeName();
        if (!current.isEmpty() && current != QLatin1String("hicolor"))
            return true;
        for (const char* name : {"Adwaita", "breeze", "Papirus", "elementary", "gnome", "oxygen", "Tango"}) {
            for (const QString& dir : QIcon::themeSearchPaths()) {
                if (QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral("/index.theme")))) {
                    QIcon::setThemeName(QString::fromLatin1(name));
                    return true;
                }
            }
        }
        return true;
    }();
    Q_UNUSED(once);
}

// The desktop's icon for the file's type, judged by its name alone: the
// file is never opened (a FIFO or a huge file costs nothing).
QIcon desktopIcon(const QString& path, bool isDir)
{
    useInstalledIconTheme();
    static QMimeDatabase mimes;
    QIcon icon;
    if (isDir) {
        icon = QIcon::fromTheme(QStringLiteral("folder"), QIcon::fromTheme(QStringLiteral("inode-directory")));
    } else {
        const QMimeType type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (icon.isNull())
            icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    }
    if (icon.isNull()) {
        static QFileIconProvider provider;  // the style's generic pictures
        icon = provider.icon(isDir ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }
    return icon;
}

QIcon lookUp(const QString& path, bool isDir)
{
    Store& s = store();
    if (QIcon* hit = s.icons.object(path))
        return *hit;
    QIcon icon = s.lookup ? s.lookup(path) : desktopIcon(path, isDir);
    // Rendered once at the list size; views scale this pixmap to their frame.
    const QPixmap px = icon.pixmap(kIconPx, kIconPx);
    QIcon kept = px.isNull() ? icon : QIcon(px);
    s.icons.insert(path, new QIcon(kept));
    return kept;
}

}  // namespace

QIcon iconForPath(const QString& path)
{
    return lookUp(path, QFileInfo(path).isDir());
}

QIcon icon(const FileNode* node)
{
    return lookUp(node->path(), node->isDirectory());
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
