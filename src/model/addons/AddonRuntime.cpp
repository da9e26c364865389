/*
 * Builds an add-on's runtime through the script module's table and turns a file node into the
 * plain map scripts receive.
 */
#include "model/addons/AddonRuntime.h"

#include "model/scan/FileNode.h"
#include "platform/Module.h"

namespace korvane {

std::unique_ptr<AddonRuntime> AddonRuntime::make(const Addon& addon, std::shared_ptr<AddonHostLink> link)
{
    const AddonScriptTable& table = platform::moduleTable<AddonScriptTable>("script");
    return table.make(addon, std::move(link));
}

QVariantMap addonItemObject(const FileNode* node)
{
    // A synthetic node gets an empty path. An mtime of 1,700,000,000 becomes 1.7e12, in the
    // milliseconds JavaScript dates use.
    return {{QStringLiteral("path"), node->isSynthetic() ? QString() : node->path()},
            {QStringLiteral("name"), node->name()},
            {QStringLiteral("size"), double(node->size)},
            {QStringLiteral("isFolder"), node->isDirectory() && !node->isPackage()},
            {QStringLiteral("modified"), node->mtime * 1000.0},
            {QStringLiteral("files"), double(node->fileCount)}};
}

}  // namespace korvane
