#pragma once
// Which of the executable's launch modes the arguments choose, decided
// before any window or application state exists. Each test asks whether one
// argument equals the text exactly, anywhere in the list (the executable's
// own name included); the first match in the order below wins.
#include <QStringList>

namespace korvane {

enum class LaunchMode {
    Checkup,    // "--checkup": one scheduled check-up, then exit 0
    Watch,      // "--watch": one guard pass, then exit 0
    AdminScan,  // "--admin-scan": the privileged scan (0 written, 2 no "--out", 3 not encodable)
    Windowed,   // anything else: the application with its windows
};

LaunchMode chooseLaunchMode(const QStringList& arguments);

// The two waiting modes: runs the check-up or the guard pass in one
// background task, blocks until it has finished, stays (at most 30 minutes)
// while a notification it posted is open so a click still reaches Korvane,
// and returns the status to exit with (always 0: what they find goes to
// notifications and files).
int runWaitingMode(LaunchMode mode, const QStringList& arguments);

}  // namespace korvane
