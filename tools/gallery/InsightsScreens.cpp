// The Overview and Worth a Look tabs on the results screen of a made-up home
// scan: adding things up, tips done, kept and open, the AI's error; the
// list waiting, with leftover and cloud lines and the footer's warning,
// with a move running; and the move sheet for a drive and a cloud folder.
#include "Gallery.h"
#include "ai/AIError.h"

#include "app/RealServices.h"
#include "model/advisor/AdvisorState.h"
#include "model/insights/InsightsState.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/ScanTree.h"
#include "model/state/AppState.h"
#include "model/state/AppStateTour.h"
#include "model/state/TreeEffect.h"
#include "views/FeatureViews.h"
#include "views/insights/BigOldPanel.h"
#include "views/insights/InsightsViews.h"
#include "views/insights/MoveSheet.h"
#include "views/results/FileListView.h"
#include "views/results/ResultsScreen.h"
#include "views/results/SidePanel.h"
#include "views/style/Paint.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

using namespace korvane;

namespace {

// The scan's fixed "now", in seconds since the epoch, so file times are the same in every run. A
// file 10 days old gets 1,790,000,000 - 864,000 = 1,789,136,000.
constexpr double kInsightsNow = 1.79e9;
constexpr double kDay = 86400;

// A small scan tree and its top folder. `root` must be set before node() is called, because every
// path is walked from there.
struct InsightsScan {
    TreeHandle tree = ScanTree::create();
    FileNode* root = nullptr;

    // Finds or creates the node at `path`, relative to the root, one name at a time.
    // "Videos/wedding-final.mov" reuses the Videos folder that an earlier file made. For a path
    // that already exists the size and age are ignored; a misspelt one doesn't fail but adds a
    // new, empty folder.
    FileNode* node(const QString& path, double megabytes = -1, double ageDays = 10)
    {
        FileNode* at = root;
        const QStringList parts = path.split(QLatin1Char('/'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            FileNode* next = nullptr;
            for (FileNode* c : at->children())
                if (c->name() == parts[i])
                    next = c;
            const bool last = i + 1 == parts.size();
            if (!next) {
                // Every part before the last is a folder. The last is one only when no size was
                // given, since the default of -1 counts as "none"; a size of 0 would make an empty
                // file.
                const bool dir = !last || megabytes < 0;
                // Sizes are decimal megabytes: 8400 becomes 8,400,000,000 bytes. A folder made on
                // the way takes the age of the file that first needed it.
                next = tree->makeNode(parts[i], dir ? 0 : int64_t(megabytes * 1e6), dir, kInsightsNow - ageDays * kDay);
                tree->appendChild(at, next);
            }
            at = next;
        }
        return at;
    }
};

// Builds the made-up home from a table of path, megabytes and age in days. Other code here looks
// these paths up again with node(), so a renamed entry must be renamed there too.
InsightsScan insightsScan()
{
    InsightsScan s;
    s.root = s.tree->makeNode(std::string_view("/home/sam"), 0, true, 0);
    s.tree->setRootPath(s.root, QStringLiteral("/home/sam"));
    s.tree->setDisplayTitle(s.root, QStringLiteral("Home"));
    const struct {
        const char* path;
        double mb;
        double age;
    } files[] = {
        {"Videos/Holiday 2024/beach.mov", 8400, 200},   {"Videos/Holiday 2024/harbour.mov", 5200, 200},
        {"Videos/wedding-final.mov", 9800, 900},         {"Pictures/Photos/2019/IMG_1001.heic", 2300, 1900},
        {"Pictures/Photos/2024/IMG_2001.heic", 2900, 40}, {"Documents/Thesis/data/measurements.csv", 1700, 800},
        {"Downloads/ubuntu-24.04-desktop-amd64.iso", 6100, 30}, {"Downloads/photos-backup.zip", 3400, 500},
        {".cache/pip/wheels/b.whl", 1300, 3},            {".local/share/Steam/steamapps/common/Game/data.pak", 14500, 60},
        {"Projects/old-test-site/assets/video.mp4", 2100, 700},  {"Projects/engine/target/debug/engine", 3800, 5},
        {"Nextcloud/Talks/keynote.mp4", 2600, 120},       {"pCloudDrive/Backups/laptop-2021.tar", 4200, 1000},
        {"Music/Albums/album-1.flac", 780, 300},
    };
    for (const auto& f : files)
        s.node(QString::fromUtf8(f.path), f.mb, f.age);
    // Runs once the last file is in; until here the folders still have the 0 bytes they were
    // created with.
    DiskScanner::finalizeNode(s.root, false);
    return s;
}

// What the overview holds: no summary at all, a summary with tips, or a summary without tips plus
// an error text.
enum class Glance { AddingUp, Tips, Error };
// Waiting leaves the list unset. The others fill it; Job adds a running move, and the two sheet
// values open the move sheet for that destination.
enum class Worth { Waiting, List, Job, SheetDrive, SheetCloud };

// The choices that tell one screen from another. Trailing members can be left out, so the overview
// screens, which name no Worth, get the filled list.
struct Setup {
    PanelTab tab = PanelTab::Glance;
    Glance glance = Glance::Tips;
    Worth worth = Worth::List;
};

// Stores the tree handle next to the node, which is a bare pointer into that tree. The last use is
// counted back from the real clock, not from kInsightsNow, so "900 days ago" stays 900 days ago
// whenever the picture is made.
BigItem galleryItem(const InsightsScan& s, FileNode* node, BigItem::Kind kind, double ageDays)
{
    BigItem it;
    it.node = node;
    it.tree = s.tree;
    it.kind = kind;
    it.lastUsed = QDateTime::currentDateTime().addSecs(qint64(-ageDays * kDay));
    return it;
}

// Builds every screen in this group: first the folders and services, then a state that looks as if
// a scan had finished, then the overview and the list, and last the widgets that show them.
QWidget* makeInsightsResults(const Setup& o, gallery::Shot& shot)
{
    // The variables are set before the services and the state are created, so that paths they take
    // from them lie in the sandbox. Being static, the folder stays until the process ends.
    static QTemporaryDir sandbox;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = sandbox.path() + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(dir);
        qputenv(var, dir.toUtf8());
    }

