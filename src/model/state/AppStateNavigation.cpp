// Moving the focus down and up the tree, finding a node by its path, and the
// jump from an item to the Apps tab.
#include "model/apps/AppsState.h"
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

// The one lookup from a path to a node: byte for byte, so a name that is
// not valid UTF-8 is never confused with its decoded look-alike.
FileNode* AppState::node(const QByteArray& absolutePath) const
{
    FileNode* r = root();
    if (!r || absolutePath.isEmpty())
        return nullptr;
    const QByteArray rootPath = r->pathBytes();
    if (absolutePath == rootPath)
        return r;
    // The trailing "/" keeps a sibling such as /Volumes/DataBackup from
    // matching a root at /Volumes/Data.
    const QByteArray prefix = rootPath.endsWith('/') ? rootPath : rootPath + '/';
    if (!absolutePath.startsWith(prefix))
        return nullptr;
    const QList<QByteArray> pieces = absolutePath.mid(prefix.size()).split('/');
    FileNode* at = r;
    for (const QByteArray& piece : pieces) {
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

void AppState::showInApps(FileNode* node)
{
    if (!node)
        return;
    m_apps->appsFocus.set(node->path());
    if (panelTab() != PanelTab::Apps)
        panelTab.set(PanelTab::Apps);
    if (!m_apps->appsDidRun())
        m_apps->loadApps();
}

}  // namespace korvane
