#pragma once
// Brings a list model's rows to a new list by key, so that the rows that
// stay keep their place in view (and the current row): the rows that left
// are removed, one range at a time from the bottom up (a merge or a clean
// takes rows out in turn), and a few rows that came back or were added are
// inserted, each in its place. Another order, or many new rows at once, is
// left to the caller, which starts the list again.
//
// Rows are keyed by their item's `id`. The model hands in its items as they
// stand (`rows`, read again after each change) and does the removing and
// inserting itself, with its begin/end calls: `remove(first, last)` rows
// first..last, `insert(i)` the new list's row i at row i. Main thread only,
// as the model is.
#include <QList>
#include <QSet>

#include <type_traits>

namespace korvane::RowDiff {

// True when the rows now follow `next` in its order; false when the model
// must start again (its rows are then those that stayed, in their order).
template <typename Item, typename Remove, typename Insert>
bool follow(const QList<Item>& rows, const QList<Item>& next, qsizetype insertAtMost, Remove remove, Insert insert)
{
    using Key = std::remove_cvref_t<decltype(next.front().id)>;
    QSet<Key> wanted;
    wanted.reserve(next.size());
    for (const Item& item : next)
        wanted.insert(item.id);
    QList<int> gone;
    for (int i = 0; i < rows.size(); ++i)
        if (!wanted.contains(rows.at(i).id))
            gone.append(i);
    for (qsizetype k = gone.size() - 1; k >= 0;) {
        const int last = gone.at(k);
        int first = last;
        while (k - 1 >= 0 && gone.at(k - 1) == first - 1)
            first = gone.at(--k);
        --k;
        remove(first, last);
    }
    // The rows left stand in `next` in its order: what is new goes in between.
    qsizetype kept = 0;
    for (const Item& item : next)
        if (kept < rows.size() && rows.at(kept).id == item.id)
            ++kept;
    if (kept == rows.size() && next.size() - kept <= insertAtMost) {
        for (int i = 0; i < next.size(); ++i) {
            if (i < rows.size() && rows.at(i).id == next.at(i).id)
                continue;
            insert(i);
        }
    }
    if (rows.size() != next.size())
        return false;
    for (int i = 0; i < next.size(); ++i)
        if (rows.at(i).id != next.at(i).id)
            return false;
    return true;
}

}  // namespace korvane::RowDiff
