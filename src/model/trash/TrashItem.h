#pragma once
// One thing lying directly in a Trash folder, as TrashInfo::scan() finds it.
// Identified by its path in the Trash (the path of `url`), which is also the
// key of the Trash risk verdicts and of HistoryEntry::trashPath.
//
// `node` and `owner` live in the arena of the scan that found them; `tree`
// keeps that arena alive for as long as the item is held, so the nodes stay
// readable after the item list is replaced by a newer measuring.
#include "model/scan/ScanTree.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

namespace korvane {

struct TrashItem {
    QUrl url;                            // where it lies now: its Trash folder's "files" + its name
    FileNode* node = nullptr;            // the item as scanned: name, size, folder flag, mtime, contents
    QDateTime added;                     // when it was put in the Trash
    FileNode* owner = nullptr;           // the scan root of its Trash folder (node's parent); null when unknown
    std::optional<QString> originalPath; // absolute place it had before, when a trustworthy record says so
    // That place as the record's exact bytes, when they name it (a name that
    // is not UTF-8 survives only here); empty when only the text is known.
    std::optional<QByteArray> originalPathBytes;
    TreeHandle tree;                     // keeps node and owner allocated
    bool madeUp = false;                 // automation test data: shown, never put back or deleted

    QString path() const { return url.toLocalFile(); }
    // Its exact bytes, for deleting or moving it (a name that is not UTF-8
    // survives only here).
    QByteArray pathBytes() const { return node ? node->pathBytes() : path().toUtf8(); }
    QString id() const { return path(); }
};

}  // namespace korvane
