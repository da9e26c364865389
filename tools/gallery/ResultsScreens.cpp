// The results screen of a made-up home-folder scan, in both chart styles,
// with an item hovered; with the onboarding tour on each of its steps; and
// with the pre-delete review of a waiting clean. Settings go to a
// throw-away folder so the gallery never touches the person's own.
#include "Gallery.h"

#include "app/RealServices.h"
#include "ai/AIError.h"
#include "model/advisor/AdvisorState.h"
#include "model/trash/TrashState.h"
#include "views/FeatureViews.h"
#include "views/advisor/AdvisorViews.h"
#include "views/cloud/CloudViews.h"
#include "model/cloud/CloudState.h"
#include "model/scan/ScanTree.h"
#include "model/cleanup/PendingClean.h"
#include "model/state/AppState.h"
#include "model/state/AppStateTour.h"
#include "views/results/FileListView.h"
#include "views/results/ResultsScreen.h"
#include "views/style/Theme.h"

#include <QCoreApplication>
#include <QPainter>

#include <QDir>
#include <QTemporaryDir>

using namespace korvane;

namespace {

// Builds a scan tree by hand from path and size pairs. Set root before calling file(), which
// starts walking there, and call finish() once after the last file, because folders are created
// with size 0 and get their totals only then. The struct can be returned by value: root points at
// a node made by the tree, and the handle travels with it.
struct FixtureTree {
    TreeHandle tree = ScanTree::create();
    FileNode* root = nullptr;

    // Returns the child with this name if there is one, so two files under "Videos/Holiday 2024"
    // share one folder node instead of making a second. A new folder starts at size 0 and is
    // filled in by finish().
    FileNode* dir(FileNode* parent, const char* name)
    {
        for (FileNode* c : parent->children())
            if (c->name() == QLatin1String(name))
                return c;
        FileNode* d = tree->makeNode(std::string_view(name), 0, true, 0);
        tree->appendChild(parent, d);
        return d;
    }
    // "a/b/c" with a size in MB, folders made on the way.
    FileNode* file(const char* path, double megabytes)
    {
        const QStringList parts = QString::fromUtf8(path).split(QLatin1Char('/'));
        FileNode* at = root;
        // Stops one short of the end, because the last part is the file itself.
        // "Music/Podcasts/episode.mp3" has three parts, so dir() runs for Music and Podcasts. A
        // path without a slash skips the loop and lands right under the root.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            at = dir(at, parts[i].toUtf8().constData());
        // Megabytes are decimal here: 8400 becomes 8,400,000,000 bytes. The fraction of a byte, if
        // any, is dropped by the cast.
        FileNode* f = tree->makeNode(parts.last(), int64_t(megabytes * 1e6), false, 1.7e9);
        tree->appendChild(at, f);
        return f;
    }
    // Adds up sizes from the leaves: children are finished first, so a folder sums totals that are
    // already final. Files keep the size they were made with.
    static void finish(FileNode* n)
    {
        if (!n->isDirectory())
            return;
        int64_t size = 0, files = 0;
        for (FileNode* c : n->children()) {
            finish(c);
            size += c->size;
            // Counts files, not folders. Videos ends with 6: three in Holiday 2024, two in Screen
            // recordings and the wedding film, 31,000 MB together.
            files += c->isDirectory() ? c->fileCount : 1;
        }
        n->size = size;
        n->fileCount = files;
        // Sorted last, when the sizes of the children are final, so an order that depends on size
        // comes out right.
        n->sortChildren();
    }
};

// The sample home folder that the results shots share: 37 files, 88,045 MB in total. Other
// functions here find nodes by these names, so a renamed row must be changed there too: the banner
// looks for .cache and Music, the hover for Videos, and the clean and advisor lists use whole
// paths.
FixtureTree homeScan()
{
    FixtureTree t;
    t.root = t.tree->makeNode(std::string_view("/home/sam"), 0, true, 0);
    // The root is the one node that stands for a whole path. Its display title is set apart from
    // its name, and a cloud shot replaces that title later.
    t.tree->setRootPath(t.root, QStringLiteral("/home/sam"));
    t.tree->setDisplayTitle(t.root, QStringLiteral("Home"));
    const struct {
        const char* path;
        double mb;
    } files[] = {
        {"Videos/Holiday 2024/beach.mov", 8400},
        {"Videos/Holiday 2024/harbour.mov", 5200},
        {"Videos/Holiday 2024/sunset.mov", 2600},
        {"Videos/Screen recordings/demo.mp4", 3100},
        {"Videos/Screen recordings/talk.mp4", 1900},
        {"Videos/wedding-final.mov", 9800},
        {"Pictures/Photos/2023/IMG_1001.heic", 2300},
        {"Pictures/Photos/2023/IMG_1002.heic", 1800},
        {"Pictures/Photos/2024/IMG_2001.heic", 2900},
        {"Pictures/Photos/2024/IMG_2002.heic", 2100},
        {"Pictures/Photos/2024/IMG_2003.heic", 1600},
        {"Pictures/Wallpapers/mountains.png", 420},
        {"Pictures/Scans/passport.pdf", 90},
        {"Documents/Work/Quarterly report.pptx", 1400},
        {"Documents/Work/Budget 2025.xlsx", 310},
        {"Documents/Work/Archive/2019.zip", 2200},
        {"Documents/Taxes/2023.pdf", 120},
        {"Documents/Thesis/thesis-final.pdf", 640},
        {"Documents/Thesis/data/measurements.csv", 1700},
        {"Downloads/ubuntu-24.04-desktop-amd64.iso", 6100},
        {"Downloads/installer.deb", 1200},
        {"Downloads/photos-backup.zip", 3400},
        {"Downloads/song.flac", 60},
        {".cache/thumbnails/large/a.png", 900},
        {".cache/pip/wheels/b.whl", 1300},
        {".cache/mozilla/firefox/cache2/entries", 2100},
        {".local/share/Steam/steamapps/common/Game/data.pak", 14500},
        {".local/share/Trash/files/old-project.tar", 1800},
        {"Projects/webapp/node_modules/.bin/tool", 400},
        {"Projects/webapp/node_modules/react/index.js", 1100},
        {"Projects/webapp/src/main.ts", 12},
        {"Projects/engine/target/debug/engine", 3800},
        {"Projects/engine/target/release/engine", 1200},
        {"Projects/engine/src/lib.rs", 3},
        {"Music/Albums/album-1.flac", 780},
        {"Music/Albums/album-2.flac", 690},
        {"Music/Podcasts/episode.mp3", 120},
    };
    for (const auto& f : files)
        t.file(f.path, f.mb);
    // Runs after the last file is added; a file added later would be missing from the totals of
    // its folders.
    FixtureTree::finish(t.root);
    return t;
}

// Finds a node by its path below the root, such as ".cache/pip", one level per part. Names must
// match exactly, including case, and the first part without a match gives nullptr. It compares
// current names, so a node renamed with setName() is no longer found under its old one.
FileNode* at(FileNode* root, const QString& path)
{
    FileNode* n = root;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        FileNode* next = nullptr;
        for (FileNode* c : n->children())
            if (c->name() == part)
                next = c;
        if (!next)
            return nullptr;
        n = next;
    }
    return n;
}

