#include "model/scan/FileNode.h"

#include <algorithm>
#include <vector>

namespace korvane {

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

}  // namespace korvane
