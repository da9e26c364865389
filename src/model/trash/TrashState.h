#pragma once
// The cleaning part of the application state: the whole way from a removal
// request to its result and back. It holds the clean waiting in the review,
// the quiet Trash queue, the run and its status and result, the removed
// items, the history, and the Trash's own data (what lies in it and how
// much, the risk verdicts of its items, the review sheet's flag and the
// put-back notice). Its operations are spread over files by step:
// CleanRun.cpp (requests, the queue and the run), PutBack.cpp (putting back
// and restoring), DeleteForGood.cpp (deleting for good, saving the
// history) and TrashState.cpp (measuring the Trash and its risk check).
// The tree itself is changed only through FeatureContext::apply.
//
// Threads: main thread only. Moves, deletes, measuring and the check run on
// the pool and apply their results on the main thread.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"
#include "model/state/StateTypes.h"
#include "model/trash/HistoryBook.h"
#include "model/trash/HistoryEntry.h"
#include "model/trash/PutBackJob.h"
#include "model/trash/TrashIndex.h"
#include "model/trash/TrashItem.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace korvane {

class AIBackend;
class AdvisorState;
class CloudState;
struct CleanRunOutcome;
struct CleanRunPlainMove;
struct CleanStep;
struct PendingClean;
enum class CleanOrigin;

class TrashState : public FeatureState {
public:
    // The run reads the advisor's list (what is ticked, what a clean
    // removes from it) and asks the cloud part whether a drive counts
    // sizes logically.
    TrashState(FeatureContext& context, AdvisorState& advisor, CloudState& cloud);
    ~TrashState() override;

    // The Trash is measured again with every scan.
    void scanRecorded(const ScanEnd& end) override { measureTrash(); }

    // Absent until the first measuring finishes.
    StateValue<std::optional<TrashSize>> trashSize{notifier(), "trashSize"};
    // The last measuring could not read the Trash: the items are then only
    // the removed ones still in it.
    StateValue<bool> trashUnreadable{notifier(), "trashUnreadable", false};
    StateValue<QList<TrashItem>> trashItems{notifier(), "trashItems"};
    // Verdicts other than ok, keyed by the item's path in the Trash; the
    // text is the item's first warning, or empty.
    StateValue<QHash<QString, std::pair<Risk, QString>>> trashChecks{notifier(), "trashChecks"};
    StateValue<bool> trashChecking{notifier(), "trashChecking", false};
    StateValue<bool> showEmptyTrash{notifier(), "showEmptyTrash", false};
    // The outcome of the last put back of a Trash item.
    StateValue<std::optional<QString>> trashNotice{notifier(), "trashNotice"};

    // ---- Cleaning: the review, the run, the removed items and the history ----
    // The removed items of this session (the tree still holds their nodes).
    // The delete list: items the person gathered to remove together.
    StateValue<QList<FileNode*>> collector{notifier(), "collector"};
    StateValue<QList<RemovedItem>> removed{notifier(), "removed"};
    // A clean waiting in the pre-delete review.
    StateValue<std::shared_ptr<const PendingClean>> pendingClean{notifier(), "pendingClean"};
    StateValue<bool> cleaning{notifier(), "cleaning", false};
    StateValue<QString> cleanStatus{notifier(), "cleanStatus"};
    // Counted once into the freed totals when it is set (FeatureContext::countFreed).
    StateValue<std::optional<CleanResult>> cleanResult{notifier(), "cleanResult", std::nullopt, &countCleanResult};
    StateValue<QList<HistoryEntry>> history{notifier(), "history"};
    StateValue<bool> showHistory{notifier(), "showHistory", false};

    // One item of a removal request: the node, how to remove it, its title
    // (kept for the callers; the run does not use it).
    struct CleanRequest {
        FileNode* node = nullptr;
        CleanAction action = CleanAction::Trash;
        QString title;
    };
    using RunItem = std::pair<FileNode*, CleanAction>;
    // Where a Trash item came from: the removed item and the latest
    // unrestored history entry that put it at its Trash path.
    struct TrashOrigin {
        std::optional<RemovedItem> removed;
        std::optional<HistoryEntry> entry;
    };

    // Items collected for the quiet Trash queue while a run goes on;
    // bookkeeping no view reads (not observed).
    QList<RunItem> trashQueue;

    void requestClean(const QList<CleanRequest>& items, CleanOrigin origin,
                      const std::optional<QString>& verified = std::nullopt);
    void requestCleanSelected();
    void trashNow(const QList<RunItem>& items);
    void clean(const QList<RunItem>& items, bool quiet, std::function<void()> then = {});
    void collect(FileNode* node);
    void uncollect(FileNode* node);
    void confirmPendingClean();