    VolumeInfo disk;
    disk.url = QUrl::fromLocalFile(QStringLiteral("/"));
    disk.name = QStringLiteral("Local Disk");
    disk.total = 512'000'000'000;
    disk.available = disk.importantAvailable = 61'400'000'000;
    disk.isRoot = disk.isInternal = true;
    StateServices services = gallery::quietServices({disk});

    auto* state = new AppState(services);
    // Static because the state, the summary and the list items point to nodes of this tree after
    // the function has returned.
    static InsightsScan scan = insightsScan();
    state->setTree(scan.tree, scan.root);
    state->scannedVolume.set(disk);
    state->focus.set(scan.root);
    state->phase.set(Phase::Results);
    endTour(*state);
    InsightsState& part = state->insights();

    // The overview: three tips, the first cleaned since, the second kept.
    FileNode* pip = scan.node(QStringLiteral(".cache/pip"));
    FileNode* steam = scan.node(QStringLiteral(".local/share/Steam"));
    FileNode* holiday = scan.node(QStringLiteral("Videos/Holiday 2024"));
    // The order of the three nodes matters: the number in each tip below matches a position here,
    // 0 for Steam, 1 for the holiday videos and 2 for pip.
    Insights summary(Insights::categorize(scan.root), {steam, holiday, pip}, scan.tree);
    if (o.glance != Glance::AddingUp) {
        if (o.glance == Glance::Tips) {
            Insights::AIOverview ov;
            ov.headline = QStringLiteral("You keep a lot of video and one big game; about 22 GB could move to a drive.");
            // The sizes in the texts are typed by hand to agree with the scan table: 8400 + 5200
            // MB is the 13.6 GB of holiday videos, and 14500 MB is Steam's 14.5 GB. Change them
            // together.
            ov.tips = {{QStringLiteral("shippingbox"), QStringLiteral("Clear the pip cache"),
                        QStringLiteral("It comes back by itself when needed."), 2, std::nullopt},
                       {QStringLiteral("gamecontroller"), QStringLiteral("Steam's game data"),
                        QStringLiteral("14.5 GB for one game. Uninstall it in Steam if you finished it."), 0,
                        QStringLiteral("Steam")},
                       {QStringLiteral("film"), QStringLiteral("Move the 2024 holiday videos"),
                        QStringLiteral("13.6 GB of videos from last summer. Move them to your backup drive and leave a link."),
                        1, std::nullopt}};
            summary.overview = ov;
        }
        // An error also gets a summary, only without headline and tips, so the categories counted
        // from the scan are still there beside the message.
        part.insights.set(summary);
        if (o.glance == Glance::Error)
            // The sentence the state makes from the failure the backend reports.
            part.insightsError.set(AIError::http(529, QStringLiteral("Overloaded")).description());
    }
    // Comes after the summary was made, so the pip tip speaks of something that has since gone.
    // The Worth a Look screens pass Glance::Tips as well and so share this state.
    if (o.glance == Glance::Tips) {
        state->apply(TreeEffect::removal(pip));
        state->advisor().userRules.set({UserRule::keep(steam->path(), QStringLiteral("Steam"))});
    }