// A clean of three items waiting for the person's OK: the second look
// done (with the AI's note), or still running.
std::shared_ptr<PendingClean> waitingClean(const TreeHandle& tree, FileNode* root, bool checking)
{
    // The jobs are built in the order of the table. Both variants hold the same three jobs and
    // differ in the warning, the checking flag and the AI's note.
    auto p = std::make_shared<PendingClean>();
    p->origin = PendingClean::Origin::DeleteList;
    const struct {
        const char* path;
        const char* title;
        CleanAction action;
        Risk risk;
        const char* warning;
    } items[] = {
        {"Downloads/ubuntu-24.04-desktop-amd64.iso", "Ubuntu installer image", CleanAction::Trash, Risk::Ok, ""},
        {".cache/pip", "Python package cache", CleanAction::TrashContents, Risk::Ok, ""},
        {"Documents/Work/Archive/2019.zip", "Work archive 2019", CleanAction::Trash, Risk::Warn,
         "This may be the only copy of old work files."},
    };
    for (const auto& it : items) {
        CleanJob job;
        // The three paths exist in homeScan(), so at() finds a node for each. A row added here
        // needs a path from that list as well.
        job.node = at(root, QString::fromUtf8(it.path));
        job.tree = tree;
        job.title = QString::fromUtf8(it.title);
        job.action = it.action;
        job.risk = it.risk;
        // An empty warning means the item has none. While the check is still running the warning
        // is held back too, so the archive then has Risk::Warn but no text to go with it.
        if (*it.warning && !checking)
            job.warnings = {QString::fromUtf8(it.warning)};
        p->jobs.push_back(job);
    }
    p->checking = checking;
    if (!checking)
        p->aiNote = QStringLiteral("The installer and the cache come back by themselves when needed. "
                               "Keep the archive if you have no other copy.");
    return p;
}

