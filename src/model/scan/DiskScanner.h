#pragma once
// Walks a volume or folder into a FileNode tree: one folder per work item on
// its own bounded pool of worker threads (at most max(4, 2 × processors)
// folders read at once), staying on the allowed mounts, counting hard-linked
// files once and blocks shared by reflinked clones once, then summing and
// sorting the tree bottom-up in parallel.
//
// One instance serves one scan. scan() blocks; call it off the main thread.
// progress() and setCancelled() may be called from any thread at any time.
//
// "Device" here is the mount identity (statx mount id where the kernel gives
// it, else st_dev): a btrfs subvolume that belongs to the scanned mount is
// walked, while /proc, /sys and any other mount below the root are left out.
#include "model/scan/ScanTree.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace korvane {

class DiskScanner {
public:
    struct Progress {
        int64_t files = 0;
        int64_t bytes = 0;
        QString current;
    };

    struct InodeKey {
        uint64_t dev = 0;
        uint64_t ino = 0;
        bool operator==(const InodeKey&) const = default;
    };
    struct InodeKeyHash {
        size_t operator()(const InodeKey& k) const noexcept
        {
            return std::hash<uint64_t>()(k.ino * 0x9E3779B97F4A7C15ull ^ k.dev);
        }
    };

    // The scanner for one path: stays on the path's mount; for "/" also on
    // the mount of "/System/Volumes/Data" and skips "/System/Volumes".
    static std::shared_ptr<DiskScanner> forPath(const QString& path, bool logical);
    // The folder a scan of `named` starts from: its real place, every link on
    // the way to it (the last one too) resolved, as a person who names a link
    // or a home reached through one means; the walk then follows no link
    // inside it. `named` itself when it can't be resolved (missing, closed),
    // so that opening it tells why.
    static QString realRoot(const QString& named);

    DiskScanner(QSet<uint64_t> allowedDevices, QSet<QString> skipPaths, bool logical);
    ~DiskScanner();

    // Nodes are made in this tree (a fresh one unless set before scan()).
    void setTree(TreeHandle tree) { m_tree = std::move(tree); }
    const TreeHandle& tree() const { return m_tree; }

    // Walks `path` and returns its finished root (never null, never fails:
    // unreadable folders are marked accessDenied).
    FileNode* scan(const QString& path);
    // The same for a folder named by its exact bytes (a node's pathBytes()).
    FileNode* scan(const QByteArray& path);

    Progress progress() const;
    bool cancelled() const;
    void setCancelled(bool value);

    bool logical() const { return m_logical; }

    // Logical scans only: the size a file counts with instead of its length,
    // or none to keep its length (a cloud client's placeholder stands for a
    // bigger file that is only in the cloud). Gets the file's folder path and
    // name as bytes. Called from the walk's threads; set before scan().
    using SizeOverride =
        std::function<std::optional<int64_t>(std::string_view folder, std::string_view name, int64_t length)>;
    void setSizeOverride(SizeOverride sizeOverride) { m_sizeOverride = std::move(sizeOverride); }
    const QSet<uint64_t>& allowedDevices() const { return m_allowedDevices; }
    const QSet<QString>& skipPaths() const { return m_skipPaths; }

    // The mount identity of a path (not following a final link), if readable.
    static std::optional<uint64_t> deviceOf(const QString& path);

    // Sums and stably sorts one folder (children first unless skipDirs);
    // iterative, so thousands of levels never overflow a stack.
    static void finalizeNode(FileNode* node, bool skipDirs);
    // Finishes a walked tree: top-level subfolders in parallel, then the root.
    static void finalize(FileNode* root);

    // Package folder extensions (lower case, without the dot).
    static const std::unordered_set<std::string_view>& packageExtensions();
    static bool isPackageName(std::string_view name);

private:
    using Subfolders = std::vector<std::pair<FileNode*, std::string>>;
    void walk(FileNode* root, const std::string& path);
    void readDirectory(FileNode* node, const std::string& path, Subfolders& subfolders);
    // `sharesClone` is set when blocks of the file were already counted on
    // a clone met before.
    int64_t accountedSize(uint64_t dev, uint64_t ino, uint32_t links, int64_t alloc, int64_t length,
                          int64_t privateSize, uint64_t cloneKey, bool* sharesClone = nullptr);

    QSet<uint64_t> m_allowedDevices;
    QSet<QString> m_skipPaths;
    std::unordered_set<std::string> m_skipPathBytes;
    bool m_logical = false;
    SizeOverride m_sizeOverride;
    TreeHandle m_tree;

    mutable std::mutex m_lock;  // guards the fields below
    int64_t m_files = 0;
    int64_t m_bytes = 0;
    std::string m_current;
    bool m_cancelled = false;
    std::unordered_set<InodeKey, InodeKeyHash> m_seenInodes;
    std::unordered_map<InodeKey, int64_t, InodeKeyHash> m_cloneShared;
};

}  // namespace korvane
