#pragma once
// The guards area's part of the application state: the folders that grew
// since the last scan, the sheet that keeps one from growing back (its node
// outlives a new scan: the part holds that node's tree), and setting guards
// from the windows: each stores the guard, raises `guardsVersion`, makes
// sure the hourly watch timer runs and acts at once.
#include "model/guards/SizeSnapshot.h"
#include "model/scan/ScanTree.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"
#include "model/state/StateTypes.h"

#include <QList>
#include <optional>

namespace korvane {

class TrashState;

class GuardsState : public FeatureState {
public:
    // Trimming and tidying report through the cleaning part.
    GuardsState(FeatureContext& context, TrashState& trash);

    StateValue<QList<Growth>> growth{notifier(), "growth"};
    StateValue<int> guardsVersion{notifier(), "guardsVersion", 0};
    StateValue<FileNode*> preventNode{notifier(), "preventNode", nullptr};
    StateValue<std::optional<FixProposal>> preventProposal{notifier(), "preventProposal"};
    StateValue<bool> growthSeen{notifier(), "growthSeen", true};

    void reset() override;
    // Records the scan's sizes and shows what grew since an hour or more ago.
    void scanRecorded(const ScanEnd& end) override;

    // Keeps the file under `limit` bytes from now on and trims it now.
    void addGuard(FileNode* node, int64_t limit);
    // The same for a path an add-on names; it is trimmed now when the scan
    // holds it, else by the next watch pass.
    void addGuard(const QString& path, int64_t limit);
    // Trims the file in the background when a size guard names its path;
    // freed bytes leave the tree's sizes and are shown as a clean result.
    void trimNow(FileNode* node);
    // Clears the folder's items older than `days` from now on; the old items
    // that are part of the current scan go to the Trash now (the rest is left
    // to the hourly pass).
    void addFolderGuard(FileNode* node, int days);

private:
    TrashState& m_trash;
    TreeHandle m_preventTree;  // keeps `preventNode` readable across a new scan
};

}  // namespace korvane
