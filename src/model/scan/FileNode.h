#pragma once
// One file or folder of a scan. Nodes are compared and hashed by identity
// (use the pointer itself as key: QHash<FileNode*, …>, std::unordered_set<FileNode*>).
//
// Memory: every node lives in the arena of one ScanTree (see ScanTree.h) and
// stays allocated until the last holder of that tree's handle lets go, so a
// node that left the tree is still safe to read. A node carries no QString:
// its name is raw bytes in the arena (non-UTF-8 names survive), decoded only
// for display. Budget: 64 bytes per node + name bytes + one child pointer in
// its parent, about 90 bytes on a typical tree (static_assert below).
//
// Threads: while a scan builds a tree, each folder node is written by the one
// worker that reads that folder; once handed over, the tree changes only on
// the main thread under ScanTree::mutex() held exclusively. Readers on other
// threads hold it shared while they walk nodes.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>
#include <string_view>

namespace korvane {

class ScanTree;

struct RootInfo {
    QString rootPath;
    QString displayTitle;
    bool hasRootPath = false;
    bool hasDisplayTitle = false;
    uint64_t inode = 0;  // the node's inode once it has root information (see FileNode::identity)
};

// Device and inode number of the item a scan saw at a node's place; the
// inode is 0 when unknown (nodes made by hand, synthetic entries).
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};

class FileNode {
public:
    // Plain fields: read on hot paths by the scanner, layouts and searches;
    // changed only on the main thread under the tree's exclusive lock.
    int64_t size = 0;       // bytes (allocated unless the scan is logical); folders: own blocks + children
    double mtime = 0;       // whole seconds since 1970, 0 when unknown
    int64_t fileCount = 0;  // folders: non-folder nodes anywhere below; files: 0
    FileNode* parent = nullptr;  // non-owning; null on a root and on a node that left the tree

    bool isDirectory() const { return m_flags & kDirectory; }
    bool isPackage() const { return m_flags & kPackage; }
    bool isSynthetic() const { return m_flags & kSynthetic; }
    bool accessDenied() const { return m_flags & kAccessDenied; }
    // A file whose blocks are shared with a reflinked clone the scan met
    // before: its size counts only what the clone does not already count,
    // so an identical copy made by `cp` on btrfs may show as almost nothing.
    bool sharesClone() const { return m_flags & kSharesClone; }
    void setIsDirectory(bool v) { setFlag(kDirectory, v); }
    void setIsPackage(bool v) { setFlag(kPackage, v); }
    void setIsSynthetic(bool v) { setFlag(kSynthetic, v); }
    void setAccessDenied(bool v) { setFlag(kAccessDenied, v); }
    void setSharesClone(bool v) { setFlag(kSharesClone, v); }

    // The entry's own name; on a scan root the full path that was scanned.
    std::string_view nameBytes() const { return {m_name, m_nameLen}; }
    QString name() const;  // UTF-8 decoded, invalid sequences replaced

    // Children, largest first (stable for equal sizes). Change them only
    // through ScanTree so parent links and the arena stay consistent.
    std::span<FileNode* const> children() const { return {m_children, m_childCount}; }
    size_t childCount() const { return m_childCount; }
    FileNode* child(size_t i) const { return m_children[i]; }

    // Root information: set only on a root (and on the one-node trees that
    // stand for a single file). Null optional semantics via has*().
    bool hasRootPath() const { return info() && m_root->hasRootPath; }
    QString rootPath() const { return hasRootPath() ? m_root->rootPath : QString(); }
    bool hasDisplayTitle() const { return info() && m_root->hasDisplayTitle; }
    QString displayTitle() const { return hasDisplayTitle() ? m_root->displayTitle : QString(); }

    // Absolute path, computed on every call from the parent chain. For
    // display and for comparing with the refusal rules only: a name that is
    // not valid UTF-8 comes out with a replacement character, so this text
    // may name another file.
    QString path() const;
    // The byte path: the one way from a node to the file system. Every
    // operation on the item (Trash, delete, put back, reveal, rescan, size
    // lookups) uses these exact bytes, with identity() where it must be the
    // same item, through the no-follow walk in platform/NoFollowWalk.h.
    QByteArray pathBytes() const;

    // What the scan saw here (device, inode), so a move can refuse an item
    // that was swapped since. Thread-safe to read; set while building.
    FileIdentity identity() const;
    void setIdentity(uint64_t device, uint64_t inode);

    // Stable order: largest size first, equal sizes keep their current order.
    void sortChildren();

private:
    friend class ScanTree;
    enum : uint8_t { kDirectory = 1, kPackage = 2, kSynthetic = 4, kAccessDenied = 8, kRootInfo = 16, kSharesClone = 32 };
    void setFlag(uint8_t f, bool v) { m_flags = v ? (m_flags | f) : (m_flags & ~f); }
    const RootInfo* info() const { return (m_flags & kRootInfo) ? m_root : nullptr; }

    FileNode** m_children = nullptr;
    const char* m_name = nullptr;
    // Only roots (and the few nodes given a title) carry root information;
    // every other node keeps its inode in the same place (kRootInfo tells
    // which), and a root's inode moves into its RootInfo.
    union {
        RootInfo* m_root;
        uint64_t m_inode = 0;
    };
    uint32_t m_childCount = 0;
    uint16_t m_nameLen = 0;
    uint8_t m_flags = 0;
    uint8_t m_device = 0;  // slot in the process-wide device table (FileNode.cpp); 0 unknown
};

// The one lookup from an absolute path to a node below `root` (the root
// itself for its own path): byte for byte, so a name that is not valid UTF-8
// is never confused with its decoded look-alike; synthetic nodes are never
// found. Null outside the root or where a component is missing. Reads the
// tree without its lock: callers off the main thread hold it shared.
FileNode* nodeAtPath(FileNode* root, const QByteArray& absolutePath);

// Budget check: the node itself must stay at one cache line.
static_assert(sizeof(FileNode) <= 64, "FileNode grew past its 64-byte budget");

}  // namespace korvane
