#pragma once
// How the advisor's answers meet the built-in suggestions in the Clean Up
// list: the answers by node (a later answer for a node replaces the earlier
// one, first-answer order kept so the list is the same on every run), the
// list handed to the suggestion store, the settled line that tells the AI
// what the built-in rules already found, and the person's ticks kept across
// a rebuild where an entry's verdict did not change.
//
// Wiring: the advisor's state part calls list() and hands it to its
// setSuggestions, noting the ticks before and restoring them after.
#include "model/cleanup/Suggestion.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <vector>

namespace korvane::AdvisorMerge {

// The AI's suggestions, one per node.
class Answers {
public:
    void put(const Suggestion& s);
    const QList<Suggestion>& list() const { return m_list; }
    bool contains(const FileNode* node) const { return m_index.contains(node); }
    qsizetype size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }

private:
    QList<Suggestion> m_list;
    QHash<const FileNode*, qsizetype> m_index;
};

// Every answer as a list entry (an AI "keep" over a built-in cleanup keeps
// the built-in entry as "caution" under a new id), then every built-in
// suggestion whose node has no answer.
QList<Suggestion> list(const Answers& answers, const std::vector<Suggestion>& rules);

// The merged list with what it does not speak about added after it: every
// entry of the current base list whose node has no entry in `merged` — the
// scan's end and the add-ons suggest things the AI is never asked about
// (a removed Mail account's folder, an add-on's finds), and an answer must
// not make them vanish. The person's clean-rule entries are left out, as
// the suggestion store makes those anew.
QList<Suggestion> withUnasked(QList<Suggestion> merged, const QList<Suggestion>& base);

// "Already in the person's list …": the built-in cleanups under the cache
// roots; empty when there are none.
QString settledLine(const std::vector<Suggestion>& rules);

// Per node of the shown list (its first entry): the verdict and whether it
// was ticked.
struct Tick {
    Verdict verdict = Verdict::Caution;
    bool ticked = false;
};
QHash<const FileNode*, Tick> noteTicks(const QList<Suggestion>& shown, const QSet<QUuid>& selected);
// The selection after a rebuild: entries whose node kept its verdict get
// the tick they had; the others keep what `selected` gives them.
QSet<QUuid> restoreTicks(const QHash<const FileNode*, Tick>& before, const QList<Suggestion>& shown,
                         QSet<QUuid> selected);

}  // namespace korvane::AdvisorMerge
