/*
 * Presents either a folder's children plus its removed items or a list of search hits as one flat
 * Qt list model. showFolder() and showSearch() replace the whole content inside a model reset, and
 * the row functions split a row number into the two lists behind it. The model does not own the
 * nodes it points at, so they must outlive their rows or be replaced by another show call first.
 */
#include "views/results/FileListModel.h"

#include "model/scan/FileNode.h"

#include <QMimeData>
#include <QUrl>

namespace korvane {

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

// A null focus gives no child rows, but the removed items are still listed.
void FileListModel::showFolder(FileNode* focus, const QList<RemovedItem>& removed)
{
    beginResetModel();
    m_search = false;
    m_focus = focus;
    m_nodes.clear();
    if (focus) {
        const auto kids = focus->children();
        m_nodes.reserve(qsizetype(kids.size()));
        for (FileNode* child : kids)
            m_nodes.append(child);
    }
    m_removed = removed;
    endResetModel();
}

void FileListModel::showSearch(const QList<FileNode*>& hits)
{
    beginResetModel();
    m_search = true;
    m_focus = nullptr;
    m_nodes = hits;
    // Cleared so that search results are not followed by the removed rows of the folder shown
    // before.
    m_removed.clear();
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has to report no children under a valid index.
    return parent.isValid() ? 0 : int(m_nodes.size() + m_removed.size());
}

// Doesn't check the range: a row past the end also comes back as Removed, so pass an existing row.
FileListModel::Kind FileListModel::kind(int row) const
{
    if (row < m_nodes.size())
        return m_search ? Kind::Search : Kind::File;
    return Kind::Removed;
}

FileNode* FileListModel::node(int row) const
{
    if (row < 0)
        return nullptr;
    if (row < m_nodes.size())
        return m_nodes.at(row);
    const RemovedItem* item = removed(row);
    return item ? item->node : nullptr;
}

// With 3 nodes and 2 removed items, row 4 is removed item 1; rows 0 to 2 give a negative index and
// so null. The pointer leads into m_removed and is good until the next show call.
const RemovedItem* FileListModel::removed(int row) const
{
    const qsizetype i = row - m_nodes.size();
    return i >= 0 && i < m_removed.size() ? &m_removed.at(i) : nullptr;
}

// Compares pointers and looks through the node rows alone; a node that is not among them gives -1.
int FileListModel::rowOf(const FileNode* n) const
{
    return int(m_nodes.indexOf(const_cast<FileNode*>(n)));
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    FileNode* n = node(index.row());
    switch (role) {
    // The pointer travels as an integer, 0 when the row has no node, and the reader must cast it
    // back.
    case NodeRole: return QVariant::fromValue(quintptr(n));
    case KindRole: return int(kind(index.row()));
    case PathRole:
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return n ? (role == PathRole ? n->path() : n->name()) : QString();
    default: return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Removed rows stay enabled but can't be selected or dragged.
    if (kind(index.row()) == Kind::Removed)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList FileListModel::mimeTypes() const
{
    return {QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
}

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const
{
    // Just the first index is used, so dragging several rows carries one node.
    if (indexes.isEmpty() || kind(indexes.first().row()) == Kind::Removed)
        return new QMimeData;
    return makeNodeDrag(node(indexes.first().row()));
}

// The caller takes ownership of the returned object, which is never null.
QMimeData* makeNodeDrag(const FileNode* node)
{
    auto* mime = new QMimeData;
    if (!node || node->isSynthetic()) {
        mime->setText(QString());
        return mime;
    }
    const QString path = node->path();
    mime->setText(path);
    mime->setUrls({QUrl::fromLocalFile(path)});
    return mime;
}

}  // namespace korvane
