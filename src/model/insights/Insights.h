#pragma once
// The at-a-glance summary of a scan and the big-and-old list entries. The
// breakdown and the AI overview are made by the insights feature; the
// computations here answer nothing until that feature fills them in.
#include "model/scan/ScanTree.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvane {

struct Insights {
    struct Category {
        QString name;
        int64_t size = 0;
        bool operator==(const Category&) const = default;
    };
    struct Overview {
        QString headline;
        QStringList tips;
        bool operator==(const Overview&) const = default;
    };

    QList<Category> categories;
    QList<FileNode*> top;
    QList<int64_t> topSizes;  // each top folder's size when the summary was made
    std::optional<Overview> overview;
    TreeHandle tree;          // keeps `top` readable

    Insights() = default;
    Insights(QList<Category> categories, QList<FileNode*> top, TreeHandle tree);
    bool operator==(const Insights& o) const
    {
        return categories == o.categories && top == o.top && topSizes == o.topSizes && overview == o.overview;
    }

    // The glance categories of a tree with their sizes.
    static QList<Category> categorize(const FileNode* root);
    // The biggest folders of a tree, largest first, at most 20.
    static QList<FileNode*> topFolders(const FileNode* root);
};

// One entry of the big-and-old list.
struct BigItem {
    FileNode* node = nullptr;
    TreeHandle tree;
    QString kind;
    std::optional<double> lastUsed;
    bool lastOpened = false;
    std::optional<QString> cloudService;
    std::optional<QString> leftoverReason;
    bool operator==(const BigItem& o) const { return node == o.node && kind == o.kind; }
};

namespace MailAccounts {
// Finds the Mail account folders of the tree, gives configured accounts'
// folders their description as title and returns the folders of removed
// accounts. This desktop has no Mail account database, so nothing is found.
QList<FileNode*> annotate(FileNode* root, const TreeHandle& tree);
}  // namespace MailAccounts

namespace PendingUploads {
// Works through the paths listed under "pendingCloudEvictions": vanished
// paths are dropped, the others are asked to give up their local copy and
// stay listed when they cannot; returns the bytes freed.
int64_t process();
}  // namespace PendingUploads

}  // namespace korvane
