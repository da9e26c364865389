/*
 * Serves a flat list of items to a view and turns each new list into row removals, insertions and
 * updates. New contents come in through setItems, which matches rows by id and compares stamps to
 * see which of the kept rows look different. m_items and m_stamps run side by side, so a row added
 * to or taken from one needs the same step in the other before the end call of that change.
 */
#include "views/insights/BigListModel.h"

#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"

#include <QSet>

namespace korvane {

BigListModel::BigListModel(QObject* parent) : QAbstractListModel(parent) {}

int BigListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent must answer 0, or a view could take the rows for
    // branches of a tree.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant BigListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const BigItem& b = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // An item without a node reads as an empty name and a size of 0.
        return (b.node ? b.node->name() : QString()) + QStringLiteral(", ") + Fmt::bytes(b.node ? b.node->size : 0);
    case Qt::AccessibleDescriptionRole:
        return BigItem::label(b.kind) + QStringLiteral(" \u00B7 ") + b.ageText();
    default:
        return {};
    }
}

Qt::ItemFlags BigListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int BigListModel::rowOf(const QUuid& id) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id == id)
            return i;
    }
    return -1;
}

size_t BigListModel::stamp(const BigItem& b)
{
    const FileNode* node = b.node;
    // A field that a row paints belongs in here, or its change goes by without dataChanged. The
    // node's address counts too, so the same file under a new node is told as changed. An unset
    // uploaded is hashed as -1.
    return qHashMulti(0, quintptr(node), node ? node->size : 0, node ? node->name() : QString(), int(b.kind),
                      b.lastUsed.toSecsSinceEpoch(), b.lastUsedIsOpened, b.cloud.value_or(QString()),
                      b.leftoverReason.value_or(QString()), b.uploaded ? int(*b.uploaded) : -1);
}

// Walks the rows shown and the rows wanted together: a row wanted at this
// place stays (told when its look changed), runs of rows no longer wanted
// (or wanted elsewhere) leave, runs of new ones arrive: one signal per run.
bool BigListModel::setItems(const QList<BigItem>& wanted)
{
    QSet<QUuid> wantedIds;
    wantedIds.reserve(wanted.size());
    for (const BigItem& b : wanted)
        wantedIds.insert(b.id);
    QSet<QUuid> shownIds;
    shownIds.reserve(m_items.size());
    for (const BigItem& b : std::as_const(m_items))
        shownIds.insert(b.id);

    bool looksChanged = false;
    int i = 0;
    int j = 0;
    while (j < wanted.size()) {
        if (i < m_items.size() && m_items.at(i).id == wanted.at(j).id) {
            const size_t st = stamp(wanted.at(j));
            // The item is replaced even when the stamps agree, since fields outside the stamp may
            // differ.
            m_items[i] = wanted.at(j);
            if (st != m_stamps.at(i)) {
                m_stamps[i] = st;
                Q_EMIT dataChanged(index(i), index(i));
                looksChanged = true;
            }
            ++i;
            ++j;
            continue;
        }
        // With A B C D shown and A D C wanted, B leaves as unwanted, C leaves because D is already
        // shown further down, D then matches, and C comes back as an insert at the end.
        if (i < m_items.size() && (!wantedIds.contains(m_items.at(i).id) || shownIds.contains(wanted.at(j).id))) {
            int end = i + 1;
            while (end < m_items.size() && !wantedIds.contains(m_items.at(end).id))
                ++end;
            beginRemoveRows({}, i, end - 1);
            // Forgetting these ids lets a row that moved count as new once its wanted place is
            // reached; otherwise rows that should stay would be removed there.
            for (int k = i; k < end; ++k)
                shownIds.remove(m_items.at(k).id);
            m_items.remove(i, end - i);
            m_stamps.remove(i, end - i);
            endRemoveRows();
            looksChanged = true;  // the rows below moved up
            continue;
        }
        int end = j + 1;
        while (end < wanted.size() && !shownIds.contains(wanted.at(end).id))
            ++end;
        // Qt takes the last row as inclusive: three new rows at i = 2 are told as rows 2 to 4.
        beginInsertRows({}, i, i + (end - j) - 1);
        for (int k = j; k < end; ++k) {
            m_items.insert(i + (k - j), wanted.at(k));
            m_stamps.insert(i + (k - j), stamp(wanted.at(k)));
            shownIds.insert(wanted.at(k).id);
        }
        endInsertRows();
        i += end - j;
        j = end;
        looksChanged = true;
    }
    // What remains lies past the last wanted row. An empty wanted list skips the loop, so all rows
    // leave here in one signal.
    if (i < m_items.size()) {
        beginRemoveRows({}, i, int(m_items.size()) - 1);
        m_items.remove(i, m_items.size() - i);
        m_stamps.remove(i, m_stamps.size() - i);
        endRemoveRows();
        looksChanged = true;  // the last row's bottom margin moved
    }
    return looksChanged;
}

}  // namespace korvane
