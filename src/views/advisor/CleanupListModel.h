#pragma once
// The entries of the Clean Up list, top to bottom, as one flat list for an
// item view: the AI note, the empty message, the "Safe to remove" group's
// head and rows, the "Your call" group's head, fold and rows, the folds and
// rows of what the AI recommends keeping and of what the person chose to
// keep, and the list's bottom margin. A change of the list is told as the
// entries that left, arrived or changed (never a reset), so the view keeps
// its place and lays out again from kept heights; a tick changes no entry.
// Main thread only.
#include "model/cleanup/Suggestion.h"
#include "views/shell/SelectAllToggle.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

namespace korvane {

struct CleanupEntry {
    enum class Kind { Note, Empty, GroupHead, Fold, Suggestion, Kept, End };
    enum Group { Safe = 0, Caution = 1, Keepers = 2, KeptGroup = 3, NoGroup = -1 };

    Kind kind = Kind::End;
    int group = NoGroup;
    int gapAbove = 0;      // room above the entry (the list's margin, between groups, between rows)
    QString text;          // the note's reason, the fold's label
    Suggestion s;          // the suggestion and kept rows
    bool cleanable = false;  // a suggestion row shows a tick
    QString lockNote;        // a suggestion row's warning, or empty
    bool admin = false;      // "Move to Trash with admin password…" under the note
    QString ruleLine;        // a kept row's "Your rule: …", or empty
    bool open = false;       // a fold's state
    int64_t size = 0;        // the node's size when the entry was made

    // Identity across refreshes (kind, group and suggestion), made once.
    const QString& key() const { return m_key; }
    void makeKey();
    // Whether the row shows the same as `o`.
    bool sameLook(const CleanupEntry& o) const;

private:
    QString m_key;
};

class CleanupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CleanupListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Makes the list show `entries`: rows that left are removed, new ones
    // inserted, changed ones told; the rest stays. True when a row came,
    // went or changed its look (the rows' places need laying out again).
    bool setEntries(QList<CleanupEntry> entries);
    const CleanupEntry& entry(int row) const { return m_entries.at(row); }
    const QList<CleanupEntry>& entries() const { return m_entries; }
    // The row of a suggestion (suggestion rows only), or -1.
    int rowOf(const QUuid& id) const;
    int headRow(int group) const;

    // The tick-all controls of the two groups that tick, and the ids they tick.
    const SelectAllLook& selectAll(int group) const { return m_looks.at(group == CleanupEntry::Caution ? 1 : 0); }
    const QList<QUuid>& cleanableIds(int group) const { return m_cleanable.at(group == CleanupEntry::Caution ? 1 : 0); }
    void setSelectAll(int group, const SelectAllLook& look, QList<QUuid> ids);

    // Every text the list shows, top to bottom (tests).
    QStringList texts() const;

private:
    QList<CleanupEntry> m_entries;
    std::array<SelectAllLook, 2> m_looks;
    std::array<QList<QUuid>, 2> m_cleanable;
};

}  // namespace korvane
