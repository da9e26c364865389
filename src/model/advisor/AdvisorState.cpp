// The Clean Up list's rebuild and the advisor run. The AI advisor itself
// comes with the advisor feature: until then a run that could start does
// nothing and no AI answer is ever made up.
#include "model/advisor/AdvisorState.h"

#include "model/state/AppState.h"

#include <algorithm>

namespace korvane {

AdvisorState::AdvisorState(AppState& app) : FeatureState(app) {}

void AdvisorState::runAdvisor()
{
    if (!app().root() || aiRunning())
        return;
    if (const auto unavailable = app().services().aiUnavailable()) {
        aiError.set(*unavailable);
        app().printReportIfTesting(*unavailable);
        return;
    }
    // The stand-in for the advisor: it asks nothing and says so. A report run
    // ("--print-report") must end whatever the advisor does, so it prints here
    // as it will after the real run.
    app().printReportIfTesting(QStringLiteral("the AI advisor is not part of this version, so no AI was asked"));
}

void AdvisorState::removeAddonSuggestions(const QString& addonID)
{
    if (baseSuggestions.removeIf([&](const Suggestion& s) { return s.addonID == addonID; }) > 0)
        recompute(false);
}

void AdvisorState::recompute(bool resetSelection)
{
    // Safe first, then caution, then keep; largest first within a verdict.
    QList<Suggestion> list = baseSuggestions;
    std::stable_sort(list.begin(), list.end(), [](const Suggestion& a, const Suggestion& b) {
        if (a.verdict != b.verdict)
            return int(a.verdict) < int(b.verdict);
        return a.node->size > b.node->size;
    });
    QHash<FileNode*, Verdict> flags;
    for (const Suggestion& s : list)
        flags.insert(s.node, s.verdict);
    suggestions.set(list);
    flagged.set(flags);
    if (resetSelection)
        selected.set({});
}

void AdvisorState::setSuggestions(const QList<Suggestion>& given)
{
    QList<Suggestion> all = app().services().userRuleSuggestions(app().root(), app().tree());
    all.append(given);
    std::stable_sort(all.begin(), all.end(),
                     [](const Suggestion& a, const Suggestion& b) { return a.node->size > b.node->size; });
    // Node → verdict of the suggestion kept for it.
    QHash<const FileNode*, Verdict> keptFor;
    QList<Suggestion> out;
    for (const Suggestion& s : all) {
        if (keptFor.contains(s.node))
            continue;
        bool covered = false;
        for (const FileNode* p = s.node->parent; p && !covered; p = p->parent) {
            const auto it = keptFor.constFind(p);
            if (it != keptFor.constEnd() && !(it.value() == Verdict::Keep && s.verdict != Verdict::Keep))
                covered = true;
        }
        if (covered)
            continue;
        keptFor.insert(s.node, s.verdict);
        out.append(s);
    }
    baseSuggestions = out;
    recompute(true);
}

int64_t AdvisorState::cleanUpPotential() const
{
    int64_t sum = 0;
    for (const Suggestion& s : suggestions()) {
        // Nested suggestions each count their full size, as listed.
        if (s.verdict != Verdict::Keep && app().effectiveAction(s) != CleanAction::None)
            sum += s.node->size;
    }
    return sum;
}

int64_t AdvisorState::potential(PanelTab tab) const
{
    return tab == PanelTab::Cleanup ? cleanUpPotential() : 0;
}

void AdvisorState::reset()
{
    suggestions.set({});
    baseSuggestions.clear();
    kept.set({});
    selected.set({});
    flagged.set({});
    aiError.set(std::nullopt);
    aiSummary.set(std::nullopt);
    aiDidRun.set(false);
    aiTask.cancel();
    aiRunning.set(false);
    explanations.set({});
}

void AdvisorState::forget(const Covered& covered)
{
    QList<Suggestion> base;
    for (const Suggestion& s : std::as_const(baseSuggestions)) {
        if (!covered(s.node))
            base.append(s);
    }
    baseSuggestions = base;
    recompute(false);
}

void AdvisorState::heldNodes(QList<FileNode*>& out) const
{
    for (const Suggestion& s : baseSuggestions)
        out.append(s.node);
}

}  // namespace korvane
