#pragma once
// A clean waiting for the person's confirmation in the pre-delete review:
// which items, where the request came from, whether the second look is
// still running and what the AI said about them as a whole.
#include "model/cleanup/SafetyCheck.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace korvane {

struct PendingClean {
    // Where a removal request comes from.
    enum class Origin { CleanupList, DeleteList, Single };

    QUuid id = QUuid::createUuid();
    Origin origin = Origin::Single;
    std::vector<CleanJob> jobs;
    bool checking = false;
    std::optional<QString> aiNote;
};

}  // namespace korvane
