#pragma once
// What the background check-up and watch runs ask of the outside world, as
// replaceable functions: the application fills them with the real ones
// (app/LaunchMode.cpp), tests with fakes. Both runs work on one background
// thread and never need the main thread.
#include "model/cleanup/Suggestion.h"
#include "model/cleanup/UserRule.h"
#include "model/scan/ScanTree.h"
#include "model/scan/VolumeInfo.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace korvane {

struct BackgroundRun {
    std::function<QList<VolumeInfo>()> listVolumes;
    // Always granted on Linux; tests refuse it.
    std::function<bool()> fullDiskAccess;
    // Scans a folder completely (allocated sizes) into `tree`; the finished root.
    std::function<FileNode*(const QString& path, TreeHandle& tree)> scan;
    std::function<std::vector<UserRule>()> loadUserRules;
    // The built-in catalogue's ready-made suggestions for a finished tree.
    std::function<QList<Suggestion>(FileNode* root, const TreeHandle& tree)> ruleSuggestions;
    std::function<CleanAction(const Suggestion&)> effectiveAction;
    // Shows one notification and returns once it is handed over; the action
    // is "review-checkup" or "open-results".
    std::function<void(const QString& id, const QString& title, const QString& body, const QString& action)> notify;
    // Standard output (the dry run's line).
    std::function<void(const QString& text)> print;
    QString home;  // for "~" in "--checkup-root"
};

// The volume that holds the home folder: the mounted volume whose mount
// point is the longest one containing `home` ("/" when the home folder lies
// on the system volume, "/home" when that is mounted apart); the root volume
// when none contains it; nothing without volumes.
std::optional<VolumeInfo> startupVolume(const QList<VolumeInfo>& volumes, const QString& home);

}  // namespace korvane