    // The big-and-old list.
    QList<BigItem> items = {
        galleryItem(scan, scan.node(QStringLiteral("Videos/wedding-final.mov")), BigItem::Kind::Video, 900),
        galleryItem(scan, scan.node(QStringLiteral("Downloads/ubuntu-24.04-desktop-amd64.iso")), BigItem::Kind::Disk, 30),
        galleryItem(scan, scan.node(QStringLiteral("pCloudDrive/Backups")), BigItem::Kind::Folder, 1000),
        galleryItem(scan, scan.node(QStringLiteral("Downloads/photos-backup.zip")), BigItem::Kind::Archive, 500),
        galleryItem(scan, scan.node(QStringLiteral("Nextcloud/Talks/keynote.mp4")), BigItem::Kind::Video, 120),
        galleryItem(scan, scan.node(QStringLiteral("Projects/old-test-site")), BigItem::Kind::Leftover, 700),
    };
    // These go by position and depend on the order above: 2 is the pCloud backup folder, 4 the
    // Nextcloud keynote and 5 the old website. One cloud item is uploaded and the other isn't, so
    // the list has both cases.
    items[2].cloud = QStringLiteral("pCloud");
    items[2].uploaded = true;
    items[4].cloud = QStringLiteral("Nextcloud");
    items[4].uploaded = false;
    items[5].leftoverReason = QStringLiteral("A copy of an old website test from 2023 that nothing links to any more.");
    if (o.worth != Worth::Waiting) {
        part.bigItems.set(items);
        part.bigDidRun.set(true);
        // Three items are picked, 9.8 + 4.2 + 2.6 = 16.6 GB, one local and two in cloud folders.
        // The job below speaks of 3 items too, and the move sheet takes its items from this
        // selection.
        part.bigSelected.set({items[0].id, items[2].id, items[4].id});
    }
    Destination drive;
    drive.id = drive.url = QStringLiteral("/media/sam/Backup");
    drive.name = QStringLiteral("Backup");
    drive.free = 812'000'000'000;
    Destination cloud;
    cloud.id = cloud.url = QStringLiteral("/home/sam/pCloudDrive");
    cloud.kind = Destination::Kind::Cloud;
    cloud.name = QStringLiteral("pCloud Drive");
    cloud.canFreeLocalCopy = true;
    // Replaces the lookup of destinations, so the picture doesn't depend on the drives of the
    // computer it is made on. Both are captured by value because the function outlives this scope.
    part.listDestinations = [drive, cloud] { return QList<Destination>{drive, cloud}; };
    if (o.worth == Worth::Job) {
        Job job;
        job.area = Job::Area::worth();
        job.title = QStringLiteral("Moving 3 items to Backup");
        job.status = QStringLiteral("Moving wedding-final.mov to Backup…");
        job.total = 3;
        job.done = 1;
        state->addJob(job);
    }
    state->panelTab.set(o.tab);

    auto* screen = new ResultsScreen(*state, nullptr);
    // The screen's constructor needs a finished state, so ownership is handed over only now: the
    // state is deleted along with the screen.
    state->setParent(screen);
    screen->setFileList(new FileListView(*state, screen));
    if (o.worth == Worth::SheetDrive || o.worth == Worth::SheetCloud) {
        const Destination to = o.worth == Worth::SheetDrive ? drive : cloud;
        // The sheet is a child of the screen and is only prepared here; the overlay shows it once
        // main has taken its picture. The selection must already be set at this point.
        auto* sheet = new MoveSheet(*state, to, part.bigSelectedItems(), screen);
        gallery::overlaySheet(shot, sheet);
    }
    return screen;
}

QWidget* overviewAddingUp(gallery::Shot& s) { return makeInsightsResults({PanelTab::Glance, Glance::AddingUp}, s); }
QWidget* overviewTips(gallery::Shot& s) { return makeInsightsResults({PanelTab::Glance, Glance::Tips}, s); }
QWidget* overviewError(gallery::Shot& s) { return makeInsightsResults({PanelTab::Glance, Glance::Error}, s); }
QWidget* worthWaiting(gallery::Shot& s) { return makeInsightsResults({PanelTab::BigOld, Glance::Tips, Worth::Waiting}, s); }
QWidget* worthList(gallery::Shot& s) { return makeInsightsResults({PanelTab::BigOld, Glance::Tips, Worth::List}, s); }
QWidget* worthJob(gallery::Shot& s) { return makeInsightsResults({PanelTab::BigOld, Glance::Tips, Worth::Job}, s); }
QWidget* moveDrive(gallery::Shot& s) { return makeInsightsResults({PanelTab::BigOld, Glance::Tips, Worth::SheetDrive}, s); }
QWidget* moveCloud(gallery::Shot& s) { return makeInsightsResults({PanelTab::BigOld, Glance::Tips, Worth::SheetCloud}, s); }

}  // namespace

// These run before main, so the names are known by the time it looks one up. Only the factory of
// the screen asked for is called.
KORVANE_GALLERY_SCREEN("overview-adding-up", overviewAddingUp);
KORVANE_GALLERY_SCREEN("overview-tips", overviewTips);
KORVANE_GALLERY_SCREEN("overview-error", overviewError);
KORVANE_GALLERY_SCREEN("worth-waiting", worthWaiting);
KORVANE_GALLERY_SCREEN("worth-list", worthList);
KORVANE_GALLERY_SCREEN("worth-job", worthJob);
KORVANE_GALLERY_SCREEN("move-sheet-drive", moveDrive);
KORVANE_GALLERY_SCREEN("move-sheet-cloud", moveCloud);
