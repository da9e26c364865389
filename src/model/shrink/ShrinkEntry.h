#pragma once
// A media file that can be shrunk, what is known of it, and the parts of the
// Shrink tab. The search that fills these lists belongs to the shrinking
// feature; until it runs, the lists stay empty.
#include "model/scan/ScanTree.h"
#include "model/shrink/ShrinkSettings.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace korvane {

struct ShrinkInfo {
    enum class Kind { Video, Photo, Audio };
    Kind kind = Kind::Video;
    QString format;
    int64_t size = 0;
    bool onlineOnly = false;  // not on the disk

    // Expected saving in whole bytes with these settings; 0 when the saving
    // is not more than a tenth of the file. The encoder's size model comes
    // with the shrinking feature; until then no saving is promised (0).
    int64_t estimate(const VideoShrinkSettings& video, const PhotoShrinkSettings& photo,
                     const AudioShrinkSettings& audio) const;

    bool operator==(const ShrinkInfo&) const = default;
};

struct ShrinkEntry {
    QUuid id = QUuid::createUuid();
    FileNode* node = nullptr;
    TreeHandle tree;
    ShrinkInfo info;
    bool operator==(const ShrinkEntry& o) const { return id == o.id; }
};

// The parts of the Shrink tab: media files of one kind, folders, duplicates.
struct ShrinkTab {
    enum class Part { Files, Folders, Duplicates };
    Part part = Part::Files;
    ShrinkInfo::Kind kind = ShrinkInfo::Kind::Video;  // for Files only
    bool operator==(const ShrinkTab& o) const
    {
        return part == o.part && (part != Part::Files || kind == o.kind);
    }
};

struct HistoryEntry;
// Shrunk files whose originals are still in the Trash and can be compared.
struct ShrunkPairs {
    QUuid id = QUuid::createUuid();
    QList<std::shared_ptr<const HistoryEntry>> entries;
    bool operator==(const ShrunkPairs& o) const { return id == o.id; }
};

}  // namespace korvane
