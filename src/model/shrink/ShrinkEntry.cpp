#include "model/shrink/ShrinkEntry.h"

namespace korvane {

int64_t ShrinkInfo::estimate(const VideoShrinkSettings&, const PhotoShrinkSettings&, const AudioShrinkSettings&) const
{
    return 0;
}

}  // namespace korvane
