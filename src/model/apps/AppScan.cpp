/*
 * Turns a disk scan into a list of installed applications with the data belonging to each, plus
 * groups of data whose application is gone. find() runs the steps in a fixed order: collect,
 * describe, date, claim, then look for leftovers. The first step copies what is needed out of the
 * tree under its shared lock, so the slower disk reads and the package query run without it; from
 * then on node pointers serve only as keys and links. Claiming must come before the leftover
 * search, which treats whatever nobody claimed as a possible remnant.
 */
#include "model/apps/AppScan.h"

#include "model/cleanup/Cleaner.h"
#include "model/guards/GrowthCheck.h"
#include "model/scan/PersonalFiles.h"
#include "platform/AppPaths.h"
#include "platform/InstalledApps.h"
#include "platform/RunningApplications.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace korvane::AppScan {

namespace {

// Guards g_systemApplications, which the testing setter writes and Places::fromEnvironment()
// reads, possibly on different threads.
QMutex g_placesLock;
QString g_systemApplications;

// These labels are also compared in the code: claiming by name and the leftover test both depend
// on them. Use the constants, so that a change of wording reaches each comparison.
const QString kAppData = QStringLiteral("App data");
const QString kSettings = QStringLiteral("Settings");
const QString kCache = QStringLiteral("Cache");
const QString kLogs = QStringLiteral("Logs");
const QString kLogin = QStringLiteral("Starts at login");
// Inside the Flatpak data folder only an identifier match counts.
const QString kContainers = QStringLiteral("/.var/app/");

// A node as collected under the tree's lock: everything later steps read.
struct ScanSeen {
    // Not followed again once collection has ended; later steps use it as a hash key and hand it
    // on in the results.
    FileNode* node = nullptr;
    QString path;
    QString name;
    int64_t size = 0;
};

struct ScanCandidate {
    ScanSeen seen;
    AppKind kind = AppKind::UserFlatpak;
    QStringList refs;  // Flatpak refs found below the folder
};

struct ScanEntry {
    ScanSeen seen;
    QString kind;
    QString lower;  // the name, lowercased
};

// An unset, empty or relative value gives the fallback, since the XDG rules ask for absolute paths
// and a relative one would depend on the working directory.
QString xdgOr(const char* name, const QString& fallback)
{
    const QString v = QString::fromLocal8Bit(qgetenv(name));
    return v.startsWith(QLatin1Char('/')) ? v : fallback;
}

// The ending is 9 characters long, so a file named just ".AppImage" is refused. That also means
// appImageName() has at least one character left after cutting the ending off.
bool endsWithAppImage(const QString& name)
{
    return name.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive) && name.size() > 9;
}

// Copies the name, path and size, so it must be called while the tree's lock is held.
ScanSeen scanSeenOf(FileNode* n)
{
    return {n, n->path(), n->name(), n->size};
}

