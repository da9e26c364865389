#include "model/guards/GuardsState.h"

#include "model/state/AppState.h"

namespace korvane {

GuardsState::GuardsState(AppState& app) : FeatureState(app) {}

void GuardsState::reset()
{
    growth.set({});
}

void GuardsState::holdPreventTree(StateNotifier& owner, FileNode* const& v)
{
    // The sheet's node is not cleared with the scan's results, so it keeps
    // the tree it came from.
    auto& state = static_cast<AppState&>(owner);
    state.guards().m_preventTree = v ? state.tree() : TreeHandle();
}

}  // namespace korvane
