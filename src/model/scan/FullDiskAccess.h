#pragma once
// Whether the application may read the places the system protects. Linux has
// no such grant: the probe reports it as granted, so the set-up card never
// shows (locked folders still get the administrator scan). Tests may inject
// "not granted" to reach the paths that depend on it.
#include <functional>

namespace korvane::FullDiskAccess {

// The probe: true when access is granted.
bool probe();
// Nothing to list on Linux; kept so callers need no platform test.
void showInList();
// Nothing to open on Linux.
void openSettings();

// Replaces the probe's answer; an empty function restores it. For tests.
void setProbeForTesting(std::function<bool()> probe);

}  // namespace korvane::FullDiskAccess