    QList<RemovedItem> removedItems(const FileNode* folder) const;
    TrashOrigin origin(const TrashItem& item) const;
    static bool canPutBack(const RemovedItem& item);

    // Put backs queue and move in batches on one mover thread; the lists,
    // the tree and the history change once per batch, the Trash is measured
    // once the queue is done (PutBackRun.cpp).
    void putBack(const RemovedItem& item);
    void putBackAll(const QList<QUrl>& trashed);
    // Put backs are queued or moving.
    bool puttingBack() const { return m_putBackRun != nullptr; }
    QString putBackTarget(const TrashItem& item) const;
    void putBack(const TrashItem& item);
    void restore(const HistoryEntry& entry);

    QList<RemovedItem> inTrash() const;
    void deleteForGood(const QList<TrashItem>& items);
    void deleteLastCleanupPermanently();
    // Adds one entry to the history: into the journal at once, into the
    // history file in batches (HistoryBook). Every route that records an
    // item of a run comes here; the run's end calls saveHistory(). Main thread.
    void record(const HistoryEntry& entry);
    // Many entries at once (a run's batch of items): the history changes once.
    void record(const QList<HistoryEntry>& entries);
    // Entries the thread that moved their items has already written to the
    // journal, one right after each move (HistoryJournal::recordEntry): into
    // the history and, in batches, the history file. Main thread.
    void adopt(const QList<HistoryEntry>& journaled);
    // The last record() could not reach the journal (a full disk): a run
    // stops before its next item.
    bool journalFailed() const { return m_historyBook.journalFailed(); }
    // Saves the history when it holds entries not yet in the history file
    // (the window closes). Main thread.
    void savePendingHistory();
    // Saves the history merged with what other Korvane processes recorded
    // meanwhile, and shows the merged list. Main thread.
    void saveHistory();
    // The same, with the file written on another thread while `meanwhile`
    // runs here (a run's end telling its outcome). Main thread.
    void saveHistoryBeside(const std::function<void()>& meanwhile);
    // Reads the stored history at start-up, merging what killed runs left
    // in their journals (HistoryJournal: swaps cut off are finished or
    // undone) and settling put backs a kill cut off (PutBackIntents).
    void loadHistory();

    // A scan starts or the person goes back: the removed items and the last
    // result belong to the old tree.
    void reset() override;
    void forget(const Covered& covered) override;
    void heldNodes(QList<FileNode*>& out) const override;

    // What deleting for good found: its failure, and the Trash listed
    // afterwards (nothing when it could not be read).
    struct DeleteOutcome {
        std::optional<QString> error;
        std::optional<QSet<QString>> remaining;
        // The "emptied" entries the deleting thread journaled, by the Trash
        // path of their item, each the moment its item was gone.
        QHash<QString, HistoryEntry> journaled;
        bool journalFailed = false;  // it stopped: the journal couldn't be written
    };

    // Check keys (path and size) of the items already given to the risk
    // check; bookkeeping no view reads (not observed).
    QSet<QString> trashChecked;

    // The AI connection of the risk check (tests put a fake in); unset: the
    // settings' own. Returning null or throwing means no AI.
    std::function<std::unique_ptr<AIBackend>()> makeTrashBackend;

    // Starts one measuring and returns at once. Measurings may overlap; only
    // the newest one started is applied. Ends by running the risk check.
    void measureTrash();
    // A local look at every item not yet checked, then the AI's second look
    // in batches of at most 60, one batch at a time. Matching the items with
    // the history (last copies, shrunk originals, what is left to check)
    // runs on the pool; only the newest call's matching is applied, on the
    // main thread; a finished batch takes the next from what that matching
    // left. `trashChecking` stays on from the first batch of a round to the
    // end of its last.
    void checkTrashItems();

    // The history and the removed items by Trash path, built once per
    // change of either list (cheap to call again while they stay as they are).
    std::shared_ptr<const TrashIndex> trashIndex() const;

    // The history entry of a shrunk file whose original this Trash item is,
    // while the smaller version is still in its place.
    std::optional<HistoryEntry> shrunkOriginal(const TrashItem& item) const;
    // The item is the original of a shrunk file whose smaller version is gone.
    bool isLastCopyAfterShrinking(const TrashItem& item) const;

private:
    struct CleanRun;
    // What a callback holds to reach this part later: true while the state
    // that owns the part lives (the part goes with it).
    class Self {
    public:
        explicit Self(TrashState& part) : m_owner(part.notifier()), m_part(&part) {}
        explicit operator bool() const { return !m_owner.isNull(); }
        const Self* operator->() const { return this; }
        TrashState& trash() const { return *m_part; }
        FeatureContext& context() const { return m_part->context(); }
        QObject* data() const { return m_owner.data(); }

