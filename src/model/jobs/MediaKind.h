#pragma once
// The kind of media file a shrink works on. A job's area carries it (a video
// shrink and a photo shrink are different jobs), so it lives with the jobs,
// which know nothing else of shrinking; the shrink area names it
// ShrinkInfo::Kind.
namespace korvane {

enum class MediaKind { Video, Photo, Audio };  // "video", "photo", "audio"

}  // namespace korvane
