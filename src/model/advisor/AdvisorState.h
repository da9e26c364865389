#pragma once
// The advisor's part of the application state: the Clean Up list (the
// suggestions, the ones the person keeps, the ticked ones and the verdict of
// each listed node), the AI advisor's run and its summary, and the item
// explanations. The list is rebuilt from the scan's suggestions (plain
// bookkeeping no view reads) whenever they change.
#include "model/cleanup/Suggestion.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"
#include "model/state/StateTypes.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace korvane {

class AdvisorState : public FeatureState {
public:
    explicit AdvisorState(AppState& app);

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

    // ---- Bookkeeping no view reads (not observed) ----
    QList<Suggestion> baseSuggestions;
    QFuture<void> aiTask;

    // Installs a new suggestion list: the person's rule suggestions first,
    // sorted by size (stable), with same-node and nested duplicates dropped.
    void setSuggestions(const QList<Suggestion>& list);
    // Rebuilds the Clean Up list from baseSuggestions.
    void recompute(bool resetSelection);
    // Drops the suggestions a stopped add-on made and rebuilds the list.
    void removeAddonSuggestions(const QString& addonID);
    void runAdvisor();
    // The bytes the Clean Up list could win back.
    int64_t cleanUpPotential() const;

    void reset() override;
    void forget(const Covered& covered) override;
    void heldNodes(QList<FileNode*>& out) const override;
    int64_t potential(PanelTab tab) const override;
};

}  // namespace korvane
