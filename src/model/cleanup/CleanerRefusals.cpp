// The refusals of protected places: which paths may be removed at all, with
// administrator rights, or by the system on its own, and which tool action
// fits which place. The macOS tables are kept as data (a home synced from or
// copied off a Mac still has those places, and they must stay protected);
// this platform's system trees, keys, user folders and other people's homes
// are added beside them.
#include "model/cleanup/Cleaner.h"

#include "model/cleanup/CleanupExceptions.h"
#include "model/cleanup/KnownRule.h"
#include "model/insights/CloudFolder.h"
#include "model/scan/Fmt.h"
#include "platform/AppPaths.h"
#include "platform/FileStatus.h"
#include "platform/InstalledApps.h"
#include "platform/Trash.h"
#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane::Cleaner {

namespace {
QString q(const QString& s) { return QStringLiteral("“") + s + QStringLiteral("”"); }

bool inTree(const QString& p, const QString& entry)
{
    return p == entry || p.startsWith(entry + QLatin1Char('/'));
}

// This platform's system trees, refused with everything inside them. A tree
// that holds the home folder itself (root's home is /root) is not applied,
// or nothing at home could ever be cleaned.
const QStringList& linuxSystemTrees()
{
    static const QStringList trees = {
        QStringLiteral("/etc"),  QStringLiteral("/usr"),  QStringLiteral("/boot"), QStringLiteral("/bin"),
        QStringLiteral("/sbin"), QStringLiteral("/var"),  QStringLiteral("/proc"), QStringLiteral("/sys"),
        QStringLiteral("/dev"),  QStringLiteral("/run"),  QStringLiteral("/root"), QStringLiteral("/srv"),
        QStringLiteral("/opt")};
    return trees;
}

// The person's keys and secrets, refused with everything inside them.
const QStringList& linuxSecretTrees()
{
    // Thunderbird's profiles hold the person's mail like ~/Library/Mail on
    // the Mac: only the folders of removed accounts pass (by the exception list).
    static const QStringList trees = {QStringLiteral("~/.ssh"), QStringLiteral("~/.gnupg"),
                                      QStringLiteral("~/.local/share/keyrings"), QStringLiteral("~/.password-store"),
                                      QStringLiteral("~/.thunderbird"),
                                      QStringLiteral("~/.var/app/org.mozilla.Thunderbird/.thunderbird"),
                                      QStringLiteral("~/.var/app/org.mozilla.thunderbird/.thunderbird"),
                                      QStringLiteral("~/.var/app/org.mozilla.thunderbird_esr/.thunderbird"),
                                      QStringLiteral("~/snap/thunderbird/common/.thunderbird")};
    return trees;
}

// Folders that only hold other drives' mount points or people's homes.
bool isMountParent(const QString& p)
{
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (p == QLatin1String("/media") || p == QLatin1String("/run/media") || p == QLatin1String("/mnt")
        || p == QLatin1String("/home"))
        return true;
    if (parts.size() == 2 && parts[0] == QLatin1String("media"))
        return true;  // /media/<user>
    if (parts.size() == 3 && parts[0] == QLatin1String("run") && parts[1] == QLatin1String("media"))
        return true;  // /run/media/<user>
    return false;
}

// The first component of the path begins with "lib" (/lib, /lib32, /lib64, /libx32).
bool isLibTree(const QString& p)
{
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return !parts.isEmpty() && parts[0].startsWith(QLatin1String("lib"));
}

// A home folder under /home that is not the person's own.
bool isOtherPersonsHome(const QString& p, const QString& h)
{
    if (!p.startsWith(QLatin1String("/home/")))
        return false;
    if (inTree(p, h) || (h + QLatin1Char('/')).startsWith(p + QLatin1Char('/')))
        return false;  // the person's home, inside it, or above it
    return true;
}
}  // namespace

QString home()
{
    return Fmt::home();
}

QString cleanPath(const QString& path)
{
    // QDir::cleanPath keeps ".." that climbs above "/" ("/../etc" stays as
    // it is) although the system reads it as "/etc"; resolve those too.
    if (!path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    QStringList out;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(part);
    }
    return QLatin1Char('/') + out.join(QLatin1Char('/'));
}

const QSet<QString>& protectedExact()
{
    static const QSet<QString> set = {
        QStringLiteral("/"),
        QStringLiteral("/Users"),
        QStringLiteral("/Applications"),
        QStringLiteral("/Library"),
        QStringLiteral("/System"),
        QStringLiteral("/Volumes"),
        QStringLiteral("/private"),
        QStringLiteral("/opt"),
        QStringLiteral("/usr"),
        QStringLiteral("~"),
        QStringLiteral("~/Library"),
        QStringLiteral("~/Library/Caches"),
        QStringLiteral("~/Library/Application Support"),
        QStringLiteral("~/Library/Containers"),
        QStringLiteral("~/Library/Group Containers"),
        QStringLiteral("~/Library/Developer"),
        QStringLiteral("~/Documents"),
        QStringLiteral("~/Desktop"),
        QStringLiteral("~/Downloads"),
        QStringLiteral("~/Pictures"),
        QStringLiteral("~/Movies"),
        QStringLiteral("~/Music"),
        QStringLiteral("~/Public"),
        QStringLiteral("~/Applications"),
    };
    return set;
}

