// The Clean Up list: its rebuild from the base list and the keep rules, the
// default ticks, the verdict flags and the look-ups other screens use. The
// run and the rule operations live in AdvisorStateRun.cpp and
// AdvisorStateRules.cpp.
#include "model/advisor/AdvisorState.h"

#include "model/advisor/AdvisorRun.h"
#include "model/advisor/ItemExplainer.h"
#include "model/cleanup/Cleaner.h"
#include "model/cloud/CloudState.h"
#include "model/cloud/CloudSync.h"
#include "model/duplicates/DuplicateTypes.h"
#include "model/insights/MailAccounts.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateServices.h"

#include <algorithm>

namespace korvane {

namespace {
// Strictly inside: the walk starts at the parent, so a node is not inside itself. A null node or a
// null folder gives false.
bool advisorInside(const FileNode* node, const FileNode* folder)
{
    for (const FileNode* p = node ? node->parent : nullptr; p; p = p->parent) {
        if (p == folder)
            return true;
    }
    return false;
}

// What the AI is told around one item: the scanned cloud drive, and what the
// Mail and cloud areas know about the item's place.
ItemExplainer::Context explainContext(const CloudState& cloud, const FileNode* node)
{
    ItemExplainer::Context c;
    c.cloudDrive = cloudDriveParagraph(cloud);
    // The Mail and cloud notes are looked up by path, so a missing or synthetic node gets the
    // drive paragraph alone.
    if (node && !node->isSynthetic()) {
        const QString path = node->path();
        c.notes.mail = MailAccounts::context(path);
        c.notes.cloud = CloudSync::context(path);
    }
    return c;
}
}  // namespace

std::optional<QString> cloudDriveParagraph(const CloudState& cloud)
{
    const auto& drive = cloud.cloudDrive();
    return drive ? std::optional<QString>(drive->aiContext()) : std::nullopt;
}

AdvisorState::AdvisorState(FeatureContext& context, CloudState& cloud) : FeatureState(context), m_cloud(cloud)
{
    FeatureContext* c = &context;
    CloudState* drives = &cloud;
    // Both callbacks keep plain pointers and run later, when an explanation is requested, so the
    // context and the cloud state must outlive the explainer.
    m_explainer = new ItemExplainer(
        [c]() -> std::unique_ptr<AIBackend> { return c->services().makeBackend(); },
        [drives](const FileNode* node) { return explainContext(*drives, node); }, notifier());
    // Copies the explainer's results into the observed value, which is what views follow.
    QObject::connect(m_explainer, &ItemExplainer::changed, notifier(),
                     [this] { explanations.set(m_explainer->explanations()); });
}

// Static because the stored value's hook receives just the owner and the new rules; the services
// are found through the owner.
void AdvisorState::persistUserRules(StateNotifier& owner, const std::vector<UserRule>& v)
{
    FeatureContext::of(owner).services().saveUserRules(v);
}

std::optional<UserRule> AdvisorState::keepRuleFor(const FileNode* node) const
{
    if (!node)
        return std::nullopt;
    const QString path = node->path();
    for (const UserRule& rule : userRules()) {
        if (rule.kind == UserRule::Kind::Keep && rule.covers(path, node->mtime))
            return rule;
    }
    return std::nullopt;
}

AdvisorState::~AdvisorState()
{
    // A run still under way must not report into a state that is being destroyed.
    cancelRun();
}

std::vector<UserRule> AdvisorState::keepRules() const
{
    std::vector<UserRule> keeps;
    for (const UserRule& r : userRules()) {
        if (r.kind == UserRule::Kind::Keep)
            keeps.push_back(r);
    }
    return keeps;
}

bool AdvisorState::coveredByKeep(const std::vector<UserRule>& keeps, const FileNode* node) const
{
    // With no keep rules the path is not even asked for, which matters because recompute() calls
    // this for each base entry.
    if (keeps.empty() || !node)
        return false;
    const QString path = node->path();
    return std::any_of(keeps.begin(), keeps.end(), [&](const UserRule& r) { return r.covers(path, node->mtime); });
}

bool AdvisorState::canClean(const Suggestion& s) const
{
    // The verdict alone does not decide: the services may still reduce an entry's action to none,
    // and then it can be neither ticked by default nor cleaned.
    return s.verdict != Verdict::Keep && context().services().effectiveAction(s) != CleanAction::None;
}

void AdvisorState::recompute(bool resetSelection)
{
    // Splits baseSuggestions without changing it, so an entry hidden by a keep rule comes back
    // once that rule is gone.
    const std::vector<UserRule> keeps = keepRules();
    QList<Suggestion> shown;
    QList<Suggestion> keptList;
    for (const Suggestion& s : std::as_const(baseSuggestions)) {
        if (coveredByKeep(keeps, s.node))
            keptList.append(s);
        else
            shown.append(s);
    }
    // Has to be read before suggestions is set below; afterwards the previous list is lost and no
    // entry would count as new.
    QSet<QUuid> oldIds;
    for (const Suggestion& s : suggestions())
        oldIds.insert(s.id);

    // Safe first, then caution, then keep; largest first within a verdict.
    std::stable_sort(shown.begin(), shown.end(), [](const Suggestion& a, const Suggestion& b) {
        // Relies on the numeric order of the Verdict values, so reordering that enum would reorder
        // the list.
        if (a.verdict != b.verdict)
            return int(a.verdict) < int(b.verdict);
        return a.node->size > b.node->size;
    });
    std::stable_sort(keptList.begin(), keptList.end(),
                     [](const Suggestion& a, const Suggestion& b) { return a.node->size > b.node->size; });
    suggestions.set(shown);
    kept.set(keptList);

    QSet<QUuid> defaults;
    QSet<QUuid> newIds;
    for (const Suggestion& s : shown) {
        newIds.insert(s.id);
        // Entries from the person's own rules are ticked by default whatever their verdict, as
        // long as they can be cleaned.
        if (canClean(s) && (s.verdict == Verdict::Safe || s.source == Suggestion::Source::User))
            defaults.insert(s.id);
    }
    QSet<QUuid> chosen;
    if (resetSelection) {
        chosen = defaults;
    } else {
        // Suppose A and B were listed with only A ticked, and the new list holds B and a safe,
        // cleanable C. A's tick goes with its entry, B stays unticked because its id is old, and C
        // gets its default tick. An entry returning from the kept list also counts as new, since
        // oldIds covers the shown list alone.
        chosen = selected() & newIds;
        for (const QUuid& id : std::as_const(defaults)) {
            if (!oldIds.contains(id))
                chosen.insert(id);
        }
    }
    selected.set(chosen);
    // Comes last because the flags are built from the shown and kept lists just set.
    rebuildFlags();
}

void AdvisorState::rebuildFlags()
{
    QHash<FileNode*, Verdict> flags;
    for (const Suggestion& s : kept())
        flags.insert(s.node, Verdict::Keep);
    // Written after the kept entries, so if a node is in both lists the shown verdict wins.
    for (const Suggestion& s : suggestions())
        flags.insert(s.node, s.verdict);
    flagged.set(flags);
}

void AdvisorState::setSuggestions(const QList<Suggestion>& given)
{
    // The given entries first: the stable sort and the same-node check below
    // then keep a given entry over a clean rule's entry for the same item,
    // as addRule does, so a rule never replaces what the built-in rules or
    // the AI said about an item; it only ticks it (never a keep).
    QList<Suggestion> all = given;
    const QList<Suggestion> made = userRuleSuggestions();
    all.append(made);
    std::stable_sort(all.begin(), all.end(),
                     [](const Suggestion& a, const Suggestion& b) { return a.node->size > b.node->size; });
    // Node → verdict of the suggestion kept for it.
    QHash<const FileNode*, Verdict> keptFor;
    // Going from large to small, a folder bigger than an entry inside it has already been decided
    // when that entry's parents are looked up.
    QList<Suggestion> out;
    for (const Suggestion& s : all) {
        if (keptFor.contains(s.node))
            continue;
        bool covered = false;
        for (const FileNode* p = s.node->parent; p && !covered; p = p->parent) {
            const auto it = keptFor.constFind(p);
            // A kept ancestor hides an entry unless that ancestor is a keep and the entry is not.
            // Under a 10 GB keep folder, a safe 2 GB cache stays listed while a 1 GB keep entry is
            // dropped; under a safe folder both would go, as removing the folder removes them too.
            if (it != keptFor.constEnd() && !(it.value() == Verdict::Keep && s.verdict != Verdict::Keep))
                covered = true;
        }
        if (covered)
            continue;
        // Recorded only for entries that stay, so one that was dropped hides nothing by itself.
        keptFor.insert(s.node, s.verdict);
        out.append(s);
    }
    baseSuggestions = out;
    recompute(true);
    // Collected from all rule entries, including those dropped above as duplicates: matching by
    // node lets the tick land on the entry that took their place.
    QSet<const FileNode*> ruleNodes;
    for (const Suggestion& s : made)
        ruleNodes.insert(s.node);
    // Must follow recompute(true), which would otherwise reset these ticks to the defaults.
    tickRuleItems(ruleNodes);
}

void AdvisorState::tickRuleItems(const QSet<const FileNode*>& nodes)
{
    if (nodes.isEmpty())
        return;
    QSet<QUuid> chosen = selected();
    for (const Suggestion& s : suggestions()) {
        if (nodes.contains(s.node) && canClean(s))
            chosen.insert(s.id);
    }
    // Assigned only on a real difference, so nothing is set when all these entries were already
    // ticked.
    if (chosen != selected())
        selected.set(chosen);
}

QList<Suggestion> AdvisorState::userRuleSuggestions() const
{
    FileNode* root = context().root();
    // A replacement set in the services takes over completely, and is asked even when there is no
    // root, so it has to cope with null.
    if (context().services().userRuleSuggestions)
        return context().services().userRuleSuggestions(root, context().tree());
    if (!root)
        return {};
    QList<Suggestion> out;
    for (const UserRule& rule : userRules()) {
        if (rule.kind != UserRule::Kind::Clean)
            continue;
        std::vector<FileNode*> nodes = rule.matches(root);
        // The cap applies before blocked places are skipped: of 230 matches the first 200 are
        // looked at, and if 12 of those are blocked the rule yields 188 entries.
        if (nodes.size() > 200)
            nodes.resize(200);
        for (FileNode* node : nodes) {
            if (Cleaner::blockedReason(node->path(), true))
                continue;
            Suggestion s;
            // A fresh id on each call, so ticks, which are stored by id, do not carry over from an
            // earlier call's entries.
            s.id = QUuid::createUuid();
            s.node = node;
            s.tree = context().tree();
            s.verdict = Verdict::Safe;
            s.title = node->name();
            s.reason = QStringLiteral("Your rule: ") + rule.summary;
            s.action = CleanAction::Trash;
            s.source = Suggestion::Source::User;
            out.append(s);
        }
    }
    return out;
}

QList<Suggestion> AdvisorState::selectedSuggestions() const
{
    QList<Suggestion> out;
    const QSet<QUuid>& chosen = selected();
    for (const Suggestion& s : suggestions()) {
        // The tick is not enough: whether an entry can be cleaned is checked again at the time of
        // asking.
        if (chosen.contains(s.id) && canClean(s))
            out.append(s);
    }
    return out;
}

std::optional<Suggestion> AdvisorState::suggestion(const FileNode* node) const
{
    for (const Suggestion& s : suggestions()) {
        if (s.node == node)
            return s;
    }
    for (const Suggestion& s : kept()) {
        if (s.node == node)
            return s;
    }
    return std::nullopt;
}

std::optional<Suggestion> AdvisorState::cleanUpItem(const FileNode* node) const
{
    if (!node)
        return std::nullopt;
    std::optional<Suggestion> inside;
    for (const Suggestion& s : suggestions()) {
        if (!canClean(s))
            continue;
        // An entry that covers the node ends the search at once, even if a smaller one inside it
        // was noted earlier. Entries inside are only remembered, since a covering one may still
        // follow.
        if (s.node == node || advisorInside(node, s.node))
            return s;
        // A strict comparison, so of two equally large entries the one listed first stays.
        if (advisorInside(s.node, node) && (!inside || s.node->size > inside->node->size))
            inside = s;
    }
    return inside;
}

QList<Suggestion> AdvisorState::cleanUpItems(const FileNode* folder) const
{
    QList<Suggestion> out;
    for (const Suggestion& s : suggestions()) {
        if (canClean(s) && advisorInside(s.node, folder))
            out.append(s);
    }
    return out;
}

void AdvisorState::showInCleanUp(const Suggestion& s)
{
    context().showPanelTab(PanelTab::Cleanup);
    context().focusListEntry(s.id);
    context().reveal(s.node);
}

void AdvisorState::removeAddonSuggestions(const QString& addonID)
{
    // Removed from the base list, because removing it from the shown list alone would let the next
    // recompute() bring it back.
    baseSuggestions.removeIf([&](const Suggestion& s) { return s.addonID && *s.addonID == addonID; });
    recompute(false);
}

void AdvisorState::dropKeptFromLists()
{
    const std::vector<UserRule> keeps = keepRules();
    // No keep rules means nothing to take off, so the other lists are left alone.
    if (keeps.empty())
        return;
    if (dropKeptElsewhere)
        dropKeptElsewhere(keeps);
}

void AdvisorState::scanPublished(const ScanEnd& end)
{
    setSuggestions(end.suggested);
}

void AdvisorState::aiCanReview()
{
    runAdvisor();  // nothing while a run is under way
}

// Counts shown entries whether or not they are ticked, and nested ones in full.
int64_t AdvisorState::safelyFreeable() const
{
    int64_t safe = 0;
    for (const Suggestion& s : suggestions()) {
        if (s.verdict == Verdict::Safe && context().services().effectiveAction(s) != CleanAction::None)
            safe += s.node->size;
    }
    return safe;
}

int64_t AdvisorState::cleanUpPotential() const
{
    int64_t sum = 0;
    for (const Suggestion& s : suggestions()) {
        // Nested suggestions each count their full size, as listed.
        if (canClean(s))
            sum += s.node->size;
    }
    return sum;
}

int64_t AdvisorState::potential(PanelTab tab) const
{
    // This part contributes to the Clean Up tab only; other tabs get 0 from here.
    return tab == PanelTab::Cleanup ? cleanUpPotential() : 0;
}

void AdvisorState::reset()
{
    // Stopped first, so that no late answer fills the lists again after they are cleared. The
    // person's rules are not part of the reset and stay as they are.
    cancelRun();
    suggestions.set({});
    baseSuggestions.clear();
    kept.set({});
    selected.set({});
    flagged.set({});
    aiError.set(std::nullopt);
    aiSummary.set(std::nullopt);
    aiDidRun.set(false);
    aiRunning.set(false);
    aiCandidateCount.set(0);
    aiRemembered.set(0);
    // The explainer holds its own results and has to be emptied as well, or its next change would
    // publish the old ones again.
    m_explainer->reset();
    explanations.set({});
}

void AdvisorState::forget(const Covered& covered)
{
    QList<Suggestion> base;
    for (const Suggestion& s : std::as_const(baseSuggestions)) {
        if (!covered(s.node))
            base.append(s);
    }
    // The recompute that follows takes the forgotten nodes out of the shown and kept lists, the
    // ticks and the flags as well; the ticks of the remaining entries survive.
    baseSuggestions = base;
    recompute(false);
}

void AdvisorState::heldNodes(QList<FileNode*>& out) const
{
    // The base list is enough, because recompute() builds both the shown and the kept list from
    // it.
    for (const Suggestion& s : baseSuggestions)
        out.append(s.node);
}

}  // namespace korvane
