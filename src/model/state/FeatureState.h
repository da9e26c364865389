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
// side-panel tab, and whether it works on a path now.
//
// Threads: main thread only, like the AppState that owns it.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace korvane {

class AppState;
class FeatureContext;
class FileNode;
class StateNotifier;
enum class PanelTab;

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

protected:
    FeatureContext& context() const { return m_context; }
    // The owner the part's StateValues tell their changes through.
    StateNotifier* notifier() const { return m_notifier; }
    // The whole state: only for the cleaning flow until it has its own part
    // (starting a clean, writing the history, changing the tree's sizes).
    AppState& hub() const;

private:
    FeatureContext& m_context;
    StateNotifier* m_notifier;
};

}  // namespace korvane
