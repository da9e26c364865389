#pragma once
// What a feature part may reach of the application state: the current tree
// and its lock, the job list, the services, the notifier its properties tell
// their changes through, and the few navigation and volume calls the parts
// make. A part gets this instead of the whole AppState, so a reader sees at a
// glance what a part depends on; the parts it needs besides come in its
// constructor (see FeatureState.h).
//
// AppState owns the one implementation, as a child object of its notifier:
// a persisting setter, which is handed only the notifier, finds it with of().
//
// Threads: main thread only, like the state.
#include "model/jobs/Job.h"
#include "model/state/StateTypes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

namespace korvane {

class FileNode;
class StateNotifier;
struct TreeEffect;
struct StateServices;

class FeatureContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FeatureContext() override;

    // The context of the state whose notifier is `owner`.
    static FeatureContext& of(const StateNotifier& owner);

    // ---- The current tree ----
    virtual FileNode* root() const = 0;
    // The arena of root(); hold it to keep nodes readable. Its lock guards
    // every walk and change of the tree.
    virtual const TreeHandle& tree() const = 0;
    // Whether a node belongs to the current tree and is still linked under
    // the root (safe for nodes of older trees).
    virtual bool isInTree(const FileNode* node) const = 0;
    // The node of the current tree at an absolute path (exact bytes), or null.
    virtual FileNode* node(const QByteArray& absolutePath) const = 0;
    // Grows by one whenever the tree's shape or sizes change.
    virtual int treeVersion() const = 0;
    // Whether a job or a clean works on something at or below `path` now.
    virtual bool inUse(const QString& path) const = 0;

    // ---- The activity tray's jobs ----
    virtual const QList<Job>& jobs() const = 0;
    virtual void addJob(const Job& job) = 0;
    virtual void updateJob(const QUuid& id, const QString& status, int done) = 0;
    virtual void finishJob(const QUuid& id, const CleanResult& result, int done) = 0;
    virtual bool shouldStop(const QUuid& id) const = 0;

    // ---- Services and the notifier ----
    virtual const StateServices& services() const = 0;
    // The object every property tells its changes through; also the parent
    // of the parts' helper objects and the context of their background work.
    virtual StateNotifier& notifier() const = 0;

    // ---- Navigation and volumes ----
    virtual const QList<VolumeInfo>& volumes() const = 0;
    virtual const std::optional<VolumeInfo>& scannedVolume() const = 0;
    virtual void refreshVolumes() = 0;
    virtual PanelTab panelTab() const = 0;
    virtual void showPanelTab(PanelTab tab) = 0;
    // Brings a list entry into view in the side panel.
    virtual void focusListEntry(const QUuid& id) = 0;
    // Shows a node in the chart (its folder becomes the focus).
    virtual void reveal(FileNode* node) = 0;

    // ---- Changing the tree after the scan ----
    // Carries out a declared change (TreeEffect.h): the one way a part
    // changes the tree's sizes or children.
    virtual void apply(const TreeEffect& effect) = 0;
    // Carries out many changes as one (a run's batch of items): the tree
    // changes as each says, and every list lets go of what left in one pass.
    virtual void apply(const QList<TreeEffect>& effects) = 0;
    // Rescans a folder in place; `done` runs on the main thread once the
    // tree is updated.
    virtual void refresh(FileNode* folder, std::function<void()> done = {}) = 0;
    // Arenas of trees grafted in by the administrator scan and rescans; a
    // run keeps them while it holds their nodes.
    virtual const std::vector<TreeHandle>& graftedTrees() const = 0;

    // Adds to the bytes freed this session and in all (what a clean or a
    // job won back).
    virtual void addFreed(int64_t bytes) = 0;
    // Adds what a result freed to those totals once: a result shown again,
    // or shown after its job counted it, adds nothing.
    virtual void countFreed(const CleanResult& result) = 0;
};

}  // namespace korvane
