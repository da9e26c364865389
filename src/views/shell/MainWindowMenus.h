#pragma once
// When the menu bar's commands are available, as plain functions of the
// application state's facts (tested without a window).
#include "model/state/StateTypes.h"

namespace korvane::MenuRules {

struct Facts {
    Phase phase = Phase::Start;
    bool hasLastScan = false;
    bool tourShowing = false;
    bool focusHasParent = false;
    bool cleaning = false;      // a cleaning run is in progress
    bool jobRunning = false;    // a background job runs
};

// "Rescan": a last scan, not scanning, no tour; like "Scan Again", not
// while a cleaning run or a background job is going.
bool rescan(const Facts& f);
// "Back to Disks": anywhere but the start screen.
bool backToDisks(const Facts& f);
// "Search by Name": on the results, no tour.
bool searchByName(const Facts& f);
// "Up One Level": the focus has a parent.
bool upOneLevel(const Facts& f);
// "Show Tour": on the results (also while a tour shows).
bool showTour(const Facts& f);

}  // namespace korvane::MenuRules