    private:
        QPointer<QObject> m_owner;
        TrashState* m_part;
    };
    static void countCleanResult(StateNotifier& owner, const std::optional<CleanResult>& v);
    QList<Job> runningJobsNow() const;
    void runTrashQueue();
    void runNext(const std::shared_ptr<CleanRun>& run);
    // Plain moves to the Trash, from the run's next step on, carried out
    // together on the run's mover and recorded together.
    QList<int> plainMovesFrom(const std::shared_ptr<CleanRun>& run) const;
    void runPlainMoves(const std::shared_ptr<CleanRun>& run, const QList<int>& steps);
    bool noteFailure(const std::shared_ptr<CleanRun>& run, const CleanStep& step, const QString& name,
                     const CleanRunOutcome& outcome);
    void recordPlainMoves(const std::shared_ptr<CleanRun>& run, const QList<int>& steps,
                          const QList<CleanRunPlainMove>& moves, const QList<CleanRunOutcome>& outcomes);
    void finishRun(const std::shared_ptr<CleanRun>& run);
    // A step that worked: its effect on the tree, the removed item it
    // leaves, the freed bytes and its history entry.
    void recordSuccess(const std::shared_ptr<CleanRun>& run, const CleanStep& step, const QString& path,
                       int64_t sizeBefore, const QStringList& trashPaths);
    void addRemoved(const CleanStep& step, const QString& path, FileNode* parent,
                    const std::optional<QString>& trashPath, int64_t size);
    RemovedItem removedItemOf(const CleanStep& step, const QString& path, FileNode* parent,
                              const std::optional<QString>& trashPath, int64_t size) const;
    void recordStep(const std::shared_ptr<CleanRun>& run, const CleanStep& step, const QString& path, int64_t bytes,
                    const std::optional<QString>& trashPath);
    void finishDeleteForGood(const QList<TrashItem>& items, CleanResult result, const DeleteOutcome& outcome);
    void publishError(const QString& sentence);
    // The check's steps on the main thread once the items are matched: the
    // last-copy verdicts, then the next batch of what is left to check.
    void applyCheckMatch(const QStringList& lastCopies);
    // After a batch: the shrunk originals asked again (on the pool), then
    // the next batch from what the newest matching left, without matching
    // every item again.
    void continueCheck();
    void startCheckBatch(const QList<TrashItem>& batch);
    struct PutBackRun;
    static PutBackJob putBackJobOf(const RemovedItem& item);
    // The same when the item's Trash path is already known.
    static PutBackJob putBackJobOf(const RemovedItem& item, const QString& trashPath);
    std::optional<PutBackJob> putBackJobOf(const HistoryEntry& entry) const;
    void enqueuePutBacks(QList<PutBackJob> jobs);
    void pumpPutBacks(const std::shared_ptr<PutBackRun>& run);
    void applyPutBacks(const std::shared_ptr<PutBackRun>& run, const QList<PutBackJob>& jobs,
                       const QList<PutBackDone>& done, qint64 ms);
    void finishPutBacks(const std::shared_ptr<PutBackRun>& run);
    void removePutBackRecords(const std::shared_ptr<PutBackRun>& run, const QList<QByteArray>& records,
                              const QStringList& trashPaths);
    void endPutBacks(const std::shared_ptr<PutBackRun>& run);

    AdvisorState& m_advisor;
    CloudState& m_cloud;
    HistoryBook m_historyBook;
    int m_generation = 0;  // only the newest measuring is applied
    int m_checkGeneration = 0;  // only the newest check matching is applied
    bool m_batchRunning = false;  // one check batch at a time
    bool m_matching = false;      // a matching of every item is under way
    // What the newest matching left to check, in Trash order, from
    // m_checkQueueHead on; and the shrunk originals it found (Trash path,
    // smaller version), whose last copies are looked for after every batch.
    QList<TrashItem> m_checkQueue;
    qsizetype m_checkQueueHead = 0;
    QList<std::pair<QString, std::optional<QString>>> m_checkShrunk;
    mutable std::shared_ptr<const TrashIndex> m_index;
    QList<TreeHandle> m_queueTrees;  // keeps the queued nodes readable
    std::shared_ptr<PutBackRun> m_putBackRun;  // put backs queued or moving
};

}  // namespace korvane
