#pragma once
// The privileged scan launch mode and the refusal of every other mode as the
// administrator; both decided before any window or application state exists.
#include <QStringList>
#include <optional>

namespace korvane {

// Whether the arguments ask for the privileged scan (anywhere among them).
bool wantsAdminScan(const QStringList& arguments);

// The privileged scan run; returns the process's exit status.
int runAdminScanMode(const QStringList& arguments);

// Every mode but the privileged scan refuses to run as the administrator:
// returns the exit status to end with, or nothing when the mode may go on.
std::optional<int> refuseAdministrator();

}  // namespace korvane
