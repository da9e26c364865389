#pragma once
// Everything the application state asks of other areas, as one set of
// replaceable functions: the volume list and disk usage, the Full Disk
// Access probe, the administrator scan, the cleanup candidate finder and the
// person's rules, the AI connection, notifications and the process's own
// facts (arguments, whether it is frontmost). The application fills them with
// the real functions (app/RealServices.h); tests fill in fakes.
#include "ai/BackendFactory.h"
#include "model/cleanup/CleanupVocabulary.h"
#include "model/cleanup/UserRule.h"
#include "model/cloud/CloudDrive.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/DiskUsage.h"
#include "model/scan/VolumeInfo.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace korvane {

namespace platform {
class DesktopNotifications;
}
struct Suggestion;
struct TrashItem;

// What the administrator scan of locked folders returns: on success the
// trees read (keyed by requested path, their nodes in `tree`) and the paths
// even the administrator could not open; on failure one sentence.
struct AdminScanOutcome {
    bool ok = false;
    TreeHandle tree;                   // arena of the trees read
    QString failure;                   // when !ok ("You cancelled the password prompt." etc.)
    QHash<QString, FileNode*> trees;   // requested path → root of the tree found
    QStringList errorPaths;            // requested paths that stayed locked
};

struct StateServices {
    std::function<QList<VolumeInfo>()> listVolumes;
    // Slow; called off the main thread.
    std::function<DiskUsage(const VolumeInfo&)> measureUsage;
    std::function<bool()> fullDiskAccess;
    std::function<QList<CloudDrive>()> cloudDrives;
    // The scanner for a path (logical sizes for cloud drives).
    std::function<std::shared_ptr<DiskScanner>(const QString& path, bool logical)> makeScanner;

    // The person's rules (loading runs the one-time move of the former
    // product's settings first) and storing the whole list.
    std::function<std::vector<UserRule>()> loadUserRules;
    std::function<void(const std::vector<UserRule>&)> saveUserRules;
    // The candidate finder's ready-made suggestions for a finished tree,
    // with the running applications at that moment.
    std::function<QList<Suggestion>(FileNode* root, const TreeHandle& tree)> ruleSuggestions;
    // The suggestions the person's clean rules make for the current tree;
    // unset (the application): the advisor's own, from the rules.
    std::function<QList<Suggestion>(FileNode* root, const TreeHandle& tree)> userRuleSuggestions;
    // What cleaning a suggestion really does (the cleaner's rules).
    std::function<CleanAction(const Suggestion&)> effectiveAction;
    // The Mail folders of removed accounts in a finished tree.
    std::function<QList<FileNode*>(FileNode* root, const TreeHandle& tree)> removedMailFolders;

    // The AI connection of every AI request, made anew for each: the
    // settings' own; it throws AIError::notConfigured with the sentence that
    // says what to set. Tests put a fake AI in here.
    BackendFactory makeBackend;
    std::function<void()> detectCLIIfNeeded;
    // Where the person's Claude Code runs when their AI connection may hand
    // a request on to it, none otherwise; unset: none.
    std::function<std::optional<QString>()> claudeCodePath;
    // Calls `changed` (in `context`, while it lives) whenever the chosen AI
    // connection, Claude Code's place or the stored key change; unset: never.
    std::function<void(QObject* context, std::function<void()> changed)> watchAIConnection;

    // Lists and measures what lies in the person's Trash folders; nothing
    // when the home Trash cannot be read. Slow; called off the main thread.
    std::function<std::optional<QList<TrashItem>>()> scanTrash;

    // Blocks through the password prompt and the privileged scan; called
    // off the main thread.
    std::function<AdminScanOutcome(const QStringList& paths)> adminScan;
    std::function<void(const QString& line)> adminLog;

    std::shared_ptr<platform::DesktopNotifications> notifications;
    // Saves a size guard (replacing one on the same path); unset: the
    // guards part saves it. Called on the main thread.
    std::function<void(const QString& path, int64_t limit)> addSizeGuard;
    std::function<bool()> appIsActive;
    QStringList arguments;  // the process arguments, the executable first
    bool automationOn = false;
    bool noAI = false;
    // Starts the background loop over pending cloud evictions.
    bool runEvictionLoop = true;

    // Told the name of each finishing step of a scan as it runs (diagnostics, tests).
    std::function<void(const char* step)> onFinishStep;
};

}  // namespace korvane
