#pragma once
// One entry of the big-and-old list: a big file or package, a folder nothing
// changed in for a year, or a leftover folder the AI judged forgotten, with
// what it is, when it was last used and which cloud folder holds it.
//
// Plain value, made on a background thread by the finders and handed to the
// main thread; the list lives in the insights area's state part. `tree`
// keeps `node` readable after the node leaves the tree.
#include "model/scan/ScanTree.h"
#include "model/shrink/ShrinkEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace korvane {

struct BigItem {
    enum class Kind { Video, Photo, Music, Archive, Installer, Disk, Document, Folder, Leftover, Other };

    QUuid id = QUuid::createUuid();
    FileNode* node = nullptr;
    TreeHandle tree;
    Kind kind = Kind::Other;
    QDateTime lastUsed;
    bool lastUsedIsOpened = false;
    std::optional<QString> cloud;
    std::optional<QString> leftoverReason;
    std::optional<ShrinkInfo> shrink;
    std::optional<bool> uploaded;

    bool operator==(const BigItem& o) const
    {
        return id == o.id && node == o.node && kind == o.kind && lastUsed == o.lastUsed
            && lastUsedIsOpened == o.lastUsedIsOpened && cloud == o.cloud && leftoverReason == o.leftoverReason
            && uploaded == o.uploaded && shrink == o.shrink;
    }

    // Every kind, in its listing order.
    static const QList<Kind>& allKinds();
    // "video", "photo", … (the stored and exchanged form).
    static QString rawValue(Kind kind);
    // The kind of an exact raw value; nothing for any other text ("Video" included).
    static std::optional<Kind> kindFromRaw(const QString& raw);
    // "Video", "Photos", "Music & audio", … as rows show them.
    static QString label(Kind kind);

    // Whether the cloud client of the folder holding `path` has uploaded it:
    // nothing when that cannot be read or the item is no cloud item. No cloud
    // client on this desktop reports an upload state to other programs, so
    // the answer is nothing until one does.
    static std::optional<bool> uploadState(const QString& path);

    // The row's cloud line; nothing outside cloud folders.
    std::optional<QString> cloudStatus() const;
    // "Opened 3 days ago", "Changed 2 years ago", … counted from `now`.
    QString ageText(const QDateTime& now = QDateTime::currentDateTime()) const;
};

}  // namespace korvane
