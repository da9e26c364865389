/*
 * Keeps the flat list of entries that the view shows and turns a whole new list into the few row
 * signals that lead to it. Each entry carries a key for who it is and a set of fields for how it
 * looks: setEntries() matches rows by key and then uses sameLook() to decide whether a row that
 * stayed must be repainted. The tick-all looks and their ids live beside the entries, so ticking
 * can update a group's head without touching the list. Keys must be made before entries are handed
 * in.
 */
#include "views/advisor/CleanupListModel.h"

#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"

#include <QSet>

namespace korvane {

void CleanupEntry::makeKey()
{
    // A Safe suggestion gets "4:0:" and its id, and the same item once kept gets "5:3:" and its
    // id, so moving between groups counts as one row leaving and another arriving. Heads and folds
    // need no id: the Caution fold is "3:1".
    m_key = QString::number(int(kind)) + QLatin1Char(':') + QString::number(group);
    if (kind == Kind::Suggestion || kind == Kind::Kept)
        m_key += QLatin1Char(':') + s.id.toString(QUuid::WithoutBraces);
}

bool CleanupEntry::sameLook(const CleanupEntry& o) const
{
    // The stored sizes are compared, not the nodes' own: both entries may point at the same node,
    // whose size would then always equal itself and hide a change.
    const bool rowLook = s.node == o.s.node && size == o.size && s.title == o.s.title && s.reason == o.s.reason
                         && s.verdict == o.s.verdict;
    return gapAbove == o.gapAbove && text == o.text && cleanable == o.cleanable && lockNote == o.lockNote
           && admin == o.admin && ruleLine == o.ruleLine && open == o.open && rowLook;
}

CleanupListModel::CleanupListModel(QObject* parent) : QAbstractListModel(parent) {}

int CleanupListModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant CleanupListModel::data(const QModelIndex& index, int role) const
{
    // A view may ask with an index from before a removal, so the row is checked against the
    // present count.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const CleanupEntry& e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (e.kind) {
        case CleanupEntry::Kind::Suggestion:
        case CleanupEntry::Kind::Kept:
            return e.s.title + QStringLiteral(", ") + Fmt::bytes(e.s.node ? e.s.node->size : 0);
        case CleanupEntry::Kind::GroupHead:
            return e.group == CleanupEntry::Safe ? QStringLiteral("Safe to remove") : QStringLiteral("Your call");
        case CleanupEntry::Kind::Note:
        case CleanupEntry::Kind::Fold:
            return e.text;
        case CleanupEntry::Kind::Empty:
            return QStringLiteral("Nothing obvious to remove here.");
        case CleanupEntry::Kind::End: return {};
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        // Only suggestion rows give their reason as a description; kept rows and the rest give
        // none.
        return e.kind == CleanupEntry::Kind::Suggestion ? QVariant(e.s.reason) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags CleanupListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return Qt::NoItemFlags;
    const CleanupEntry::Kind k = m_entries.at(index.row()).kind;
    if (k == CleanupEntry::Kind::End || k == CleanupEntry::Kind::Empty)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int CleanupListModel::rowOf(const QUuid& id) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        const CleanupEntry& e = m_entries.at(i);
        // Kept rows carry an id too but are passed over, so an id found only among them gives -1.
        if (e.kind == CleanupEntry::Kind::Suggestion && e.s.id == id)
            return i;
    }
    return -1;
}

int CleanupListModel::headRow(int group) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).kind == CleanupEntry::Kind::GroupHead && m_entries.at(i).group == group)
            return i;
    }
    return -1;
}

void CleanupListModel::setSelectAll(int group, const SelectAllLook& look, QList<QUuid> ids)
{
    // Slot 1 is Caution and slot 0 is any other group, the same mapping as in selectAll() and
    // cleanableIds().
    const int at = group == CleanupEntry::Caution ? 1 : 0;
    // Compared before the new look is stored. The ids are not part of the comparison, since a
    // change in them alone alters nothing the head shows.
    const bool changed = m_looks[at].text != look.text || m_looks[at].symbol != look.symbol
                         || m_looks[at].shown != look.shown;
    m_looks[at] = look;
    m_cleanable[at] = std::move(ids);
    // The head may not be listed, for example when its group is empty; the look is still kept for
    // when it arrives.
    if (const int row = headRow(group); changed && row >= 0)
        Q_EMIT dataChanged(index(row), index(row));
}