const QStringList& protectedTrees()
{
    static const QStringList list = {
        QStringLiteral("/System"),
        QStringLiteral("/usr"),
        QStringLiteral("/bin"),
        QStringLiteral("/sbin"),
        QStringLiteral("/private/var/db"),
        QStringLiteral("/Library/Apple"),
        QStringLiteral("~/Library/Preferences"),
        QStringLiteral("~/Library/Keychains"),
        QStringLiteral("~/Library/Mail"),
        QStringLiteral("~/Library/Messages"),
        QStringLiteral("~/.ssh"),
        QStringLiteral("~/.gnupg"),
        QStringLiteral("~/Library/Photos"),
        QStringLiteral("~/Pictures/Photos Library.photoslibrary"),
    };
    return list;
}

// Cloud drives' folders: removing an item there removes it from the cloud
// and the person's other devices, and a Trash move on a cloud mount would only
// make a ".Trash-<uid>" folder in the remote.
bool inCloudStorage(const QString& p, const QString& t)
{
    for (const QLatin1String entry : {QLatin1String("~/Library/Mobile Documents"), QLatin1String("~/Library/CloudStorage")}) {
        if (t == entry || t.startsWith(entry + QLatin1Char('/')))
            return true;
    }
    return CloudFolder::serviceOf(p).has_value();
}

const QSet<QString>& emptiable()
{
    static const QSet<QString> set = {QStringLiteral("~/Library/Caches"), QStringLiteral("~/Library/Logs")};
    return set;
}

const QStringList& adminProtectedTrees()
{
    static const QStringList list = {
        QStringLiteral("/private"),
        QStringLiteral("/etc"),
        QStringLiteral("/var"),
        QStringLiteral("/Library/Preferences"),
        QStringLiteral("/Library/Keychains"),
        QStringLiteral("/Library/Security"),
        QStringLiteral("/Library/Extensions"),
        QStringLiteral("/Library/Frameworks"),
        QStringLiteral("/Library/Filesystems"),
        QStringLiteral("/Library/Managed Preferences"),
        QStringLiteral("/Library/Application Support/Apple"),
        QStringLiteral("/Library/Apple"),
        QStringLiteral("/Library/CoreMediaIO"),
        QStringLiteral("/Library/SystemExtensions"),
    };
    return list;
}

std::optional<QString> blockedReason(const QString& path, bool automatic)
{
    const QString p = cleanPath(path);
    const QString h = home();
    const QString t = Fmt::tilde(p);
    const QString important = q(t) + QStringLiteral(" is an important system or personal folder.");

    // 1. Places never removed themselves.
    if (protectedExact().contains(t) || protectedExact().contains(p))
        return important;
    // Anything that holds the home folder, the folders that hold other
    // drives, and the desktop's own user folders.
    if (p != h && (h + QLatin1Char('/')).startsWith(p + QLatin1Char('/')))
        return important;
    if (isMountParent(p) || platform::userFolders().contains(p))
        return important;

    // 2., 3. Places other areas vouch for.
    if (CleanupExceptions::isMailLeftover(p))
        return std::nullopt;
    if (CleanupExceptions::isAppFile(p))
        return std::nullopt;

    // 4. Trees of system files and personal data.
    const QString holds = q(t) + QStringLiteral(" holds system files or personal data.");
    if (inCloudStorage(p, t))
        return holds;
    for (const QString& entry : protectedTrees()) {
        if (t == entry || t.startsWith(entry + QLatin1Char('/')) || p.startsWith(entry + QLatin1Char('/')))
            return holds;
    }
    for (const QString& entry : linuxSecretTrees()) {
        if (inTree(t, entry))
            return holds;
    }
    const bool externalDrive = p.startsWith(QLatin1String("/run/media/"));
    for (const QString& entry : linuxSystemTrees()) {
        if (inTree(h, entry) || (externalDrive && entry == QLatin1String("/run")))
            continue;
        if (inTree(p, entry))
            return holds;
    }
    if (isLibTree(p) && !isLibTree(h))
        return holds;
    if (isOtherPersonsHome(p, h))
        return QStringLiteral("This belongs to another person on this computer.");

    // 5. The system on its own stays in the home folder and the person's drives.
    if (automatic && !p.startsWith(h + QLatin1Char('/'))) {
        if (isYoursOnOtherDrive(p))
            return std::nullopt;
        return QStringLiteral("Korvane only cleans inside your home folder automatically.");
    }
    return std::nullopt;
}

