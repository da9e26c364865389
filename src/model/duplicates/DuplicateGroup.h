#pragma once
// A set of byte-identical files (or, on a cloud drive, look-alikes of equal
// size and extension until they are compared): the members, the copy to keep,
// the bytes the other copies give back, whether they can be merged into
// clones, and each member's modification time as the scan recorded it (the
// merge checks the file against it). Made only by DuplicateSearch::makeGroup;
// afterwards only keeperIndex changes. A plain value, any thread; the tree
// handle keeps the nodes readable after they leave the tree.
#include "model/scan/ScanTree.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace korvane {

struct DuplicateGroup {
    QUuid id = QUuid::createUuid();
    int64_t size = 0;  // scan size of the first file
    QList<FileNode*> files;
    int keeperIndex = 0;
    int64_t reclaimable = 0;
    // Not a cloud group, every member on one mount, and that mount's file
    // system can clone.
    bool canMerge = false;
    // Every member lies on one mount (tells "different drives" apart from "a
    // file system that can't share storage" when canMerge is false).
    bool oneDrive = false;
    QHash<const FileNode*, double> mtimes;
    bool verified = false;
    TreeHandle tree;

    FileNode* keeper() const
    {
        return keeperIndex >= 0 && keeperIndex < files.size() ? files.at(keeperIndex) : nullptr;
    }
    // The members other than the keeper, in files order.
    QList<FileNode*> extras() const
    {
        QList<FileNode*> out;
        for (int i = 0; i < files.size(); ++i) {
            if (i != keeperIndex)
                out.append(files.at(i));
        }
        return out;
    }
    // Every field: a changed keeper is a change the views must see.
    bool operator==(const DuplicateGroup&) const = default;
};

}  // namespace korvane
