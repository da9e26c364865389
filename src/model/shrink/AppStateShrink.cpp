// Releasing cloud files that were downloaded for a before/after comparison.
#include "model/state/AppState.h"

namespace korvane {

void AppState::releaseFetched()
{
    // No cloud client here keeps on-demand copies to give back, so there is
    // nothing to evict; the list is simply emptied.
    cloudFetched.clear();
}

}  // namespace korvane
