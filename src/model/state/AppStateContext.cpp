// The feature parts' view of the state: every call answers from AppState's
// own properties and operations, nothing of its own.
#include "model/state/AppState.h"
#include "model/state/FeatureContext.h"

namespace korvane {

// Gives feature parts a narrow interface onto the application state. A part calls
// FeatureContext::of with the notifier it holds and gets the one Context object, whose overrides
// forward straight to the AppState it refers to. It caches nothing, so each answer is the state's
// current one. The context has to exist before a part asks for it, and it must not be used after
// its AppState is gone.
FeatureContext::~FeatureContext() = default;

FeatureContext& FeatureContext::of(const StateNotifier& owner)
{
    // Found by type among the owner's direct children, so a context nested deeper in the object
    // tree is not picked up. makeContext must have run for this owner first, because the result is
    // dereferenced.
    auto* context = owner.findChild<FeatureContext*>(QString(), Qt::FindDirectChildrenOnly);
    Q_ASSERT(context);
    return *context;
}

class AppState::Context final : public FeatureContext {
public:
    explicit Context(AppState& s) : FeatureContext(&s), m_s(s) {}

    FileNode* root() const override { return m_s.root(); }
    const TreeHandle& tree() const override { return m_s.tree(); }
    bool isInTree(const FileNode* node) const override { return m_s.isInTree(node); }
    FileNode* node(const QByteArray& absolutePath) const override { return m_s.node(absolutePath); }
    int treeVersion() const override { return m_s.treeVersion(); }
    bool inUse(const QString& path) const override { return m_s.inUse(path); }

    const QList<Job>& jobs() const override { return m_s.jobs(); }
    void addJob(const Job& job) override { m_s.addJob(job); }
    void updateJob(const QUuid& id, const QString& status, int done) override { m_s.updateJob(id, status, done); }
    void finishJob(const QUuid& id, const CleanResult& result, int done) override { m_s.finishJob(id, result, done); }
    bool shouldStop(const QUuid& id) const override { return m_s.shouldStop(id); }

    const StateServices& services() const override { return m_s.services(); }
    StateNotifier& notifier() const override { return m_s; }

    const QList<VolumeInfo>& volumes() const override { return m_s.volumes(); }
    const std::optional<VolumeInfo>& scannedVolume() const override { return m_s.scannedVolume(); }
    void refreshVolumes() override { m_s.refreshVolumes(); }
    PanelTab panelTab() const override { return m_s.panelTab(); }
    void showPanelTab(PanelTab tab) override
    {
        // Sets the property only on a real change, so asking for the tab already shown does not
        // reach set at all.
        if (m_s.panelTab() != tab)
            m_s.panelTab.set(tab);
    }
    void focusListEntry(const QUuid& id) override { m_s.listFocus.set(id); }
    void reveal(FileNode* node) override { m_s.reveal(node); }

    void apply(const TreeEffect& effect) override { m_s.apply(effect); }
    void apply(const QList<TreeEffect>& effects) override { m_s.apply(effects); }
    void refresh(FileNode* folder, std::function<void()> done) override { m_s.refresh(folder, std::move(done)); }
    const std::vector<TreeHandle>& graftedTrees() const override { return m_s.graftedTrees(); }

    void addFreed(int64_t bytes) override { m_s.addFreed(bytes); }
    void countFreed(const CleanResult& result) override { m_s.countFreed(result); }

private:
    AppState& m_s;
};

FeatureContext& AppState::makeContext()
{
    // Handed back as a plain reference: the caller does not delete it. The constructor passes the
    // state to the base class as owner, and of() relies on the context being that owner's direct
    // child.
    return *new Context(*this);
}

}  // namespace korvane
