#include "model/insights/Insights.h"

#include "model/state/StateSettings.h"
#include "platform/AppPaths.h"

#include <QFileInfo>

namespace korvane {

Insights::Insights(QList<Category> cats, QList<FileNode*> topList, TreeHandle t)
    : categories(std::move(cats)), top(std::move(topList)), tree(std::move(t))
{
    for (FileNode* n : top)
        topSizes.append(n ? n->size : 0);
}

QList<Insights::Category> Insights::categorize(const FileNode*)
{
    return {};  // the category rules come with the insights feature
}

QList<FileNode*> Insights::topFolders(const FileNode*)
{
    return {};  // likewise
}

namespace MailAccounts {
QList<FileNode*> annotate(FileNode*, const TreeHandle&)
{
    return {};
}
}  // namespace MailAccounts

namespace PendingUploads {

int64_t process()
{
    auto defaults = StateSettings::userDefaults();
    const QStringList listed = defaults->value(QStringLiteral("pendingCloudEvictions")).toStringList();
    if (listed.isEmpty())
        return 0;
    QStringList keep;
    for (const QString& path : listed) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            continue;  // nothing there any more
        // No cloud client here offers to drop a local copy, so the item stays
        // listed until one can.
        keep.append(path);
    }
    if (keep != listed)
        defaults->setValue(QStringLiteral("pendingCloudEvictions"), keep);
    return 0;
}

}  // namespace PendingUploads

}  // namespace korvane
