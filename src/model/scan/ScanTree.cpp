/*
 * Hands out node, name and child-array memory by moving a cursor through large chunks, and frees
 * it only when the whole tree is destroyed. Building a node copies its name, then constructs the
 * node in place; setChildren or adoptChildren links it afterwards. m_allocLock guards the chunks,
 * the cursor, the root records and the kept arenas. The linking methods do not take mutex()
 * themselves, so callers changing a tree that others read must hold it.
 */
#include "model/scan/ScanTree.h"

#include "platform/ArenaMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace korvane {

namespace {
// Chunks start small, so a tiny scan reserves little, and double up to one
// huge page; from then on each chunk is a whole huge page (see
// platform/ArenaMemory.h), so a volume scan of millions of nodes fills a
// few thousand of them.
constexpr size_t kLargestChunkSize = platform::kHugePageBytes;
}  // namespace

TreeHandle ScanTree::create()
{
    // The constructor is private, so std::make_shared could not reach it.
    return TreeHandle(new ScanTree());
}

// Node destructors are not run; whatever needs destruction, such as the strings in RootInfo, lives
// in m_roots instead of the chunks.
ScanTree::~ScanTree()
{
    for (const Chunk& c : m_chunks)
        platform::freeArenaBlock(c.data, c.size);
}

// `align` must be a power of two for the mask to work: address 0x1003 with align 8 becomes 0x100A,
// then 0x1008.
void* ScanTree::allocate(size_t bytes, size_t align)
{
    std::lock_guard guard(m_allocLock);
    auto alignUp = [align](char* p) {
        auto v = reinterpret_cast<uintptr_t>(p);
        return reinterpret_cast<char*>((v + align - 1) & ~(uintptr_t(align) - 1));
    };
    char* p = m_cursor ? alignUp(m_cursor) : nullptr;
    if (!p || p + bytes > m_end) {
        const size_t growing = std::min(kLargestChunkSize, m_nextChunkSize);
        // The extra `align` bytes leave room for padding at the start of the block.
        const size_t size = platform::arenaBlockSize(std::max(growing, bytes + align));
        char* data = static_cast<char*>(platform::allocateArenaBlock(size));
        if (!data)
            throw std::bad_alloc();
        // Doubles from `growing`, not `size`, so one oversized request does not speed up later
        // growth.
        m_nextChunkSize = std::min(kLargestChunkSize, growing * 2);
        Chunk chunk{data, size};
        auto pos = std::lower_bound(m_chunks.begin(), m_chunks.end(), chunk,
                                    [](const Chunk& a, const Chunk& b) { return a.data < b.data; });
        m_chunks.insert(pos, chunk);
        m_reserved += size;
        // A big one-off request gets its own chunk; keep bump-allocating
        // from the current chunk when it still has more room left.
        if (size > growing && m_cursor && (m_end - m_cursor) > 4096)
            return alignUp(data);
        // Switching chunks abandons what is left of the old one.
        m_cursor = data;
        m_end = data + size;
        p = alignUp(m_cursor);
    }
    m_cursor = p + bytes;
    return p;
}

FileNode* ScanTree::placeNode(void* mem, const char* name, uint16_t nameLen, int64_t size,
                              bool isDirectory, double mtime)
{
    auto* node = new (mem) FileNode();
    node->m_name = name;
    node->m_nameLen = nameLen;
    node->size = size;
    node->mtime = mtime;
    node->setIsDirectory(isDirectory);
    return node;
}

// Leaves the children's parent links alone, unlike setChildren; the caller has to set them.
void ScanTree::adoptChildren(FileNode* parent, FileNode** array, uint32_t count)
{
    parent->m_children = array;
    parent->m_childCount = count;
}

// Stored names have no terminating zero, so they are only readable together with m_nameLen.
const char* ScanTree::copyName(std::string_view name)
{
    if (name.empty())
        return "";
    char* p = static_cast<char*>(allocate(name.size(), 1));
    std::memcpy(p, name.data(), name.size());
    return p;
}

FileNode* ScanTree::makeNode(std::string_view name, int64_t size, bool isDirectory, double mtime)
{
    // The length is kept in 16 bits: a name of 70,000 bytes is cut to its first 65,535.
    if (name.size() > 0xFFFF)
        name = name.substr(0, 0xFFFF);
    const char* stored = copyName(name);
    void* mem = allocate(sizeof(FileNode), alignof(FileNode));
    return placeNode(mem, stored, uint16_t(name.size()), size, isDirectory, mtime);
}

