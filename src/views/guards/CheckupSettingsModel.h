#pragma once
// What the Check-ups settings tab shows, as plain data read fresh from the
// stores: the schedule's picker rows, the explanation, the rows of the
// files kept small and the folders kept clear, and which sections show.
// Decided here so the tab's texts are tested without a window.
#include "model/guards/CheckupSchedule.h"

#include <QList>
#include <QString>

namespace korvane::CheckupSettingsModel {

struct Choice {
    CheckupFrequency frequency;
    QString label;  // "Off", "Every week", "Every month"
};
QList<Choice> choices();

QString explanation();

struct Row {
    QString path;    // home-relative
    QString detail;  // "under 500 MB", "older than 30 days go to the Trash"
    QString key;     // what removing it names (the stored path)
};
// "None yet. …" when empty. Where nothing can be scheduled (`scheduled`
// false) a row says its guard acts only when it is set.
QList<Row> sizeGuardRows(bool scheduled = true);
QList<Row> folderGuardRows(bool scheduled = true);
// Settings changed in other applications: "domain · key", "old → new", and
// the undo button's help "Put the setting back to old".
struct ChangeRow {
    QString what;
    QString values;
    QString help;
    int index = 0;  // in AppSettingFix::applied()
};
QList<ChangeRow> changeRows();
QString noSizeGuardsText();
// Under the files kept small: the hourly check, or, where nothing can be
// scheduled, that they aren't checked.
QString sizeGuardsNote(bool canSchedule);
// Under the folders kept clear, where nothing can be scheduled: that they
// aren't cleared every hour.
QString folderGuardsNote();
// The section "Other fixes Korvane keeps up" shows with at least one row.
bool showsOtherFixes();

QString notificationsOnText();
QString notificationsOffText();

}  // namespace korvane::CheckupSettingsModel
