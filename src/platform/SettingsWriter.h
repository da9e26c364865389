#pragma once
// Changing Korvane's own INI settings (Korvane.conf) without ever writing
// through a link planted at the file's name. QSettings saves through Qt's
// save-file class, which writes into the target of a final link; so no settings
// object of ours is ever opened for writing on the file itself. A change is
// made on a private copy (in the checked private folder, closed to others)
// and the result goes in by the private-file writer, which replaces whatever
// entry stands at the name and never opens a link's target.
//
// Everywhere else settings objects are only read (`const QSettings`); the
// check own_files_never_written_through_links holds src/ to that.
#include <QString>
#include <functional>

class QSettings;

namespace korvane::platform {

// Applies `change` to the settings at `path` and saves them. The current
// file is read by the checked reader; one that fails it (a link, a pipe,
// something huge) is moved aside and the change starts from empty settings,
// as every reader of the file does. Changes of one process are made one at
// a time. False with a sentence in *error when nothing could be saved (the
// file is then as it was).
bool changeSettingsFile(const QString& path, const std::function<void(QSettings&)>& change, QString* error = nullptr);

// The same for the user defaults (AppPaths::userDefaultsFile()).
bool changeUserDefaults(const std::function<void(QSettings&)>& change, QString* error = nullptr);

}  // namespace korvane::platform
