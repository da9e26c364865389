// The duplicate search comes with the duplicates feature; until then it does
// not start, so no "no duplicates" answer is made up.
#include "model/state/AppState.h"

namespace korvane {

void AppState::findDuplicates() {}

}  // namespace korvane