// What a shot varies; the defaults give a plain treemap without banner, tour or review. Several
// functions below fill this by position, so new fields belong at the end: inserting one among the
// first five would shift the values they pass.
struct Options {
    ChartStyle style = ChartStyle::Treemap;
    bool withBanner = false;
    // Left empty, the tour is ended before the screen is built.
    std::optional<TourStep> tour;
    bool pendingClean = false;
    // Read only together with pendingClean; by itself it changes nothing.
    bool checking = false;
    const char* hoveredName = nullptr;  // renames the hovered folder (long names in the sunburst's centre)
    // Opens the Clean Up tab with this state of the advisor.
    std::function<void(AppState&, FileNode* root, const TreeHandle&)> cleanup{};
    // Shows the scan as one of this cloud drive (its banner above the panel).
    std::optional<CloudDrive> cloud{};
};

// Builds the state first and the screen on top of it, then sets the waiting clean and the hover
// once the screen exists. The caller gets the screen, which owns the state.
QWidget* makeResults(const Options& o)
{
    // Settings and data of this throw-away state live in a temporary folder.
    static QTemporaryDir sandbox;
    // The variables must point into the sandbox before AppState is made below, so that paths
    // looked up from then on land there. The sandbox is static: later shots reuse the same
    // folders, and mkpath() accepts ones that already exist.
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = sandbox.path() + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(dir);
        qputenv(var, dir.toUtf8());
    }

    // A made-up disk with 450.6 GB in use (512 less 61.4), which leaves room for the 88 GB of the
    // sample scan.
    VolumeInfo disk;
    disk.url = QUrl::fromLocalFile(QStringLiteral("/"));
    disk.name = QStringLiteral("Local Disk");
    disk.total = 512'000'000'000;
    disk.available = 61'400'000'000;
    disk.importantAvailable = disk.available;
    disk.isRoot = true;
    disk.isInternal = true;

    // This disk is the only one handed to the services, so the shots don't depend on the drives of
    // the machine they run on.
    StateServices services = gallery::quietServices({disk});

    auto* state = new AppState(services);
    FixtureTree scan = homeScan();
    state->setTree(scan.tree, scan.root);
    if (!o.cloud)  // a cloud drive's scan is of no volume
        state->scannedVolume.set(disk);
    state->focus.set(scan.root);
    state->chartStyle.set(o.style);
    state->totalFreed.set(2'430'000'000);
    state->phase.set(Phase::Results);
    // Two passes rather than one, so .cache comes before Music in the list however the root's
    // children are sorted.
    if (o.withBanner) {
        QList<FileNode*> locked;
        for (FileNode* c : scan.root->children())
            if (c->name() == QLatin1String(".cache"))
                locked.append(c);
        for (FileNode* c : scan.root->children())
            if (c->name() == QLatin1String("Music"))
                locked.append(c);
        state->unreadable.set(locked);
    }

    // The tour shows only on its own screens (it would start by itself here).
    if (o.tour) {
        showTour(*state);
        // Steps forward until the wanted step is reached, the same way a person would click
        // through. The loop has no other exit, so the step must be one that advanceTour() gets to
        // from the start.
        while (state->tourStep() != o.tour)
            advanceTour(*state);
    } else {
        endTour(*state);
    }

    // Filled before the screen is built, so the Clean Up tab has its entries from the start. The
    // callback gets the root and the tree because suggestions refer to nodes in it.
    if (o.cleanup) {
        o.cleanup(*state, scan.root, scan.tree);
        state->panelTab.set(PanelTab::Cleanup);
    }
    // The drive's name takes the place of "Home" in both spots that carry a title, the state and
    // the root node, so the two agree.
    if (o.cloud) {
        state->cloud().cloudDrive.set(o.cloud);
        state->scanTitle.set(o.cloud->name);
        scan.tree->setDisplayTitle(scan.root, o.cloud->name);
    }
    // The state becomes a child of the screen, so deleting the screen deletes it as well and the
    // caller has one object to look after.
    auto* screen = new ResultsScreen(*state, nullptr);
    state->setParent(screen);
    screen->setFileList(new FileListView(*state, screen));
    // Set after the screen and its file list are in place. The jobs point into the same tree that
    // the screen shows.
    if (o.pendingClean)
        state->trash().pendingClean.set(waitingClean(scan.tree, scan.root, o.checking));
    // Something under the pointer, as a person exploring would have.
    FileNode* hovered = nullptr;
    // Takes the first child of Videos in the order finish() left. Without a Videos folder the
    // pointer stays null and nothing is hovered.
    for (FileNode* c : scan.root->children())
        if (c->name() == QLatin1String("Videos"))
            hovered = c->child(0);
    // Renamed before the hover is set, so whatever reacts to the hover reads the long name. The
    // lookups by path are done by this point and still saw the old one.
    if (hovered && o.hoveredName)
        scan.tree->setName(hovered, o.hoveredName);
    state->hovered.set(hovered);
    return screen;
}

