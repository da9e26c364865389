#pragma once
// One background check-up ("--checkup"): scans the start-up disk (or the
// folder after "--checkup-root"), adds up what the built-in rules could
// safely free, enforces the size and folder guards, records the folder-size
// snapshot and what grew, leaves the summary for the start screen and posts
// at most one notification. "--dry-run" prints one line instead of saving
// and notifying (the guards still act). Never the AI, never the network.
#include <QString>
#include <QStringList>

namespace korvane {
struct BackgroundRun;
}

namespace korvane::Checkup {

// The scanned root the arguments name: the text after the first
// "--checkup-root" ("~" and "~/…" against `home`); empty when absent.
QString rootArgument(const QStringList& arguments, const QString& home);

// One complete check-up; never throws. Runs on the calling (background) thread.
void run(const QStringList& arguments, bool dryRun, const BackgroundRun& services);

}  // namespace korvane::Checkup
