/*
 * Classifies a path by finding the first row of a fixed catalogue that fits it, and gives back
 * that row with its title, verdict, action, reason and command. The catalogue is filled once, in
 * an order that settles overlaps: rows naming exact paths come first, rows that test names and
 * locations follow. Matching finds an exact path through a hash index derived from the catalogue
 * and otherwise runs the tests in order. The queries about places read the exact paths alone, so
 * they know nothing of what a test would catch. Catalogue and index are built on first use and
 * stay constant, so returned row pointers remain valid.
 */
#include "model/cleanup/KnownRule.h"

#include "model/cleanup/CacheFolders.h"

#include <QHash>
#include <cstring>
#include <initializer_list>

namespace korvane {

namespace {
// Decodes as UTF-8 because some texts hold characters outside ASCII, such as the › in Xcode ›
// Organizer; a Latin-1 reading would garble them.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kDevCache =
    "Code packages kept by a developer tool. Your apps download these again automatically if they ever need them.";
const char* const kPython =
    "Python packages kept for faster installs. Your apps download these again automatically if they ever need them.";

// The rest of the path after `prefix` holds no "/" (the item lies directly in that folder).
bool directlyIn(const QString& tildePath, const QString& prefix)
{
    // The prefix must end in a slash. With "~/.cache/", the path "~/.cache/foo" leaves "foo" and
    // passes, "~/.cache/foo/bar" leaves "foo/bar" and fails, and "~/.cache" itself doesn't start
    // with the prefix.
    return tildePath.startsWith(prefix) && !tildePath.mid(prefix.size()).contains(QLatin1Char('/'));
}

// The lower-case name ends with one of `exts` and is more than that ending.
bool endsWithOneOf(const QString& lowerName, std::initializer_list<const char*> exts)
{
    for (const char* ext : exts) {
        // A file named just ".iso" has 4 characters, no more than the ending, and is refused;
        // "a.iso" has 5 and passes.
        if (lowerName.endsWith(QLatin1String(ext)) && lowerName.size() > qsizetype(std::strlen(ext)))
            return true;
    }
    return false;
}

// In the person's own folders: below the home folder and in no hidden folder
// (package managers' and tools' own caches have rows of their own).
bool inOwnFolders(const QString& tildePath)
{
    // "/." anywhere rules the path out, so a hidden file in an open folder fails as well:
    // "~/Documents/.a.iso" is refused just like "~/.cache/a.iso".
    return tildePath.startsWith(QLatin1String("~/")) && !tildePath.contains(QLatin1String("/."));
}

// A disk image: a copy of a whole disc or drive (an install medium, a
// system to write to a stick). .iso wherever the person keeps it; .img and
// .dmg only in Downloads, where they are what was downloaded.
bool isDiskImage(const QString& tildePath, const QString& lowerName)
{
    if (tildePath.startsWith(QLatin1String("~/Downloads/")) && endsWithOneOf(lowerName, {".dmg", ".iso", ".img"}))
        return true;
    return endsWithOneOf(lowerName, {".iso"}) && inOwnFolders(tildePath);
}

// Row order is part of the result. A broad test placed above the exact rows would take places from
// them: ~/Library/Caches/pip also fits the last row, which would replace its pip wording and Trash
// action with TrashContents.
std::vector<KnownRule> build()
{
    using V = Verdict;
    using A = CleanAction;
    std::vector<KnownRule> rows;
    auto exact = [&rows](QSet<QString> paths, const char* title, V v, A a, const char* reason, const char* command) {
        rows.push_back(KnownRule::exact(std::move(paths), S(title), v, a, S(reason), S(command)));
    };
    // Leaves places empty, which is how knownRuleIndex tells a tested row from an exact one. The
    // test gets the path, the lower-case name and whether the item is a folder, in that order.
    auto custom = [&rows](const char* title, V v, A a, const char* reason, const char* command, auto test) {
        KnownRule r;
        r.title = S(title);
        r.verdict = v;
        r.action = a;
        r.reason = S(reason);
        r.command = S(command);
        r.test = test;
        rows.push_back(std::move(r));
    };

    exact({"~/.npm/_cacache"}, "Downloads saved by npm", V::Safe, A::NpmCache,
          "Copies of code packages a developer tool downloaded. Cleared with npm's own cleanup. Your apps download "
          "these again automatically if they ever need them.",
          "npm cache clean --force");
    // Applies to the row just pushed, so it has to follow its exact call before another row is
    // added. The row's action stays NpmCache.
    rows.back().reasonWithoutTool = S(
        "Copies of code packages a developer tool downloaded. npm isn't installed, so the folder goes to the Trash. "
        "Your apps download these again automatically if they ever need them.");
    exact({"~/.npm/_npx"}, "Leftovers from npx", V::Safe, A::NpxCache,
          "Tools npx downloaded to run once. Cleared with npm's own cleanup. Your apps download these again "
          "automatically if they ever need them.",
          "npm cache npx rm --force");
    rows.back().reasonWithoutTool = S(
        "Tools npx downloaded to run once. npm isn't installed, so the folder goes to the Trash. Your apps download "
        "these again automatically if they ever need them.");
    // The last place is the parent of the first. Both get this row, but other folders inside
    // ~/Library/pnpm don't, since a place doesn't cover what lies below it.
    exact({"~/Library/pnpm/store", "~/.pnpm-store", "~/.local/share/pnpm/store", "~/Library/pnpm"},
          "Unused pnpm packages", V::Safe, A::PnpmPrune,
          "Runs pnpm's own cleanup, which removes only packages none of your projects use anymore. The space freed "
          "may be less than shown.",
          "pnpm store prune");
    rows.back().reasonWithoutTool = S(
        "Code packages kept by pnpm. pnpm isn't installed, so the folder goes to the Trash. Your apps download these "
        "again automatically if they ever need them.");
    exact({"~/Library/Caches/Yarn", "~/.yarn/berry/cache", "~/.cache/yarn"}, "Downloads saved by Yarn", V::Safe,
          A::YarnCache,
          "Code packages kept by a developer tool. Cleared with Yarn's own cleanup. Your apps download these again "
          "automatically if they ever need them.",
          "yarn cache clean");
    rows.back().reasonWithoutTool = S(
        "Code packages kept by a developer tool. Yarn isn't installed, so the folder goes to the Trash. Your apps "
        "download these again automatically if they ever need them.");
    exact({"~/.bun/install/cache"}, "Downloads saved by Bun", V::Safe, A::Trash, kDevCache, "rm -rf {path}");
    exact({"~/Library/Caches/Homebrew"}, "Old Homebrew downloads", V::Safe, A::Homebrew,
          "Installers left over from apps you installed or updated with Homebrew.", "brew cleanup --prune=all");
    exact({"~/Library/Caches/pip", "~/.cache/pip"}, "Downloads saved by Python (pip)", V::Safe, A::Trash, kPython,
          "pip cache purge");
    exact({"~/.cache/uv", "~/Library/Caches/uv"}, "Downloads saved by Python (uv)", V::Safe, A::Trash, kPython,
          "uv cache clean");
    exact({"~/Library/Developer/Xcode/DerivedData"}, "Xcode build leftovers", V::Safe, A::TrashContents,
          "Temporary files Xcode makes while building apps. Xcode recreates them; your next build is just a bit "
          "slower.",
          "rm -rf {path}");
    exact({"~/Library/Developer/Xcode/iOS DeviceSupport", "~/Library/Developer/Xcode/watchOS DeviceSupport",
           "~/Library/Developer/Xcode/tvOS DeviceSupport", "~/Library/Developer/Xcode/visionOS DeviceSupport"},
          "Old iPhone debugging files", V::Caution, A::Trash,
          "Copied from iPhones you plugged in while developing apps. Recreated the next time you plug one in, which "
          "takes a few minutes.",
          "rm -rf {path}");
    exact({"~/Library/Developer/CoreSimulator/Caches"}, "iPhone Simulator temporary files", V::Safe, A::Trash,
          "Temporary files from the iPhone Simulator. Recreated automatically.", "rm -rf {path}");
    exact({"~/Library/Developer/CoreSimulator/Devices"}, "Unused iPhone Simulators", V::Safe, A::Simulators,
          "Removes only simulators for iOS versions you no longer have installed. Simulators you can still use stay.",
          "xcrun simctl delete unavailable");
    // None gives the row a verdict and an explanation but no removal action; the reason says where
    // to delete by hand. The Docker and device backup rows work the same way.
    exact({"~/Library/Developer/Xcode/Archives"}, "Xcode app archives", V::Caution, A::None,
          "Copies of apps you shipped. Keep recent ones; delete old ones from Xcode › Organizer.", "open {path}");
    exact({"~/.gradle/caches"}, "Downloads saved by Gradle", V::Safe, A::Trash,
          "Files kept by an Android/Java build tool. Your apps download these again automatically if they ever need "
          "them.",
          "rm -rf {path}");
    exact({"~/.m2/repository"}, "Downloads saved by Maven", V::Caution, A::Trash,
          "Files kept by a Java build tool. Usually re-downloaded automatically.", "rm -rf {path}");
    exact({"~/.cargo/registry"}, "Downloads saved by Rust (Cargo)", V::Safe, A::Trash, kDevCache, "rm -rf {path}");
    exact({"~/go/pkg/mod"}, "Downloads saved by Go", V::Safe, A::Trash, kDevCache, "go clean -modcache");
    exact({"~/Library/Caches/CocoaPods"}, "Downloads saved by CocoaPods", V::Safe, A::Trash, kDevCache,
          "pod cache clean --all");
    exact({"~/Library/Caches/ms-playwright"}, "Test browsers (Playwright)", V::Caution, A::Trash,
          "Browsers downloaded for automated testing. A developer tool downloads them again when needed.",
          "rm -rf {path}");
    exact({"~/Library/Caches/Cypress"}, "Test app downloads (Cypress)", V::Caution, A::Trash,
          "Copies of the Cypress test app, one per version your projects used. Quit Cypress first; it downloads the "
          "one it needs again the next time you run tests.",
          "rm -rf {path}");
    exact({"~/Library/Caches/pnpm"}, "Downloads saved by pnpm", V::Safe, A::Trash, kDevCache, "rm -rf {path}");
    exact({"~/.cache/huggingface"}, "Downloaded AI models", V::Caution, A::Trash,
          "AI models downloaded by apps or scripts. They're downloaded again if used, which can take a while.",
          "rm -rf {path}");
    exact({"~/Library/Logs"}, "App activity logs", V::Safe, A::TrashContents,
          "Diaries apps write about what they did. Only useful for troubleshooting; apps start new ones.",
          "rm -rf {path}");
    exact({"~/Library/Containers/com.docker.docker"}, "Docker data", V::Caution, A::None,
          "Docker's storage. Open Docker Desktop › Troubleshoot › Clean / Purge data to shrink it.",
          "docker system prune -a");
    exact({"~/Library/Application Support/MobileSync/Backup"}, "iPhone & iPad backups", V::Caution, A::None,
          "Backups of your devices. Delete old ones in Finder: click your device › Manage Backups.", "open {path}");
    // Names four subfolders and not the Code folder above them. holdsExactPlace answers true for
    // that parent, since exact places lie inside it.
    exact({"~/Library/Application Support/Code/Cache", "~/Library/Application Support/Code/CachedData",
           "~/Library/Application Support/Code/CachedExtensionVSIXs",
           "~/Library/Application Support/Code/Service Worker/CacheStorage"},
          "VS Code temporary files", V::Safe, A::Trash,
          "Temporary files from the VS Code editor. Recreated automatically.", "rm -rf {path}");

    // Goes by name alone, at any depth and for files and folders alike. A folder called Adobe Temp
    // arrives as "adobe temp", so capitals in these literals would never match.
    custom("Adobe temporary files", V::Safe, A::Trash,
           "Scratch files Adobe apps (Premiere, After Effects, Photoshop) leave behind. Safe once those apps are "
           "closed.",
           "rm -rf {path}", [](const QString&, const QString& name, bool) {
               return name == QLatin1String(".adobetemp") || name == QLatin1String("adobe temp");
           });
    custom("node_modules (installed packages)", V::Caution, A::Trash,
           "Code packages one coding project downloaded. The project needs them to run, but they come back with "
           "`npm install` in the project folder.",
           "rm -rf {path}",
           [](const QString&, const QString& name, bool isDir) { return isDir && name == QLatin1String("node_modules"); });
    custom("Claude Code scratch files", V::Caution, A::TrashContents,
           "Temporary files Claude Code keeps while it works: tool output, screenshots, test builds. Sessions you're "
           "done with don't need them. Close Claude Code first, since open sessions lose their scratch files.",
           "rm -rf {path}/*", [](const QString& t, const QString&, bool isDir) {
               if (!isDir)
                   return false;
               if (!t.startsWith(QLatin1String("/private/tmp/claude-")) && !t.startsWith(QLatin1String("/tmp/claude-")))
                   return false;
               // Cuts off "/private/tmp/" (13 characters) or "/tmp/" (5), leaving the part from
               // "claude-" on. "/private/tmp/claude-1" becomes "claude-1" and matches;
               // "/tmp/claude-1/out" becomes "claude-1/out" and is refused, so only the top folder
               // gets the row.
               const QString rest = t.startsWith(QLatin1String("/private")) ? t.mid(13) : t.mid(5);
               return !rest.contains(QLatin1Char('/'));
           });
    custom("Log file", V::Safe, A::Trash, "A diary an app wrote about what it did. The app simply starts a new one.",
           "rm {path}", [](const QString&, const QString& name, bool isDir) {
               return !isDir && (name.endsWith(QLatin1String(".log")) || name.endsWith(QLatin1String(".log.old")));
           });
    // A disk image is not an app installer: it gets a row, and words, of its own.
    custom("Disk image you already used", V::Caution, A::Trash,
           "A disk image: a copy of a whole disc or drive, often used once to install something. Usually not "
           "needed once it has done its job.",
           "rm {path}",
           [](const QString& t, const QString& name, bool isDir) { return !isDir && isDiskImage(t, name); });
    // Has to stay above the next row, which also accepts a .deb or .rpm in Downloads; the first to
    // fit supplies the sentence that mentions Downloads. A .pkg or .ipsw elsewhere gets neither
    // row.
    custom("Installer you already used", V::Caution, A::Trash,
           "An app installer in your Downloads. Usually not needed once the app is installed.", "rm {path}",
           [](const QString& t, const QString& name, bool isDir) {
               return !isDir && t.startsWith(QLatin1String("~/Downloads/"))
                   && endsWithOneOf(name, {".pkg", ".ipsw", ".deb", ".rpm"});
           });
    // This system's packages wherever else the person keeps them: the
    // sentence says no more than is known of the place.
    custom("Installer you already used", V::Caution, A::Trash,
           "An app installer. Usually not needed once the app is installed.", "rm {path}",
           [](const QString& t, const QString& name, bool isDir) {
               return !isDir && endsWithOneOf(name, {".deb", ".rpm"}) && inOwnFolders(t);
           });
    custom("Tool temporary files", V::Caution, A::Trash,
           "Files a command-line tool keeps to work faster, or things it downloaded. It makes or downloads them "
           "again when needed, which can take a while for big ones.",
           "rm -rf {path}",
           [](const QString& t, const QString&, bool isDir) {
               // Folders with an exact row, such as ~/.cache/uv, never get this far. Browser
               // caches are passed over here so that the next row takes them, with Safe and
               // TrashContents in place of Caution and Trash.
               return isDir && directlyIn(t, QStringLiteral("~/.cache/")) && !CacheFolders::browserCacheApp(t);
           });
    custom("App temporary files", V::Safe, A::TrashContents,
           "Files an app keeps to load faster. The app recreates what it needs.", "rm -rf {path}/*",
           [](const QString& t, const QString&, bool isDir) {
               // Anything directly in ~/Library/Caches fits, file or folder; the other two cases
               // need a folder. The Flatpak case also needs the path to end in "/cache" before
               // flatpakCacheApp is asked.
               return directlyIn(t, QStringLiteral("~/Library/Caches/")) || (isDir && t.endsWith(QLatin1String("/cache")) && CacheFolders::flatpakCacheApp(t))
                   || (isDir && CacheFolders::browserCacheApp(t));
           });
    return rows;
}
}  // namespace

KnownRule KnownRule::exact(QSet<QString> tildePaths, QString title, Verdict verdict, CleanAction action,
                           QString reason, QString command)
{
    KnownRule r;
    r.title = std::move(title);
    r.verdict = verdict;
    r.action = action;
    r.reason = std::move(reason);
    r.command = std::move(command);
    // Copied before the next line moves tildePaths into the test; in the other order places could
    // be left empty, and the index would treat this as a tested row.
    r.places = tildePaths;
    r.test = [paths = std::move(tildePaths)](const QString& t, const QString&, bool) { return paths.contains(t); };
    return r;
}

const std::vector<KnownRule>& KnownRule::all()
{
    static const std::vector<KnownRule> rows = build();
    return rows;
}

namespace {
// The rows split for matching: a row made by exact() matches only its own
// places, so all of them are one look-up of the path; the other rows keep
// their tests, tried in order. The candidate search asks for every big
// item of a scan (hundreds of thousands), where testing each exact row
// meant hashing the path once per row.
struct KnownRuleIndex {
    QHash<QString, size_t> firstExact;  // place → the first exact row naming it
    std::vector<size_t> tested;         // the other rows, in catalogue order
};

const KnownRuleIndex& knownRuleIndex()
{
    static const KnownRuleIndex index = [] {
        KnownRuleIndex out;
        const std::vector<KnownRule>& rows = KnownRule::all();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].places.isEmpty()) {
                out.tested.push_back(i);
                continue;
            }
            for (const QString& place : rows[i].places) {
                // Keeps the earliest row when two name the same place; a plain insert would
                // overwrite it with the later one and break the first-row-wins order.
                if (!out.firstExact.contains(place))
                    out.firstExact.insert(place, i);
            }
        }
        return out;
    }();
    return index;
}
}  // namespace