// The Clean Up list as an advisor run leaves it: safe and caution entries,
// an AI keep, a kept item, the summary and (when the AI failed) its note.
void fillCleanup(AppState& state, FileNode* root, const TreeHandle& tree, bool running)
{
    struct Row {
        const char* path;
        Verdict verdict;
        const char* title;
        const char* reason;
        CleanAction action;
    } rows[] = {
        {".cache/pip", Verdict::Safe, "pip download cache", "Python packages pip keeps to install faster. It downloads them again when needed.", CleanAction::TrashContents},
        {".cache/thumbnails", Verdict::Safe, "Picture thumbnails", "Small previews the file manager makes again by itself.", CleanAction::TrashContents},
        {"Downloads/ubuntu-24.04-desktop-amd64.iso", Verdict::Caution, "Ubuntu installer image", "You probably installed it already; download it again if you need it.", CleanAction::Trash},
        {"Downloads/photos-backup.zip", Verdict::Caution, "Photo backup archive", "An archive of photos. Check you have them elsewhere first.", CleanAction::Trash},
        {".local/share/Steam", Verdict::Keep, "Steam games", "Installed games and their saves.", CleanAction::None},
        {"Videos/wedding-final.mov", Verdict::Caution, "Wedding video", "A finished video; it may be the only copy.", CleanAction::Trash},
    };
    QList<Suggestion> list;
    for (const Row& r : rows) {
        FileNode* node = at(root, QString::fromUtf8(r.path));
        // A path that isn't in the tree is left out of the list, so no suggestion is made without
        // a node.
        if (!node)
            continue;
        Suggestion sg;
        // Each entry gets a fresh id, so ids differ from one run to the next.
        sg.id = QUuid::createUuid();
        sg.node = node;
        sg.tree = tree;
        sg.verdict = r.verdict;
        sg.title = QString::fromUtf8(r.title);
        sg.reason = QString::fromUtf8(r.reason);
        sg.action = r.action;
        sg.source = Suggestion::Source::Ai;
        list.append(sg);
    }
    // This rule covers the wedding video, whose row says Caution: that makes it the kept item. The
    // rule uses the node's own path, and it is in place before the suggestions arrive.
    if (FileNode* wedding = at(root, QStringLiteral("Videos/wedding-final.mov")))
        state.advisor().userRules.set({UserRule::keep(wedding->path(), QStringLiteral("Keep \u201CWedding video\u201D"))});
    state.advisor().setSuggestions(list);
    // The two counts are sample figures and aren't derived from the six rows. The rows are set in
    // both cases, so a running shot has entries in its list as well.
    if (running) {
        state.advisor().aiRunning.set(true);
        state.advisor().aiCandidateCount.set(12);
        state.advisor().aiRemembered.set(26);
    } else {
        state.advisor().aiDidRun.set(true);
        // The 2 GB matches the two Safe rows: pip with 1300 MB and thumbnails with 900 MB make 2.2
        // GB. Keep the text in step if those sizes change. The error is set along with the
        // summary, so one shot holds both.
        state.advisor().aiSummary.set(QStringLiteral("About 2 GB of caches can go right away; the installer image and "
                                                     "the photo archive are worth a look."));
        state.advisor().aiError.set(QStringLiteral("Couldn't reach the AI: Connection refused"));
    }
}

QWidget* makeCleanupDone(gallery::Shot&)
{
    Options o;
    // The lambda fixes the last argument of fillCleanup(), since Options::cleanup passes just the
    // state, root and tree.
    o.cleanup = [](AppState& s, FileNode* root, const TreeHandle& tree) { fillCleanup(s, root, tree, false); };
    return makeResults(o);
}

QWidget* makeCleanupRunning(gallery::Shot&)
{
    Options o;
    o.cleanup = [](AppState& s, FileNode* root, const TreeHandle& tree) { fillCleanup(s, root, tree, true); };
    return makeResults(o);
}

QWidget* makeTreemap(gallery::Shot&)
{
    return makeResults({ChartStyle::Treemap, false, std::nullopt, false});
}

// Also turns the banner on, so this shot covers the locked folders in the sunburst style.
QWidget* makeSunburst(gallery::Shot&)
{
    return makeResults({ChartStyle::Circular, true, std::nullopt, false});
}

