/*
 * Every rule is a pure test on the Facts that MainWindow::refreshMenus gathers, so a new condition
 * also needs its field filled there and a refresh when it changes.
 */
#include "views/shell/MainWindowMenus.h"

namespace korvane::MenuRules {

bool rescan(const Facts& f)
{
    return f.hasLastScan && f.phase != Phase::Scanning && !f.tourShowing && !f.cleaning && !f.jobRunning;
}

bool backToDisks(const Facts& f)
{
    return f.phase != Phase::Start;
}

bool searchByName(const Facts& f)
{
    return f.phase == Phase::Results && !f.tourShowing;
}

bool upOneLevel(const Facts& f)
{
    return f.focusHasParent;
}

bool showTour(const Facts& f)
{
    return f.phase == Phase::Results;
}

}  // namespace korvane::MenuRules
