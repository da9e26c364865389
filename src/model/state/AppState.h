#pragma once
// The one observable application state every screen reads: what is scanned
// and how far the scan is, the scanned tree, navigation and hover, volumes,
// the jobs, and the small persisted display
// settings. Each feature area keeps its own data in its part
// (src/model/<area>/<Area>State.h), reached through its accessor. The parts
// see this state only through a FeatureContext (AppStateContext.cpp) and get
// the other parts they need in their constructors; the state names them only
// in its constructor and accessors (the add-on host, not a part, and the
// report run aside), and asks them all the same questions (FeatureState.h)
// in the order of m_parts.
//
// Threads: made, read and changed on the main thread only. Background work
// hands its results back through queued calls and checks that its scan is
// still the current one before it writes.
//
// Observation: every property is a StateValue (Observable.h); changed(which)
// fires only when an assignment really changes the value. Bookkeeping that no
// view reads (scanner, countedResults, …) is plain members.
//
// Tree memory: `root` lives in the arena reached through tree(); the state
// keeps that handle while it holds the root, and every list of nodes here is
// cleared with the results of the scan it belongs to. The operations are
// spread over files by concern: AppState.cpp (start-up, settings, the parts),
// AppStateContext.cpp (the parts' view of the state),
// AppStateScan.cpp, AppStateResults.cpp, AppStateVolumes.cpp,
// AppStateHidden.cpp, AppStateTotals.cpp, AppStateJobs.cpp and
// AppStateTree.cpp (the tree's changes after the scan). Cleaning, the
// Trash, putting back and deleting for good are the cleaning part's
// (trash(), src/model/trash/TrashState.h).
#include "model/cleanup/CleanupVocabulary.h"
// Held by value in the observable lists (Qt's QList needs complete types).
#include "model/jobs/Job.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/DiskUsage.h"
#include "model/state/Observable.h"
#include "model/state/StateServices.h"
#include "model/state/StateTypes.h"
#include "model/trash/HistoryEntry.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

class QTimer;

namespace korvane {

class AddonHost;
class AdvisorState;
class AppsState;
class CloudState;
class DuplicatesState;
class FeatureContext;
class FeatureState;
class GuardsState;
class InsightsState;
class ShrinkState;
class TrashState;
struct TreeEffect;
class SunburstLayout;
struct Suggestion;

// A node leaving the tree (with what lies below it, or only what lies below
// when not `including`), as every list is told of it.
struct ForgottenNode {
    FileNode* node = nullptr;
    bool including = true;
    FileNode* focusFallback = nullptr;
    QString path;
    // The focus lay below the node when its children left (they are no
    // longer linked to it, so only this tells where the focus goes).
    bool heldFocus = false;
};

class AppState : public StateNotifier {
    Q_OBJECT
public:
    explicit AppState(StateServices services, QObject* parent = nullptr);
    ~AppState() override;

