#pragma once
// The Trash's part of the application state: what lies in the Trash and how
// much (as the last measuring found it), the risk verdicts of its items, the
// review sheet's flag and the put-back notice. Measuring and the risk check
// live here; removing to the Trash, deleting for good and putting back stay
// with the cleaning run of AppState, which updates these values.
//
// Threads: main thread only. Measuring and the check read the disk on the
// pool and apply their results on the main thread.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"
#include "model/state/StateTypes.h"
#include "model/trash/HistoryEntry.h"
#include "model/trash/TrashItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace korvane {

class AIBackend;

class TrashState : public FeatureState {
public:
    explicit TrashState(FeatureContext& context);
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
    // in batches of at most 60, one batch at a time.
    void checkTrashItems();

    // The history entry of a shrunk file whose original this Trash item is,
    // while the smaller version is still in its place.
    std::optional<HistoryEntry> shrunkOriginal(const TrashItem& item) const;
    // The item is the original of a shrunk file whose smaller version is gone.
    bool isLastCopyAfterShrinking(const TrashItem& item) const;

private:
    int m_generation = 0;  // only the newest measuring is applied
};

}  // namespace korvane
