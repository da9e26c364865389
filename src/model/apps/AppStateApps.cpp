// The installed-apps search comes with the apps feature; until then it does
// not start.
#include "model/state/AppState.h"

namespace korvane {

void AppState::loadApps() {}

}  // namespace korvane
