/*
 * Gives the encoders' callers one way to fail: it returns only for a finished encoding and throws
 * a Failure for the other outcomes.
 */
#pragma once
// Turns how a platform re-encoding ended into the engine's failure (or nothing).
#include "model/shrink/ShrinkFailure.h"
#include "platform/MediaEncodeResult.h"

namespace korvane::Shrinker {

inline void throwIfNotDone(const platform::MediaEncodeResult& r)
{
    switch (r.status) {
    case platform::MediaEncodeResult::Status::Done:
        return;
    case platform::MediaEncodeResult::Status::CantRead:
        throw Failure::cantRead();
    case platform::MediaEncodeResult::Status::Cancelled:
        throw Failure::exportFailed(QStringLiteral("It was stopped before it was done."));
    case platform::MediaEncodeResult::Status::Failed:
        break;
    }
    // Reached by Failed; the encoder's own text is used, with a general sentence when it is empty.
    throw Failure::exportFailed(r.error.isEmpty() ? QStringLiteral("It couldn't be converted.") : r.error);
}

}  // namespace korvane::Shrinker
