#pragma once
// What a change on disk does to the scanned tree, declared as data: a node
// leaves, becomes smaller (and maybe renamed), is freed, is emptied, comes
// back, a folder takes the nodes of its rescan, or a locked folder takes what
// the administrator scan read inside it. AppState::apply is the
// one place that carries an effect out on the tree (sizes and file counts
// of every ancestor follow, lists holding nodes that left let go of them);
// a cleaning step declares the effect it will have before it runs.
#include "model/scan/ScanTree.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace korvane {

struct TreeEffect {
    enum class Kind {
        Remove,   // the node leaves its parent
        Resize,   // the node changes size by `bytes` (and takes `newName`)
        Free,     // a file becomes 0 bytes; a folder is emptied
        Empty,    // the folder's children leave it
        Return,   // a removed node comes back under `parent`
        Replace,  // the folder takes the children of `fresh`, a rescan of it
        Graft,    // a locked folder takes the children the administrator scan read
                  // (`fresh`); it stays itself in every list, and the caller raises
                  // the tree version once for all the folders of that scan
        None,     // nothing in the tree changes
    };
    Kind kind = Kind::None;
    FileNode* node = nullptr;
    FileNode* parent = nullptr;         // Return
    int64_t bytes = 0;                  // Resize: the change, negative when smaller
    std::optional<QByteArray> newName;  // Resize: the node's new exact name bytes
    FileNode* fresh = nullptr;          // Replace: the rescanned folder
    TreeHandle freshTree;               // Replace: the arena of `fresh`

    static TreeEffect of(Kind kind, FileNode* node)
    {
        TreeEffect e;
        e.kind = kind;
        e.node = node;
        return e;
    }
    static TreeEffect removal(FileNode* node) { return of(Kind::Remove, node); }
    // The node becomes `saved` bytes smaller; with a name, it now stands
    // for the smaller file of that exact name.
    static TreeEffect smaller(FileNode* node, int64_t saved, std::optional<QByteArray> newName = std::nullopt)
    {
        TreeEffect e = of(Kind::Resize, node);
        e.bytes = -saved;
        e.newName = std::move(newName);
        return e;
    }
    static TreeEffect resized(FileNode* node, int64_t change)
    {
        TreeEffect e = of(Kind::Resize, node);
        e.bytes = change;
        return e;
    }
    static TreeEffect freed(FileNode* node) { return of(Kind::Free, node); }
    static TreeEffect emptied(FileNode* folder) { return of(Kind::Empty, folder); }
    static TreeEffect returned(FileNode* parent, FileNode* node)
    {
        TreeEffect e = of(Kind::Return, node);
        e.parent = parent;
        return e;
    }
    static TreeEffect replaced(FileNode* folder, FileNode* fresh, TreeHandle freshTree)
    {
        TreeEffect e = of(Kind::Replace, folder);
        e.fresh = fresh;
        e.freshTree = std::move(freshTree);
        return e;
    }
    static TreeEffect grafted(FileNode* folder, FileNode* fresh, TreeHandle freshTree)
    {
        TreeEffect e = replaced(folder, fresh, std::move(freshTree));
        e.kind = Kind::Graft;
        return e;
    }
};

}  // namespace korvane
