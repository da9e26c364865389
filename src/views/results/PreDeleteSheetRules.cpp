/*
 * Turns a PendingClean into the texts of the review and the answer whether it may go ahead, with
 * free functions that keep nothing between calls. A job whose node is null is still listed, with
 * an empty size, and adds nothing to the total.
 */
#include "views/results/PreDeleteSheetRules.h"

#include "model/cleanup/PendingClean.h"
#include "model/scan/Fmt.h"

namespace korvane::PreDeleteSheetRules {

namespace {
bool goesToTrash(CleanAction a)
{
    // EmptyTrash gives false: emptying leaves nothing that could be put back.
    return a == CleanAction::Trash || a == CleanAction::TrashContents || a == CleanAction::AdminTrash;
}

QString itemTitle(const CleanJob& job)
{
    if (!job.title.isEmpty())
        return job.title;
    return job.node ? job.node->name() : QString();
}
}  // namespace

QString actionText(CleanAction action)
{
    // There is no default branch, so a compiler with switch warnings on points at an action added
    // without a text. A value outside the enum ends in the empty string below.
    switch (action) {
    case CleanAction::Trash: return QStringLiteral("Move to Trash");
    case CleanAction::TrashContents: return QStringLiteral("Move its contents to Trash");
    case CleanAction::Simulators: return QStringLiteral("Remove unused simulators");
    case CleanAction::Homebrew: return QStringLiteral("Clean up Homebrew");
    case CleanAction::NpmCache:
    case CleanAction::NpxCache:
    case CleanAction::YarnCache: return QStringLiteral("Clear cache");
    case CleanAction::PnpmPrune: return QStringLiteral("Remove unused packages");
    case CleanAction::EmptyTrash: return QStringLiteral("Empty Trash");
    case CleanAction::AdminTrash: return QStringLiteral("Move to Trash (admin)");
    case CleanAction::None: return QStringLiteral("Leave as it is");
    case CleanAction::FlatpakUninstall: return QStringLiteral("Uninstall with Flatpak");
    }
    return QString();
}

QList<Row> rows(const PendingClean& pending)
{
    QList<Row> out;
    for (const CleanJob& job : pending.jobs) {
        Row r;
        r.title = itemTitle(job);
        r.size = job.node ? Fmt::bytes(job.node->size) : QString();
        r.action = actionText(job.action);
        r.risk = job.risk;
        // Warnings a job carries at risk Ok are dropped here, so the sheet can show whatever the
        // row holds.
        if (job.risk != Risk::Ok)
            r.warnings = job.warnings;
        out.append(r);
    }
    return out;
}

QString heading(const PendingClean& pending)
{
    // One job is named, three give “Clean up 3 items?”, and an empty list would give “Clean up 0
    // items?”.
    if (pending.jobs.size() == 1)
        return QStringLiteral("Clean up “") + itemTitle(pending.jobs.front()) + QStringLiteral("”?");
    return QStringLiteral("Clean up %1 items?").arg(pending.jobs.size());
}

QString summary(const PendingClean& pending)
{
    int64_t total = 0;
    bool trash = false;
    for (const CleanJob& job : pending.jobs) {
        if (job.node)
            total += job.node->size;
        // One job bound for the Trash is enough: with a cache to clear and a folder to trash, the
        // sentence appears though it concerns just the folder.
        trash = trash || goesToTrash(job.action);
    }
    QString text = Fmt::bytes(total) + QStringLiteral(" in all.");
    if (trash)
        text += QStringLiteral(" What goes to the Trash can be put back until you empty it.");
    return text;
}

QString checkingText()
{
    return QStringLiteral("Taking a second look at these items…");
}

bool canConfirm(const PendingClean& pending)
{
    // An empty list is refused even after the check has finished.
    return !pending.checking && !pending.jobs.empty();
}

QString confirmToolTip(const PendingClean& pending)
{
    if (pending.checking)
        return QStringLiteral("Wait until the second look is done");
    return QString();
}

}  // namespace korvane::PreDeleteSheetRules