// Whether a folder of the settings place holds an app's own data rather
// than its settings: an Electron app keeps everything (local storage,
// databases, a wallet's keys) in ~/.config/<App>. Read from the tree.
bool appScanHoldsAppData(const FileNode* folder)
{
    // Compared exactly and case-sensitively with the folder's direct children; nothing deeper is
    // searched.
    static const QSet<QString> marks = {QStringLiteral("Local Storage"), QStringLiteral("IndexedDB"),
                                        QStringLiteral("Local State"),   QStringLiteral("Session Storage"),
                                        QStringLiteral("databases"),     QStringLiteral("wallets"),
                                        QStringLiteral("wallet")};
    if (!folder->isDirectory())
        return false;
    for (const FileNode* c : folder->children()) {
        if (c->isSynthetic())
            continue;
        const QString name = c->name();
        if (marks.contains(name) || name.endsWith(QLatin1String(".wallet"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Programs that start many applications: naming one names none.
bool isLauncherProgram(const QString& program)
{
    // If "python3" counted as an application's program, Python applications would share one
    // last-use time and could claim a folder named "python3".
    static const QSet<QString> launchers = {
        QStringLiteral("flatpak"), QStringLiteral("env"),     QStringLiteral("sh"),     QStringLiteral("bash"),
        QStringLiteral("python"),  QStringLiteral("python3"), QStringLiteral("java"),   QStringLiteral("gjs"),
        QStringLiteral("perl"),    QStringLiteral("snap"),    QStringLiteral("xdg-open"), QStringLiteral("sudo")};
    return launchers.contains(program);
}

// "org.gnome.Maps" gives "Maps"; an identifier without a dot comes back whole.
QString idLastPiece(const QString& id)
{
    return id.section(QLatin1Char('.'), -1);
}

// Reads sizes from the collected map instead of the nodes, so no lock is needed. A node missing
// from the map counts as 0, and files of equal size keep their order.
void sortFilesBySize(QList<AppFile>& files, const QHash<FileNode*, int64_t>& sizes)
{
    std::stable_sort(files.begin(), files.end(),
                     [&](const AppFile& a, const AppFile& b) { return sizes.value(a.node) > sizes.value(b.node); });
}

// The parts of an application the matching and the last-use look-up read.
struct ScanFound {
    InstalledApp app;
    QString program;  // the entry's Exec program, when not a launcher
    // The scanned size for Flatpaks and AppImages, but the installed size for packages, whose node
    // is only a small desktop file.
    int64_t ownSize = 0;
};

}  // namespace

// The autostart folder lies inside the settings place but isn't collected twice: isDesktopOwn()
// skips the folder itself there, and its contents come in through the last row.
QList<std::pair<QString, QString>> Places::dataPlaces() const
{
    return {{home + QStringLiteral("/.var/app"), kAppData},
            {dataHome, kAppData},
            {configHome, kSettings},
            {cacheHome, kCache},
            {stateHome, kLogs},
            {configHome + QStringLiteral("/autostart"), kLogin}};
}

Places Places::fromEnvironment()
{
    Places p;
    // The scan's tree holds real paths, so the places are in their real form
    // too (a home, or a data folder, named through a link).
    p.home = PersonalFiles::home();
    p.dataHome = AppPaths::realForm(xdgOr("XDG_DATA_HOME", p.home + QStringLiteral("/.local/share")));
    p.configHome = AppPaths::realForm(xdgOr("XDG_CONFIG_HOME", p.home + QStringLiteral("/.config")));
    p.cacheHome = AppPaths::realForm(xdgOr("XDG_CACHE_HOME", p.home + QStringLiteral("/.cache")));
    p.stateHome = AppPaths::realForm(xdgOr("XDG_STATE_HOME", p.home + QStringLiteral("/.local/state")));
    p.systemFlatpak = Cleaner::toolPlaces().systemFlatpakApps;
    {
        // Held only for the copy. An empty override leaves the default of Places in force.
        QMutexLocker guard(&g_placesLock);
        if (!g_systemApplications.isEmpty())
            p.systemApplications = g_systemApplications;
    }
    for (const QString& f : platform::applicationFolders())
        p.applicationFolders.append(f);
    // Flatpak puts the launchers of installed applications in these "exports" folders. A system
    // folder of "/var/lib/flatpak/app" leads to "/var/lib/flatpak/exports/share/applications".
    const QString userExports = p.dataHome + QStringLiteral("/flatpak/exports/share/applications");
    const QString systemExports =
        QFileInfo(p.systemFlatpak).path() + QStringLiteral("/exports/share/applications");
    // These folders decide in appScanStillInstalled() whether an application still exists. One
    // missing from the list could make a live application's data look left behind, so they are
    // added even when the platform doesn't report them.
    for (const QString& f : {userExports, systemExports, p.systemApplications}) {
        if (!p.applicationFolders.contains(f))
            p.applicationFolders.append(f);
    }
    return p;
}

// Passing an empty string puts the default folder back.
void setSystemApplicationsForTesting(const QString& folder)
{
    QMutexLocker guard(&g_placesLock);
    g_systemApplications = folder;
}

// collectAppScan() drops these shared names before any matching; otherwise an application called
// "Fonts" would claim the person's font folder by name. Korvane's own folder is recognised in any
// letter case, the others exactly.
bool isDesktopOwn(const QString& name)
{
    static const QSet<QString> own = {
        QStringLiteral("applications"), QStringLiteral("flatpak"),   QStringLiteral("Trash"),
        QStringLiteral("keyrings"),     QStringLiteral("icons"),     QStringLiteral("fonts"),
        QStringLiteral("mime"),         QStringLiteral("themes"),    QStringLiteral("gnome-shell"),
        QStringLiteral("autostart"),    QStringLiteral("systemd"),   QStringLiteral("dconf"),
        QStringLiteral("gtk-3.0"),      QStringLiteral("gtk-4.0"),   QStringLiteral("fontconfig"),
        QStringLiteral("thumbnails"),   QStringLiteral("mimeapps.list"), QStringLiteral("user-dirs.dirs"),
        QStringLiteral("recently-used.xbel")};
    return own.contains(name) || name.compare(QLatin1String("korvane"), Qt::CaseInsensitive) == 0;
}

// Finds the reverse-domain identifier in a file or folder name, or nothing when the name doesn't
// have that shape. "org.gimp.GIMP.desktop" gives "org.gimp.GIMP", while "My Notes" gives nothing.
// Leftovers are grouped by this answer, so being strict keeps ordinary folders out of them.
std::optional<QString> bundleID(const QString& rawName, bool groupContainer)
{
    QString name = rawName;
    // Endings go before the pieces are counted, so "com.example.desktop" is judged as two pieces
    // and refused.
    for (const char* suffix : {".plist", ".savedState", ".binarycookies", ".desktop"}) {
        if (name.endsWith(QLatin1String(suffix)))
            name.chop(qsizetype(strlen(suffix)));
    }
    if (groupContainer) {
        if (name.startsWith(QLatin1String("group.")))
            name = name.mid(6);
        const QString first = name.section(QLatin1Char('.'), 0, 0);
        // A team prefix is exactly ten capitals or digits followed by a dot, so cutting 11
        // characters turns "ABCDE12345.com.example.app" into "com.example.app".
        bool team = first.size() == 10 && name.size() > 10;
        for (const QChar c : first)
            team = team && ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
        if (team)
            name = name.mid(11);
    }
    const QStringList pieces = name.split(QLatin1Char('.'));
    if (pieces.size() < 3)
        return std::nullopt;
    for (const QString& p : pieces) {
        // An empty piece comes from a doubled, leading or trailing dot, as in "com..app".
        if (p.isEmpty())
            return std::nullopt;
        for (const QChar c : p) {
            const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
            if (!ok)
                return std::nullopt;
        }
    }
    // Three dotted pieces alone would also fit a name like "backup.2024.tar"; asking for a known
    // domain as the first piece rules that out.
    static const QSet<QString> tlds = {
        QStringLiteral("com"), QStringLiteral("org"), QStringLiteral("net"), QStringLiteral("io"),  QStringLiteral("de"),
        QStringLiteral("co"),  QStringLiteral("app"), QStringLiteral("dev"), QStringLiteral("me"),  QStringLiteral("us"),
        QStringLiteral("uk"),  QStringLiteral("fr"),  QStringLiteral("jp"),  QStringLiteral("cn"),  QStringLiteral("ru"),
        QStringLiteral("info"), QStringLiteral("ai"), QStringLiteral("tv"),  QStringLiteral("eu")};
    if (!tlds.contains(pieces.first().toLower()))
        return std::nullopt;
    const QString low = name.toLower();
    for (const char* prefix : {"com.apple.", "apple.", "systemgroup."}) {
        if (low.startsWith(QLatin1String(prefix)))
            return std::nullopt;
    }
    // Keeps the original letter case, because appScanStillInstalled() looks for a file of exactly
    // this name and Linux file systems usually tell case apart.
    return name;
}

// "org.mozilla.firefox" gives "org.mozilla". An identifier without a dot is returned whole in
// lower case, and an empty one stays empty.
QString vendor(const QString& id)
{
    const QStringList pieces = id.toLower().split(QLatin1Char('.'));
    if (pieces.size() < 2)
        return pieces.value(0);
    return pieces[0] + QLatin1Char('.') + pieces[1];
}

// Takes the first telling piece after the domain: "com.spotify.client" gives "Spotify". When all
// the later pieces are fillers, as in "org.desktop.app", the last one is used, giving "App".
QString leftoverName(const QString& id)
{
    static const QSet<QString> fillers = {
        QStringLiteral("com"), QStringLiteral("org"),   QStringLiteral("net"),   QStringLiteral("io"),
        QStringLiteral("app"), QStringLiteral("co"),    QStringLiteral("de"),    QStringLiteral("dev"),
        QStringLiteral("mac"), QStringLiteral("macos"), QStringLiteral("osx"),   QStringLiteral("client"),
        QStringLiteral("desktop"), QStringLiteral("helper"), QStringLiteral("agent")};
    const QStringList pieces = id.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return id;
    QString taken = pieces.last();
    // Starts at 1 because the first piece is normally the domain; an identifier of a single piece
    // skips the loop and keeps that piece.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        if (!fillers.contains(pieces[i].toLower())) {
            taken = pieces[i];
            break;
        }
    }
    return taken.left(1).toUpper() + taken.mid(1);
}

// "Obsidian-1.5.3.AppImage" gives "Obsidian". The result serves as the shown name and, in lower
// case, as the identifier of an AppImage without a launcher, so changing the cut also changes
// which data folders match.
QString appImageName(const QString& fileName)
{
    QString base = fileName;
    if (endsWithAppImage(base))
        base.chop(9);
    // Cut at the first separator that starts a version ("-1.5.3", "_v2")
    // or an architecture ("-x86_64").
    static const QStringList arches = {QStringLiteral("x86_64"), QStringLiteral("x64"), QStringLiteral("amd64"),
                                       QStringLiteral("aarch64"), QStringLiteral("arm64"), QStringLiteral("i386"),
                                       QStringLiteral("linux")};
    // Starting at 1 means that a cut leaves at least one character, even for a name that begins
    // with a separator.
    for (qsizetype i = 1; i < base.size(); ++i) {
        const QChar c = base[i];
        if (c != QLatin1Char('-') && c != QLatin1Char('_') && c != QLatin1Char(' ') && c != QLatin1Char('.'))
            continue;
        const QString rest = base.mid(i + 1);
        // A "v" counts only with a digit behind it, so "photo-viewer" stays whole while "photo-v2"
        // is cut to "photo".
        const bool version = !rest.isEmpty() && (rest[0].isDigit() || ((rest[0] == QLatin1Char('v') || rest[0] == QLatin1Char('V'))
                                                                       && rest.size() > 1 && rest[1].isDigit()));
        bool arch = false;
        for (const QString& a : arches)
            arch = arch || rest.startsWith(a, Qt::CaseInsensitive);
        if (version || arch)
            return base.left(i);
    }
    return base;
}

// One reachable place is enough, so a scan of just the system Flatpak folder still counts. A
// missing root covers nothing.
bool covers(FileNode* root, const Places& places)
{
    if (!root)
        return false;
    if (GrowthCheck::lookup(places.home, root))
        return true;
    for (const QString& r : {places.userFlatpak(), places.systemFlatpak, places.systemApplications}) {
        if (GrowthCheck::lookup(r, root))
            return true;
    }
    return false;
}

namespace {

// What step 1 collects under the tree's shared lock; later steps never touch
// the tree again.
struct AppScanCollected {
    QList<ScanCandidate> candidates;
    QList<ScanEntry> entries;
    // Covers both candidates and data entries, so the later steps can add up and sort without
    // going back to the nodes.
    QHash<FileNode*, int64_t> sizes;
};

// The real children of the folder at `path`, when the scan reached it.
QList<FileNode*> appScanChildrenAt(FileNode* root, const QString& path)
{
    // A place outside the scan gives an empty list, so callers can go through all the places
    // without checking what was scanned.
    QList<FileNode*> out;
    if (FileNode* at = GrowthCheck::lookup(path, root)) {
        for (FileNode* c : at->children()) {
            if (!c->isSynthetic())
                out.append(c);
        }
    }
    return out;
}

// Follows Flatpak's layout of identifier, architecture and branch folders. Two branches of one
// application give one candidate with two refs, such as "app/org.gimp.GIMP/x86_64/stable"; with no
// usable branch the candidate is still added, with no refs.
void addAppScanFlatpaks(FileNode* root, const QString& folder, AppKind kind, QList<ScanCandidate>& candidates)
{
    for (FileNode* app : appScanChildrenAt(root, folder)) {
        if (!app->isDirectory() || !platform::isFlatpakId(app->name()))
            continue;
        ScanCandidate c{scanSeenOf(app), kind, {}};
        for (FileNode* arch : app->children()) {
            if (!arch->isDirectory() || arch->isSynthetic() || !platform::isFlatpakRefPart(arch->name()))
                continue;
            for (FileNode* branch : arch->children()) {
                if (branch->isDirectory() && !branch->isSynthetic() && platform::isFlatpakRefPart(branch->name()))
                    c.refs.append(QStringLiteral("app/%1/%2/%3").arg(app->name(), arch->name(), branch->name()));
            }
        }
        candidates.append(c);
    }
}

// Looks at the top level of three folders, and one level deeper only in ~/Applications, so an
// AppImage in a subfolder of Downloads isn't listed.
void addAppScanAppImages(FileNode* root, const Places& places, QList<ScanCandidate>& candidates)
{
    const QString apps = places.home + QStringLiteral("/Applications");
    for (const QString& folder : {apps, places.home + QStringLiteral("/.local/bin"), places.home + QStringLiteral("/Downloads")}) {
        for (FileNode* c : appScanChildrenAt(root, folder)) {
            if (!c->isDirectory() && endsWithAppImage(c->name())) {
                candidates.append({scanSeenOf(c), AppKind::AppImage, {}});
            } else if (c->isDirectory() && folder == apps) {
                for (FileNode* inner : c->children()) {
                    if (!inner->isSynthetic() && !inner->isDirectory() && endsWithAppImage(inner->name()))
                        candidates.append({scanSeenOf(inner), AppKind::AppImage, {}});
                }
            }
        }
    }
}

// Step 1: nodes, names, paths and sizes, read under the tree's shared lock.
AppScanCollected collectAppScan(FileNode* root, const TreeHandle& tree, const Places& places)
{
    AppScanCollected out;
    std::optional<std::shared_lock<std::shared_mutex>> lock;
    // The lock lasts until the function returns. Without a handle there is no mutex to take, and
    // the caller must then keep the tree from changing.
    if (tree)
        lock.emplace(tree->mutex());
    addAppScanFlatpaks(root, places.userFlatpak(), AppKind::UserFlatpak, out.candidates);
    addAppScanFlatpaks(root, places.systemFlatpak, AppKind::SystemFlatpak, out.candidates);
    addAppScanAppImages(root, places, out.candidates);
    // Each desktop file is only a candidate at this point; whether it is shown and has an owning
    // package is settled later, outside the lock.
    for (FileNode* c : appScanChildrenAt(root, places.systemApplications)) {
        if (!c->isDirectory() && c->name().endsWith(QLatin1String(".desktop")))
            out.candidates.append({scanSeenOf(c), AppKind::Package, {}});
    }
    for (const auto& [folder, kind] : places.dataPlaces()) {
        for (FileNode* c : appScanChildrenAt(root, folder)) {
            const QString name = c->name();
            if (isDesktopOwn(name))
                continue;
            ScanEntry e{scanSeenOf(c), kind, name.toLower()};
            // Dropped before it is recorded, so a secret place reaches neither an application's
            // files nor the leftovers.
            if (Cleaner::isSecretPlace(e.seen.path))
                continue;
            // A ~/.config folder with "IndexedDB" inside becomes app data. It can still be claimed
            // by name, as both labels are accepted there.
            if (kind == kSettings && appScanHoldsAppData(c))
                e.kind = kAppData;  // labelled by what it holds
            out.entries.append(e);
        }
    }
    for (const ScanCandidate& c : out.candidates)
        out.sizes.insert(c.seen.node, c.seen.size);
    for (const ScanEntry& e : out.entries)
        out.sizes.insert(e.seen.node, e.seen.size);
    return out;
}

// What step 2 reads once and shares between candidates.
struct AppScanLookups {
    QHash<QString, platform::OwningPackage> owners;          // by desktop file path
    QHash<QString, platform::DesktopEntry> packageEntries;   // by desktop file path
    std::vector<platform::DesktopEntry> homeEntries;         // the person's own launchers
    // Kept apart from the list itself, so a home without launchers isn't read again for each
    // AppImage.
    bool homeEntriesRead = false;
};

// The shown system desktop entries and the packages that own them (one
// dpkg-query run for all).
void readAppScanPackages(const QList<ScanCandidate>& candidates, AppScanLookups& lookups)
{
    // Gathers the files first so that ownership is asked for once, not by starting a process for
    // each entry. An entry that is hidden or can't be read isn't asked about, finds no owner later
    // and so drops out.
    QStringList packageFiles;
    for (const ScanCandidate& c : candidates) {
        if (c.kind == AppKind::Package) {
            // Cuts off ".desktop", 8 characters; collection accepted only names with that ending
            // for this kind.
            const QString id = c.seen.name.chopped(8);
            if (auto e = platform::readDesktopEntry(c.seen.path, id); e && e->shown) {
                packageFiles.append(c.seen.path);
                lookups.packageEntries.insert(c.seen.path, *e);
            }
        }
    }
    lookups.owners = platform::owningPackages(packageFiles);
}

void describeAppScanFlatpak(const ScanCandidate& c, InstalledApp& app)
{
    const QString id = c.seen.name;
    app.bundleID = id;
    app.desktopID = id;
    app.flatpakRefs = c.refs;
    // The last piece of the identifier stands in as the name, "GIMP" for "org.gimp.GIMP", until
    // the desktop entry supplies a better one.
    app.name = idLastPiece(id);
    // "current" and "active" lead to the version in use, so the path needs neither the
    // architecture nor the branch.
    const QString file =
        c.seen.path + QStringLiteral("/current/active/export/share/applications/") + id + QStringLiteral(".desktop");
    if (auto e = platform::readDesktopEntry(file, id)) {
        if (!e->plainName.isEmpty())
            app.name = e->plainName;
        app.icon = e->icon;
    }
}

// An AppImage has no identifier of its own on disk, so one is borrowed from a launcher in the
// person's applications folder that starts this very file.
void describeAppScanAppImage(const ScanCandidate& c, const Places& places, AppScanLookups& lookups, InstalledApp& app)
{
    if (!lookups.homeEntriesRead) {
        lookups.homeEntriesRead = true;
        const QString folder = places.dataHome + QStringLiteral("/applications");
        for (const QString& file : QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
            if (auto e = platform::readDesktopEntry(folder + QLatin1Char('/') + file, file.chopped(8)))
                lookups.homeEntries.push_back(*e);
        }
    }
    const platform::DesktopEntry* hit = nullptr;
    for (const platform::DesktopEntry& e : lookups.homeEntries) {
        // Compares the full path, so a launcher for another copy of the same program doesn't
        // count. The first match is taken.
        if (e.execArgs.contains(c.seen.path) || e.tryExecPath == c.seen.path) {
            hit = &e;
            break;
        }
    }
    if (hit) {
        app.bundleID = hit->id;
        app.desktopID = hit->id;
        app.name = hit->plainName.isEmpty() ? appImageName(c.seen.name) : hit->plainName;
        app.icon = hit->icon;
    } else {
        // Without a launcher, "Obsidian-1.5.3.AppImage" becomes "Obsidian" with the identifier
        // "obsidian". desktopID stays empty, so the shell's last-seen list isn't asked about it.
        app.name = appImageName(c.seen.name);
        app.bundleID = app.name.toLower();
    }
    // Only a starting value: addAppScanLastUse() replaces it when it finds a later time.
    if (const auto opened = PersonalFiles::lastOpened(c.seen.path))
        app.lastOpened = double(opened->toSecsSinceEpoch());
}

// False when no package owns the entry: no app of ours to list.
bool describeAppScanPackage(const ScanCandidate& c, const AppScanLookups& lookups, ScanFound& f)
{
    const auto owner = lookups.owners.constFind(c.seen.path);
    if (owner == lookups.owners.constEnd())
        return false;
    InstalledApp& app = f.app;
    const platform::DesktopEntry e = lookups.packageEntries.value(c.seen.path);
    app.bundleID = e.id;
    app.desktopID = e.id;
    app.name = e.plainName.isEmpty() ? e.name : e.plainName;
    app.icon = e.icon;
    app.packageName = owner->package;
    // The package database counts in KiB, so 2,048 becomes 2,097,152 bytes.
    app.packageBytes = owner->installedKiB * 1024;
    f.ownSize = app.packageBytes;
    // A launcher program is left empty, which switches off matching by program for this
    // application.
    if (!isLauncherProgram(e.program))
        f.program = e.program;
    return true;
}

// Step 2, outside the lock: each candidate becomes an application, from its
// desktop entry, Flatpak metadata or owning package.
QList<ScanFound> describeAppScanCandidates(const QList<ScanCandidate>& candidates, const TreeHandle& tree,
                                           const Places& places)
{
    // Package data is read for all candidates before the loop; the person's launchers are read
    // only when the first AppImage comes up.
    AppScanLookups lookups;
    readAppScanPackages(candidates, lookups);
    QList<ScanFound> found;
    QSet<QString> seenPaths;
    for (const ScanCandidate& c : candidates) {
        // A bundle reached twice is listed once, the first time.
        if (seenPaths.contains(c.seen.path))
            continue;
        ScanFound f;
        InstalledApp& app = f.app;
        app.node = c.seen.node;
        app.tree = tree;
        app.path = c.seen.path;
        app.kind = c.kind;
        f.ownSize = c.seen.size;
        switch (c.kind) {
        case AppKind::UserFlatpak:
        case AppKind::SystemFlatpak:
            describeAppScanFlatpak(c, app);
            break;
        case AppKind::AppImage:
            describeAppScanAppImage(c, places, lookups, app);
            break;
        case AppKind::Package:
            // This continue moves on to the next candidate instead of just leaving the switch, so
            // an entry that no package owns isn't listed.
            if (!describeAppScanPackage(c, lookups, f))
                continue;
            break;
        }
        // With an empty identifier the claim test would look for names that start or end with a
        // bare dot and hand over unrelated hidden entries.
        if (app.bundleID.isEmpty())
            continue;
        // Noted only once the candidate is accepted, so a refused one doesn't block a later
        // candidate with the same path.
        seenPaths.insert(c.seen.path);
        found.append(f);
    }
    return found;
}

// Last use: the shell's last-seen and the recently-used list.
void addAppScanLastUse(QList<ScanFound>& found, const Places& places)
{
    // Either source may know nothing about an application. lastOpened then keeps what it had,
    // which may be no time at all.
    const QHash<QString, double> lastSeen =
        platform::gnomeLastSeen(places.dataHome + QStringLiteral("/gnome-shell/application_state"));
    const std::vector<platform::RecentApplication> recent =
        platform::recentApplications(places.dataHome + QStringLiteral("/recently-used.xbel"));
    for (ScanFound& f : found) {
        InstalledApp& app = f.app;
        // Keeps the latest time seen, whatever order the sources come in. Zero or less means
        // unknown and changes nothing.
        auto later = [&](double t) {
            if (t > 0 && (!app.lastOpened || t > *app.lastOpened))
                app.lastOpened = t;
        };
        // The shell's list is keyed by desktop file name, so the ending is put back on; a missing
        // key gives 0, which later() ignores.
        if (!app.desktopID.isEmpty())
            later(lastSeen.value(app.desktopID + QStringLiteral(".desktop"), 0));
        for (const platform::RecentApplication& r : recent) {
            // The tests for empty text matter: without them, an application with no program would
            // match each recent entry that has none either.
            if ((!r.name.isEmpty() && r.name.compare(app.name, Qt::CaseInsensitive) == 0) ||
                (!f.program.isEmpty() && r.program == f.program))
                later(r.lastUsed);
        }
    }
}

// Step 3 (pure): each application claims the data entries named by its
// identifier or, for the plain kinds, by its name; the largest app first.
// Returns the claimed entries.
QSet<FileNode*> claimAppScanFiles(QList<ScanFound>& found, const QList<ScanEntry>& entries,
                                  const QHash<FileNode*, int64_t>& sizes)
{
    QSet<FileNode*> claimed;
    // Login entries can't be claimed by name alone, but "obsidian.desktop" still matches the
    // identifier "obsidian" through its dotted start.
    static const QSet<QString> nameKinds = {kAppData, kCache, kLogs, kSettings};
    for (ScanFound& f : found) {
        const QString id = f.app.bundleID.toLower();
        QSet<QString> names;
        for (const QString& n : {f.app.name, idLastPiece(f.app.bundleID), f.app.desktopID, f.program}) {
            // Very short names are too common to prove anything: through its name alone, an
            // application called "Go" would take a folder named "go".
            if (n.size() >= 4)
                names.insert(n.toLower());
        }
        for (const ScanEntry& e : entries) {
            const QString& n = e.lower;
            // The dot marks a whole component: "org.gimp.gimp" takes "org.gimp.gimp.desktop" but
            // not "org.gimp.gimpextra". Both sides are already in lower case.
            const bool byID = n == id || n.startsWith(id + QLatin1Char('.')) || n.endsWith(QLatin1Char('.') + id) ||
                              n == QStringLiteral("group.") + id;
            const bool byName = names.contains(n) && nameKinds.contains(e.kind) && !e.seen.path.contains(kContainers);
            // A claim doesn't withhold the entry from others: two applications with the same name
            // both list it, and its size counts for both.
            if (byID || byName) {
                f.app.files.append({e.seen.node, e.kind, e.seen.path});
                claimed.insert(e.seen.node);
            }
        }
        sortFilesBySize(f.app.files, sizes);
    }
    // The program plus its claimed data, which is why the sorting waits until all claims are made:
    // 100 MB with 900 MB of data goes ahead of a 500 MB program with none.
    auto appSize = [&](const ScanFound& f) {
        int64_t s = f.ownSize;
        for (const AppFile& file : f.app.files)
            s += sizes.value(file.node);
        return s;
    };
    std::stable_sort(found.begin(), found.end(), [&](const ScanFound& a, const ScanFound& b) { return appSize(a) > appSize(b); });
    return claimed;
}

// Asks the disk instead of the scan, because the scan may not have reached these folders and a
// hidden desktop entry never became a listed application.
bool appScanStillInstalled(const Places& places, const QString& id)
{
    for (const QString& folder : places.applicationFolders) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + id + QStringLiteral(".desktop")))
            return true;
    }
    return QFileInfo::exists(places.userFlatpak() + QLatin1Char('/') + id) ||
           QFileInfo::exists(places.systemFlatpak + QLatin1Char('/') + id);
}

