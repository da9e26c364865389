#pragma once
// A media file that can be shrunk: the facts a probe read from it
// (ShrinkInfo), the list entry joining them to the file's node (ShrinkEntry),
// and the parts of the Shrink tab. Plain values, usable from any thread; the
// shrink area's state part keeps the list.
#include "model/jobs/MediaKind.h"
#include "model/scan/ScanTree.h"
#include "model/shrink/ShrinkSettings.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

struct ShrinkInfo {
    using Kind = MediaKind;  // "video", "photo", "audio"
    static QString rawValue(Kind k);

    Kind kind = Kind::Video;
    // "h264", "hevc", "prores", "other" (video); "jpg", "png", "bmp", "tiff"
    // (photo); "pcm" (audio); "cloud" for an online-only file.
    QString source;
    int64_t size = 0;   // bytes, as the caller gave it (the scan's size)
    int64_t width = 0;  // pixels; 0 for audio and unknown pictures
    int64_t height = 0;
    double bitrate = 0;     // bits per second
    double fps = 0;         // video only
    bool hdr = false;       // video only
    double sampleRate = 0;  // audio only, hertz
    int64_t bits = 0;       // audio only, never below 16
    bool onlineOnly = false;  // placeholder facts of a file not on this computer

    bool operator==(const ShrinkInfo&) const = default;

    // Expected saving in whole bytes with these settings; 0 when it is not
    // more than a tenth of the file. Reads only the record of its own kind.
    int64_t estimate(const VideoShrinkSettings& video, const PhotoShrinkSettings& photo,
                     const AudioShrinkSettings& audio) const;
    int64_t estimate(const ShrinkSettings& s) const { return estimate(s.video, s.photo, s.audio); }

    // The target bit rate a video of these facts is encoded at (also what
    // the encoder asks for), at least 500,000 bit/s.
    static double videoTargetBitrate(const VideoShrinkSettings& settings, int64_t width, int64_t height,
                                     double fps, bool hdr);

    // Placeholder facts of an online-only file; nothing for a name without
    // a media extension. Reads nothing from disk.
    static std::optional<ShrinkInfo> unseen(const QString& name, int64_t size);

    // The format's name for the person ("H.264 video", "Only in the cloud"…).
    QString sourceLabel() const;
};

size_t qHash(const ShrinkInfo& info, size_t seed = 0);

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

    // A shrunk video or photo whose original is in the Trash and whose
    // smaller file is in place. `exists` answers for a path without following
    // a link (unset: the file system).
    static bool comparable(const HistoryEntry& entry, const std::function<bool(const QString&)>& exists = {});
};

}  // namespace korvane
