/*
 * Ties a part to its context, which must already answer notifier() and outlive it.
 */
#include "model/state/FeatureState.h"

#include "model/state/FeatureContext.h"

namespace korvane {

FeatureState::FeatureState(FeatureContext& context) : m_context(context), m_notifier(&context.notifier()) {}

FeatureState::~FeatureState() = default;

}  // namespace korvane
