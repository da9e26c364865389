#include "model/scan/FileNode.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace korvane {

namespace {
// Devices seen by this process, one byte per node instead of eight: a
// scan meets one device, a few with btrfs subvolumes. Slots are never
// reused; past 255 devices a node's device is unknown and only its inode
// is compared.
struct DeviceTable {
    std::mutex lock;
    std::array<uint64_t, 256> devices{};
    int used = 1;  // slot 0 means unknown
};
DeviceTable& deviceTable()
{
    static DeviceTable t;
    return t;
}

uint8_t deviceSlot(uint64_t device)
{
    thread_local uint64_t lastDevice = 0;
    thread_local uint8_t lastSlot = 0;
    if (lastSlot != 0 && lastDevice == device)
        return lastSlot;
    DeviceTable& t = deviceTable();
    std::lock_guard guard(t.lock);
    for (int i = 1; i < t.used; ++i) {
        if (t.devices[size_t(i)] == device) {
            lastDevice = device;
            lastSlot = uint8_t(i);
            return lastSlot;
        }
    }
    if (t.used >= int(t.devices.size()))
        return 0;
    t.devices[size_t(t.used)] = device;
    lastDevice = device;
    lastSlot = uint8_t(t.used++);
    return lastSlot;
}

uint64_t deviceInSlot(uint8_t slot)
{
    if (slot == 0)
        return 0;
    DeviceTable& t = deviceTable();
    std::lock_guard guard(t.lock);
    return t.devices[slot];
}
}  // namespace

FileIdentity FileNode::identity() const
{
    FileIdentity id;
    id.inode = (m_flags & kRootInfo) ? m_root->inode : m_inode;
    id.device = deviceInSlot(m_device);
    return id;
}

void FileNode::setIdentity(uint64_t device, uint64_t inode)
{
    m_device = deviceSlot(device);
    if (m_flags & kRootInfo)
        m_root->inode = inode;
    else
        m_inode = inode;
}

QString FileNode::name() const
{
    return QString::fromUtf8(m_name, qsizetype(m_nameLen));
}

QByteArray FileNode::pathBytes() const
{
    // Collect the chain up to the node that carries a root path (or the top),
    // then join once: no quadratic string building on deep trees.
    std::vector<const FileNode*> chain;
    const FileNode* n = this;
    while (n && !n->hasRootPath() && n->parent) {
        chain.push_back(n);
        n = n->parent;
    }
    QByteArray out;
    if (n->hasRootPath())
        out = n->rootPath().toUtf8();
    else
        out = QByteArray(n->m_name, qsizetype(n->m_nameLen));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (out != "/")
            out += '/';
        out.append((*it)->m_name, qsizetype((*it)->m_nameLen));
    }
    return out;
}

QString FileNode::path() const
{
    return QString::fromUtf8(pathBytes());
}

void FileNode::sortChildren()
{
    std::stable_sort(m_children, m_children + m_childCount,
                     [](const FileNode* a, const FileNode* b) { return a->size > b->size; });
}

FileNode* nodeAtPath(FileNode* root, const QByteArray& absolutePath)
{
    if (!root || absolutePath.isEmpty())
        return nullptr;
    const QByteArray rootPath = root->pathBytes();
    if (absolutePath == rootPath)
        return root;
    // The trailing "/" keeps a sibling such as /media/me/DataBackup from
    // matching a root at /media/me/Data.
    const QByteArray prefix = rootPath.endsWith('/') ? rootPath : rootPath + '/';
    if (!absolutePath.startsWith(prefix))
        return nullptr;
    FileNode* at = root;
    for (const QByteArray& piece : absolutePath.mid(prefix.size()).split('/')) {
        if (piece.isEmpty())
            continue;
        const std::string_view want(piece.constData(), size_t(piece.size()));
        FileNode* next = nullptr;
        for (FileNode* child : at->children()) {
            if (!child->isSynthetic() && child->nameBytes() == want) {
                next = child;
                break;
            }
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

}  // namespace korvane
