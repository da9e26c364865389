#include "model/guards/GrowthCheck.h"

#include "model/scan/FileNode.h"

namespace korvane::GrowthCheck {

FileNode* lookup(const QString& path, FileNode* root)
{
    if (!root)
        return nullptr;
    const QString rootPath = root->path();
    if (path == rootPath)
        return root;
    const QString prefix = rootPath == QLatin1String("/") ? rootPath : rootPath + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return nullptr;
    FileNode* node = root;
    for (const QString& part : path.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        FileNode* next = nullptr;
        const QByteArray bytes = part.toUtf8();
        for (FileNode* c : node->children()) {
            if (c->nameBytes() == std::string_view(bytes.constData(), size_t(bytes.size()))) {
                next = c;
                break;
            }
        }
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

}  // namespace korvane::GrowthCheck