// A Google Drive scan: the cloud banner above the side panel, with its bin link.
QWidget* makeCloudResults(gallery::Shot&)
{
    // Both the path and the URL of the drive are the root path of the sample scan, so the drive
    // and the tree describe the same folder.
    Options o;
    o.cloud = CloudDrive{QStringLiteral("/home/sam"), QStringLiteral("Google Drive"),
                         QStringLiteral("Google Drive (gdrive)"), QUrl::fromLocalFile(QStringLiteral("/home/sam"))};
    return makeResults(o);
}

// The locked-folders banner over the file list and treemap.
QWidget* makeBanner(gallery::Shot&)
{
    return makeResults({ChartStyle::Treemap, true, std::nullopt, false});
}

// A name too long for the sunburst's centre: whole words on two lines, the
// rest cut in the middle, the file count below it in full.
QWidget* makeSunburstLabel(gallery::Shot&)
{
    Options o{ChartStyle::Circular, false, std::nullopt, false};
    o.hoveredName = "Summer holiday 2024 in the Dolomites with the whole family";
    return makeResults(o);
}

QWidget* makeTourMap(gallery::Shot&)
{
    return makeResults({ChartStyle::Treemap, false, TourStep::Map, false});
}

QWidget* makeTourOverview(gallery::Shot&)
{
    return makeResults({ChartStyle::Circular, false, TourStep::Overview, false});
}

QWidget* makeTourTabs(gallery::Shot&)
{
    return makeResults({ChartStyle::Treemap, false, TourStep::Tabs, false});
}

// The review opens with the screen; it is drawn centred over the dimmed screen.
QWidget* preDelete(gallery::Shot& shot, bool checking)
{
    // The cast holds because makeResults() creates a ResultsScreen and returns it as a plain
    // QWidget.
    auto* screen =
        static_cast<ResultsScreen*>(makeResults({ChartStyle::Treemap, false, std::nullopt, true, checking}));
    // Stored in the shot and run later, when the picture is taken. It captures the screen by
    // pointer, so the screen must still exist then.
    shot.overlay = [screen](QImage& image, QWidget* r) {
        QDialog* sheet = screen->preDeleteSheet();
        // Without an open review the image is left as it was passed in.
        if (!sheet)
            return;
        // Lets waiting layout and paint events run first, so both grabs below show the finished
        // state. The image is then grabbed anew, replacing the one passed in.
        QCoreApplication::processEvents();
        image = r->grab().toImage();
        QPainter p(&image);
        const QImage sheetImage = sheet->grab().toImage();
        // Centred across, but with a third of the spare height above: a 600 pixel sheet on a 900
        // pixel screen starts at 100. A sheet taller than the screen starts at 0, so its top stays
        // visible.
        const QPoint at((image.width() - sheetImage.width()) / 2,
                        std::max(0, (image.height() - sheetImage.height()) / 3));
        p.drawImage(at, sheetImage);
        p.setPen(Theme::color(Token::lineStrong));
        // drawRect() paints its right and bottom edges one pixel outside the rectangle's size, so
        // taking one off each keeps the frame on the sheet.
        p.drawRect(QRect(at, sheetImage.size()).adjusted(0, 0, -1, -1));
    };
    return screen;
}

QWidget* makePreDelete(gallery::Shot& shot)
{
    return preDelete(shot, false);
}

QWidget* makePreDeleteChecking(gallery::Shot& shot)
{
    return preDelete(shot, true);
}

}  // namespace

// Ties each screen name to the function that builds it. A new screen needs a function above and a
// line here.
KORVANE_GALLERY_SCREEN("results-treemap", makeTreemap);
KORVANE_GALLERY_SCREEN("cleanup-done", makeCleanupDone);
KORVANE_GALLERY_SCREEN("cleanup-running", makeCleanupRunning);
KORVANE_GALLERY_SCREEN("results-sunburst", makeSunburst);
KORVANE_GALLERY_SCREEN("results-banner", makeBanner);
KORVANE_GALLERY_SCREEN("results-cloud", makeCloudResults);
KORVANE_GALLERY_SCREEN("sunburst-label", makeSunburstLabel);
KORVANE_GALLERY_SCREEN("tour-map", makeTourMap);
KORVANE_GALLERY_SCREEN("tour-overview", makeTourOverview);
KORVANE_GALLERY_SCREEN("tour-tabs", makeTourTabs);
// The two review screens share preDelete() and differ only in the checking flag.
KORVANE_GALLERY_SCREEN("pre-delete", makePreDelete);
KORVANE_GALLERY_SCREEN("pre-delete-checking", makePreDeleteChecking);
