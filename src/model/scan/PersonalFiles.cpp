#include "model/scan/PersonalFiles.h"

#include "model/insights/CloudFolder.h"
#include "model/scan/Fmt.h"
#include "platform/FileTimes.h"

#include <vector>

namespace korvane::PersonalFiles {

QString home()
{
    return Fmt::home();
}

QStringList cloudRoots()
{
    const QString h = home();
    return {h + QStringLiteral("/Library/Mobile Documents"), h + QStringLiteral("/Library/CloudStorage")};
}

const QSet<QString>& skipNames()
{
    static const QSet<QString> names = {
        QStringLiteral("node_modules"), QStringLiteral(".git"),  QStringLiteral(".Trash"),
        QStringLiteral("DerivedData"),  QStringLiteral("Pods"),  QStringLiteral(".build"),
        QStringLiteral("build"),        QStringLiteral("dist"),  QStringLiteral("target"),
        QStringLiteral("__pycache__"),  QStringLiteral("venv"),  QStringLiteral(".venv")};
    return names;
}

namespace {

// External drives as this desktop mounts them: /media/<user>/<drive> and
// /run/media/<user>/<drive> (udisks), /mnt/<drive> (by hand). The drive and
// everything on it is the person's; the folders above it are not, but lead
// to it. Nothing when the path is not under one of these roots.
std::optional<Area> driveArea(const QString& path)
{
    struct Root {
        QLatin1String prefix;
        int depth;  // path parts down to the drive itself
    };
    static const Root roots[] = {{QLatin1String("/media"), 3},
                                 {QLatin1String("/run/media"), 4},
                                 {QLatin1String("/mnt"), 2},
                                 {QLatin1String("/Volumes"), 2}};
    for (const Root& r : roots) {
        if (path != r.prefix && !path.startsWith(r.prefix + QLatin1Char('/')))
            continue;
        const auto parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return parts.size() < r.depth ? Area::Above : Area::Personal;
    }
    if (path == QLatin1String("/run"))
        return Area::Above;
    return std::nullopt;
}

}  // namespace

Area area(const QString& path)
{
    if (const auto drive = driveArea(path))
        return *drive;
    if (path == QLatin1String("/") || path == QLatin1String("/Users"))
        return Area::Above;
    if (path == QLatin1String("/Users/Shared") || path.startsWith(QLatin1String("/Users/Shared/")))
        return Area::Personal;
    const QString h = home();
    if (path == h)
        return Area::Personal;
    if (path.startsWith(h + QLatin1Char('/'))) {
        const QString library = h + QStringLiteral("/Library");
        if (path == library)
            return Area::Above;
        if (path.startsWith(library + QLatin1Char('/'))) {
            for (const QString& root : cloudRoots()) {
                if (path == root || path.startsWith(root + QLatin1Char('/')))
                    return Area::Personal;
            }
            return Area::Outside;
        }
        return Area::Personal;
    }
    if ((h + QLatin1Char('/')).startsWith(path + QLatin1Char('/')))
        return Area::Above;
    return Area::Outside;
}

void walk(const FileNode* root, const std::function<void(const FileNode*, const QString&)>& visit, int64_t minSize)
{
    if (!root || area(root->path()) == Area::Outside)
        return;
    // Explicit stack (parents before contents, children in their order) so a
    // very deep tree cannot exhaust the thread's stack.
    struct Frame {
        const FileNode* node;
        QString path;
        size_t next;
        // Everything below a personal folder is personal too, except below
        // the home folder itself (its Library is not): the rule is asked
        // again only where it can answer differently. It cut the walk of a
        // 500,000-file home from about 1.3 s to a small fraction of that.
        bool inside;
    };
    const QString h = home();
    std::vector<Frame> stack;
    const QString rootPath = root->path();
    stack.push_back({root, rootPath, 0, area(rootPath) == Area::Personal && rootPath != h});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.node->childCount()) {
            stack.pop_back();
            continue;
        }
        const FileNode* child = top.node->child(top.next++);
        if (child->isSynthetic() || child->size < minSize)
            continue;
        const QString name = child->name();
        QString path = top.path == QLatin1String("/") ? QLatin1Char('/') + name : top.path + QLatin1Char('/') + name;
        switch (top.inside ? Area::Personal : area(path)) {
        case Area::Outside:
            break;
        case Area::Above:
            if (child->isDirectory())
                stack.push_back({child, std::move(path), 0, false});
            break;
        case Area::Personal:
            if (name.startsWith(QLatin1Char('.')) || skipNames().contains(name))
                break;
            visit(child, path);
            if (child->isDirectory() && !child->isPackage()) {
                const bool inside = path != h;
                stack.push_back({child, std::move(path), 0, inside});
            }
            break;
        }
    }
}

std::optional<QString> cloudName(const QString& path)
{
    const QString h = home();
    if (path.startsWith(h + QStringLiteral("/Library/Mobile Documents/")))
        return QStringLiteral("iCloud Drive");
    const QString storage = h + QStringLiteral("/Library/CloudStorage/");
    if (path.startsWith(storage)) {
        const auto parts = path.mid(storage.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return CloudFolder::friendlyName(parts.isEmpty() ? QString() : parts.first());
    }
    return CloudFolder::serviceOf(path);
}

std::optional<QDateTime> lastOpened(const QString& path)
{
    return platform::lastAccessTime(path);
}

}  // namespace korvane::PersonalFiles
