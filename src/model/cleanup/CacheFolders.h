#pragma once
// The roots under which applications and command-line tools keep caches,
// a readable application name for a cache folder, and a note on how long a
// cache has been left unchanged.
#include "model/scan/FileNode.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace korvane::CacheFolders {

// "~/Library/Caches" and "~/.cache" (tilde paths).
const QSet<QString>& roots();
// True when the tilde path lies below one of the roots, or is a Flatpak
// app's cache folder or lies in one.
bool isBelowRoot(const QString& tildePath);
// A Flatpak app keeps its cache in "~/.var/app/<id>/cache": the app's id
// for that folder and what lies in it; nothing for any other path.
std::optional<QString> flatpakCacheApp(const QString& tildePath);
// A web browser's cache folder directly in ~/.cache ("~/.cache/google-chrome",
// "~/.cache/mozilla"): the browser's name; nothing for any other path. A
// browser's cache is an app's cache, as its Library cache is on a Mac.
std::optional<QString> browserCacheApp(const QString& tildePath);
// Whether the running application (lowercased id, name) is that browser.
bool isBrowser(const QString& browserName, const QString& appId, const QString& appName);
// "org.sample.Notes" → the installed application's name, else "Sample".
QString friendlyName(const QString& folderName);
// A Flatpak's name for its cache: its desktop entry's name, else the
// application piece of its id ("org.gnome.Calculator" → "Calculator").
QString flatpakAppName(const QString& id);
// " Hasn't changed since March 2024." for a cache untouched for over 90
// days; empty otherwise.
QString ageNote(const FileNode* node);

// The display name of the installed application with this identifier, or
// nothing. Defaults to the desktop's application entries; tests replace it.
void setAppLookup(std::function<std::optional<QString>(const QString& id)> lookup);

}  // namespace korvane::CacheFolders
