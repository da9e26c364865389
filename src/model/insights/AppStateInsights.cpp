// The big-and-old search and the AI overview of the glance tab. Both come
// with the insights feature; until then neither starts, so neither reports
// a result it did not find.
#include "model/state/AppState.h"

namespace korvane {

void AppState::loadBigOld() {}

void AppState::loadInsights() {}

}  // namespace korvane
