#pragma once
// The person's running applications: their processes read from /proc,
// matched to the desktop's application entries (.desktop files) so that each
// open application is named once, in process order. Entries the desktop
// hides (NoDisplay, Hidden, terminal programs) are no applications with a
// window of their own and are left out.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace korvane::platform {

struct DesktopEntry {
    QString id;        // desktop file id without ".desktop" ("org.gnome.Nautilus")
    QString name;      // localized display name
    QString program;   // the program Exec starts (last path component)
    QString tryExec;   // last path component of TryExec
    QString wmClass;   // StartupWMClass
    bool shown = true; // Type=Application, not NoDisplay/Hidden/Terminal
    QString plainName; // Name without a locale
    QString file;      // the .desktop file read
    QStringList execArgs; // Exec as an argument list, field codes (%f, %U, …) dropped
    QString icon;      // Icon: a theme icon name or an absolute file path
    QString tryExecPath; // TryExec as written (a program name or a full path)
};

struct ProcessInfo {
    int pid = 0;
    QString exe;    // last path component of the executable
    QString comm;   // the kernel's short name (at most 15 characters)
    QString argv0;  // last path component of the first argument
};

struct RunningApplication {
    QString id;
    QString name;
};

// The application folders of XDG_DATA_HOME and XDG_DATA_DIRS, most important first.
std::vector<QString> applicationFolders();
// The folders a Flatpak's own entry lies in, per-user installation first:
// each installation's exports and the app's active deployment.
std::vector<QString> flatpakApplicationFolders(const QString& id);
// The entry with this desktop file id (exact case), or nothing: the
// application folders first, then the Flatpak installations' own entries.
std::optional<DesktopEntry> findDesktopEntry(const QString& id);
// Every entry, the first of each id winning.
std::vector<DesktopEntry> desktopEntries();
// Reads one .desktop file through the checked reader (a link is resolved
// first, as the desktop's own entry folders are often links into a package
// or a Flatpak; the file reached must be a regular file of at most 1 MiB);
// nothing when it cannot be read or holds no [Desktop Entry] group.
std::optional<DesktopEntry> readDesktopEntry(const QString& file, const QString& id);
// The same on text already read.
std::optional<DesktopEntry> parseDesktopEntry(const QString& text, const QString& file, const QString& id);
// The processes of the current user, by pid.
std::vector<ProcessInfo> userProcesses();
// Pure matching: each shown entry that some process runs, once, in process order.
std::vector<RunningApplication> matchApplications(const std::vector<ProcessInfo>& processes,
                                                  const std::vector<DesktopEntry>& entries);
std::vector<RunningApplication> runningApplications();

}  // namespace korvane::platform
