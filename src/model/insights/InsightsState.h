#pragma once
// The insights area's part of the application state: the at-a-glance
// summary with its AI overview, and the big-and-old list of the "Worth a
// Look" tab with the AI leftover check, the moves to another drive or a
// cloud folder and the freeing of cloud copies.
//
// Threads: main thread only. The finders run on the thread pool and hand
// their results back here; every write checks that its scan is still the
// current tree. Moves run on the pool in batches as a job of area "worth",
// at most one at a time; each batch changes the tree, the lists and the
// history once.
#include "ai/BackendFactory.h"
#include "model/cleanup/Suggestion.h"
#include "model/cleanup/UserRule.h"
#include "model/cloud/CloudFiles.h"
#include "model/insights/Destination.h"
#include "model/insights/Insights.h"
#include "model/insights/Mover.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

namespace korvane {

class AdvisorState;
class TrashState;
class CloudState;
class DuplicatesState;
class GuardsState;
class ShrinkState;

struct HistoryEntry;
struct TreeEffect;

class InsightsState : public FeatureState {
public:
    // The overview and its prompt read the Clean Up list, the duplicates,
    // the growth and the scanned cloud drive; the big-file list starts the
    // media search of the shrink part; keeping an item is the advisor's.
    InsightsState(FeatureContext& context, AdvisorState& advisor, DuplicatesState& duplicates, ShrinkState& shrink,
                  GuardsState& guards, CloudState& cloud, TrashState& trash);

    StateValue<std::optional<Insights>> insights{notifier(), "insights"};
    StateValue<bool> insightsLoading{notifier(), "insightsLoading", false};
    StateValue<std::optional<QString>> insightsError{notifier(), "insightsError"};
    StateValue<QList<BigItem>> bigItems{notifier(), "bigItems"};
    StateValue<bool> bigLoading{notifier(), "bigLoading", false};
    StateValue<bool> bigDidRun{notifier(), "bigDidRun", false};
    StateValue<QSet<QUuid>> bigSelected{notifier(), "bigSelected"};
    StateValue<bool> leftoversChecking{notifier(), "leftoversChecking", false};

    // ---- Replaceable outside pieces (tests put fakes in) ----
    // The AI connection; unset: the state's services' own (none when they
    // have none). Throws AIError with the sentence to show.
    BackendFactory makeBackend;
    // The drives to move to, then the cloud folders; unset: the mounted
    // drives that are not this computer's own disk.
    std::function<QList<Destination>()> listDestinations;
    // Frees the local copy of a cloud file once it is uploaded (CloudFiles';
    // tests replace it); unset: none can, moved files wait in the eviction
    // queue.
    std::function<bool(const QString& path)> removeDownload = &CloudFiles::removeDownload;
    // What a move asks of the file system besides the move itself; unset
    // parts: the cleaner's refusals and the drive's free space read again.
    Mover::Options moveOptions;

    // ---- Big and old files ----
    // Runs the finder for the current tree, publishes the list, then the
    // leftover check. Ignored while one runs or without a tree.
    void loadBigOld();
    // The ticked entries in list order.
    QList<BigItem> bigSelectedItems() const;
    // Takes the entries a keep rule covers off the list and out of the ticks.
    void dropKept();
    // The places a move can go to now (drives, then cloud folders).
    QList<Destination> destinations() const;
    // Moves the items (those no running job uses) to `to` as one job.
    void move(const QList<BigItem>& items, const Destination& to, bool leaveLink);
    // Frees the local copies of the cloud items as one job.
    void freeDownloads(const QList<BigItem>& items);
    // Whether the client of the listed cloud folder holding `item` can leave
    // it online-only (`destinations` as destinations() gave them).
    static bool canFree(const BigItem& item, const QList<Destination>& destinations);

    // ---- At a glance ----
    // The breakdown and the AI overview for the current tree; ignored while
    // one runs or without a tree.
    void loadInsights();
    // The user text of the overview request for `summary`.
    QString insightsPrompt(const Insights& summary) const;
    // The Clean Up look-ups the overview and its tips use (the advisor's):
    // the cleanable entry for a node (its own or an enclosing one, else the
    // largest inside it) and the cleanable entries strictly inside a folder.
    std::optional<Suggestion> cleanUpItem(const FileNode* node) const;
    QList<Suggestion> cleanUpItems(const FileNode* folder) const;
    // The first keep rule covering a node, if any.
    std::optional<UserRule> keepRuleFor(const FileNode* node) const;
    // "Always keep" from this area's rows, through the advisor: a keep rule
    // for exactly the node's path (none is added when one already covers
    // it), which takes the node off every list. "Undo" removes the first
    // covering keep rule through the advisor.
    void keep(FileNode* node, const QString& title);
    void undoKeep(const FileNode* node);

    void reset() override;
    void forget(const Covered& covered) override;
    // A stop asked of the running move or free job reaches its batch on the
    // pool, which ends before its next item.
    void jobStopping(const Job& job) override;
    void heldNodes(QList<FileNode*>& out) const override;
    // The big and old files (with the media search), the glance summary
    // without AI, and with AI the overview.
    void resultsComing(FileNode* root, bool ai) override;
    // While the AI overview is being written.
    bool holdsResults(bool first) const override;

    // Takes the entries these keep rules cover off the list and out of the ticks.
    void dropCoveredBy(const std::vector<UserRule>& keeps);

private:
    static std::vector<UserRule> keepRulesOf(const std::vector<UserRule>& rules);
    std::unique_ptr<AIBackend> backend() const;
    void findLeftovers(FileNode* root);
    bool runningWorthJob() const;
    QList<BigItem> usable(const QList<BigItem>& items) const;
    void unselect(const QList<BigItem>& items);
    // The move and free jobs (InsightsMoves.cpp): a batch of items on the
    // pool at a time, its results applied with one change of each list.
    struct WorthRun;
    struct WorthEntries;  // a batch's history entries, journaled on the pool or not
    void startWorth(const std::shared_ptr<WorthRun>& run, const Job& job);
    void worthStep(const std::shared_ptr<WorthRun>& run);
    void worthMoveBatch(const std::shared_ptr<WorthRun>& run, const QList<int>& batch);
    void worthFreeBatch(const std::shared_ptr<WorthRun>& run, const QList<int>& batch);
    void worthApply(const std::shared_ptr<WorthRun>& run, const QList<int>& batch, qsizetype done,
                    const WorthEntries& entries, const QList<TreeEffect>& effects);
    void worthFinish(const std::shared_ptr<WorthRun>& run);
    void askOverview(FileNode* root);

    // The keep rules as of the last rule change: a change prunes the list
    // only by the keep rules it added.
    std::vector<UserRule> m_keepRules;
    // The running move or free job and its batches' stop flag.
    QUuid m_worthJob;
    std::shared_ptr<std::atomic<bool>> m_worthStop;
    AdvisorState& m_advisor;
    DuplicatesState& m_duplicates;
    ShrinkState& m_shrink;
    GuardsState& m_guards;
    CloudState& m_cloud;
    TrashState& m_trash;
};

}  // namespace korvane
