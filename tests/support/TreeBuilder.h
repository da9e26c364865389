#pragma once
// Builds an in-memory FileNode tree for tests, without touching the disk:
//   TreeBuilder b("/Users/someone");
//   b.file("Documents/a.txt", 100);
//   FileNode* root = b.finish();   // sums and sorts like a finished scan
#include "model/scan/ScanTree.h"

#include <QString>

namespace korvane::test {

class TreeBuilder {
public:
    explicit TreeBuilder(const QString& rootPath);
    // Makes (or returns) the folder at a path relative to the root, with any missing parents.
    FileNode* dir(const QString& relPath);
    // Adds a file (parents made as needed).
    FileNode* file(const QString& relPath, int64_t size, double mtime = 0);
    // Finds a node by relative path ("" is the root); null when absent.
    FileNode* find(const QString& relPath) const;
    // Sums sizes and counts and sorts children, bottom-up.
    FileNode* finish();

    TreeHandle tree;
    FileNode* root = nullptr;
};

}  // namespace korvane::test
