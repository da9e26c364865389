#pragma once
// The installed-app finder: turns a finished scan into the applications on
// this computer (user and system Flatpaks, AppImages, the desktop entries of
// Debian packages), each with the items it keeps in the person's data
// places, and the leftovers of removed applications grouped by identifier.
//
// It works from the scanned tree: it holds the tree's lock shared only while
// it collects nodes (names, paths, sizes), never while it reads desktop
// entries, Flatpak metadata, the shell's last-use records or dpkg. Each run
// returns the exact paths it attributed; the state hands them to
// CleanupExceptions::setAppFiles when it keeps the run's lists (a run that
// finishes after a new scan must not let the old tree's paths through).
//
// Threads: find() blocks (files, one dpkg-query run): call it off the main
// thread. The other functions are pure.
#include "model/apps/InstalledApp.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvane::AppScan {

// Where the finder looks. fromEnvironment() reads HOME and the XDG variables;
// the system places are the real ones unless a test replaced them.
struct Places {
    QString home;
    QString dataHome, configHome, cacheHome, stateHome;
    QString systemFlatpak = QStringLiteral("/var/lib/flatpak/app");
    QString systemApplications = QStringLiteral("/usr/share/applications");
    // Every applications folder of XDG_DATA_HOME and XDG_DATA_DIRS, with
    // the Flatpak export folders: an entry there means "still installed".
    QStringList applicationFolders;

    QString userFlatpak() const { return dataHome + QStringLiteral("/flatpak/app"); }
    // The data places in their order, with their kind labels.
    QList<std::pair<QString, QString>> dataPlaces() const;
    static Places fromEnvironment();
};
// Replaces the system applications folder fromEnvironment() answers with
// (empty restores it). The system Flatpak folder is the cleaner's
// (Cleaner::ToolPlaces). For tests.
void setSystemApplicationsForTesting(const QString& folder);

struct Result {
    QList<InstalledApp> apps;
    QList<AppLeftover> leftovers;
    // The exact paths of every file of every app and leftover: what the
    // caller hands to CleanupExceptions::setAppFiles once it keeps the result.
    QSet<QString> appFiles;
};

Result find(FileNode* root, const TreeHandle& tree, const Places& places);

// Whether the tree holds the home folder or one of the application roots;
// without either there is nothing to list. Main thread (or the tree's lock).
bool covers(FileNode* root, const Places& places);

// The identifier a data item's name stands for (".plist", ".savedState",
// ".binarycookies" and ".desktop" dropped), or nothing.
std::optional<QString> bundleID(const QString& name, bool groupContainer);
// The lowercased first two components ("com.example" for "Com.Example.Editor").
QString vendor(const QString& id);
// A leftover's display name from its identifier.
QString leftoverName(const QString& id);
// An AppImage's name from its file name, up to its version or architecture
// ("Obsidian-1.5.3.AppImage" → "Obsidian").
QString appImageName(const QString& fileName);
// The desktop's own folders and files, which belong to no application.
bool isDesktopOwn(const QString& name);

}  // namespace korvane::AppScan
