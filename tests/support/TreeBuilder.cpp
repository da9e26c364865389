/*
 * Turns relative paths into nodes of a ScanTree. dir() and file() hang nodes below root, and
 * finish() passes the whole tree to DiskScanner::finalizeNode(), so it belongs after the last
 * addition.
 */
#include "TreeBuilder.h"

#include "model/scan/DiskScanner.h"

namespace korvane::test {

TreeBuilder::TreeBuilder(const QString& rootPath) : tree(ScanTree::create())
{
    root = tree->makeNode(rootPath, 0, true, 0);
    tree->setRootPath(root, rootPath);
}

namespace {
FileNode* childNamed(const FileNode* node, const QString& name)
{
    for (FileNode* c : node->children()) {
        if (c->name() == name)
            return c;
    }
    return nullptr;
}
}  // namespace

FileNode* TreeBuilder::find(const QString& relPath) const
{
    FileNode* node = root;
    // Skipping empty parts makes "/a//b" reach the same node as "a/b".
    for (const QString& part : relPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        node = childNamed(node, part);
        if (!node)
            return nullptr;
    }
    return node;
}

FileNode* TreeBuilder::dir(const QString& relPath)
{
    FileNode* node = root;
    for (const QString& part : relPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Reusing a folder that is already there lets files added under one path share a single
        // parent.
        FileNode* next = childNamed(node, part);
        if (!next) {
            next = tree->makeNode(part, 0, true, 0);
            next->setIsPackage(DiskScanner::isPackageName(part.toStdString()));
            tree->appendChild(node, next);
        }
        node = next;
    }
    return node;
}

// Unlike dir(), this doesn't look for an existing node: each call makes a new one, even for a
// repeated path.
FileNode* TreeBuilder::file(const QString& relPath, int64_t size, double mtime)
{
    const int slash = relPath.lastIndexOf(QLatin1Char('/'));
    // For "a.txt" lastIndexOf() gives -1, so the parent is root and mid(0) below takes the whole
    // name.
    FileNode* parent = slash < 0 ? root : dir(relPath.left(slash));
    FileNode* node = tree->makeNode(relPath.mid(slash + 1), size, false, mtime);
    tree->appendChild(parent, node);
    return node;
}

FileNode* TreeBuilder::finish()
{
    DiskScanner::finalizeNode(root, false);
    return root;
}

}  // namespace korvane::test
