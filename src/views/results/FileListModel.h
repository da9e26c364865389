#pragma once
// The rows of the file list: the focus folder's children followed by the
// items of that folder moved to the Trash since launch, or the search hits.
// Rows only point at tree nodes; everything else is read at paint time, so
// a folder of 100,000 entries costs one pointer per row.
#include "model/state/StateTypes.h"

#include <QAbstractListModel>
#include <QList>

namespace korvane {

class FileNode;

class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { File, Removed, Search };
    enum Role { NodeRole = Qt::UserRole + 1, KindRole, PathRole };

    explicit FileListModel(QObject* parent = nullptr);

    void showFolder(FileNode* focus, const QList<RemovedItem>& removed);
    void showSearch(const QList<FileNode*>& hits);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    Kind kind(int row) const;
    FileNode* node(int row) const;
    const RemovedItem* removed(int row) const;
    int rowOf(const FileNode* node) const;
    bool searching() const { return m_search; }

private:
    FileNode* m_focus = nullptr;
    QList<FileNode*> m_nodes;  // children of the focus, or the search hits
    QList<RemovedItem> m_removed;
    bool m_search = false;
};

// The drag content of a node: its path as text and as a file URL; empty
// for a synthetic node.
QMimeData* makeNodeDrag(const FileNode* node);

}  // namespace korvane
