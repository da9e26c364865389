#include "model/insights/BigOldFinder.h"

#include "model/scan/PersonalFiles.h"
#include "platform/UserFolders.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace korvane::BigOldFinder {

namespace {

struct BigOldKindRow {
    BigItem::Kind kind;
    std::initializer_list<const char*> extensions;
};

// One row per kind, no extension twice. The Linux package formats join the
// installers and zst the archives.
const QHash<QString, BigItem::Kind>& bigOldKindTable()
{
    static const QHash<QString, BigItem::Kind> table = [] {
        const BigOldKindRow rows[] = {
            {BigItem::Kind::Video,
             {"mov", "mp4", "m4v", "avi", "mkv", "webm", "braw", "r3d", "mxf", "prproj", "fcpbundle", "imovielibrary"}},
            {BigItem::Kind::Photo,
             {"jpg", "jpeg", "heic", "png", "raw", "cr2", "cr3", "nef", "arw", "dng", "psd", "psb", "tif", "tiff",
              "photoslibrary", "lrcat"}},
            {BigItem::Kind::Music, {"mp3", "wav", "aiff", "aif", "flac", "m4a", "logicx", "als", "band"}},
            {BigItem::Kind::Archive, {"zip", "rar", "7z", "tar", "gz", "tgz", "xz", "bz2", "zst"}},
            {BigItem::Kind::Installer,
             {"pkg", "ipsw", "xip", "exe", "msi", "deb", "rpm", "appimage", "flatpak", "snap"}},
            // A disc's or drive's image (an .iso install medium too) is a disk image, not an app installer.
            {BigItem::Kind::Disk,
             {"vmdk", "vdi", "qcow2", "utm", "pvm", "vhdx", "hdd", "sparseimage", "sparsebundle", "img", "iso", "dmg"}},
            {BigItem::Kind::Document,
             {"pdf", "key", "pages", "numbers", "docx", "pptx", "xlsx", "sketch", "fig", "blend", "c4d", "aep"}},
        };
        QHash<QString, BigItem::Kind> out;
        for (const BigOldKindRow& r : rows) {
            for (const char* ext : r.extensions)
                out.insert(QString::fromLatin1(ext), r.kind);
        }
        return out;
    }();
    return table;
}

// The text after the last dot; a leading dot alone (".bashrc") is no extension.
QString bigOldExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toLower();
}

bool bigOldHasAncestorIn(const FileNode* node, const QSet<const FileNode*>& set)
{
    for (const FileNode* p = node->parent; p; p = p->parent) {
        if (set.contains(p))
            return true;
    }
    return false;
}

// The newest modification time in a subtree, remembered per node for one
// search so nested candidates cost one walk in all. Iterative: a deep tree
// must not exhaust the thread's stack.
class NewestInside {
public:
    double of(const FileNode* start)
    {
        if (const auto it = m_memo.constFind(start); it != m_memo.cend())
            return *it;
        struct Frame {
            const FileNode* node;
            size_t next;
            double newest;
        };
        std::vector<Frame> stack{{start, 0, start->mtime}};
        double result = start->mtime;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next < f.node->childCount()) {
                const FileNode* c = f.node->child(f.next++);
                // Files and empty folders are their own time: only folders
                // are remembered (a hash entry per file made the walk of a
                // 500,000-file home take about 200 ms instead of a few).
                if (c->childCount() == 0)
                    f.newest = std::max(f.newest, c->mtime);
                else if (const auto it = m_memo.constFind(c); it != m_memo.cend())
                    f.newest = std::max(f.newest, *it);
                else
                    stack.push_back({c, 0, c->mtime});
                continue;
            }
            const double done = f.newest;
            m_memo.insert(f.node, done);
            stack.pop_back();
            if (stack.empty())
                result = done;
            else
                stack.back().newest = std::max(stack.back().newest, done);
        }
        return result;
    }

private:
    QHash<const FileNode*, double> m_memo;
};

struct BigOldCollected {
    FileNode* node;
    QString path;
    int64_t size;
    double mtime;  // own time for files, newest inside for accepted folders
};

}  // namespace

Probes Probes::real()
{
    Probes p;
    p.lastOpened = [](const QString& path) { return PersonalFiles::lastOpened(path); };
    p.cloudName = [](const QString& path) { return PersonalFiles::cloudName(path); };
    p.uploadState = [](const QString& path) { return BigItem::uploadState(path); };
    p.userFolders = [] { return platform::userFolders(); };
    return p;
}

BigItem::Kind kind(const FileNode* node)
{
    const auto& table = bigOldKindTable();
    if (const auto it = table.constFind(bigOldExtension(node->name())); it != table.cend())
        return *it;
    return node->isDirectory() && !node->isPackage() ? BigItem::Kind::Folder : BigItem::Kind::Other;
}

