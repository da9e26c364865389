/*
 * Builds a sized and sorted FileNode tree in two passes. The walk lets worker threads read folders
 * from a shared stack, and each folder read creates its child nodes and queues its subfolders;
 * after all workers have joined, the finishing pass adds sizes and file counts from the leaves up.
 * Progress figures, the cancel flag and the records of hard links and clones seen so far are
 * shared between workers under m_lock. Those records last as long as the scanner, so a second scan
 * on it would count a hard-linked file as 0.
 */
#include "model/scan/DiskScanner.h"

#include "platform/DirReader.h"
#include "platform/RealPath.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace korvane {

namespace {

int gateWidth()
{
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1. One
    // processor gives 4 threads, eight give 16.
    const int cpus = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(4, 2 * cpus);
}

// Sums one folder from its children's current figures and sorts them. The
// folder's size already holds its own blocks (0 in logical scans).
void sumOne(FileNode* n)
{
    // The total starts from the node's present size, so this must run once per folder: a second
    // run would add the children again. Subfolders must be summed before their parent.
    int64_t size = n->size;
    int64_t count = 0;
    for (FileNode* c : n->children()) {
        size += c->size;
        count += c->isDirectory() ? c->fileCount : 1;
    }
    n->size = size;
    n->fileCount = count;
    n->sortChildren();
}

}  // namespace

const std::unordered_set<std::string_view>& DiskScanner::packageExtensions()
{
    static const std::unordered_set<std::string_view> exts = {
        "app",   "bundle", "framework", "photoslibrary", "musiclibrary",  "xcarchive",  "plugin",
        "kext",  "appex",  "xpc",       "pkg",           "mpkg",          "fcpbundle",  "logicx",
        "imovielibrary",   "tvlibrary", "sparsebundle",  "vmwarevm",      "pvm",        "utm"};
    return exts;
}

bool DiskScanner::isPackageName(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    // Only the part after the last dot counts, so "a.tar.App" is looked up as "app". The limit of
    // 16 bytes keeps the copy inside the 17-byte buffer.
    std::string_view ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > 16)
        return false;
    char lower[17];
    for (size_t i = 0; i < ext.size(); ++i)
        lower[i] = char(std::tolower(static_cast<unsigned char>(ext[i])));
    return packageExtensions().count(std::string_view(lower, ext.size())) > 0;
}

std::optional<uint64_t> DiskScanner::deviceOf(const QString& path)
{
    // Returns the mount identity, not st_dev, because readDirectory compares it with each entry's
    // mount.
    const platform::PathStat st = platform::statPath(QFile::encodeName(path).toStdString());
    if (!st.ok)
        return std::nullopt;
    return st.mount;
}

std::shared_ptr<DiskScanner> DiskScanner::forPath(const QString& path, bool logical)
{
    // If the path cannot be examined the set stays empty, and the walk then enters no subfolder at
    // all.
    QSet<uint64_t> devices;
    QSet<QString> skip;
    if (auto d = deviceOf(path))
        devices.insert(*d);
    if (path == QLatin1String("/")) {
        if (auto d = deviceOf(QStringLiteral("/System/Volumes/Data")))
            devices.insert(*d);
        skip.insert(QStringLiteral("/System/Volumes"));
    }
    return std::make_shared<DiskScanner>(devices, skip, logical);
}

QString DiskScanner::realRoot(const QString& named)
{
    // Resolved by the same helper as the home folder, so a home reached
    // through a link and a scan of it meet in one form.
    const std::optional<QByteArray> real = platform::realPathBytes(QFile::encodeName(named));
    return real ? QFile::decodeName(*real) : named;
}

DiskScanner::DiskScanner(QSet<uint64_t> allowedDevices, QSet<QString> skipPaths, bool logical)
    : m_allowedDevices(std::move(allowedDevices)), m_skipPaths(std::move(skipPaths)), m_logical(logical)
{
    // The skip paths are kept as encoded bytes too, so the walk can compare them with a child's
    // path without decoding every name.
    for (const QString& p : m_skipPaths)
        m_skipPathBytes.insert(QFile::encodeName(p).toStdString());
}

DiskScanner::~DiskScanner() = default;

DiskScanner::Progress DiskScanner::progress() const
{
    std::lock_guard guard(m_lock);
    return {m_files, m_bytes, QString::fromUtf8(m_current.data(), qsizetype(m_current.size()))};
}

bool DiskScanner::cancelled() const
{
    std::lock_guard guard(m_lock);
    return m_cancelled;
}

void DiskScanner::setCancelled(bool value)
{
    std::lock_guard guard(m_lock);
    // Cancelling does not stop a folder already being read. Folders still queued are taken off the
    // stack and left without children, so the walk drains quickly and scan() still returns a
    // finished, partial tree.
    if (value)
        m_cancelled = true;  // never set back
}

FileNode* DiskScanner::scan(const QString& path)
{
    return scan(QFile::encodeName(path));
}