// Unclaimed entries grouped by the identifier in their name, for applications
// neither listed nor installed; `keys` keeps first-seen order.
QHash<QString, QList<AppFile>> groupAppScanLeftovers(const QList<ScanFound>& found, const QList<ScanEntry>& entries,
                                                     const QSet<FileNode*>& claimed, const Places& places,
                                                     QList<QString>& keys)
{
    // Describes the installed side once, in lower case, for the tests on each unclaimed entry.
    QSet<QString> ids, vendors;
    for (const ScanFound& f : found) {
        ids.insert(f.app.bundleID.toLower());
        vendors.insert(vendor(f.app.bundleID));
    }
    QHash<QString, QList<AppFile>> groups;
    for (const ScanEntry& e : entries) {
        if (claimed.contains(e.seen.node))
            continue;
        const std::optional<QString> id = bundleID(e.seen.name, false);
        if (!id)
            continue;
        const QString low = id->toLower();
        bool installed = ids.contains(low);
        // Works in both directions: an installed "com.acme.tool" covers the data of
        // "com.acme.tool.helper", and an installed helper covers the data of "com.acme.tool".
        for (const QString& have : ids)
            installed = installed || low.startsWith(have + QLatin1Char('.')) || have.startsWith(low + QLatin1Char('.'));
        // One listed application protects all data of the same vendor, because programs from one
        // maker often share folders. With "org.mozilla.firefox" present, nothing under
        // "org.mozilla" is reported.
        if (installed || vendors.contains(vendor(*id)) || appScanStillInstalled(places, *id))
            continue;
        // Groups are keyed in lower case, so "com.Acme.Tool" and "com.acme.tool" end up in one.
        if (!groups.contains(low))
            keys.append(low);
        groups[low].append({e.seen.node, e.kind, e.seen.path});
    }
    // Folding: a key that extends another by whole components joins it.
    QList<QString> byLength = keys;
    // Longest first lets a chain fold completely: "com.acme.tool.helper.log" joins a shorter key,
    // then "com.acme.tool.helper" joins "com.acme.tool", taking along whatever it has gathered.
    std::stable_sort(byLength.begin(), byLength.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& key : byLength) {
        for (const QString& other : std::as_const(keys)) {
            if (other != key && groups.contains(other) && key.startsWith(other + QLatin1Char('.'))) {
                groups[other].append(groups.take(key));
                break;
            }
        }
    }
    return groups;
}

