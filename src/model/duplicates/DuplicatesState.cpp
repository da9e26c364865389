#include "model/duplicates/DuplicatesState.h"

#include "model/state/StateTypes.h"

namespace korvane {

DuplicatesState::DuplicatesState(AppState& app) : FeatureState(app) {}

void DuplicatesState::findDuplicates() {}

int64_t DuplicatesState::dupReclaimable() const
{
    int64_t sum = 0;
    for (const DuplicateGroup& g : dupGroups()) {
        if (g.verified)
            sum += g.reclaimable;
    }
    return sum;
}

void DuplicatesState::reset()
{
    dupComparing.set(std::nullopt);
    dupCompareNote.set(std::nullopt);
    if (dupSearch)
        dupSearch->setCancelled(true);
    dupGroups.set({});
    dupSearching.set(false);
    dupDidRun.set(false);
}

void DuplicatesState::forget(const Covered& covered)
{
    QList<DuplicateGroup> groups;
    for (DuplicateGroup g : dupGroups()) {
        FileNode* keeper = g.keep;
        QList<FileNode*> files;
        for (FileNode* f : g.files) {
            if (!covered(f))
                files.append(f);
        }
        if (files.size() < 2)
            continue;
        g.files = files;
        g.keep = files.contains(keeper) ? keeper : files.first();
        groups.append(g);
    }
    dupGroups.set(groups);
}

void DuplicatesState::heldNodes(QList<FileNode*>& out) const
{
    for (const DuplicateGroup& g : dupGroups())
        out.append(g.files);
}

int64_t DuplicatesState::potential(PanelTab tab) const
{
    return tab == PanelTab::Shrink ? dupReclaimable() : 0;
}

}  // namespace korvane
