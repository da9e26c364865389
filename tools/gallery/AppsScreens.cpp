// The Apps tab of a made-up scan: loading, its three lists (one app marked
// as another screen asked), the "Scan …" state, and the uninstall sheet for
// a plain app, a wallet, an open app and a package's app. Settings go to a
// throw-away folder.
#include "Gallery.h"
#include "ai/AIError.h"

#include "app/RealServices.h"
#include "model/apps/AppsState.h"
#include "model/cleanup/RunningApps.h"
#include "model/scan/ScanTree.h"
#include "model/state/AppState.h"
#include "views/apps/AppsPanel.h"
#include "views/apps/UninstallSheet.h"
#include "views/style/Theme.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace korvane;

namespace {

// Builds the gallery's pictures of the apps panel and the uninstall sheet from one shared set of
// made-up data. The first fixture() call makes a scan tree, the apps, the leftovers and an
// AppState over them; later calls return the same object. panelScreen() writes the state for the
// Look it is given, builds an AppsPanel on it and has framed() centre it. sheetScreen() goes
// through panelScreen() and then lays a sheet over the result. The state outlives each screen, so
// panelScreen() sets the app fields anew on every call.
constexpr double kDay = 86400;

struct AppsFixture {
    AppState* state = nullptr;
    TreeHandle tree = ScanTree::create();
    FileNode* root = nullptr;
    QString home;
    QList<InstalledApp> apps;
    QList<AppLeftover> leftovers;

    // Finds or makes the node for a path below root, one name at a time. With root "/home/ada",
    // the path "/home/ada/.config/vlc" is cut to ".config/vlc"; ".config" is reused if another app
    // already made it, and "vlc" is added under it. If the whole path exists, its node is returned
    // unchanged and mb and mtime are ignored.
    FileNode* node(const QString& path, double mb, double mtime = 0)
    {
        FileNode* at = root;
        const QStringList parts = path.mid(root->rootPath().size() + 1).split(QLatin1Char('/'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            FileNode* next = nullptr;
            for (FileNode* c : at->children())
                if (c->name() == parts[i])
                    next = c;
            if (!next) {
                const bool last = i + 1 == parts.size();
                // Only the last name gets a size, so 0.4 MB becomes 400,000 bytes. Folders on the
                // way start at 0 and get their totals from finish() in fixture().
                next = tree->makeNode(parts[i], last ? int64_t(mb * 1e6) : 0, true, last ? mtime : 0);
                tree->appendChild(at, next);
            }
            at = next;
        }
        return at;
    }
    AppFile file(const QString& rel, const char* kind, double mb, double mtime = 0)
    {
        const QString path = home + QLatin1Char('/') + rel;
        return {node(path, mb, mtime), QString::fromUtf8(kind), path};
    }
    InstalledApp app(const QString& path, const QString& name, const QString& id, AppKind kind, double mb,
                     std::optional<double> daysAgo)
    {
        InstalledApp a;
        a.node = node(path, mb);
        a.tree = tree;
        a.path = path;
        a.name = name;
        a.bundleID = id;
        a.desktopID = id;
        a.kind = kind;
        a.icon = id;
        // Counted back from now, so an app's age is the same whenever the gallery runs: 3 days is
        // 259,200 seconds ago. Without a value, as for VLC, lastOpened keeps its default.
        if (daysAgo)
            a.lastOpened = double(QDateTime::currentSecsSinceEpoch()) - *daysAgo * kDay;
        return a;
    }
};

AppsFixture& fixture()
{
    static AppsFixture f;
    // The state pointer doubles as the mark that the fixture is built, so everything below runs
    // once per process.
    if (f.state)
        return f;
    // Static, so the folder lasts until the process ends. The variables are changed before the
    // services and the AppState are made, so that lookups of these folders from then on land in
    // it.
    static QTemporaryDir sandbox;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = sandbox.path() + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(dir);
        qputenv(var, dir.toUtf8());
    }
    // The home of the made-up scan is the one the panel looks for.
    f.home = QDir::cleanPath(QString::fromLocal8Bit(qgetenv("HOME")));
    StateServices services = realServices();
    services.listVolumes = [] { return QList<VolumeInfo>(); };
    services.cloudDrives = [] { return QList<CloudDrive>(); };
    services.fullDiskAccess = [] { return true; };
    services.detectCLIIfNeeded = [] {};
    // The return type has to be spelled out: a body that only throws would otherwise be deduced as
    // void.
    services.makeBackend = []() -> std::unique_ptr<AIBackend> {
        throw AIError::notConfigured(QStringLiteral("AI not configured"));
    };
    services.loadUserRules = [] { return std::vector<UserRule>(); };
    services.saveUserRules = [](const std::vector<UserRule>&) {};
    services.runEvictionLoop = false;
    services.arguments = {QStringLiteral("korvane")};
    f.state = new AppState(services);