const KnownRule* KnownRule::match(const QString& tildePath, const QString& lowerName, bool isDir)
{
    const std::vector<KnownRule>& rows = all();
    const KnownRuleIndex& index = knownRuleIndex();
    const auto found = index.firstExact.constFind(tildePath);
    // rows.size() stands for no exact row. It is above every index, so the loop below then tries
    // the tested rows without stopping early.
    const size_t exact = found == index.firstExact.constEnd() ? rows.size() : *found;
    // The first row in catalogue order wins: tested rows before the exact one.
    for (const size_t i : index.tested) {
        // Tested indices rise, so once one passes the exact row none of the rest can come before
        // it. As the catalogue stands, custom rows follow the exact ones, so an exact hit ends the
        // loop at once without running a test.
        if (i > exact)
            break;
        if (rows[i].test(tildePath, lowerName, isDir))
            return &rows[i];
    }
    return exact < rows.size() ? &rows[exact] : nullptr;
}

// Rows with a custom test add nothing, as their places are empty. For TrashContents the result is
// Xcode's DerivedData and ~/Library/Logs, but not the folders in ~/Library/Caches that the last
// row catches by test.
QSet<QString> KnownRule::placesOf(CleanAction action)
{
    QSet<QString> out;
    for (const KnownRule& r : all()) {
        if (r.action == action)
            out.unite(r.places);
    }
    return out;
}

// True for a folder with an exact place somewhere below it, and not for the place itself unless
// another lies deeper. ~/Library/pnpm qualifies because of ~/Library/pnpm/store; ~/.npm/_npx
// doesn't.
bool KnownRule::holdsExactPlace(const QString& tildePath)
{
    static const QSet<QString> above = [] {
        QSet<QString> out;
        for (const KnownRule& r : all()) {
            for (const QString& place : r.places) {
                // Walks up one slash at a time: ~/.npm/_cacache has slashes at 6 and 1 and adds
                // ~/.npm and ~. The loop must stop at a cut of 0, since the next search would
                // start from -1, which Qt reads as the last character, and the walk would begin
                // again.
                for (qsizetype cut = place.lastIndexOf(QLatin1Char('/')); cut > 0;
                     cut = place.lastIndexOf(QLatin1Char('/'), cut - 1))
                    out.insert(place.left(cut));
            }
        }
        return out;
    }();
    return above.contains(tildePath);
}

}  // namespace korvane
