#pragma once
// Switching off the log files of a Godot project, for a log that grows in
// a Godot game's user-data folder (~/.local/share/godot/app_userdata/<Name>).
// The project is found among the scanned personal files by its name line;
// its "project.godot" is edited (a backup of the first original kept beside
// it as "project.godot.korvane-backup") and can be put back while nothing
// else changed it since.
#include <QString>
#include <optional>

namespace korvane {
class FileNode;
}

namespace korvane::AppFix {

struct GodotProject {
    QString name;
    QString projectFile;
    bool operator==(const GodotProject&) const = default;
};

// The project name in a log path ("…/godot/app_userdata/<Name>/…" or with
// "Godot"); nothing when the path has none.
std::optional<QString> godotProjectName(const QString& logPath);
// The project the log belongs to among the personal files of the scanned
// tree: the first "project.godot" whose text holds config/name="<Name>".
// Reads files: off the main thread; the tree must not change meanwhile.
std::optional<GodotProject> godotProject(const QString& logPath, const FileNode* root);
// Whether the settings already turn file logging off on desktops.
bool godotLoggingIsOff(const GodotProject& project);
// The settings text with both logging keys removed and set to false under
// the first "[debug]" header (a section is appended when there is none).
QString switchedOff(const QString& text);
// Edits the project file (keeping the first backup); the failure's sentence.
std::optional<QString> turnOffGodotLogging(const GodotProject& project);
// Puts the backup back while the file is still what one or two switch-offs
// made of it; otherwise changes nothing and says so. No backup: nothing to do.
std::optional<QString> undoGodotLogging(const GodotProject& project);

}  // namespace korvane::AppFix