// Leftovers of removed applications: only credible groups of a megabyte or
// more, the largest first.
QList<AppLeftover> findAppScanLeftovers(const QList<ScanFound>& found, const QList<ScanEntry>& entries,
                                        const QSet<FileNode*>& claimed, const QHash<FileNode*, int64_t>& sizes,
                                        const TreeHandle& tree, const Places& places)
{
    QList<QString> keys;
    const QHash<QString, QList<AppFile>> groups = groupAppScanLeftovers(found, entries, claimed, places, keys);
    // One entry of such a kind vouches for its whole group. A group with nothing but cache or logs
    // is not reported, however large it is.
    static const QSet<QString> credible = {kSettings, QStringLiteral("Window positions"), QStringLiteral("Web data"),
                                           QStringLiteral("Scripts"), QStringLiteral("Shared app data"),
                                           QStringLiteral("Cookies")};
    QList<AppLeftover> leftovers;
    for (const QString& key : std::as_const(keys)) {
        // A key folded into a shorter one no longer has a group of its own.
        if (!groups.contains(key))
            continue;
        AppLeftover l{key, groups.value(key), tree};
        sortFilesBySize(l.files, sizes);
        bool isCredible = false;
        int64_t total = 0;
        for (const AppFile& file : l.files) {
            // A settings-place folder labelled by the data it holds counts as settings did.
            const bool dataInSettings = file.kind == kAppData && file.path.startsWith(places.configHome + QLatin1Char('/'));
            isCredible = isCredible || credible.contains(file.kind) || file.path.contains(kContainers) || dataInSettings;
            total += sizes.value(file.node);
        }
        // The whole group counts towards the limit, not just the entry that made it credible:
        // 200,000 bytes of settings and 900,000 of cache give 1,100,000 and are listed.
        if (isCredible && total >= 1000000)
            leftovers.append(l);
    }
    auto leftoverSize = [&](const AppLeftover& l) {
        int64_t s = 0;
        for (const AppFile& file : l.files)
            s += sizes.value(file.node);
        return s;
    };
    // Sorted only after filtering; groups of equal size stay in the order in which they were first
    // seen.
    std::stable_sort(leftovers.begin(), leftovers.end(),
                     [&](const AppLeftover& a, const AppLeftover& b) { return leftoverSize(a) > leftoverSize(b); });
    return leftovers;
}

}  // namespace

