#pragma once
// The first, cheap step of proposing media to shrink: a walk over a finished
// scan tree that picks videos, photos and uncompressed audio worth a closer
// look by name, size and place, without opening any file. Also the one
// definition of which extensions count as each media kind.
//
// Thread: any. candidates() holds the tree's lock shared for the whole walk
// (it only reads nodes) and gives back each file's path and size, so the
// slow probing that follows needs no lock. The shrink area's state part runs
// it in the background after a scan and probes what it returns.
#include "model/scan/ScanTree.h"
#include "model/shrink/ShrinkEntry.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace korvane::ShrinkFinder {

// Lower-case extensions without the dot.
const QSet<QString>& videoExts();  // mov, mp4, m4v
const QSet<QString>& photoExts();  // jpg, jpeg, png, tif, tiff, bmp
const QSet<QString>& audioExts();  // wav, aif, aiff

// The lower-cased extension of a file name ("" when it has none).
QString extensionOf(const QString& name);
// The media kind a name's extension stands for, or nothing.
std::optional<ShrinkInfo::Kind> kindOf(const QString& name);

// Folders of a game project (nothing in them is collected) and of a
// software project (only large videos are collected, asset folders skipped).
bool isGame(const FileNode* folder);
bool isProject(const FileNode* folder);

struct Found {
    FileNode* node = nullptr;
    QString path;         // for rules and messages
    QByteArray pathBytes;  // the exact name bytes, for opening the file
    int64_t size = 0;     // as the scan measured it
};

// True when a file's content lives only in the cloud (the platform's
// dataless flag). Absent: no file counts as online-only.
using OnlineOnlyTest = std::function<bool(const QByteArray& pathBytes)>;

// The qualifying files below `root` in the order the walk meets them. On a
// cloud-drive scan (`cloud`) online-only files are taken like any other; on
// a disk scan they are left out. Locks `tree` shared while it walks.
QList<Found> candidates(const TreeHandle& tree, FileNode* root, bool cloud, const OnlineOnlyTest& onlineOnly = {});

// The facts of one media file read from its headers (never decoded), or
// nothing when it can't be described: a video without a data rate or a
// picture size, a sound without an audio track. A photo always yields facts
// (0 × 0 when its header can't be read). `size` is the scan's size, passed
// through. Blocking; call it off the main thread.
std::optional<ShrinkInfo> probe(const QByteArray& pathBytes, int64_t size);

// The short codec name of a video track's stored four-character code.
QString videoSource(uint32_t codecTag);

}  // namespace korvane::ShrinkFinder
