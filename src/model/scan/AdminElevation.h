#pragma once
// The real administrator runner behind the cleaner's Elevation interface:
// the application installs it once at start-up with
//   Elevation::install(std::make_shared<AdminElevation>());
// so the cleaner's administrator moves, deletions and log entries go through
// the password prompt (Admin).
#include "model/cleanup/Elevation.h"

namespace korvane {

class AdminElevation final : public Elevation {
public:
    TrashOutcome trash(const QList<Item>& items) override;
    QStringList deleteFromTrash(const QList<Item>& items) override;
    void log(const QStringList& lines) override;
    void runProgram(const QString& program, const QStringList& arguments) override;
};

}  // namespace korvane