    // ---- Properties, in the order they take their initial values ----
    StateValue<Phase> phase{this, "phase", Phase::Start};
    StateValue<bool> scanWrapUp{this, "scanWrapUp", false};
    StateValue<QList<VolumeInfo>> volumes{this, "volumes"};
    StateValue<QSet<QUrl>> ejecting{this, "ejecting"};
    StateValue<std::optional<QString>> ejectError{this, "ejectError"};
    StateValue<bool> hasFullDiskAccess{this, "hasFullDiskAccess", false};
    StateValue<QString> scanTitle{this, "scanTitle"};
    StateValue<int64_t> scanFiles{this, "scanFiles", 0};
    StateValue<int64_t> scanBytes{this, "scanBytes", 0};
    StateValue<QString> scanCurrent{this, "scanCurrent"};
    StateValue<QDateTime> scanStarted{this, "scanStarted", QDateTime::currentDateTime()};
    StateValue<std::optional<int64_t>> scanExpected{this, "scanExpected"};
    StateValue<double> scanDuration{this, "scanDuration", 0};
    StateValue<std::optional<ScanConfig>> lastScan{this, "lastScan"};
    StateValue<std::optional<VolumeInfo>> scannedVolume{this, "scannedVolume"};
    StateValue<FileNode*> root{this, "root", nullptr};
    StateValue<FileNode*> focus{this, "focus", nullptr};
    StateValue<FileNode*> hovered{this, "hovered", nullptr};
    StateValue<std::optional<QString>> explainRequest{this, "explainRequest"};
    StateValue<ChartStyle> chartStyle{this, "chartStyle", ChartStyle::Treemap, &persistChartStyle};
    StateValue<int> treeVersion{this, "treeVersion", 0};
    StateValue<PanelTab> panelTab{this, "panelTab", PanelTab::Glance};
    StateValue<std::optional<QUuid>> listFocus{this, "listFocus"};
    StateValue<QList<FileNode*>> unreadable{this, "unreadable"};
    StateValue<bool> adminScanning{this, "adminScanning", false};
    StateValue<int> protectedByMacOS{this, "protectedByMacOS", 0};
    StateValue<QString> searchText{this, "searchText", {}, &searchTextWritten};
    StateValue<int> searchFocusRequest{this, "searchFocusRequest", 0};
    StateValue<QList<FileNode*>> searchResults{this, "searchResults"};
    StateValue<bool> searchRunning{this, "searchRunning", false};
    StateValue<QList<Job>> jobs{this, "jobs"};
    StateValue<int64_t> totalFreed{this, "totalFreed", 0};
    StateValue<int64_t> sessionFreed{this, "sessionFreed", 0};
    StateValue<std::optional<TourStep>> tourStep{this, "tourStep"};
    StateValue<bool> showFeedback{this, "showFeedback", false};

    // ---- Bookkeeping no view reads (not observed) ----
    QSet<QUuid> countedResults;

    // ---- The feature areas' parts (src/model/<area>/<Area>State.h) ----
    AdvisorState& advisor() const { return *m_advisor; }
    AppsState& apps() const { return *m_apps; }
    CloudState& cloud() const { return *m_cloud; }
    DuplicatesState& duplicates() const { return *m_duplicates; }
    GuardsState& guards() const { return *m_guards; }
    InsightsState& insights() const { return *m_insights; }
    ShrinkState& shrink() const { return *m_shrink; }
    TrashState& trash() const { return *m_trash; }

    AddonHost& addons() const { return *m_addons; }
    const StateServices& services() const { return m_services; }
    // The scanner of the most recently started scan (its identity tells
    // which scan is current); kept after the scan ends.
    const std::shared_ptr<DiskScanner>& scanner() const { return m_scanner; }
    // The arena of `root`; hold it to keep nodes readable.
    const TreeHandle& tree() const { return m_tree; }
    // Whether a node belongs to the current tree and is still linked under
    // the root. Safe for nodes of older trees (answers false without
    // touching their memory).
    bool isInTree(const FileNode* node) const;
    // Makes `newRoot` (a node of `tree`) the current root and keeps the
    // tree's handle; the finishing steps of a scan publish through it.
    void setTree(TreeHandle tree, FileNode* newRoot);

    // ---- Start-up, settings ----
    void reviewCheckup();

    // ---- Scan lifecycle ----
    void startScan(const ScanConfig& config);
    // "Stop Scan": sets the current scanner's cancelled flag; nothing else.
    void stopScan();
    // bytes / expected, never above 0.99; nothing without an expected size.
    std::optional<double> scanProgress() const;
    // Scans a folder: the home folder is titled "Home", any other its name.
    void scanFolder(const QString& path);
    void showResultsNow();

    // ---- Volumes ----
    void refreshVolumes();
    void reveal(FileNode* node);

    // ---- Hidden space and locked folders ----
    // `root` is a node of `tree` (published or not yet).
    void addHiddenSpace(FileNode* root, const TreeHandle& tree, const VolumeInfo& volume,
                        const std::optional<DiskUsage>& usage);
    static QList<FileNode*> lockedFolders(FileNode* node);
    void scanLockedFoldersAsAdmin();
    void absorbIntoHidden(int64_t bytes);
    static void rememberProtected(const QSet<QString>& paths);

