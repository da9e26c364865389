// The media module's entry: its table, for platform::moduleTable.
#include "platform/media/MediaEngines.h"

namespace {
// The initializers are positional, so their order must match MediaTable's fields.
const korvane::platform::MediaTable kMediaTable{
    korvane::platform::media::probeMedia,   korvane::platform::media::canEncodeHevc,
    korvane::platform::media::encodeVideo,  korvane::platform::media::encodeAudio,
    korvane::platform::media::decodeHeic,   korvane::platform::media::encodeHeic,
};
}  // namespace

// C linkage keeps the symbol name unmangled for lookup; the table is static, so callers never free
// it.
extern "C" __attribute__((visibility("default"))) const korvane::platform::MediaTable* korvane_media_entry()
{
    return &kMediaTable;
}
