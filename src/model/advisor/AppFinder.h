#pragma once
// Finds an application by the name an AI answer or a fixed word gives it
// ("Thunderbird", "Steam"), for the "Open <app>" buttons. An application
// bundle in the usual application folders wins; on this system those are
// absent, and the desktop's application entries answer instead: an exact
// match on an entry's Name (plain or in the person's language) or its id.
// Stateless; safe from any thread.
//
// Wiring: the explanation panel, the Mail box and the glance tips offer the
// button only when find() answers.
#include "platform/RunningApplications.h"

#include <QString>
#include <optional>

namespace korvane::AppFinder {

struct App {
    QString location;                              // the bundle folder or the .desktop file
    std::optional<platform::DesktopEntry> entry;   // set for a desktop entry
};

// Nothing for an empty name, one with "/" or "..", or no match. Spaces and
// tabs around the name are trimmed; the name is matched exactly.
std::optional<App> find(const QString& name);
// The location of find()'s answer.
std::optional<QString> url(const QString& name);
// Starts a found desktop application; false when it cannot be started here
// (a bundle, or a program that did not start).
bool open(const App& app);

}  // namespace korvane::AppFinder
