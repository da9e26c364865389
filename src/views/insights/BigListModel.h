#pragma once
// The rows of the "Worth a Look" list for an item view: the items of the
// chosen filter, in order. A change is told as the rows that left, arrived
// or changed (never a reset), so the view keeps its place and lays out
// again from kept heights; a tick changes no row. Main thread only.
#include "model/insights/BigItem.h"

#include <QAbstractListModel>
#include <QList>

namespace korvane {

class BigListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit BigListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Shows `items`: true when a row's look changed (its height may have).
    bool setItems(const QList<BigItem>& items);
    const BigItem& item(int row) const { return m_items.at(row); }
    const QList<BigItem>& items() const { return m_items; }
    int rowOf(const QUuid& id) const;

    // What a row shows of its item: equal stamps, equal rows.
    static size_t stamp(const BigItem& item);

private:
    QList<BigItem> m_items;
    QList<size_t> m_stamps;  // beside m_items
};

}  // namespace korvane