    f.root = f.tree->makeNode(f.home, 0, true, 0);
    // node() measures paths against this root path, so it must be set before the first app() or
    // file() call.
    f.tree->setRootPath(f.root, f.home);
    const QString flatpaks = f.home + QStringLiteral("/.local/share/flatpak/app/");
    InstalledApp gimp = f.app(flatpaks + QStringLiteral("org.gimp.GIMP"), QStringLiteral("GNU Image Manipulation Program"),
                              QStringLiteral("org.gimp.GIMP"), AppKind::UserFlatpak, 412, 3);
    gimp.files = {f.file(QStringLiteral(".var/app/org.gimp.GIMP"), "App data", 86),
                  f.file(QStringLiteral(".cache/org.gimp.GIMP"), "Cache", 31)};
    InstalledApp slack = f.app(flatpaks + QStringLiteral("com.slack.Slack"), QStringLiteral("Slack"),
                               QStringLiteral("com.slack.Slack"), AppKind::UserFlatpak, 520, 400);
    slack.files = {f.file(QStringLiteral(".var/app/com.slack.Slack"), "App data", 640),
                   f.file(QStringLiteral(".config/Slack"), "Settings", 2)};
    InstalledApp exodus = f.app(f.home + QStringLiteral("/Applications/Exodus-24.1.AppImage"), QStringLiteral("Exodus"),
                                QStringLiteral("exodus"), AppKind::AppImage, 160, 250);
    exodus.files = {f.file(QStringLiteral(".config/Exodus"), "Settings", 340)};
    InstalledApp obsidian = f.app(f.home + QStringLiteral("/Applications/Obsidian-1.5.3.AppImage"), QStringLiteral("Obsidian"),
                                  QStringLiteral("obsidian"), AppKind::AppImage, 120, 0.2);
    obsidian.files = {f.file(QStringLiteral(".config/obsidian"), "Settings", 14)};
    InstalledApp vlc = f.app(QStringLiteral("/usr/share/applications/vlc.desktop"), QStringLiteral("VLC media player"),
                             QStringLiteral("vlc"), AppKind::Package, 0.01, std::nullopt);
    vlc.packageName = QStringLiteral("vlc");
    vlc.packageBytes = 3'900'000;
    vlc.files = {f.file(QStringLiteral(".config/vlc"), "Settings", 0.4), f.file(QStringLiteral(".cache/vlc"), "Cache", 12)};
    InstalledApp zettel = f.app(f.home + QStringLiteral("/Downloads/Zettel-2.0-x86_64.AppImage"), QStringLiteral("Zettel"),
                                QStringLiteral("zettel"), AppKind::AppImage, 95, 900);
    // The order matters: panelScreen() and sheetScreen() pick apps by index. Exodus has to stay at
    // 2 for the focused row and the wallet sheet, and VLC at 5 for the package sheet.
    f.apps = {slack, gimp, exodus, obsidian, zettel, vlc};
    f.leftovers = {
        AppLeftover{QStringLiteral("com.spotify.client"),
                    {f.file(QStringLiteral(".var/app/com.spotify.Client"), "App data", 1800),
                     f.file(QStringLiteral(".config/com.spotify.Client"), "Settings", 0.2)},
                    f.tree},
        AppLeftover{QStringLiteral("org.telegram.desktop"),
                    {f.file(QStringLiteral(".var/app/org.telegram.desktop"), "App data", 220)},
                    f.tree},
    };
    // Adds up sizes from the bottom. A node without children returns early and keeps the size it
    // was made with; any other gets the sum of its children, so ".cache" becomes 31 + 12 = 43 MB.
    // It has to run after the last app() or file() call, or later nodes would be left out of the
    // totals. It is a std::function so that it can call itself.
    std::function<void(FileNode*)> finish = [&](FileNode* n) {
        if (n->childCount() == 0)
            return;
        int64_t size = 0;
        for (FileNode* c : n->children()) {
            finish(c);
            size += c->size;
        }
        n->size = size;
        n->sortChildren();
    };
    finish(f.root);
    f.state->setTree(f.tree, f.root);
    return f;
}

enum class Look { Loading, Unused, All, Leftovers, ScanFirst };

QWidget* framed(QWidget* panel)
{
    QVBoxLayout* column = nullptr;
    QWidget* page = gallery::page(column, QMargins(0, 0, 0, 0));
    auto* row = new QHBoxLayout;
    // Equal stretches on both sides keep the 380 pixel wide panel in the middle of the page.
    row->addStretch(1);
    panel->setParent(page);
    panel->setFixedWidth(380);
    row->addWidget(panel);
    row->addStretch(1);
    column->addLayout(row, 1);
    return page;
}

QWidget* panelScreen(Look look)
{
    AppsFixture& f = fixture();
    AppsState& apps = f.state->apps();
    // The source is global to the process, so it is emptied here in case an earlier sheet left an
    // app marked as running.
    RunningApps::setSource([] { return RunningApps(); });
    if (look == Look::ScanFirst) {
        // Static, so the second tree stays alive after this function returns, while the state
        // still points into it. The apps set below belong to the first tree, not to this one.
        static TreeHandle other = ScanTree::create();
        FileNode* folder = other->makeNode(QStringLiteral("/srv/photos"), 0, true, 0);
        other->setRootPath(folder, QStringLiteral("/srv/photos"));
        f.state->setTree(other, folder);
    }
    apps.apps.set(look == Look::Loading ? QList<InstalledApp>() : f.apps);
    apps.appLeftovers.set(look == Look::Loading ? QList<AppLeftover>() : f.leftovers);
    apps.appsLoading.set(look == Look::Loading);
    apps.appsDidRun.set(look != Look::Loading);
    apps.appLeftoverSelected.set({QStringLiteral("com.spotify.client")});
    auto* panel = new AppsPanel(*f.state, nullptr);
    // The focus is an app's path, here that of Exodus. Other looks clear it, as the shared state
    // would keep the last one.
    if (look == Look::All)
        apps.appsFocus.set(f.apps[2].path);
    else
        apps.appsFocus.set(std::nullopt);
    // Loading, Unused and ScanFirst leave the panel on the filter it starts with.
    if (look == Look::Leftovers)
        panel->setFilter(AppsPanelRules::Filter::Leftovers);
    else if (look == Look::All)
        panel->setFilter(AppsPanelRules::Filter::All);
    return framed(panel);
}

QWidget* makeLoading(gallery::Shot&) { return panelScreen(Look::Loading); }
QWidget* makeUnused(gallery::Shot&) { return panelScreen(Look::Unused); }
QWidget* makeAll(gallery::Shot&) { return panelScreen(Look::All); }
QWidget* makeLeftovers(gallery::Shot&) { return panelScreen(Look::Leftovers); }
QWidget* makeScanFirst(gallery::Shot&) { return panelScreen(Look::ScanFirst); }

QWidget* sheetScreen(gallery::Shot& shot, int appIndex, bool running)
{
    AppsFixture& f = fixture();
    const InstalledApp target = f.apps[appIndex];
    const QString path = target.path;
    QWidget* screen = panelScreen(Look::All);
    // This has to follow panelScreen(), which empties the source. The path is captured by value
    // because the source is kept after this function returns.
    if (running)
        RunningApps::setSource([path] { return RunningApps({{QString(), QStringLiteral("open"), path}}); });
    else
        RunningApps::setSource([] { return RunningApps(); });
    gallery::overlaySheet(shot, new UninstallSheet(*f.state, target, screen));
    return screen;
}

// The numbers are places in the fixture's app list: 1 is GIMP, 2 Exodus, 3 Obsidian and 5 VLC.
QWidget* makeSheetPlain(gallery::Shot& shot) { return sheetScreen(shot, 1, false); }
QWidget* makeSheetWallet(gallery::Shot& shot) { return sheetScreen(shot, 2, false); }
QWidget* makeSheetOpen(gallery::Shot& shot) { return sheetScreen(shot, 3, true); }
QWidget* makeSheetPackage(gallery::Shot& shot) { return sheetScreen(shot, 5, false); }

}  // namespace

// The makers are in the unnamed namespace, so their registrations must stay in this file.
KORVANE_GALLERY_SCREEN("apps-loading", makeLoading);
KORVANE_GALLERY_SCREEN("apps-unused", makeUnused);
KORVANE_GALLERY_SCREEN("apps-all", makeAll);
KORVANE_GALLERY_SCREEN("apps-leftovers", makeLeftovers);
KORVANE_GALLERY_SCREEN("apps-scan-first", makeScanFirst);
KORVANE_GALLERY_SCREEN("apps-sheet", makeSheetPlain);
KORVANE_GALLERY_SCREEN("apps-sheet-wallet", makeSheetWallet);
KORVANE_GALLERY_SCREEN("apps-sheet-open", makeSheetOpen);
KORVANE_GALLERY_SCREEN("apps-sheet-package", makeSheetPackage);