FileNode* DiskScanner::scan(const QByteArray& bytes)
{
    if (!m_tree)
        m_tree = ScanTree::create();
    const QString path = QFile::decodeName(bytes);
    const std::string p = bytes.toStdString();
    // A failed look-up does not end the scan: the root gets size 0, time 0 and no identity, and
    // the walk still tries to open it, which marks it accessDenied on failure.
    const platform::PathStat st = platform::statPath(p);
    const int64_t ownBlocks = st.ok && !m_logical ? st.alloc : 0;
    FileNode* root = m_tree->makeNode(std::string_view(p), ownBlocks, true, st.ok ? st.mtime : 0);
    {
        std::lock_guard guard(m_lock);
        m_bytes += ownBlocks;
    }
    m_tree->setRootPath(root, path);
    if (st.ok)
        root->setIdentity(st.dev, st.ino);
    walk(root, p);
    finalize(root);
    return root;
}

// The folder work items: a bounded set of worker threads (the gate width)
// takes folders from a shared stack; a folder's subfolders are pushed after
// it has been read. Depth-first order keeps the pending list short.
void DiskScanner::walk(FileNode* root, const std::string& path)
{
    std::mutex queueLock;
    std::condition_variable wake;
    std::vector<std::pair<FileNode*, std::string>> pending;
    pending.emplace_back(root, path);
    // Counts folders queued or being read. An empty stack alone does not mean the end, since a
    // busy worker may still push subfolders; workers leave only when this is 0 as well.
    int64_t outstanding = 1;

    auto worker = [&] {
        Subfolders subfolders;
        std::unique_lock lk(queueLock);
        for (;;) {
            wake.wait(lk, [&] { return !pending.empty() || outstanding == 0; });
            if (pending.empty())
                return;
            auto item = std::move(pending.back());
            pending.pop_back();
            // The folder is read without the queue lock, so other workers can take and push
            // folders meanwhile.
            lk.unlock();
            subfolders.clear();
            readDirectory(item.first, item.second, subfolders);
            lk.lock();
            // Push in reverse so the first listed subfolder is read first.
            for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
                pending.push_back(std::move(*it));
            // The folder just read leaves the count and its subfolders join it in one step: a root
            // with three subfolders takes it from 1 to 3, and each leaf folder then takes off 1.
            outstanding += int64_t(subfolders.size()) - 1;
            if (outstanding == 0 || !subfolders.empty())
                wake.notify_all();
        }
    };

    const int width = gateWidth();
    std::vector<std::thread> threads;
    threads.reserve(size_t(width));
    for (int i = 0; i < width; ++i)
        threads.emplace_back(worker);
    for (auto& t : threads)
        t.join();
}

// Gives the bytes a file adds to the totals: its length in a logical scan, otherwise its allocated
// blocks less those already counted through another hard link or clone. Several workers call this
// at once, so which name or clone carries the full size depends on who arrives first.
int64_t DiskScanner::accountedSize(uint64_t dev, uint64_t ino, uint32_t links, int64_t alloc, int64_t length,
                                   int64_t privateSize, uint64_t cloneKey, bool* sharesClone)
{
    int64_t size = m_logical ? length : alloc;
    if (links >= 2) {
        std::lock_guard guard(m_lock);
        // Testing and recording happen in one insert under the lock, so two workers meeting two
        // names of one file cannot both count it. This applies to logical scans as well.
        if (!m_seenInodes.insert({dev, ino}).second)
            return 0;
    }
    if (!m_logical && size > 0 && privateSize >= 0 && privateSize < size && cloneKey != 0) {
        // The slot keeps the largest shared amount counted for this clone key. With 100 allocated
        // and 20 private, the first file counts 20 + 80 = 100 and a like second one 20 + 0 = 20. A
        // third with 10 private shares 90, 10 more than recorded, and counts 10 + 10 = 20. A
        // negative privateSize or a zero cloneKey leaves the size whole.
        const int64_t shared = size - privateSize;
        int64_t prev = 0;
        {
            std::lock_guard guard(m_lock);
            int64_t& slot = m_cloneShared[{dev, cloneKey}];
            prev = slot;
            slot = std::max(shared, prev);
        }
        size = privateSize + std::max<int64_t>(0, shared - prev);
        if (sharesClone)
            *sharesClone = prev > 0;
    }
    return size;
}

