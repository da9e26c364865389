#pragma once
// The decisions of the item actions and the verdict popover, as plain
// functions tested without a window.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/cleanup/Suggestion.h"
#include "model/cleanup/UserRule.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace korvane {

class FileNode;

namespace ItemActionsRules {

struct MainAction {
    QString title;
    CleanAction action;
    bool operator==(const MainAction&) const = default;
};

using Refusal = std::function<std::optional<QString>(const QString& path)>;

// The main button of an item: title and the action it sends, or nothing.
// `blocked` is the ordinary refusal (not automatic), `adminBlocked` the
// administrator's; both default to the cleaner's when empty.
std::optional<MainAction> mainAction(bool synthetic, const QString& path, CleanAction preferred,
                                     const QString& home, Refusal blocked = {}, Refusal adminBlocked = {});

// The first keep rule, in list order, that covers the node.
std::optional<UserRule> coveringKeepRule(const std::vector<UserRule>& rules, const QString& path, double mtime);

// The verdict the popover shows.
Verdict shownVerdict(bool keepRule, const std::optional<Suggestion>& suggestion, std::optional<Verdict> flagged);
// Who judged it.
QString source(const std::optional<Suggestion>& suggestion, const std::optional<UserRule>& keepRule);

struct Explanation {
    QString text;
    bool secondary = false;  // "No details yet." is shown in the secondary style
};
Explanation explanation(const std::optional<Suggestion>& suggestion, const std::optional<UserRule>& keepRule);

struct VerdictLook {
    QString label, symbol;
    int hue;  // a Token value (kept as int so this header needs no views include)
};
VerdictLook verdictLabel(Verdict v);       // in the popover
VerdictLook verdictButtonLook(Verdict v);  // the small row symbol

// The action the popover passes on as `preferred`.
CleanAction preferredFor(const std::optional<Suggestion>& suggestion);

}  // namespace ItemActionsRules
}  // namespace korvane
