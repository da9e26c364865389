// The volume list refresh and bringing one node into view.
#include "model/state/AppState.h"

#include "model/state/FeatureState.h"

namespace korvane {

void AppState::refreshVolumes()
{
    volumes.set(m_services.listVolumes());
    for (FeatureState* part : m_parts)
        part->volumesRefreshed();
    hasFullDiskAccess.set(m_services.fullDiskAccess());
    if (const auto current = scannedVolume()) {
        for (const VolumeInfo& v : volumes()) {
            if (v.url == current->url) {
                scannedVolume.set(v);
                break;
            }
        }
        // An ejected volume keeps its last figures.
    }
}

void AppState::reveal(FileNode* node)
{
    if (!node)
        return;
    FileNode* parent = node->parent;
    if (parent && parent->isDirectory() && parent->childCount() > 0) {
        focus.set(parent);
        if (hovered())
            hovered.set(nullptr);
    }
    hovered.set(node);
}

}  // namespace korvane
