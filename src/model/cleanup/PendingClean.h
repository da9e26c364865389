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

// Where a removal request comes from (PendingClean::Origin). Declared on its
// own so the application state's header names it without this one.
enum class CleanOrigin { CleanupList, DeleteList, Single };

struct PendingClean {
    using Origin = CleanOrigin;

    QUuid id = QUuid::createUuid();
    Origin origin = Origin::Single;
    std::vector<CleanJob> jobs;
    bool checking = false;
    std::optional<QString> aiNote;
};

}  // namespace korvane
