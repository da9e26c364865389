#pragma once
// The arena that owns every FileNode of one scan, reached through a shared
// handle (TreeHandle). Lists that keep nodes (suggestions, big files, jobs,
// layouts) keep the handle too, so their nodes stay readable after the tree
// changes or a new scan replaces it; the memory goes with the last holder.
//
// Allocation is thread-safe (the scanner's workers allocate concurrently).
// Changing the tree's shape after the scan (children, sizes, parent links)
// happens on the main thread with mutex() held exclusively; background
// readers hold it shared while they walk nodes.
#include "model/scan/FileNode.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <vector>

namespace korvane {

class ScanTree;
using TreeHandle = std::shared_ptr<ScanTree>;

class ScanTree {
public:
    static TreeHandle create();
    ~ScanTree();
    ScanTree(const ScanTree&) = delete;
    ScanTree& operator=(const ScanTree&) = delete;

    // A new node with the four construction fields; everything else at its
    // default. Thread-safe.
    FileNode* makeNode(std::string_view name, int64_t size, bool isDirectory, double mtime);
    FileNode* makeNode(const QString& name, int64_t size, bool isDirectory, double mtime);

    // Raw arena memory (thread-safe). The scanner uses it to place one
    // folder's nodes, names and child array with a single lock.
    void* allocate(size_t bytes, size_t align = alignof(std::max_align_t));
    // Constructs a node in memory from allocate(); `name` must already live
    // in this arena (or be static).
    static FileNode* placeNode(void* mem, const char* name, uint16_t nameLen, int64_t size,
                               bool isDirectory, double mtime);
    // Sets children from an array that already lives in this arena (no copy).
    static void adoptChildren(FileNode* parent, FileNode** array, uint32_t count);

    // Replaces a folder's children (copied into the arena); sets each child's parent.
    void setChildren(FileNode* parent, std::span<FileNode* const> kids);
    // Appends a child (sets its parent); does not re-sort or change sizes.
    void appendChild(FileNode* parent, FileNode* child);
    // Removes a child from its parent's list and clears its parent link.
    // Returns false when the child was not listed there. No size changes.
    static bool removeChild(FileNode* parent, FileNode* child);

    void setRootPath(FileNode* node, const QString& path);
    void clearRootPath(FileNode* node);
    void setDisplayTitle(FileNode* node, const QString& title);
    void setName(FileNode* node, std::string_view name);

    // Whether the node's memory belongs to this arena. Never touches the node.
    bool owns(const FileNode* node) const;
    // Nodes of another arena were linked into this tree (an administrator scan
    // or a refresh grafted in): that arena now lives as long as this one, so a
    // walker holding this tree's handle never meets freed nodes. Thread-safe.
    void keepAlive(TreeHandle grafted);

    std::shared_mutex& mutex() const { return m_treeLock; }
    // Bytes reserved from the system so far (for the memory budget bench).
    size_t bytesReserved() const;

private:
    ScanTree() = default;
    const char* copyName(std::string_view name);
    RootInfo* rootInfo(FileNode* node);

    struct Chunk {
        char* data;
        size_t size;
    };
    mutable std::mutex m_allocLock;
    std::vector<Chunk> m_chunks;  // sorted by address for owns()
    char* m_cursor = nullptr;
    char* m_end = nullptr;
    // The first chunk is small so a tiny scan reserves little; see allocate().
    static constexpr size_t kFirstChunkBytes = size_t(64) << 10;
    size_t m_nextChunkSize = kFirstChunkBytes;
    size_t m_reserved = 0;
    std::vector<std::unique_ptr<RootInfo>> m_roots;
    std::vector<TreeHandle> m_kept;  // grafted arenas (see keepAlive)
    mutable std::shared_mutex m_treeLock;
};

}  // namespace korvane
