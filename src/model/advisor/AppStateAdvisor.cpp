// The Clean Up list's rebuild and the advisor run. The AI advisor itself
// comes with the advisor feature: until then a run that could start does
// nothing and no AI answer is ever made up.
#include "model/state/AppState.h"

namespace korvane {

void AppState::runAdvisor()
{
    if (!root() || aiRunning())
        return;
    if (const auto unavailable = services().aiUnavailable()) {
        aiError.set(*unavailable);
        printReportIfTesting(*unavailable);
        return;
    }
    // The stand-in for the advisor: it asks nothing and says so. A report run
    // ("--print-report") must end whatever the advisor does, so it prints here
    // as it will after the real run.
    printReportIfTesting(QStringLiteral("the AI advisor is not part of this version, so no AI was asked"));
}

void AppState::recompute(bool resetSelection)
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

}  // namespace korvane
