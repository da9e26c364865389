#include "model/state/InAppNotifications.h"

namespace korvane {

InAppNotifications& InAppNotifications::instance()
{
    static InAppNotifications* center = new InAppNotifications();  // lives for the process
    return *center;
}

}  // namespace korvane