    // ---- Derived totals ----
    // What every area could win back for a side-panel tab (the tab's amount):
    // Clean Up its list, Shrink the media, compression and duplicates, every
    // other tab 0.
    int64_t potential(PanelTab tab) const;
    QString title(PanelTab tab) const;
    CleanAction effectiveAction(const Suggestion& s) const { return m_services.effectiveAction(s); }

    // ---- Freed totals ----
    void addFreed(int64_t bytes);
    // addFreed(result.freed) once per result (countedResults).
    void countFreed(const CleanResult& result);

    // ---- Jobs ----
    QList<Job> runningJobs() const;
    bool inUse(const QString& path) const;
    bool shouldStop(const QUuid& id) const;
    void addJob(const Job& job);
    void updateJob(const QUuid& id, const QString& status, int done);
    void finishJob(const QUuid& id, const CleanResult& result, int done);
    void stopJob(const QUuid& id);
    void showJobResult(const QUuid& id);
    void markJobsSeen();
    void clearFinishedJobs();

    // ---- Operations of the feature areas (their own files) ----
    // The command-line report run prints its list (and cleans with
    // "--clean"), then says reportFinished; the application ends the process.
    void printReportIfTesting(const std::optional<QString>& error);
    // Nothing when an AI connection can be made now (the one made to learn
    // it is dropped), else the sentence that says what to set.
    std::optional<QString> aiUnavailable() const;

Q_SIGNALS:
    // The report run has printed everything: nothing after it matters.
    void reportFinished();

private:
    struct ScanRun;
    class Context;  // what the parts see of this state (AppStateContext.cpp)
    FeatureContext& makeContext();
    static void persistChartStyle(StateNotifier& owner, const ChartStyle& v);

    void loadPersisted();
    void startEvictionLoop();
    void scanFromCommandLine();
    void proceedScan(const std::shared_ptr<ScanRun>& run);
    void resetResults();
    void finishScan(FileNode* root, const TreeHandle& tree, const ScanConfig& config,
                    const std::optional<DiskUsage>& usage);
    void postScanFinished(const ScanConfig& config);
    void startBackgroundWork(FileNode* root);
    void showResults(FileNode* root);
    bool aiAvailable() const;
    void step(const char* name) const;
    void applyAdminOutcome(const QList<FileNode*>& requested, const QStringList& paths,
                           const AdminScanOutcome& outcome);
    // The tree's changes (AppStateTree.cpp); only apply() and the
    // administrator graft call them.
    std::unique_lock<std::shared_mutex> lockTree();
    void propagate(FileNode* from, int64_t dSize, int64_t dFiles);
    void propagateLocked(FileNode* from, int64_t dSize, int64_t dFiles);
    void forget(FileNode* node, bool including, FileNode* focusFallback, const std::optional<QString>& path,
                bool heldFocus = false);
    bool focusBelow(const FileNode* folder) const;
    void forgetAll(const QList<ForgottenNode>& gone);
    void treeChanged();
    void applyRemove(FileNode* node);
    void applyResize(FileNode* node, int64_t change, const std::optional<QByteArray>& newName);
    void applyFree(FileNode* node);
    void applyEmpty(FileNode* folder);
    void applyReturn(FileNode* parent, FileNode* node);
    void applyReplace(FileNode* folder, FileNode* fresh, const TreeHandle& freshTree);
    void applyGraft(FileNode* folder, FileNode* fresh, const TreeHandle& freshTree);
    void takeFreshChildren(FileNode* folder, FileNode* fresh, const TreeHandle& freshTree);
    void keepGraftedArena(const TreeHandle& freshTree);
    // While a batch of effects is applied: what left, and the folders whose
    // children are sorted again once the batch is in.
    struct EffectBatch {
        QList<ForgottenNode> gone;
        QSet<FileNode*> unsorted;
        bool changed = false;
    };
    std::optional<EffectBatch> m_batch;

