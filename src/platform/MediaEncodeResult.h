#pragma once
// How one re-encoding by the platform's media layers ended.
#include <QString>

namespace korvane::platform {

struct MediaEncodeResult {
    enum class Status { Done, CantRead, Failed, Cancelled };
    Status status = Status::Failed;
    QString error;  // a sentence for Failed
    bool ok() const { return status == Status::Done; }
};

}  // namespace korvane::platform
