#pragma once
// The advisor's part of the application state: the Clean Up list (the
// suggestions, the ones the person keeps, the ticked ones and the verdict of
// each listed node), the AI advisor's run and its summary, the person's
// rules (stored through the services at every change) and how they shape the
// list, and the item explanations. The list is
// rebuilt from the scan's suggestions (plain bookkeeping no view reads)
// whenever they or the rules change.
//
// Main thread only. The AI is reached through StateServices::makeBackend,
// made anew for every request.
#include "model/cleanup/Suggestion.h"
#include "model/cleanup/UserRule.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"
#include "model/state/StateTypes.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace korvane {

class AdvisorRun;
class ItemExplainer;
struct AdvisorRunInputs;

class CloudState;

// The scanned cloud drive's paragraph that starts every AI prompt about its
// scan; none for a disk or folder scan.
std::optional<QString> cloudDriveParagraph(const CloudState& cloud);

class AdvisorState : public FeatureState {
public:
    AdvisorState(FeatureContext& context, CloudState& cloud);
    ~AdvisorState() override;
    // Takes what these keep rules cover off the lists other parts hold (the
    // big files, the media to shrink, the folders to compress). Those parts
    // need the advisor's rules, so they are made after it: the state sets
    // this once, in its constructor.
    std::function<void(const std::vector<UserRule>& keeps)> dropKeptElsewhere;
    // Told when an advisor run ends (its error, if any); the state's report
    // run listens. Set once by the state.
    std::function<void(const std::optional<QString>& error)> onRunFinished;

    StateValue<QList<Suggestion>> kept{notifier(), "kept"};
    StateValue<QSet<QUuid>> selected{notifier(), "selected"};
    StateValue<QList<Suggestion>> suggestions{notifier(), "suggestions"};
    StateValue<bool> aiRunning{notifier(), "aiRunning", false};
    StateValue<std::optional<QString>> aiError{notifier(), "aiError"};
    StateValue<std::optional<QString>> aiSummary{notifier(), "aiSummary"};
    StateValue<int> aiCandidateCount{notifier(), "aiCandidateCount", 0};
    StateValue<int> aiRemembered{notifier(), "aiRemembered", 0};
    StateValue<bool> aiDidRun{notifier(), "aiDidRun", false};
    StateValue<QHash<FileNode*, Verdict>> flagged{notifier(), "flagged"};
    StateValue<QHash<QString, ExplainState>> explanations{notifier(), "explanations"};
    // The person's rules (keep and clean), stored at every assignment.
    StateValue<std::vector<UserRule>> userRules{notifier(), "userRules", {}, &persistUserRules};

    // ---- Bookkeeping no view reads (not observed) ----
    QList<Suggestion> baseSuggestions;

    // ---- The list ----
    // Installs a new suggestion list: the given entries, then the person's
    // clean-rule suggestions, sorted by size (stable), with same-node (the
    // earlier entry stays) and nested duplicates dropped; the selection
    // starts at its defaults.
    void setSuggestions(const QList<Suggestion>& list);
    // Rebuilds the shown and kept lists, the selection and the flags from
    // baseSuggestions and the keep rules. Without a reset, ticks of entries
    // that stay survive and entries new to the list get their default.
    void recompute(bool resetSelection);
    void rebuildFlags();
    // What the person's clean rules suggest in the current tree (at most 200
    // per rule, blocked places left out).
    QList<Suggestion> userRuleSuggestions() const;
    // Ticks the shown, cleanable entries of these nodes: what a clean rule
    // matches is ticked, also where the built-in rules or the AI had their
    // own entry for it ("Your call"); a keep verdict is never ticked.
    void tickRuleItems(const QSet<const FileNode*>& nodes);
    // Ticked entries that can be cleaned, in list order.
    QList<Suggestion> selectedSuggestions() const;
    // The shown entry for a node, else its kept entry.
    std::optional<Suggestion> suggestion(const FileNode* node) const;
    // The cleanable entry removing this node or a folder around it, else the
    // largest cleanable entry inside it.
    std::optional<Suggestion> cleanUpItem(const FileNode* node) const;
    // The cleanable entries strictly inside a folder, in list order.
    QList<Suggestion> cleanUpItems(const FileNode* folder) const;
    void showInCleanUp(const Suggestion& s);
    void removeAddonSuggestions(const QString& addonID);
    // Takes what keep rules cover out of the big-file, shrink and compress lists.
    void dropKeptFromLists();
    // Whether the shown list's entry can be cleaned (the cleaner's rules).
    bool canClean(const Suggestion& s) const;
    // The bytes the Clean Up list could win back.
    int64_t cleanUpPotential() const;

    // ---- The AI advisor ----
    void runAdvisor();
    // Merges the run's answers (already joined with the built-in entries)
    // into the list; entries for nodes the merge says nothing about (a
    // removed Mail account's folder, an add-on's finds) stay. With
    // keepChoices the person's ticks of entries whose verdict did not change
    // are kept.
    void showAIResults(const QList<Suggestion>& list, bool keepChoices);
    // The run under way, if any (tests watch it).
    AdvisorRun* run() const;
    // Tests change a run's inputs here (candidate search, answer store,
    // clock) before it starts; unset in the application.
    std::function<void(AdvisorRunInputs&)> prepareRun;

    // ---- Rules ----
    // Adds a keep rule for the node unless one covers it already.
    void keep(FileNode* node, const QString& title);
    // "Always keep" on a shown entry.
    void keep(const Suggestion& s);
    void addRule(const UserRule& rule);
    void removeRule(const UserRule& rule);
    // The first keep rule covering the node, if any.
    std::optional<UserRule> keepRuleFor(const FileNode* node) const;
    // The AI's reading of a sentence as a rule; changes nothing. Fails
    // without sending when no AI connection can be made.
    QFuture<ParsedRule> parseRule(const QString& sentence) const;
    // Rule changes made by a button (keeping an item, removing a rule) move
    // rows between the Clean Up tab's groups with a spring: this count goes
    // up by one at each, before the lists change, so the tab animates the
    // redraw that follows. Adding a rule from a sentence does not count.
    // Not observed.
    int animatedRuleChanges() const { return m_animatedRuleChanges; }

    // ---- "What is this?" ----
    void explain(const FileNode* node, bool force = false);
    std::optional<ExplainState> explanation(const FileNode* node) const;

    void reset() override;
    void forget(const Covered& covered) override;
    void heldNodes(QList<FileNode*>& out) const override;
    int64_t potential(PanelTab tab) const override;
    // The scan's rule suggestions become the list; the AI run starts.
    void scanPublished(const ScanEnd& end) override;
    void aiCanReview() override;
    // The safe entries that can be cleaned.
    int64_t safelyFreeable() const override;

private:
    static void persistUserRules(StateNotifier& owner, const std::vector<UserRule>& v);
    std::vector<UserRule> keepRules() const;
    bool coveredByKeep(const std::vector<UserRule>& keeps, const FileNode* node) const;
    void cancelRun();

    CloudState& m_cloud;
    QPointer<AdvisorRun> m_run;
    ItemExplainer* m_explainer = nullptr;
    int m_animatedRuleChanges = 0;
};

}  // namespace korvane