FileNode* ScanTree::makeNode(const QString& name, int64_t size, bool isDirectory, double mtime)
{
    const QByteArray bytes = name.toUtf8();
    return makeNode(std::string_view(bytes.constData(), size_t(bytes.size())), size, isDirectory, mtime);
}

// The list is copied, so `kids` may be a temporary vector. An empty list leaves a null array and a
// count of 0.
void ScanTree::setChildren(FileNode* parent, std::span<FileNode* const> kids)
{
    FileNode** array = nullptr;
    if (!kids.empty()) {
        array = static_cast<FileNode**>(allocate(kids.size() * sizeof(FileNode*), alignof(FileNode*)));
        std::copy(kids.begin(), kids.end(), array);
    }
    for (FileNode* k : kids)
        k->parent = parent;
    parent->m_children = array;
    parent->m_childCount = uint32_t(kids.size());
}

void ScanTree::appendChild(FileNode* parent, FileNode* child)
{
    // Child arrays are sized exactly; growing copies into a new arena array.
    // Appends are rare (put back, grafts), so the old array is simply left.
    const uint32_t n = parent->m_childCount;
    auto** array = static_cast<FileNode**>(allocate((n + 1) * sizeof(FileNode*), alignof(FileNode*)));
    if (n)
        std::memcpy(array, parent->m_children, n * sizeof(FileNode*));
    array[n] = child;
    parent->m_children = array;
    parent->m_childCount = n + 1;
    child->parent = parent;
}

bool ScanTree::removeChild(FileNode* parent, FileNode* child)
{
    FileNode** begin = parent->m_children;
    FileNode** end = begin + parent->m_childCount;
    FileNode** it = std::find(begin, end, child);
    if (it == end)
        return false;
    // Closes the gap in place and keeps the order: removing b from a, b, c leaves a, c.
    std::move(it + 1, end, it);
    parent->m_childCount -= 1;
    // The child may already have been linked under another parent, and that link must survive.
    if (child->parent == parent)
        child->parent = nullptr;
    return true;
}

// Creates the record on first use. Records are held by unique_ptr because nodes point at them, and
// growing m_roots must not move them. The inode is saved into the record before m_root is written.
RootInfo* ScanTree::rootInfo(FileNode* node)
{
    if (!(node->m_flags & FileNode::kRootInfo)) {
        std::lock_guard guard(m_allocLock);
        m_roots.push_back(std::make_unique<RootInfo>());
        m_roots.back()->inode = node->m_inode;
        node->m_root = m_roots.back().get();
        node->m_flags |= FileNode::kRootInfo;
    }
    return node->m_root;
}

void ScanTree::setRootPath(FileNode* node, const QString& path)
{
    RootInfo* info = rootInfo(node);
    info->rootPath = path;
    info->hasRootPath = true;
}

// Creates no record when there is none, and leaves a display title untouched.
void ScanTree::clearRootPath(FileNode* node)
{
    if (node->m_flags & FileNode::kRootInfo) {
        node->m_root->rootPath.clear();
        node->m_root->hasRootPath = false;
    }
}

void ScanTree::setDisplayTitle(FileNode* node, const QString& title)
{
    RootInfo* info = rootInfo(node);
    info->displayTitle = title;
    info->hasDisplayTitle = true;
}

void ScanTree::setName(FileNode* node, std::string_view name)
{
    if (name.size() > 0xFFFF)
        name = name.substr(0, 0xFFFF);
    node->m_name = copyName(name);
    node->m_nameLen = uint16_t(name.size());
}

void ScanTree::keepAlive(TreeHandle grafted)
{
    // A tree holding a handle to itself would never be freed.
    if (!grafted || grafted.get() == this)
        return;
    std::lock_guard guard(m_allocLock);
    m_kept.push_back(std::move(grafted));
}

bool ScanTree::owns(const FileNode* node) const
{
    const char* p = reinterpret_cast<const char*>(node);
    std::lock_guard guard(m_allocLock);
    // Finds the first chunk starting after p; only the one before it can contain p. With chunks at
    // 1000 and 2000, p = 1050 finds 2000 and steps back to 1000. Kept arenas are not searched.
    auto it = std::upper_bound(m_chunks.begin(), m_chunks.end(), p,
                               [](const char* v, const Chunk& c) { return v < c.data; });
    if (it == m_chunks.begin())
        return false;
    --it;
    return p >= it->data && p + sizeof(FileNode) <= it->data + it->size;
}

size_t ScanTree::bytesReserved() const
{
    std::lock_guard guard(m_allocLock);
    return m_reserved;
}

}  // namespace korvane
