/*
 * Works out what cleaning a suggestion would really do, and makes it more careful while its
 * application is open. canClean() and adjusted() both build on effectiveAction(), which consults
 * the cleaner's place rules only when no action was set.
 */
#include "model/cleanup/Suggestion.h"

#include "model/cleanup/Cleaner.h"
#include "model/cleanup/RunningApps.h"
#include "model/scan/Fmt.h"

namespace korvane {

CleanAction Suggestion::effectiveAction() const
{
    if (action != CleanAction::None)
        return action;  // the cleaner refuses protected places when it runs
    if (!node)
        return CleanAction::None;
    const QString path = node->path();
    // Asked before the Trash test, so an emptiable folder loses its contents and stays in place
    // itself.
    if (Cleaner::emptiable().contains(Fmt::tilde(Cleaner::cleanPath(path))))
        return CleanAction::TrashContents;
    if (!node->isSynthetic() && !Cleaner::blockedReason(path, true))
        return CleanAction::Trash;
    return CleanAction::None;
}

bool Suggestion::canClean() const
{
    return verdict != Verdict::Keep && effectiveAction() != CleanAction::None;
}

Suggestion Suggestion::adjusted(const RunningApps& running) const
{
    if (verdict != Verdict::Safe || !node)
        return *this;
    const CleanAction effective = effectiveAction();
    // Actions other than these two pass through unchanged, whether or not an application is open.
    if (effective != CleanAction::Trash && effective != CleanAction::TrashContents)
        return *this;
    const std::optional<QString> owner = running.owner(node->path());
    if (!owner)
        return *this;
    Suggestion copy = *this;
    copy.id = QUuid::createUuid();
    copy.verdict = Verdict::Caution;
    copy.reason = reason + QStringLiteral(" Quit ") + *owner + QStringLiteral(" first, it's open right now.");
    copy.addonID.reset();
    return copy;
}

}  // namespace korvane