// Walks the rows shown and the rows wanted together: a row whose key is
// wanted at this place stays (told when its look changed), rows no longer
// wanted (or wanted elsewhere) go in runs, wanted rows not shown arrive in
// runs. A run's rows leaving or arriving is one signal, so a clean's batch
// of items leaving is a few signals, not one per row of the list.
bool CleanupListModel::setEntries(QList<CleanupEntry> wanted)
{
    // Both key sets are made up front so that each test below is a lookup and not a search through
    // the list. shownKeys is kept in step with m_entries as rows go and come.
    QSet<QString> wantedKeys;
    wantedKeys.reserve(wanted.size());
    for (const CleanupEntry& e : std::as_const(wanted))
        wantedKeys.insert(e.key());
    QSet<QString> shownKeys;
    shownKeys.reserve(m_entries.size());
    for (const CleanupEntry& e : std::as_const(m_entries))
        shownKeys.insert(e.key());

    bool looksChanged = false;
    int i = 0;
    int j = 0;
    while (j < wanted.size()) {
        // Here i is the place in the rows shown and j the place in the rows wanted; everything
        // before them already agrees.
        if (i < m_entries.size() && m_entries.at(i).key() == wanted.at(j).key()) {
            if (!m_entries.at(i).sameLook(wanted.at(j))) {
                m_entries[i] = wanted.at(j);
                Q_EMIT dataChanged(index(i), index(i));
                looksChanged = true;
            } else {
                // Fields outside sameLook() may still differ, and clicks act on this copy, so it
                // is renewed without a signal.
                m_entries[i].s = wanted.at(j).s;  // the same look; the newest copy
            }
            ++i;
            ++j;
            continue;
        }
        // With A B C D shown and A D wanted, B and C go in one run. With A B shown and B A wanted,
        // A is wanted but B is already shown, so A goes, B then matches, and A arrives again after
        // it.
        if (i < m_entries.size() && (!wantedKeys.contains(m_entries.at(i).key())
                                     || shownKeys.contains(wanted.at(j).key()))) {
            // Leaves (or is wanted further on: it comes back there).
            int end = i + 1;
            while (end < m_entries.size() && !wantedKeys.contains(m_entries.at(end).key()))
                ++end;
            beginRemoveRows({}, i, end - 1);
            // Forgetting the keys makes a row that is wanted further on count as not shown, so it
            // is inserted when its place comes.
            for (int k = i; k < end; ++k)
                shownKeys.remove(m_entries.at(k).key());
            m_entries.remove(i, end - i);
            endRemoveRows();
            looksChanged = true;  // the rows below moved up
            continue;
        }
        // Arrives: the run of wanted rows not shown.
        int end = j + 1;
        // The run stops at the first wanted row already shown. With A D shown and A B C D wanted,
        // B and C arrive together as rows 1 to 2, and D then matches at row 3.
        while (end < wanted.size() && !shownKeys.contains(wanted.at(end).key()))
            ++end;
        beginInsertRows({}, i, i + (end - j) - 1);
        for (int k = j; k < end; ++k) {
            m_entries.insert(i + (k - j), wanted.at(k));
            shownKeys.insert(wanted.at(k).key());
        }
        endInsertRows();
        // Steps past the rows just inserted, which already equal the wanted ones.
        i += end - j;
        j = end;
        looksChanged = true;
    }
    // Everything wanted is in place, so whatever is left below is surplus and goes as one run. An
    // empty wanted list comes straight here.
    if (i < m_entries.size()) {
        beginRemoveRows({}, i, int(m_entries.size()) - 1);
        m_entries.remove(i, m_entries.size() - i);
        endRemoveRows();
        looksChanged = true;
    }
    return looksChanged;
}

QStringList CleanupListModel::texts() const
{
    QStringList out;
    for (const CleanupEntry& e : m_entries) {
        switch (e.kind) {
        case CleanupEntry::Kind::Note:
            out << QStringLiteral("The AI check didn't run, so this list uses Korvane's built-in knowledge only.")
                << e.text << QStringLiteral("Set up AI\u2026");
            break;
        case CleanupEntry::Kind::Empty:
            out << QStringLiteral("Nothing obvious to remove here. Click \u24D8 next to anything in the list to ask "
                                  "what it is.");
            break;
        case CleanupEntry::Kind::GroupHead: {
            const bool safe = e.group == CleanupEntry::Safe;
            out << (safe ? QStringLiteral("Safe to remove") : QStringLiteral("Your call"));
            // The tick-all text counts only while the control is shown.
            if (selectAll(e.group).shown)
                out << selectAll(e.group).text;
            out << (safe ? QStringLiteral("Your computer rebuilds these by itself.")
                         : QStringLiteral("Probably fine, but read the note first."));
            break;
        }
        case CleanupEntry::Kind::Fold: out << e.text; break;
        case CleanupEntry::Kind::Suggestion:
            out << e.s.title << Fmt::bytes(e.s.node ? e.s.node->size : 0) << e.s.reason;
            if (!e.lockNote.isEmpty())
                out << e.lockNote;
            break;
        case CleanupEntry::Kind::Kept:
            out << e.s.title;
            if (!e.ruleLine.isEmpty())
                out << e.ruleLine;
            break;
        case CleanupEntry::Kind::End: break;
        }
    }
    return out;
}

}  // namespace korvane
