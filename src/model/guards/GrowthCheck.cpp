#include "model/guards/GrowthCheck.h"

#include "model/scan/FileNode.h"

namespace korvane::GrowthCheck {

FileNode* lookup(const QString& path, FileNode* root)
{
    return nodeAtPath(root, path.toUtf8());
}

}  // namespace korvane::GrowthCheck