void DiskScanner::readDirectory(FileNode* node, const std::string& path, Subfolders& subfolders)
{
    {
        std::lock_guard guard(m_lock);
        if (m_cancelled)
            return;
    }
    const int fd = platform::openDirectory(path);
    if (fd < 0) {
        node->setAccessDenied(true);
        return;
    }
    // Each worker reuses its own listing from folder to folder, which is why the names are copied
    // into the arena below before nodes point at them.
    thread_local platform::DirListing listing;
    listing.entries.clear();
    listing.names.clear();
    const bool clones = !m_logical && platform::supportsReflinks(fd);
    if (!platform::bulkRead(fd, listing, clones)) {
        // Entries left by a failed bulk read are dropped, or the fallback would list them twice.
        listing.entries.clear();
        listing.names.clear();
        platform::fallbackRead(fd, listing);
    }

    // One arena request per folder: nodes, the child array and the names.
    const size_t n = listing.entries.size();
    // The block holds n nodes, then n child pointers, then the name bytes. It is sized for every
    // entry; a skipped folder leaves its node slot unused, while the pointer array is filled
    // without gaps up to count.
    const size_t nodeBytes = n * sizeof(FileNode);
    const size_t arrayBytes = n * sizeof(FileNode*);
    char* block = n ? static_cast<char*>(m_tree->allocate(nodeBytes + arrayBytes + listing.names.size(),
                                                          alignof(FileNode)))
                    : nullptr;
    auto* nodes = reinterpret_cast<FileNode*>(block);
    auto** array = reinterpret_cast<FileNode**>(block + nodeBytes);
    char* names = block + nodeBytes + arrayBytes;
    if (n)
        std::memcpy(names, listing.names.data(), listing.names.size());

    uint32_t count = 0;
    int64_t files = 0;
    int64_t bytes = 0;
    const bool atRoot = path == "/";
    for (size_t i = 0; i < n; ++i) {
        const platform::DirEntry& e = listing.entries[i];
        const char* name = names + e.nameOffset;
        if (e.isDir) {
            std::string childPath;
            childPath.reserve(path.size() + 1 + e.nameLen);
            childPath = path;
            // The root path "/" already ends in a slash; adding another would give "//usr", which
            // matches no skip path.
            if (!atRoot)
                childPath += '/';
            childPath.append(name, e.nameLen);
            // A folder on another mount or on the skip list gets no node, so it adds neither size
            // nor a child.
            if (!m_allowedDevices.contains(e.mount) || m_skipPathBytes.count(childPath))
                continue;
            // A folder's own blocks (4 KiB and up) are used space like a
            // file's: counting them makes an allocated scan equal du.
            const int64_t ownBlocks = m_logical ? 0 : e.alloc;
            FileNode* child = ScanTree::placeNode(&nodes[i], name, e.nameLen, ownBlocks, true, e.mtime);
            child->setIsPackage(isPackageName(std::string_view(name, e.nameLen)));
            child->setIdentity(e.dev, e.ino);
            child->parent = node;
            array[count++] = child;
            subfolders.emplace_back(child, std::move(childPath));
            bytes += ownBlocks;
        } else {
            int64_t length = e.length;
            // The replacement length is set before accountedSize, so a further hard link to the
            // same file still counts 0.
            if (m_logical && m_sizeOverride) {
                if (const auto counted = m_sizeOverride(path, std::string_view(name, e.nameLen), length))
                    length = *counted;
            }
            bool sharesClone = false;
            const int64_t size =
                accountedSize(e.dev, e.ino, e.links, e.alloc, length, e.privateSize, e.cloneKey, &sharesClone);
            FileNode* child = ScanTree::placeNode(&nodes[i], name, e.nameLen, size, false, e.mtime);
            child->setSharesClone(sharesClone);
            child->setIdentity(e.dev, e.ino);
            child->parent = node;
            array[count++] = child;
            files += 1;
            bytes += size;
        }
    }
    ScanTree::adoptChildren(node, count ? array : nullptr, count);
    {
        // Figures are gathered locally and added once per folder, which takes the lock once here
        // instead of once per entry.
        std::lock_guard guard(m_lock);
        m_files += files;
        m_bytes += bytes;
        m_current = path;
    }
    platform::closeDirectory(fd);
}

void DiskScanner::finalizeNode(FileNode* node, bool skipDirs)
{
    // With skipDirs the subfolders must already be finished; only this folder is summed from their
    // figures.
    if (skipDirs) {
        sumOne(node);
        return;
    }
    // Each stack entry pairs a folder with the index of its next child. A folder is summed once
    // that index reaches its child count, when everything below it is done.
    std::vector<std::pair<FileNode*, size_t>> stack;
    stack.emplace_back(node, 0);
    while (!stack.empty()) {
        FileNode* n = stack.back().first;
        size_t& next = stack.back().second;
        if (next < n->childCount()) {
            // The index moves on before the push, because emplace_back may move the stack's
            // storage and leave next dangling.
            FileNode* c = n->child(next++);
            if (c->isDirectory() && c->childCount())
                stack.emplace_back(c, 0);
            else if (c->isDirectory())
                sumOne(c);
            continue;
        }
        sumOne(n);
        stack.pop_back();
    }
}

void DiskScanner::finalize(FileNode* root)
{
    std::vector<FileNode*> dirs;
    for (FileNode* c : root->children()) {
        if (c->isDirectory())
            dirs.push_back(c);
    }
    // Threads draw the next folder index from this counter, so one large subtree holds up only the
    // thread that took it.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < dirs.size(); i = next++)
            finalizeNode(dirs[i], false);
    };
    const size_t width = std::min<size_t>(dirs.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too: three folders on eight processors mean two
    // extra threads.
    for (size_t i = 1; i < width; ++i)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();
    // The root needs its subfolders' final figures, so it is summed after the joins.
    finalizeNode(root, true);
}

}  // namespace korvane
