#pragma once
// The two lists of places that other areas vouch for and that the refusal
// rules therefore let through: the folders of Mail accounts removed from this
// computer, and the data and leftovers the last application scan listed.
// Each list is replaced whole by its owner after its own scan and read here
// under its own lock, one look-up at a time (never both locks at once).
#include <QSet>
#include <QString>

namespace korvane::CleanupExceptions {

void setMailLeftovers(QSet<QString> paths);
void setAppFiles(QSet<QString> paths);
bool isMailLeftover(const QString& path);
bool isAppFile(const QString& path);

}  // namespace korvane::CleanupExceptions
