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
    FileNode* r = root();
    if (!r)
        return nullptr;
    const QString rootPath = r->path();
    if (absolutePath == rootPath)
        return r;
    // The trailing "/" keeps a sibling such as /Volumes/DataBackup from
    // matching a root at /Volumes/Data.
    const QString prefix = rootPath == QLatin1String("/") ? rootPath : rootPath + QLatin1Char('/');
    if (!absolutePath.startsWith(prefix))
        return nullptr;
    const QStringList pieces =
        absolutePath.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    FileNode* at = r;
    for (const QString& piece : pieces) {
        // Names are compared as the bytes they are stored as, so names that
        // are not valid UTF-8 are only found by their exact text.
        const QByteArray wanted = piece.toUtf8();
        const std::string_view want(wanted.constData(), size_t(wanted.size()));
        FileNode* next = nullptr;
        for (FileNode* child : at->children()) {
            if (child->nameBytes() == want) {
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
