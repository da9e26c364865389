// The digest module's entry: its table, for platform::moduleTable.
#include "platform/digest/Digests.h"

namespace {
const korvane::platform::DigestTable kDigestTable{
    korvane::platform::digest::sha256OfFile,
    korvane::platform::digest::quickPrintOfFile,
    korvane::platform::digest::xxh3OfFile,
    korvane::platform::digest::sha256Hex,
};
}  // namespace

extern "C" __attribute__((visibility("default"))) const korvane::platform::DigestTable* korvane_digest_entry()
{
    return &kDigestTable;
}