bool isFlatpakAppFolder(const QString& path, bool* system)
{
    const QString p = cleanPath(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0 || !platform::isFlatpakId(p.mid(slash + 1)))
        return false;
    const QString parent = p.left(slash);
    QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (!dataHome.startsWith(QLatin1Char('/')))
        dataHome = home() + QStringLiteral("/.local/share");
    // In its real form, as the scanned path is.
    const bool user = parent == AppPaths::realForm(dataHome + QStringLiteral("/flatpak/app"));
    const bool sys = parent == cleanPath(toolPlaces().systemFlatpakApps);
    if (system)
        *system = sys && !user;
    return user || sys;
}

bool isSecretPlace(const QString& path)
{
    const QString t = Fmt::tilde(cleanPath(path));
    for (const QString& entry : linuxSecretTrees()) {
        if (inTree(t, entry))
            return true;
    }
    return false;
}

bool isYoursOnOtherDrive(const QString& path)
{
    const QString p = cleanPath(path);
    const qsizetype parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
    // The item must lie inside a drive, not be the drive's own folder.
    const bool inside = (p.startsWith(QLatin1String("/Volumes/")) && parts >= 3)
        || (p.startsWith(QLatin1String("/mnt/")) && parts >= 3)
        || (p.startsWith(QLatin1String("/media/")) && parts >= 4)
        || (p.startsWith(QLatin1String("/run/media/")) && parts >= 5);
    if (!inside)
        return false;
    const QFileInfo parent(p.left(p.lastIndexOf(QLatin1Char('/'))));
    return parent.isDir() && parent.isWritable();
}

std::optional<QString> adminBlockedReason(const QString& path)
{
    const QString p = cleanPath(path);
    if (auto reason = blockedReason(p, false))
        return reason;
    for (const QString& entry : adminProtectedTrees()) {
        if (inTree(p, entry))
            return q(p) + QStringLiteral(" is part of the system or a security setting.");
    }
    const QString h = home();
    if (p.startsWith(QLatin1String("/Users/")) && !p.startsWith(h + QLatin1Char('/'))
        && !p.startsWith(QLatin1String("/Users/Shared/")))
        return QStringLiteral("This belongs to another person on this computer.");
    if (p.startsWith(h + QLatin1Char('/'))) {
        // No password is asked inside the home folder; when the person's own
        // rights don't reach the item either, that is what to say.
        const QByteArray bytes = QFile::encodeName(p);
        if (platform::modeNoFollow(bytes) && !platform::mayMoveEntry(bytes)) {
            const QString folder = p.left(p.lastIndexOf(QLatin1Char('/')));
            return QStringLiteral("The folder ") + q(folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1))
                   + QStringLiteral(" doesn't let your account make changes, so this can't be moved to the Trash. "
                                    "Change that folder's permissions, then try again.");
        }
        return QStringLiteral("This is in your home folder, so no password is needed.");
    }
    return std::nullopt;
}

CleanAction validated(CleanAction proposed, const QString& path)
{
    const QString p = cleanPath(path);
    const QString h = home();
    const QString t = Fmt::tilde(p);
    // The Trash folder's real path costs a walk of the disk: only for a path that could be it.
    const bool isTrash = p == h + QStringLiteral("/.Trash") ||
                         (p.endsWith(QStringLiteral("/Trash")) && p == cleanPath(platform::homeTrashDir()));
    switch (proposed) {
    case CleanAction::Simulators:
    case CleanAction::Homebrew:
    case CleanAction::NpmCache:
    case CleanAction::NpxCache:
    case CleanAction::PnpmPrune:
    case CleanAction::YarnCache:
        // A tool's clean command only on the very places its catalogue row names.
        return KnownRule::placesOf(proposed).contains(t) ? proposed : CleanAction::None;
    case CleanAction::EmptyTrash:
        return isTrash ? CleanAction::EmptyTrash : CleanAction::None;
    case CleanAction::FlatpakUninstall:
        return isFlatpakAppFolder(p) ? proposed : CleanAction::None;
    case CleanAction::AdminTrash:
    case CleanAction::None:
        return proposed;
    case CleanAction::Trash:
    case CleanAction::TrashContents:
        break;
    }
    if (isTrash)
        return CleanAction::EmptyTrash;
    if (p == h + QStringLiteral("/.npm/_npx"))
        return CleanAction::NpxCache;
    if (p == h + QStringLiteral("/.npm/_cacache"))
        return CleanAction::NpmCache;
    if (emptiable().contains(t))
        return CleanAction::TrashContents;
    if (blockedReason(p, true))
        return CleanAction::None;
    return proposed;
}

}  // namespace korvane::Cleaner
