#pragma once
// How often the background check-up runs, and turning it on. Scheduling the
// check-up itself belongs to the background guards, which do not exist yet:
// registering answers with a sentence saying so, and the frequency is stored
// only when registering succeeded, so the app never claims a schedule that
// does not run.
#include <QString>
#include <optional>

namespace korvane {

enum class CheckupFrequency { Off, Weekly, Monthly };

// "off", "weekly", "monthly".
QString rawValue(CheckupFrequency frequency);
// The stored frequency ("checkupFrequency"); off when missing or unknown.
CheckupFrequency checkupFrequency();

// Registers the timer of `frequency`; nothing on success, else a sentence
// for the person.
std::optional<QString> registerCheckupTimer(CheckupFrequency frequency);

// Registers, then stores the frequency only when that worked. Returns the
// registration's sentence when it did not.
std::optional<QString> turnOnCheckups(CheckupFrequency frequency);

}  // namespace korvane
