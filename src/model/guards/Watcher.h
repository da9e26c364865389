#pragma once
// One hourly watch pass ("--watch"): enforces the size and folder guards,
// looks whether a big file recorded at the last scan of the start-up disk
// grew fast, and samples the free space; each finding past its threshold
// posts one notification, in that order. Reads no folder tree: only the
// items of the snapshots of the home folder's volume (the one the check-up
// leaves) and of "/", and that volume's figures.
namespace korvane {
struct BackgroundRun;
}

namespace korvane::Watcher {

// One pass; never throws. Runs on the calling (background) thread.
void run(const BackgroundRun& services);

}  // namespace korvane::Watcher