QList<BigItem> find(const FileNode* root, const TreeHandle& tree, const Probes& probes, const QDateTime& now)
{
    if (!root)
        return {};
    const QString home = PersonalFiles::home();
    const QStringList userFolders = probes.userFolders ? probes.userFolders() : QStringList();
    static const QStringList homeFolderNames = {QStringLiteral("Documents"), QStringLiteral("Desktop"),
                                                QStringLiteral("Downloads"), QStringLiteral("Pictures"),
                                                QStringLiteral("Movies"),    QStringLiteral("Music")};
    const double cutoff = double(now.toSecsSinceEpoch() - kOldAfterSeconds);

    std::vector<BigOldCollected> files;
    std::vector<BigOldCollected> oldFolders;
    {
        // Everything read from nodes is read here, under the shared lock; the
        // file-system questions below run after it is released.
        std::shared_lock<std::shared_mutex> lock;
        if (tree)
            lock = std::shared_lock(tree->mutex());
        if (PersonalFiles::area(root->path()) == PersonalFiles::Area::Outside)
            return {};
        std::vector<BigOldCollected> folders;
        PersonalFiles::walk(root, [&](const FileNode* n, const QString& path) {
            FileNode* node = const_cast<FileNode*>(n);
            const bool plainFolder = n->isDirectory() && !n->isPackage();
            if (!plainFolder && n->size >= kMinFileSize)
                files.push_back({node, path, n->size, n->mtime});
            else if (plainFolder && n->size >= kMinFolderSize)
                folders.push_back({node, path, n->size, n->mtime});
        }, kMinFileSize);
        std::stable_sort(files.begin(), files.end(),
                         [](const BigOldCollected& a, const BigOldCollected& b) { return a.size > b.size; });
        if (files.size() > size_t(kMaxFiles))
            files.resize(kMaxFiles);

        // Outer folders first, so an accepted folder hides what it holds.
        std::stable_sort(folders.begin(), folders.end(), [](const BigOldCollected& a, const BigOldCollected& b) {
            return a.path.size() < b.path.size();
        });
        NewestInside newest;
        QSet<const FileNode*> accepted;
        for (BigOldCollected& f : folders) {
            if (bigOldHasAncestorIn(f.node, accepted) || f.path == home)
                continue;
            const QString parentPath = f.path.left(f.path.lastIndexOf(QLatin1Char('/')));
            if (parentPath == home && homeFolderNames.contains(f.node->name()))
                continue;
            if (userFolders.contains(f.path))
                continue;
            const double t = newest.of(f.node);
            if (t < cutoff) {
                accepted.insert(f.node);
                oldFolders.push_back({f.node, f.path, f.size, t});
            }
        }
        // The folder stands for what it holds.
        std::erase_if(files, [&](const BigOldCollected& f) { return bigOldHasAncestorIn(f.node, accepted); });
    }

    QList<BigItem> out;
    out.reserve(qsizetype(files.size() + oldFolders.size()));
    for (const BigOldCollected& f : files) {
        BigItem item;
        item.node = f.node;
        item.tree = tree;
        item.kind = kind(f.node);
        const QDateTime changed = QDateTime::fromSecsSinceEpoch(qint64(f.mtime));
        const std::optional<QDateTime> opened = probes.lastOpened ? probes.lastOpened(f.path) : std::nullopt;
        item.lastUsed = opened && *opened > changed ? *opened : changed;
        item.lastUsedIsOpened = opened.has_value();
        item.cloud = probes.cloudName ? probes.cloudName(f.path) : std::nullopt;
        if (item.cloud && probes.uploadState)
            item.uploaded = probes.uploadState(f.path);
        out.append(item);
    }
    for (const BigOldCollected& f : oldFolders) {
        BigItem item;
        item.node = f.node;
        item.tree = tree;
        item.kind = BigItem::Kind::Folder;
        item.lastUsed = QDateTime::fromSecsSinceEpoch(qint64(f.mtime));
        item.cloud = probes.cloudName ? probes.cloudName(f.path) : std::nullopt;
        if (item.cloud && probes.uploadState)
            item.uploaded = probes.uploadState(f.path);
        out.append(item);
    }
    // Sizes were read under the lock; sort on those, not on live nodes.
    QHash<const FileNode*, int64_t> sizes;
    for (const auto& f : files)
        sizes.insert(f.node, f.size);
    for (const auto& f : oldFolders)
        sizes.insert(f.node, f.size);
    std::stable_sort(out.begin(), out.end(),
                     [&](const BigItem& a, const BigItem& b) { return sizes.value(a.node) > sizes.value(b.node); });
    return out;
}

}  // namespace korvane::BigOldFinder