    StateServices m_services;
    bool m_reportStarted = false;  // see printReportIfTesting
    // Made first thing in the constructor.
    std::unique_ptr<AdvisorState> m_advisor;
    std::unique_ptr<AppsState> m_apps;
    std::unique_ptr<CloudState> m_cloud;
    std::unique_ptr<DuplicatesState> m_duplicates;
    std::unique_ptr<GuardsState> m_guards;
    std::unique_ptr<InsightsState> m_insights;
    std::unique_ptr<ShrinkState> m_shrink;
    std::unique_ptr<TrashState> m_trash;
    std::vector<FeatureState*> m_parts;  // the eight above, asked the common questions
    AddonHost* m_addons = nullptr;
    std::shared_ptr<DiskScanner> m_scanner;
    TreeHandle m_tree;
    std::vector<TreeHandle> m_grafted;  // arenas of trees grafted in by the administrator scan
    QTimer* m_evictionTimer = nullptr;

    // Changing the tree after the scan (AppStateTree.cpp), in one way:
    // apply() carries out a declared effect (TreeEffect.h) and every list
    // holding a node that left lets go of it. The cleaning part
    // (trash()) is the main caller.
public:
    void apply(const TreeEffect& effect);
    void apply(const QList<TreeEffect>& effects);
    void pruneVanished();
    // Rescans the folder in place (a Replace effect); `done` runs on the
    // main thread once the tree is updated.
    void refresh(FileNode* folder, std::function<void()> done = {});
    // The node of the current tree at an absolute path, walking child names
    // (the same lookup as node()).
    FileNode* nodeForPath(const QString& path) const;
    // Arenas of trees grafted in by the administrator scan and rescans; a
    // run keeps them while it holds their nodes.
    const std::vector<TreeHandle>& graftedTrees() const { return m_grafted; }

    // Results: navigation, search, layout cache, tabs
public:
    // Focus moves. The views animate every change of `focus` over
    // Motion::navigateMs with an ease-in-out curve; both moves clear `hovered`.
    // zoom: only a folder with at least one child becomes the focus.
    void zoom(FileNode* node);
    // The focus's parent becomes the focus; nothing at the root or without focus.
    void goUp();
    // The node of the current tree at an absolute path, or null. Walks only
    // the path's components (no index); empty pieces are skipped, names are
    // compared as the exact bytes they are stored as, synthetic entries are
    // never matched. The text form finds names that are valid UTF-8; a node
    // whose name is not is found by its pathBytes().
    FileNode* node(const QString& absolutePath) const;
    FileNode* node(const QByteArray& absolutePath) const;

    // Name search: matches of `query` (already trimmed and lower-cased) in the
    // names below `root`, synthetic nodes neither tested nor entered, the
    // root itself never a match; the kSearchLimit largest, equal sizes in the
    // order found. Empty when `cancelled` is set during the walk. The caller
    // holds the tree's lock shared (or is the main thread).
    static QList<FileNode*> search(const QString& query, FileNode* root,
                                   const std::atomic_bool* cancelled = nullptr);
    static constexpr int kSearchDelayMs = 250;
    static constexpr int kSearchLimit = 500;
    // How many walks the search started (tests of the debounce).
    int searchWalks() const { return m_searchWalks; }

    // The recoloured sunburst layout of `focus`, built with six rings and
    // kept in a one-entry cache keyed on (focus, treeVersion × 100003 +
    // the add-on colour version).
    std::shared_ptr<const SunburstLayout> layout(FileNode* focus);
    // The colour an item has in the focus's layout: the standard grey
    // without a focus, white 0.6 for items without a segment of their own.
    QColor color(const FileNode* node);
    static QColor standardGray();
    static QColor noSegmentColor();

    // The side-panel tabs offered now, in PanelTab order.
    QList<PanelTab> panelTabs() const;

    // Stops any scan, clears the results, rereads the volumes and shows the
    // start screen.
    void backToStart();

private:
    struct LayoutCacheEntry {
        const FileNode* focus = nullptr;
        int64_t version = 0;
        std::shared_ptr<const SunburstLayout> layout;
    };
    static void searchTextWritten(StateNotifier& owner, const QString& text);
    void scheduleSearch();
    void clearResultsCaches();

    std::optional<LayoutCacheEntry> m_layoutCache;
    std::shared_ptr<std::atomic_bool> m_searchCancel;  // the scheduled or running search
    int m_searchWalks = 0;
    // Application shell
public:
    // Unmounts and ejects a volume in the background; see AppStateShell.cpp.
    void eject(const VolumeInfo& volume);
};

}  // namespace korvane
