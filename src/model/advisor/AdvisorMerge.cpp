/*
 * Builds the suggestion list from AI answers and built-in rules, and carries the person's ticks
 * over when that list is rebuilt. Entries are matched by node pointer throughout, so the nodes
 * must outlive the answers, rules and notes that refer to them. list() weighs answers against
 * rules, and withUnasked() then appends what the result says nothing about. noteTicks() has to run
 * on the old list and restoreTicks() on the new one. settledLine() turns the same rules into a
 * sentence for the AI.
 */
#include "model/advisor/AdvisorMerge.h"

#include "model/advisor/Prompts.h"
#include "model/cleanup/CacheFolders.h"
#include "model/scan/Fmt.h"

#include <algorithm>

namespace korvane::AdvisorMerge {

// The index holds each node's position in m_list, and replacing in place keeps those positions
// valid. Putting A, B and then A again leaves the new A first and B second.
void Answers::put(const Suggestion& s)
{
    const auto it = m_index.constFind(s.node);
    if (it != m_index.constEnd()) {
        m_list[*it] = s;
        return;
    }
    m_index.insert(s.node, m_list.size());
    m_list.append(s);
}

QList<Suggestion> list(const Answers& answers, const std::vector<Suggestion>& rules)
{
    QHash<const FileNode*, const Suggestion*> ruleFor;
    for (const Suggestion& r : rules) {
        // With several rules on one node, the first is the one an answer is weighed against.
        if (!ruleFor.contains(r.node))
            ruleFor.insert(r.node, &r);
    }
    QList<Suggestion> out;
    out.reserve(answers.size() + qsizetype(rules.size()));
    for (const Suggestion& a : answers.list()) {
        const Suggestion* rule = ruleFor.value(a.node);
        if (a.verdict == Verdict::Keep && rule && rule->verdict != Verdict::Keep &&
            rule->effectiveAction() != CleanAction::None) {
            // An AI "keep" never hides a built-in cleanup; it makes it the person's call.
            Suggestion s = *rule;
            // A new id on each call means ticks can't be matched by id, which is why
            // restoreTicks() goes by node.
            s.id = QUuid::createUuid();
            s.verdict = Verdict::Caution;
            s.addonID.reset();
            out.append(s);
        } else {
            out.append(a);
        }
    }
    for (const Suggestion& r : rules) {
        if (!answers.contains(r.node))
            out.append(r);
    }
    return out;
}

QList<Suggestion> withUnasked(QList<Suggestion> merged, const QList<Suggestion>& base)
{
    QSet<const FileNode*> spoken;
    for (const Suggestion& s : std::as_const(merged))
        spoken.insert(s.node);
    for (const Suggestion& s : base) {
        // The set isn't extended in this loop, so base entries that share an unanswered node are
        // all added.
        if (s.source != Suggestion::Source::User && !spoken.contains(s.node))
            merged.append(s);
    }
    return merged;
}

QString settledLine(const std::vector<Suggestion>& rules)
{
    std::vector<const Suggestion*> settled;
    for (const Suggestion& r : rules) {
        if (r.verdict == Verdict::Keep || r.effectiveAction() == CleanAction::None)
            continue;
        const QString tilde = Fmt::tilde(r.node->path());
        const auto& roots = CacheFolders::roots();
        // The added slash keeps a root such as ~/.cache from matching ~/.cache-old; the root
        // folder itself doesn't match either.
        if (std::any_of(roots.begin(), roots.end(),
                        [&](const QString& root) { return tilde.startsWith(root + QLatin1Char('/')); }))
            settled.push_back(&r);
    }
    if (settled.empty())
        return {};
    // Equal sizes keep the order of the rules, so the same input gives the same text.
    std::stable_sort(settled.begin(), settled.end(),
                     [](const Suggestion* a, const Suggestion* b) { return a->node->size > b->node->size; });
    int64_t safe = 0, caution = 0;
    // Keep entries were skipped above, so whatever isn't Safe counts as caution: Safe 300 and 200
    // with Caution 50 give 500 and 50.
    for (const Suggestion* s : settled)
        (s->verdict == Verdict::Safe ? safe : caution) += s->node->size;
    QString line = QStringLiteral("Already in the person's list (found by built-in rules, not for you to judge): ") +
                   QString::number(settled.size()) + QStringLiteral(" app and tool caches, ") + Fmt::bytes(safe) +
                   QStringLiteral(" safe to remove");
    if (caution >= 1)
        line += QStringLiteral(", ") + Fmt::bytes(caution) + QStringLiteral(" more that need a look first");
    QStringList biggest;
    for (size_t i = 0; i < settled.size() && i < 4; ++i)
        biggest << Prompts::clean(settled[i]->title) + QLatin1Char(' ') + Fmt::bytes(settled[i]->node->size);
    return line + QStringLiteral(". Biggest: ") + biggest.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QHash<const FileNode*, Tick> noteTicks(const QList<Suggestion>& shown, const QSet<QUuid>& selected)
{
    QHash<const FileNode*, Tick> out;
    for (const Suggestion& s : shown) {
        if (!out.contains(s.node))
            out.insert(s.node, {s.verdict, selected.contains(s.id)});
    }
    return out;
}

QSet<QUuid> restoreTicks(const QHash<const FileNode*, Tick>& before, const QList<Suggestion>& shown,
                         QSet<QUuid> selected)
{
    for (const Suggestion& s : shown) {
        const auto it = before.constFind(s.node);
        // If a node went from Safe to Caution, its old tick is not carried over and `selected`
        // decides.
        if (it == before.constEnd() || it->verdict != s.verdict)
            continue;
        if (it->ticked)
            selected.insert(s.id);
        else
            selected.remove(s.id);
    }
    return selected;
}

}  // namespace korvane::AdvisorMerge