// Blocks on disk reads and a package query. It takes the tree's shared lock itself when given a
// handle, so the calling thread must not already hold it: a std::shared_mutex can't be locked
// twice by one thread.
Result find(FileNode* root, const TreeHandle& tree, const Places& places)
{
    const AppScanCollected collected = collectAppScan(root, tree, places);
    QList<ScanFound> found = describeAppScanCandidates(collected.candidates, tree, places);
    addAppScanLastUse(found, places);
    const QSet<FileNode*> claimed = claimAppScanFiles(found, collected.entries, collected.sizes);
    const QList<AppLeftover> leftovers =
        findAppScanLeftovers(found, collected.entries, claimed, collected.sizes, tree, places);

    Result result;
    // Holds paths, not nodes, and as a set lists a file claimed by two applications once. Leftover
    // files go in as well, but groups that were turned down as too small or not credible don't.
    QSet<QString> attributed;
    for (const ScanFound& f : std::as_const(found)) {
        result.apps.append(f.app);
        for (const AppFile& file : f.app.files)
            attributed.insert(file.path);
    }
    for (const AppLeftover& l : std::as_const(leftovers)) {
        for (const AppFile& file : l.files)
            attributed.insert(file.path);
    }
    result.leftovers = leftovers;
    result.appFiles = std::move(attributed);
    return result;
}

}  // namespace korvane::AppScan
