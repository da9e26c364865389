/*
 * Turns one State into the texts, button labels and yes/no answers that the guard sheet draws.
 * Nothing here keeps or changes state, so the functions can be called in whatever order the sheet
 * needs. The shows functions pick the sections: a file leads to the size box and a folder to the
 * age box, never both. The explanation and status texts go through preventUnscheduled, so they
 * agree on whether an hourly check is promised. unappliedChoice compares the picked values with
 * the stored guard and reuses the button labels.
 */
#include "views/guards/PreventSheetModel.h"

#include "model/guards/FolderGuards.h"
#include "model/scan/Fmt.h"

#include <algorithm>

namespace korvane::PreventSheetModel {

QList<LimitChoice> limitChoices(int64_t current)
{
    // Sizes count in steps of 1000, not 1024, so 500 MB is 500'000'000 bytes.
    QList<LimitChoice> rows{{QStringLiteral("100 MB"), 100'000'000},
                            {QStringLiteral("500 MB"), 500'000'000},
                            {QStringLiteral("1 GB"), 1'000'000'000},
                            {QStringLiteral("5 GB"), 5'000'000'000}};
    // A guard saved with another limit keeps it until the person picks a row.
    if (std::none_of(rows.cbegin(), rows.cend(), [&](const LimitChoice& r) { return r.bytes == current; }))
        rows.prepend({Fmt::bytes(current), current});
    // With current at 250'000'000 no row matches, so five rows come back with that one first; with
    // 500'000'000 the four rows stay as they are.
    return rows;
}

QList<int> dayChoices(int current)
{
    QList<int> rows = FolderGuards::dayChoices();
    // A stored age outside the standard list goes in front, whatever its size, so the picker has a
    // row for it. An age that is already listed isn't added again.
    if (!rows.contains(current))
        rows.prepend(current);
    return rows;
}

QString daysLabel(int days)
{
    return QString::number(days) + QStringLiteral(" days");
}

QString title()
{
    return QStringLiteral("Stop it from growing back");
}

QString subtitle(const State& s)
{
    return s.name + QStringLiteral(" \u00B7 ") + Fmt::bytes(s.size);
}

bool showsSize(const State& s)
{
    return !s.isDirectory;
}

QString sizeHeading()
{
    return QStringLiteral("Keep it small");
}

namespace {
bool preventUnscheduled(const State& s)
{
    // canSchedule is optional, and comparing it with false holds only for a stored false. While it
    // is empty this returns false and the texts promise the hourly check. Writing !s.canSchedule
    // would turn that around: true while nothing was asked, and false for a stored false.
    return s.canSchedule == false;
}
}  // namespace

QString sizeExplanation(const State& s)
{
    if (preventUnscheduled(s))
        return QStringLiteral(
            "When you set the limit, Korvane cuts this file down to its newest part if it's bigger; the app writing it "
            "keeps working. It isn't checked every hour: the systemd user service that would run the check isn't "
            "running on this computer. Update the limit to trim it again. Best for log files.");
    return QStringLiteral(
        "Every hour Korvane checks this file. If it's bigger than the limit, it keeps only the newest part. The app "
        "writing it keeps working. Best for log files.");
}

QString keepButton(const State& s)
{
    // Names s.limit, the value in the picker, not guardLimit, the stored one. unappliedChoice
    // quotes this label when no guard exists yet, so a change of wording reaches both.
    return QStringLiteral("Keep it under ") + Fmt::bytes(s.limit);
}

QString sizeStatus(const State& s)
{
    // Has to branch on the same test as sizeExplanation, or the status could claim an ongoing
    // check that the explanation denies.
    if (preventUnscheduled(s))
        return QStringLiteral("Limit set. Korvane trims this file when you set or update it.");
    return QStringLiteral("Korvane is keeping this file small.");
}

bool showsAge(const State& s)
{
    // A folder needs folderOK as well. Without it neither the size box nor the age box shows, and
    // showsFolderHint may step in.
    return s.isDirectory && s.folderOK;
}

QString ageHeading()
{
    return QStringLiteral("Clear out what's old");
}

QString ageExplanation(const State& s)
{
    if (preventUnscheduled(s))
        return QStringLiteral(
            "When you set the age, things directly inside it that haven't changed for this long go to the Trash, where "
            "you can still put them back. It isn't looked at every hour: the systemd user service that would run the "
            "check isn't running on this computer. Update the age to clear it again. Best for logs, caches, temporary "
            "files and old downloads, not for your own work.");
    return QStringLiteral(
        "Every hour Korvane looks in this folder. Things directly inside it that haven't changed for this long go to "
        "the Trash, so you can still put them back. Best for logs, caches, temporary files and old downloads. Not "
        "for a folder with your own work.");
}

QString clearButton(const State& s)
{
    return QStringLiteral("Clear what's older than ") + QString::number(s.days) + QStringLiteral(" days");
}

QString countLine(const State& s)
{
    // An empty staleCount means not counted, so there is no line at all; a counted zero gets a
    // sentence of its own.
    if (!s.staleCount)
        return {};
    if (*s.staleCount == 0)
        return QStringLiteral("Right now nothing in it is that old.");
    // A count of 1 gives "1 thing in it would go to the Trash.", a count of 3 gives "3 things in
    // it would go to the Trash."
    return QStringLiteral("Right now: ") + QString::number(*s.staleCount) + QStringLiteral(" thing")
        + (*s.staleCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" in it would go to the Trash.");
}

QString ageStatus(const State& s)
{
    if (preventUnscheduled(s))
        return QStringLiteral("Age set. Korvane clears this folder when you set or update it.");
    return QStringLiteral("Korvane is keeping this folder tidy.");
}

bool looksForGodot(const QString& path)
{
    // The match is case-sensitive, so both spellings are tried. The closing slash asks for
    // something below app_userdata: the folder's own path, written without a slash at the end,
    // doesn't match.
    return path.contains(QLatin1String("/Godot/app_userdata/")) || path.contains(QLatin1String("/godot/app_userdata/"));
}

QString lookingText()
{
    return QStringLiteral("Looking for the Godot project\u2026");
}

bool showsGodot(const State& s)
{
    // The box waits for the search to end, even if a name is already set.
    return !s.lookingForProject && s.godotName.has_value();
}

QString godotHeading()
{
    return QStringLiteral("Turn off Godot's log files");
}

QString godotExplanation(const State& s)
{
    // value_or keeps this callable without a name, which then gives empty quotes; dereferencing an
    // empty optional would be undefined.
    return QStringLiteral("This log comes from your Godot project \u201C") + s.godotName.value_or(QString())
        + QStringLiteral("\u201D. Korvane can switch off its log files in the project settings (a backup is kept, and "
                         "you can undo it). A log this big usually means an error repeats every frame, so check "
                         "Godot's Output panel too.");
}

QString godotFileText(const State& s)
{
    return Fmt::tilde(s.godotFile);
}

QString godotStatus()
{
    return QStringLiteral("Log files are off");
}

QString godotFooter()
{
    return QStringLiteral("Close the project in Godot first, or Godot may undo the change when it saves.");
}

QString settingHeading(const State& s)
{
    return QStringLiteral("Change a setting in ") + s.settingApp;
}

QString settingExplanation(const State& s)
{
    // The caller must know that s.setting holds a value, because dereferencing an empty optional
    // is undefined. The same goes for settingTechnical, settingButton and settingStatus.
    const SettingChange& c = *s.setting;
    return QStringLiteral("The AI found the setting that causes this. \u201C") + c.key + QStringLiteral("\u201D is ")
        + c.oldText() + QStringLiteral(" now; Korvane can set it to ") + c.newText()
        + QStringLiteral(". Nothing else is changed, and you can undo it here or in Korvane's Settings.");
}

QString settingTechnical(const State& s)
{
    const SettingChange& c = *s.setting;
    return c.domain + QStringLiteral(" \u00B7 ") + c.key + QStringLiteral(": ") + c.oldText() + QStringLiteral(" \u2192 ")
        + c.newText();
}

QString settingButton(const State& s)
{
    return QStringLiteral("Set it to ") + s.setting->newText();
}

QString settingStatus(const State& s)
{
    return QStringLiteral("Set to ") + s.setting->newText();
}

QString settingFooter(const State& s)
{
    return QStringLiteral("Quit and reopen ") + s.settingApp + QStringLiteral(" for it to take effect.");
}

QString unappliedChoice(const State& s)
{
    // A choice is pending when its box shows, a row was picked and no guard stores that value
    // already. With a guard at 500 MB and 1 GB picked, the line names "Update"; without a guard it
    // quotes keepButton. Picking 500 MB again leaves nothing pending and falls through.
    if (showsSize(s) && s.limitPicked && !(s.sizeGuarded && s.guardLimit == s.limit)) {
        const QString button = s.sizeGuarded ? QStringLiteral("Update") : keepButton(s);
        return QStringLiteral("The limit of ") + Fmt::bytes(s.limit) + QStringLiteral(" isn't set yet. Press \u201C")
            + button + QStringLiteral("\u201D to set it, or Done again to close without it.");
    }
    // The same test for the age box. showsSize and showsAge can't both hold, so at most one of the
    // two lines is due and their order doesn't matter.
    if (showsAge(s) && s.daysPicked && !(s.folderGuarded && s.guardDays == s.days)) {
        const QString button = s.folderGuarded ? QStringLiteral("Update") : clearButton(s);
        return QStringLiteral("Clearing what's older than ") + daysLabel(s.days)
            + QStringLiteral(" isn't set yet. Press \u201C") + button
            + QStringLiteral("\u201D to set it, or Done again to close without it.");
    }
    return {};
}

bool showsFolderHint(const State& s)
{
    // The fallback for folders: it needs the age box, a found project and a proposed setting all
    // to be absent. It also waits while a project is being looked for, since a find would take its
    // place.
    return s.isDirectory && !s.folderOK && !s.godotName && !s.lookingForProject && !s.setting;
}

QString folderHint()
{
    return QStringLiteral(
        "For a folder, Korvane can't cap the size, but it will tell you when it grows suddenly (with check-ups "
        "turned on). Ask \u201CWhat is this?\u201D for app-specific tips.");
}

}  // namespace korvane::PreventSheetModel
