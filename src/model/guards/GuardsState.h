#pragma once
// The guards area's part of the application state: the folders that grew
// since the last scan and the sheet that keeps one from growing back (its
// node outlives a new scan: the part holds that node's tree).
#include "model/guards/SizeSnapshot.h"
#include "model/scan/ScanTree.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"
#include "model/state/StateTypes.h"

#include <QList>
#include <optional>

namespace korvane {

class GuardsState : public FeatureState {
public:
    explicit GuardsState(AppState& app);

    StateValue<QList<Growth>> growth{notifier(), "growth"};
    StateValue<int> guardsVersion{notifier(), "guardsVersion", 0};
    StateValue<FileNode*> preventNode{notifier(), "preventNode", nullptr, &holdPreventTree};
    StateValue<std::optional<FixProposal>> preventProposal{notifier(), "preventProposal"};
    StateValue<bool> growthSeen{notifier(), "growthSeen", true};

    void reset() override;

private:
    static void holdPreventTree(StateNotifier& owner, FileNode* const& v);
    TreeHandle m_preventTree;  // keeps `preventNode` readable across a new scan
};

}  // namespace korvane
