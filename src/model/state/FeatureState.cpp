#include "model/state/FeatureState.h"

#include "model/state/AppState.h"

namespace korvane {

FeatureState::FeatureState(AppState& app) : m_app(app), m_notifier(&app) {}

FeatureState::~FeatureState() = default;

}  // namespace korvane
