#pragma once
// The at-a-glance summary of a scan: where the space goes by category, the
// biggest folders (each a number the AI's tips refer to), and the AI
// overview with its headline and tips.
//
// Threads: categorize() and topFolders() run on a background thread and read
// the tree without taking its lock; the caller holds it shared (see
// computeLocked). The summary reaches the application through the insights
// area's state part, which stores it on the main thread.
#include "model/insights/BigItem.h"
#include "model/insights/MailAccounts.h"
#include "model/scan/ScanTree.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace korvane {

struct Insights {
    // The hue of a category's swatch; views map it to the theme's category colours.
    enum class Hue { Blue, Pink, Purple, Orange, Yellow, Green, Teal, Indigo, Cyan, Mint, Gray, HiddenGrey, OtherGrey };

    struct Category {
        QString name;
        int64_t size = 0;
        Hue color = Hue::Gray;
        bool operator==(const Category&) const = default;
    };
    struct Tip {
        QString symbol;
        QString title;
        QString text;
        int ref = -1;  // index into `top`; anything outside it means no folder
        std::optional<QString> open_app;
        bool operator==(const Tip&) const = default;
    };
    struct AIOverview {
        QString headline;
        QList<Tip> tips;
        bool operator==(const AIOverview&) const = default;
        // The answer, or nothing with `error` set to a sentence saying what was wrong.
        static std::optional<AIOverview> decode(const QByteArray& bytes, QString* error = nullptr);
        QByteArray encode() const;
    };

    QList<Category> categories;
    QList<FileNode*> top;
    QList<int64_t> topSizes;  // each top folder's size when the summary was made
    std::optional<AIOverview> overview;
    TreeHandle tree;          // keeps `top` readable

    Insights() = default;
    Insights(QList<Category> categories, QList<FileNode*> top, TreeHandle tree);
    bool operator==(const Insights& o) const
    {
        return categories == o.categories && top == o.top && topSizes == o.topSizes && overview == o.overview;
    }

    // Where the space goes. `syncFolders` are the cloud clients' sync folders
    // in the home folder (counted as "Cloud folders").
    static QList<Category> categorize(const FileNode* root, const QStringList& syncFolders = {});
    // The biggest folders 3 to 7 levels down, largest first, at most 20,
    // none mostly inside or mostly made of another.
    static QList<FileNode*> topFolders(const FileNode* root);
    // Both, with the tree's lock held shared while reading it.
    static Insights computeLocked(const FileNode* root, const TreeHandle& tree, const QStringList& syncFolders = {});
    // The application a folder is, lies in or mainly holds: an ".app" bundle
    // in an Applications folder, or a Flatpak app's folder (…/flatpak/app/<id>).
    static const FileNode* appBundle(const FileNode* node);

    // The JSON Schema of the overview answer.
    static const QJsonObject& schema();
    // The overview's system text: the advisor's common opening (owned by the
    // advisor area, passed in), an empty line, then the overview's own lines.
    static QString overviewSystem(const QString& advisorPreamble);
};

namespace PendingUploads {
// Lists a cloud file whose local copy is still to be freed (no path twice),
// given by its exact bytes. The list and the cloud client name files by
// text, so a name that text can't spell exactly (not UTF-8) is not listed:
// its look-alike is never asked to give up its copy. False then.
bool add(const QByteArray& pathBytes);
// Works through the paths listed under "pendingCloudEvictions": vanished
// paths are dropped, the others are asked to give up their local copy
// (`removeDownload`; none given: CloudFiles', which frees only uploaded
// files) and stay listed when they cannot. Paths added meanwhile are kept. Returns
// the bytes freed. Runs on a background thread.
int64_t process(const std::function<bool(const QString& path)>& removeDownload = {});
}  // namespace PendingUploads

}  // namespace korvane
