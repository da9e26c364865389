#pragma once
// The duplicates area's part of the application state: the groups of
// identical files found in the scanned tree, the search's progress, and the
// side-by-side comparison of one group. The search itself comes with the
// duplicates feature; until then it does not start, so no "no duplicates"
// answer is made up.
#include "model/duplicates/DuplicateTypes.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"

#include <QList>
#include <memory>
#include <optional>

namespace korvane {

class DuplicatesState : public FeatureState {
public:
    explicit DuplicatesState(AppState& app);

    StateValue<std::optional<DupComparing>> dupComparing{notifier(), "dupComparing"};
    StateValue<std::optional<QString>> dupCompareNote{notifier(), "dupCompareNote"};
    StateValue<QList<DuplicateGroup>> dupGroups{notifier(), "dupGroups"};
    StateValue<bool> dupSearching{notifier(), "dupSearching", false};
    StateValue<double> dupProgress{notifier(), "dupProgress", 0};
    StateValue<bool> dupDidRun{notifier(), "dupDidRun", false};
    // The running search's cancel flag (not observed).
    std::shared_ptr<DuplicateSearch> dupSearch;

    void findDuplicates();
    // Bytes the verified groups could free.
    int64_t dupReclaimable() const;

    void reset() override;
    void forget(const Covered& covered) override;
    void heldNodes(QList<FileNode*>& out) const override;
    int64_t potential(PanelTab tab) const override;
};

}  // namespace korvane
