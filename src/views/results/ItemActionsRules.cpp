/*
 * Decides what the item buttons and the verdict popover offer and say, from plain values and
 * without touching a widget. A keep rule found by coveringKeepRule takes precedence over a
 * suggestion in the verdict, the source and the explanation alike, so callers should pass the same
 * rule to all three. preferredFor turns a suggestion into the action that mainAction starts from,
 * and None leaves that choice to the item's path.
 */
#include "views/results/ItemActionsRules.h"

#include "model/cleanup/Cleaner.h"
#include "views/style/Theme.h"

namespace korvane::ItemActionsRules {

// A concrete preferred action is returned as it is, with neither refusal asked. Only None and
// FlatpakUninstall go on to the path checks, which try the ordinary Trash first and the
// administrator's second.
std::optional<MainAction> mainAction(bool synthetic, const QString& path, CleanAction preferred,
                                     const QString& home, Refusal blocked, Refusal adminBlocked)
{
    if (synthetic)
        return std::nullopt;
    const QString dots = QStringLiteral("…");
    switch (preferred) {
    case CleanAction::Trash:
    case CleanAction::TrashContents:
        return MainAction{QStringLiteral("Move to Trash") + dots, preferred};
    case CleanAction::Simulators:
        return MainAction{QStringLiteral("Remove unused simulators") + dots, preferred};
    case CleanAction::Homebrew:
        return MainAction{QStringLiteral("Clean up Homebrew") + dots, preferred};
    case CleanAction::NpmCache:
    case CleanAction::NpxCache:
    case CleanAction::YarnCache:
        return MainAction{QStringLiteral("Clear cache") + dots, preferred};
    case CleanAction::PnpmPrune:
        return MainAction{QStringLiteral("Remove unused packages") + dots, preferred};
    case CleanAction::EmptyTrash:
        return MainAction{QStringLiteral("Empty Trash") + dots, preferred};
    case CleanAction::AdminTrash:
        return MainAction{QStringLiteral("Move to Trash (admin)") + dots, preferred};
    case CleanAction::None:
    case CleanAction::FlatpakUninstall:  // only the Apps tab uninstalls
        break;
    }
    // A refusal returns a reason, so an empty optional means the path is allowed.
    if (!blocked)
        blocked = [](const QString& p) { return Cleaner::blockedReason(p, false); };
    if (!adminBlocked)
        adminBlocked = [](const QString& p) { return Cleaner::adminBlockedReason(p); };
    // The slash keeps a folder with a similar name out: with home /home/a, the path /home/ab/x
    // does not match, and neither does /home/a itself. An empty home is ruled out first, since
    // otherwise the prefix would be a lone slash and match every absolute path.
    if (!blocked(path) && !home.isEmpty() && path.startsWith(home + QLatin1Char('/')))
        return MainAction{QStringLiteral("Move to Trash") + dots, CleanAction::Trash};
    // Reached for paths outside home and for those the ordinary check refused. If this check
    // refuses too, the item gets no main button.
    if (!adminBlocked(path))
        return MainAction{QStringLiteral("Move to Trash (admin)") + dots, CleanAction::AdminTrash};
    return std::nullopt;
}

// Returns a copy, so the result stays valid when the rule list changes afterwards.
std::optional<UserRule> coveringKeepRule(const std::vector<UserRule>& rules, const QString& path, double mtime)
{
    for (const UserRule& rule : rules)
        if (rule.kind == UserRule::Kind::Keep && rule.covers(path, mtime))
            return rule;
    return std::nullopt;
}

// The keep rule comes first, then the suggestion's verdict, then the flagged one. With none of
// them the answer is Caution, which leaves the decision to the person.
Verdict shownVerdict(bool keepRule, const std::optional<Suggestion>& suggestion, std::optional<Verdict> flagged)
{
    if (keepRule)
        return Verdict::Keep;
    if (suggestion)
        return suggestion->verdict;
    return flagged.value_or(Verdict::Caution);
}

QString source(const std::optional<Suggestion>& suggestion, const std::optional<UserRule>& keepRule)
{
    if (keepRule)
        return QStringLiteral("Your choice");
    if (!suggestion)
        return QString();
    switch (suggestion->source) {
    case Suggestion::Source::Rule: return QStringLiteral("Korvane's built-in knowledge");
    case Suggestion::Source::Ai: return QStringLiteral("AI's advice");
    case Suggestion::Source::User: return QStringLiteral("Your rule");
    case Suggestion::Source::Addon: return QStringLiteral("From an add-on");
    }
    return QString();
}

Explanation explanation(const std::optional<Suggestion>& suggestion, const std::optional<UserRule>& keepRule)
{
    if (keepRule) {
        // A summary that starts this way gets the fixed sentence; any other is quoted after "Your
        // rule: ". The test includes the opening curly quote, so a summary such as "Keep big
        // files" is quoted.
        if (keepRule->summary.startsWith(QStringLiteral("Keep “")))
            return {QStringLiteral("You chose to keep this."), false};
        return {QStringLiteral("Your rule: ") + keepRule->summary, false};
    }
    if (suggestion)
        return {suggestion->reason, false};
    return {QStringLiteral("No details yet."), true};
}

VerdictLook verdictLabel(Verdict v)
{
    switch (v) {
    case Verdict::Safe: return {QStringLiteral("Safe to delete"), QStringLiteral("checkmark.circle.fill"), int(Token::green)};
    case Verdict::Caution: return {QStringLiteral("Your call"), QStringLiteral("exclamationmark.circle.fill"), int(Token::orange)};
    case Verdict::Keep: return {QStringLiteral("Keep this"), QStringLiteral("hand.raised.circle.fill"), int(Token::red)};
    }
    // Reached only by a value outside the enum; the cases above handle every verdict by name.
    return {};
}

// Differs from verdictLabel in having no text and in showing Keep with another symbol in a muted
// colour instead of red.
VerdictLook verdictButtonLook(Verdict v)
{
    switch (v) {
    case Verdict::Safe: return {QString(), QStringLiteral("checkmark.circle.fill"), int(Token::green)};
    case Verdict::Caution: return {QString(), QStringLiteral("exclamationmark.circle.fill"), int(Token::orange)};
    case Verdict::Keep: return {QString(), QStringLiteral("hand.raised.fill"), int(Token::text2)};
    }
    return {};
}

CleanAction preferredFor(const std::optional<Suggestion>& suggestion)
{
    // A suggestion that can't be cleaned yields None, the same as no suggestion at all.
    if (suggestion && suggestion->canClean())
        return suggestion->effectiveAction();
    return CleanAction::None;
}

}  // namespace korvane::ItemActionsRules
