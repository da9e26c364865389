#pragma once
// What the desktop knows about installed applications beyond the files
// themselves: which Debian package owns an entry (one dpkg-query run), when
// GNOME Shell last saw an application, which applications the person's
// recently-used list names, and which Flatpaks and AppImages are running now.
// Every file is read through the checked reader; nothing here runs, mounts or
// opens an application. Calls may block on the disk or dpkg: call them off
// the main thread.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace korvane::platform {

struct OwningPackage {
    QString package;         // "firefox-esr"
    int64_t installedKiB = 0; // dpkg's Installed-Size (KiB)
};

// The package that owns each of `files` (absolute paths), for the files dpkg
// knows; one run of dpkg-query over every installed package. Empty when dpkg
// is missing or fails.
QHash<QString, OwningPackage> owningPackages(const QStringList& files);
// Parses dpkg-query's output in the format owningPackages() asks for
// ("${binary:Package}\t${Installed-Size}\n${db-fsys:Files}"), keeping the
// files listed in `wanted`.
QHash<QString, OwningPackage> parseOwningPackages(const QByteArray& output, const QStringList& wanted);
// The dpkg-query program; an empty path restores /usr/bin/dpkg-query. For tests.
void setDpkgQueryForTesting(const QString& program);

// GNOME Shell's last-seen time (seconds since 1970) per desktop file id
// ("org.gnome.Nautilus.desktop"), from its application_state file; empty when
// the file is missing or unreadable.
QHash<QString, double> gnomeLastSeen(const QString& applicationStateFile);
QHash<QString, double> parseGnomeLastSeen(const QByteArray& xml);

// One application named in recently-used.xbel: its name, the program its
// exec line starts (last path component), and the newest time it was
// recorded opening a file.
struct RecentApplication {
    QString name;
    QString program;
    double lastUsed = 0;
};
std::vector<RecentApplication> recentApplications(const QString& xbelFile);
std::vector<RecentApplication> parseRecentApplications(const QByteArray& xml);

// The ids of the Flatpaks running now: each instance folder under
// `<runtimeDir>/.flatpak` whose "info" names the application and whose "pid"
// is a live process.
QStringList runningFlatpaks(const QString& runtimeDir);
// The AppImage paths a process of the person names in its APPIMAGE variable.
QStringList runningAppImages();

// Whether the folder names a Flatpak id: three or more dot-separated pieces
// of letters, digits and "_" (the last may hold "-"), none starting with a
// digit, at most 255 characters.
bool isFlatpakId(const QString& id);
// Whether an architecture or branch folder name may stand in a ref.
bool isFlatpakRefPart(const QString& part);

}  // namespace korvane::platform
