#pragma once
// One feature area's part of the application state: its observable
// properties (StateValue, told through the state's notifier so views keep
// observing one object) and its operations, in the area's own folder
// (src/model/<area>/<Area>State.h). A part is given a FeatureContext (the
// tree, the jobs, the services, a few navigation calls) and, in its
// constructor, the other parts it needs; never the whole AppState. AppState
// makes one of each and asks every part the same questions instead of naming
// any feature's data: reset when a scan starts or the person goes back,
// forget nodes that leave the tree, the bytes it could win back for a
// side-panel tab, whether it works on a path now; and it tells every part the
// moments of a scan (started, published, recorded, ready for the AI, results
// coming), so the scan's code lists no feature. Parts are asked in the order
// AppState's constructor registers them.
//
// Threads: main thread only, like the AppState that owns it.
#include "model/cleanup/Suggestion.h"
#include "model/state/StateTypes.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace korvane {

class FeatureContext;
class FileNode;
class StateNotifier;
struct Job;
enum class PanelTab;

// What a finished scan hands the parts.
struct ScanEnd {
    FileNode* root = nullptr;
    TreeHandle tree;
    ScanConfig config;
    // The suggestions its rules made (the Clean Up list's start).
    QList<Suggestion> suggested;
    // Whether the walk saw every folder (no locked one left), and the size
    // of the scanned disk, if a disk was scanned.
    bool complete = false;
    std::optional<int64_t> diskSize;
};

class FeatureState {
public:
    // Answers whether a node leaves the tree with the nodes being forgotten.
    using Covered = std::function<bool(const FileNode*)>;

    explicit FeatureState(FeatureContext& context);
    virtual ~FeatureState();
    FeatureState(const FeatureState&) = delete;
    FeatureState& operator=(const FeatureState&) = delete;

    // A scan starts or the person goes back to the disks: nothing of the
    // last tree may stay.
    virtual void reset() {}
    // Nodes leave the tree: drop every held node `covered` answers true for.
    virtual void forget(const Covered& covered) {}
    // Adds the nodes the area holds (they are checked for vanished files).
    virtual void heldNodes(QList<FileNode*>& out) const {}
    // What the area could win back, counted toward that side-panel tab.
    virtual int64_t potential(PanelTab tab) const { return 0; }
    // Whether the area works on something at or below `path` right now.
    virtual bool inUse(const QString& path) const { return false; }

    // ---- The moments of a scan, in the order they come ----
    // A scan of `config` starts; the last results were just reset.
    virtual void scanStarted(const ScanConfig& config) {}
    // The scan's tree is the current one now.
    virtual void scanPublished(const ScanEnd& end) {}
    // The scan's sizes are recorded; `end` says how complete they are.
    virtual void scanRecorded(const ScanEnd& end) {}
    // The AI can look at the tree: a scan ended with an AI connection, or
    // the administrator scan found files inside locked folders.
    virtual void aiCanReview() {}
    // The results are about to show: the follow-up analyses start. `ai`
    // tells whether an AI connection can be made.
    virtual void resultsComing(FileNode* root, bool ai) {}
    // Whether the results should wait for the part before they show (an AI
    // overview being written): asked as the scan ends (`first`), then at
    // every step of the wait.
    virtual bool holdsResults(bool first) const { return false; }
    // The bytes the area could free safely now (the scan's notification).
    virtual int64_t safelyFreeable() const { return 0; }

    // ---- Other moments and questions ----
    // The volume list was read again.
    virtual void volumesRefreshed() {}
    // Whether the side panel offers this tab for the current scan.
    virtual bool offersTab(PanelTab tab) const { return true; }
    // The person asked this running job to stop.
    virtual void jobStopping(const Job& job) {}

protected:
    FeatureContext& context() const { return m_context; }
    // The owner the part's StateValues tell their changes through.
    StateNotifier* notifier() const { return m_notifier; }

private:
    FeatureContext& m_context;
    StateNotifier* m_notifier;
};

}  // namespace korvane
