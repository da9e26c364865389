// Moving the focus down and up the tree and finding a node by its path.
#include "model/state/AppState.h"

namespace korvane {

void AppState::zoom(FileNode* node)
{
    if (!node || !node->isDirectory() || node->childCount() == 0)
        return;
    focus.set(node);
    if (hovered())
        hovered.set(nullptr);
}

void AppState::goUp()
{
    FileNode* f = focus();
    if (!f || !f->parent)
        return;
    focus.set(f->parent);
    if (hovered())
        hovered.set(nullptr);
}

FileNode* AppState::node(const QString& absolutePath) const
{
    return node(absolutePath.toUtf8());
}

FileNode* AppState::node(const QByteArray& absolutePath) const
{
    return nodeAtPath(root(), absolutePath);
}

}  // namespace korvane
