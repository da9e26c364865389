// The person's rules as they change the Clean Up list (keep an item, add or
// remove a rule, read a sentence as a rule) and "What is this?".
#include "model/advisor/AdvisorState.h"

#include "model/advisor/AdvisorRules.h"
#include "model/advisor/ItemExplainer.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateServices.h"

namespace korvane {

void AdvisorState::keep(FileNode* node, const QString& title)
{
    if (!node)
        return;
    const auto rule = AdvisorRules::keepRuleFor(userRules(), node->path(), node->mtime, title);
    if (!rule)
        return;
    ++m_animatedRuleChanges;
    std::vector<UserRule> rules = userRules();
    rules.push_back(*rule);
    userRules.set(rules);
    recompute(false);
    // The chart marks the node as kept even when it has no entry.
    QHash<FileNode*, Verdict> flags = flagged();
    flags.insert(node, Verdict::Keep);
    flagged.set(flags);
    dropKeptFromLists();
}

void AdvisorState::keep(const Suggestion& s)
{
    if (!s.node)
        return;
    ++m_animatedRuleChanges;
    std::vector<UserRule> rules = userRules();
    rules.push_back(UserRule::keep(s.node->path(), AdvisorRules::keepSummary(s.title)));
    userRules.set(rules);
    recompute(false);
    dropKeptFromLists();
}

void AdvisorState::addRule(const UserRule& given)
{
    const UserRule rule = given;  // the set below may free what a caller passed
    std::vector<UserRule> rules = userRules();
    rules.push_back(rule);
    userRules.set(rules);
    if (!context().root())
        return;
    if (rule.kind == UserRule::Kind::Clean) {
        QSet<const FileNode*> listed;
        for (const Suggestion& s : std::as_const(baseSuggestions))
            listed.insert(s.node);
        QList<Suggestion> fresh;
        for (const Suggestion& s : userRuleSuggestions()) {
            if (!listed.contains(s.node)) {
                fresh.append(s);
                listed.insert(s.node);  // two clean rules naming one node give one entry
            }
        }
        QSet<const FileNode*> freshNodes;
        for (const Suggestion& s : std::as_const(fresh))
            freshNodes.insert(s.node);
        // An entry inside a new one goes; a new entry inside a listed one
        // (or another new one) is not added, as setSuggestions would drop it.
        auto insideOf = [](const FileNode* node, const QSet<const FileNode*>& folders) {
            for (const FileNode* p = node->parent; p; p = p->parent) {
                if (folders.contains(p))
                    return true;
            }
            return false;
        };
        baseSuggestions.removeIf([&](const Suggestion& s) { return insideOf(s.node, freshNodes); });
        QSet<const FileNode*> remaining;
        for (const Suggestion& s : std::as_const(baseSuggestions)) {
            if (s.verdict != Verdict::Keep)
                remaining.insert(s.node);
        }
        for (const Suggestion& s : std::as_const(fresh)) {
            if (!insideOf(s.node, remaining) && !insideOf(s.node, freshNodes))
                baseSuggestions.append(s);
        }
    }
    recompute(false);
    // The add-rule sheet says the rule's matches will be ticked: so they
    // are, also those already listed by the built-in rules or the AI.
    if (rule.kind == UserRule::Kind::Clean) {
        QSet<const FileNode*> matched;
        for (const FileNode* node : rule.matches(context().root()))
            matched.insert(node);
        tickRuleItems(matched);
    }
}

void AdvisorState::removeRule(const UserRule& given)
{
    // A copy first: callers may pass an element of userRules(), which the
    // set below frees.
    const UserRule rule = given;
    ++m_animatedRuleChanges;
    std::vector<UserRule> rules = userRules();
    std::erase_if(rules, [&](const UserRule& r) { return r.id == rule.id; });
    userRules.set(rules);
    if (rule.kind == UserRule::Kind::Clean && context().root()) {
        // The remaining rules' entries stay as they are (same ids, same
        // ticks); only entries no remaining rule makes go, and a remaining
        // rule's node that has no entry yet gets one.
        QSet<const FileNode*> stillMade;
        QList<Suggestion> made = userRuleSuggestions();
        for (const Suggestion& s : std::as_const(made))
            stillMade.insert(s.node);
        baseSuggestions.removeIf([&](const Suggestion& s) {
            return s.source == Suggestion::Source::User && !stillMade.contains(s.node);
        });
        QSet<const FileNode*> listed;
        for (const Suggestion& s : std::as_const(baseSuggestions))
            listed.insert(s.node);
        for (const Suggestion& s : std::as_const(made)) {
            bool nested = false;
            for (const FileNode* p = s.node->parent; p && !nested; p = p->parent)
                nested = listed.contains(p);
            if (!listed.contains(s.node) && !nested) {
                baseSuggestions.append(s);
                listed.insert(s.node);
            }
        }
    }
    recompute(false);
}

QFuture<ParsedRule> AdvisorState::parseRule(const QString& sentence) const
{
    return AdvisorRules::parseRule(sentence, context().services().makeBackend);
}

void AdvisorState::explain(const FileNode* node, bool force)
{
    if (node)
        m_explainer->explain(node, force);
}

std::optional<ExplainState> AdvisorState::explanation(const FileNode* node) const
{
    return node ? m_explainer->explanation(node) : std::nullopt;
}

}  // namespace korvane
