#pragma once
// Finding a node of a tree by its absolute path, component by component
// from the root. Reads the tree without its lock: callers on other threads
// hold it shared.
#include <QString>

namespace korvane {
class FileNode;
}

namespace korvane::GrowthCheck {

// The root itself for the root's own path; nothing (null) when the path lies
// outside the root or one of its components is missing.
FileNode* lookup(const QString& path, FileNode* root);

}  // namespace korvane::GrowthCheck
