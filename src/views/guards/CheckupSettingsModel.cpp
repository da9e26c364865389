/*
 * Turns the guard stores and the list of applied setting changes into ready-made rows and texts
 * for the tab. Each row function walks its store on the call and formats the entries in store
 * order, so a caller sees a change only by asking again. Whether hourly checks can run is passed
 * in rather than looked up, and the wording follows it. Rows carry a key or an index that ties
 * them to their store entry, for the stop and undo actions.
 */
#include "views/guards/CheckupSettingsModel.h"

#include "model/guards/AppSettingFix.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/SizeGuards.h"
#include "model/scan/Fmt.h"

namespace korvane::CheckupSettingsModel {

QList<Choice> choices()
{
    return {{CheckupFrequency::Off, QStringLiteral("Off")},
            {CheckupFrequency::Weekly, QStringLiteral("Every week")},
            {CheckupFrequency::Monthly, QStringLiteral("Every month")}};
}

QString explanation()
{
    return QStringLiteral(
        "Korvane quietly checks the drive that holds your home folder in the background (Mondays or the 1st of the month, 11:00) and "
        "sends a notification when there's 1 GB or more to clean up, or when your disk is almost full. It only "
        "uses built-in rules, so it costs nothing and nothing leaves your computer.");
}

// The path goes in twice: shortened for display, and as stored for the key. Removal needs the
// stored form, because a shortened path need not match an entry.
QList<Row> sizeGuardRows(bool scheduled)
{
    QList<Row> rows;
    for (const SizeGuard& g : SizeGuards::all()) {
        const QString limit = Fmt::bytes(g.limit);
        rows.append({Fmt::tilde(g.path),
                     scheduled ? QStringLiteral("under ") + limit
                               : QStringLiteral("trimmed to under ") + limit + QStringLiteral(" when set, not every hour"),
                     g.path});
    }
    return rows;
}

QList<Row> folderGuardRows(bool scheduled)
{
    QList<Row> rows;
    for (const FolderGuard& g : FolderGuards::all()) {
        const QString days = QString::number(g.days);
        rows.append({Fmt::tilde(g.path),
                     scheduled ? QStringLiteral("older than ") + days + QStringLiteral(" days go to the Trash")
                               : QStringLiteral("older than ") + days
                                     + QStringLiteral(" days went to the Trash when set, not every hour"),
                     g.path});
    }
    return rows;
}

QList<ChangeRow> changeRows()
{
    QList<ChangeRow> rows;
    const QList<SettingChange> changes = AppSettingFix::applied();
    // The index is a position in the list that applied() returned on this call. Once a change is
    // added or undone it may point at another entry, so build the rows again before acting on one.
    for (int i = 0; i < changes.size(); ++i) {
        const SettingChange& c = changes.at(i);
        rows.append({c.domain + QStringLiteral(" \u00B7 ") + c.key, c.oldText() + QStringLiteral(" \u2192 ") + c.newText(),
                     QStringLiteral("Put the setting back to ") + c.oldText(), i});
    }
    return rows;
}

QString noSizeGuardsText()
{
    return QStringLiteral("None yet. Right-click a big log file \u203A \u201CKeep this file small\u2026\u201D.");
}

QString sizeGuardsNote(bool canSchedule)
{
    if (!canSchedule)
        return QStringLiteral(
            "Not checked every hour: the systemd user service that would run the check isn't running on this "
            "computer. Korvane trims a file when you set its limit.");
    return QStringLiteral("Checked every hour, together with sudden drops in free space and files that grow fast.");
}

QString folderGuardsNote()
{
    return QStringLiteral(
        "Not cleared every hour: the systemd user service that would run the check isn't running on this computer. "
        "Korvane clears a folder when you set its age.");
}

// Size guards are left out of this test because they have a list of their own, with its own text
// for when it is empty. One folder guard or one changed setting is enough.
bool showsOtherFixes()
{
    return !FolderGuards::all().isEmpty() || !AppSettingFix::applied().isEmpty();
}

QString notificationsOnText()
{
    return QStringLiteral("Notifications are on");
}

QString notificationsOffText()
{
    return QStringLiteral(
        "Korvane can tell you when a check-up finds something, or when a long scan finishes while you're in "
        "another app.");
}

}  // namespace korvane::CheckupSettingsModel
