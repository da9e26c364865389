#pragma once
// The decisions of the sheet that keeps an item from growing back, as plain
// data: which sections show, their texts, the picker rows and the buttons.
// Built from the sheet's own state and the stores, so the sheet only draws
// it and tests need no window.
#include "model/guards/SettingChange.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace korvane::PreventSheetModel {

// The sheet's own state (one presentation).
struct State {
    QString path;
    QString name;
    int64_t size = 0;
    bool isDirectory = false;
    int64_t limit = 500'000'000;
    int days = 30;
    bool folderOK = false;
    std::optional<int> staleCount;
    bool sizeGuarded = false;    // SizeGuards::isGuarded(path), read when drawn
    bool folderGuarded = false;  // FolderGuards::guardFor(path), read when drawn
    int64_t guardLimit = 0;      // the stored guard's limit, while sizeGuarded
    int guardDays = 0;           // the stored guard's age, while folderGuarded
    // The person picked a row in the box's picker (a choice still to apply
    // until the box's own button has stored it).
    bool limitPicked = false;
    bool daysPicked = false;
    // The line saying a choice wasn't applied, shown once "Done" was pressed
    // with one pending; a second "Done" closes without it.
    std::optional<QString> unapplied;
    std::optional<QString> error;
    bool lookingForProject = false;
    std::optional<QString> godotName;  // the Godot project found for the item
    QString godotFile;                 // its project.godot
    bool godotOff = false;
    std::optional<SettingChange> setting;  // proposed by the AI
    QString settingApp;                    // the application's name for it
    bool settingDone = false;
    // Whether the hourly watch can be scheduled on this computer (a running
    // systemd user manager); none until that was asked.
    std::optional<bool> canSchedule;
};

struct LimitChoice {
    QString label;
    int64_t bytes;
};
// "100 MB", "500 MB", "1 GB", "5 GB" (and, first, a stored limit that is none of them).
QList<LimitChoice> limitChoices(int64_t current);
// "7 days" … "180 days" (and a stored age that is none of them).
QList<int> dayChoices(int current);
QString daysLabel(int days);

QString title();
QString subtitle(const State& s);  // name · size

bool showsSize(const State& s);
QString sizeHeading();
// Without a schedule the texts say what happens (the file is trimmed, the
// folder cleared, when the guard is set or updated) and what doesn't (no
// hourly check); until that is known, the hourly check is assumed.
QString sizeExplanation(const State& s);
QString keepButton(const State& s);  // "Keep it under 500 MB"
QString sizeStatus(const State& s);

bool showsAge(const State& s);
QString ageHeading();
QString ageExplanation(const State& s);
QString clearButton(const State& s);  // "Clear what's older than 30 days"
QString countLine(const State& s);    // empty while not counted
QString ageStatus(const State& s);

bool looksForGodot(const QString& path);  // inside a Godot game's user data
QString lookingText();
bool showsGodot(const State& s);
QString godotHeading();
QString godotExplanation(const State& s);
QString godotFileText(const State& s);  // "~/…"
QString godotStatus();
QString godotFooter();

QString settingHeading(const State& s);
QString settingExplanation(const State& s);
QString settingTechnical(const State& s);  // domain · key: old → new
QString settingButton(const State& s);     // "Set it to …"
QString settingStatus(const State& s);     // "Set to …"
QString settingFooter(const State& s);

// A choice made in a box's picker and not stored by its button, said as
// the line "Done" shows before it closes without it; empty when none.
QString unappliedChoice(const State& s);

bool showsFolderHint(const State& s);
QString folderHint();

}  // namespace korvane::PreventSheetModel
