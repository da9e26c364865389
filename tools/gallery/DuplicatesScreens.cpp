// Gallery screens of the Shrink tab's Duplicates and Folders parts: the
// duplicates start, progress, an opened row, the merge alert, the clone
// explainer, a cloud comparison, a file system that can't share storage,
// and the Folders tab searching, ticked, asking, compressing and
// unavailable; all on made-up data.
#include "Gallery.h"

#include "app/RealServices.h"
#include "model/cloud/CloudState.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/jobs/Job.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "views/duplicates/CompressFoldersView.h"
#include "views/duplicates/DuplicatesPanel.h"
#include "views/shrink/ShrinkPanel.h"
#include "views/style/Popover.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPainter>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace korvane;

namespace {

// Builds the gallery's duplicates and compress-folders screens, each on a fresh demo tree and
// AppState from makeDupDemo(). A maker first puts its case into the state, then builds a
// ShrinkPanel inside a page, and only then opens rows or alerts, which need the finished panel.
// What can't be drawn by grabbing the page alone, such as an alert, a popover or a scrolled list,
// is left to shot.overlay, which works on the picture later. The AppState belongs to a hidden
// owner widget that is moved under the page, so both are destroyed together.
struct DupDemo {
    AppState* state = nullptr;
    TreeHandle tree;
    FileNode* root = nullptr;
    QList<DuplicateGroup> groups;
    QList<CompressFolder> folders;

    FileNode* folder(FileNode* parent, const QString& name)
    {
        FileNode* n = tree->makeNode(name, 0, true, 1.6e9);
        tree->appendChild(parent, n);
        return n;
    }
    FileNode* file(FileNode* parent, const QString& name, int64_t size, double mtime = 1.6e9)
    {
        FileNode* n = tree->makeNode(name, size, false, mtime);
        tree->appendChild(parent, n);
        return n;
    }
};

// Needs at least one file, and takes the first one's size as the size of all. One copy always
// stays, so only the others count as reclaimable: three copies of 48,000,000 bytes give
// 96,000,000, and a single file would give 0.
DuplicateGroup dupDemoGroup(const QList<FileNode*>& files, bool verified, bool canMerge, bool oneDrive)
{
    DuplicateGroup g;
    g.files = files;
    g.size = files.first()->size;
    g.verified = verified;
    g.canMerge = canMerge;
    g.oneDrive = oneDrive;
    g.reclaimable = g.size * (files.size() - 1);
    return g;
}

// The new AppState becomes a child of owner, so owner must live as long as any panel that uses the
// state. The returned struct only points to it and can go out of scope before the screen is drawn.
DupDemo makeDupDemo(QObject* owner)
{
    StateServices s = realServices();
    // Background eviction, automation and AI are switched off, and the disk and cloud lists are
    // empty, so the screens don't vary with what this machine has.
    s.runEvictionLoop = false;
    s.automationOn = false;
    s.noAI = true;
    s.listVolumes = [] { return QList<VolumeInfo>(); };
    s.cloudDrives = [] { return QList<CloudDrive>(); };
    DupDemo d;
    d.state = new AppState(s, owner);
    d.tree = ScanTree::create();
    const QString home = Fmt::home();
    d.root = d.tree->makeNode(home, 0, true, 0);
    d.tree->setRootPath(d.root, home);
    FileNode* docs = d.folder(d.root, QStringLiteral("Documents"));
    FileNode* dl = d.folder(d.root, QStringLiteral("Downloads"));
    FileNode* pics = d.folder(d.root, QStringLiteral("Pictures"));
    FileNode* backup = d.folder(d.root, QStringLiteral("Backup 2022"));
    FileNode* projects = d.folder(d.root, QStringLiteral("Projects"));
    FileNode* archive = d.folder(projects, QStringLiteral("Old thesis data"));
    FileNode* logs = d.folder(d.root, QStringLiteral("Server logs 2023"));
    d.file(archive, QStringLiteral("measurements.csv"), 1'400'000'000, 1.62e9);
    d.file(logs, QStringLiteral("access.log"), 900'000'000, 1.66e9);
    const auto g1 = QList<FileNode*>{d.file(docs, QStringLiteral("Tax return 2023.pdf"), 48'000'000),
                                     d.file(dl, QStringLiteral("Tax return 2023.pdf"), 48'000'000),
                                     d.file(backup, QStringLiteral("Tax return 2023.pdf"), 48'000'000)};
    const auto g2 = QList<FileNode*>{d.file(pics, QStringLiteral("Wedding video.mp4"), 1'900'000'000),
                                     d.file(backup, QStringLiteral("Wedding video.mp4"), 1'900'000'000)};
    // These two copies have different names but the same size, so one group shows that copies need
    // not share a name.
    const auto g3 = QList<FileNode*>{d.file(dl, QStringLiteral("ubuntu-24.04-desktop-amd64.iso"), 6'100'000'000),
                                     d.file(backup, QStringLiteral("ubuntu-24.04.iso"), 6'100'000'000)};
    const auto g4 = QList<FileNode*>{d.file(docs, QStringLiteral("Holiday photos.zip"), 820'000'000),
                                     d.file(dl, QStringLiteral("Holiday photos (1).zip"), 820'000'000)};
    // Runs once all the demo's files are in the tree and before the state gets it. Code that adds
    // nodes afterwards works on a tree that is already finalized.
    DiskScanner::finalizeNode(d.root, false);
    d.state->setTree(d.tree, d.root);
    // Listed from the most to the least reclaimable: 6.1 GB, 1.9 GB, 820 MB and 96 MB. Other
    // makers rely on the places: 0 is the ubuntu image, 1 the wedding video, 2 the holiday photos.
    d.groups = {dupDemoGroup(g3, true, true, true), dupDemoGroup(g2, true, true, true),
                dupDemoGroup(g4, true, true, true), dupDemoGroup(g1, true, true, true)};
    CompressFolder f1;
    f1.node = archive;
    f1.tree = d.tree;
    // Kept a little below the size of the folder's only file, 1.35 of 1.4 GB here and 880 of 900
    // MB for the logs.
    f1.compressible = 1'350'000'000;
    // Set apart from the file times in the tree: 200 days before now, so the age shown doesn't
    // grow as the gallery gets older.
    f1.lastChanged = double(QDateTime::currentSecsSinceEpoch()) - 86'400 * 200;
    CompressFolder f2;
    f2.node = logs;
    f2.tree = d.tree;
    f2.compressible = 880'000'000;
    f2.lastChanged = double(QDateTime::currentSecsSinceEpoch()) - 86'400 * 75;
    d.folders = {f1, f2};
    return d;
}

QWidget* dupPage(QWidget* content)
{
    QVBoxLayout* column = nullptr;
    QWidget* root = gallery::page(column, QMargins());
    column->addWidget(content, 1);
    return root;
}

ShrinkPanel* dupPanel(DupDemo& d, bool duplicates, QWidget* parent)
{
    ShrinkTab tab;
    tab.part = duplicates ? ShrinkTab::Part::Duplicates : ShrinkTab::Part::Folders;
    // The tab is chosen in the state before the panel is built, so the panel finds it there from
    // the start.
    d.state->shrink().shrinkTab.set(tab);
    return new ShrinkPanel(*d.state, parent);
}

// Paints the box into the finished picture, because it is a window of its own and not part of the
// page's grab. The box is captured as a pointer, so it must still exist when the overlay runs.
void dupOverlayBox(gallery::Shot& shot, QMessageBox* box)
{
    shot.overlay = [box](QImage& image, QWidget*) {
        // show() returns at once, unlike exec(), which would wait for someone to answer the alert.
        box->show();
        QCoreApplication::processEvents();
        QPainter p(&image);
        // The scrim goes on before the box, so it dims the page but not the alert.
        p.fillRect(image.rect(), Theme::scrim());
        const QImage boxImage = box->grab().toImage();
        // Centred across, but with a third of the free height above: a box 250 high in a picture
        // 1000 high starts at 250, not at 375.
        const QPoint at((image.width() - boxImage.width()) / 2, (image.height() - boxImage.height()) / 3);
        p.drawImage(at, boxImage);
        p.setPen(Theme::color(Token::lineStrong));
        // A one pixel pen draws a rectangle one pixel wider and higher than its size, so it is
        // shrunk by one to keep the line on the box's own edge.
        p.drawRect(QRect(at, boxImage.size()).adjusted(0, 0, -1, -1));
    };
}

DuplicatesPanel* dupPanelIn(QWidget* root)
{
    // Gives null if the page holds no such panel, and callers use the result directly, so it is
    // for pages built with the duplicates part.
    return root->findChild<DuplicatesPanel*>();
}

QWidget* makeDupStart(gallery::Shot&)
{
    // Made without a parent because the page doesn't exist yet, while the state needs an owner
    // before the panel can be built.
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    QWidget* root = dupPage(dupPanel(d, true, nullptr));
    owner->setParent(root);
    // A child that isn't explicitly hidden would appear together with its parent, as an empty
    // widget over the page.
    owner->hide();
    return root;
}

QWidget* makeDupProgress(gallery::Shot&)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    d.state->duplicates().dupSearching.set(true);
    d.state->duplicates().dupProgress.set(0.437);
    QWidget* root = dupPage(dupPanel(d, true, nullptr));
    owner->setParent(root);
    owner->hide();
    return root;
}

// Puts the groups into the state as a finished search and then builds the page. Changes to
// d.groups must be made before this call. The page comes back both through root and as the result.
QWidget* dupResults(DupDemo& d, QWidget*& root)
{
    d.state->duplicates().dupGroups.set(d.groups);
    d.state->duplicates().dupDidRun.set(true);
    root = dupPage(dupPanel(d, true, nullptr));
    return root;
}

QWidget* makeDupOpenRow(gallery::Shot&)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    QWidget* root = nullptr;
    dupResults(d, root);
    owner->setParent(root);
    owner->hide();
    // Rows are opened by group id. The state was given copies of these groups, which carry the
    // same ids.
    dupPanelIn(root)->setOpen(d.groups.at(0).id, true);
    return root;
}

QWidget* makeDupMergeAlert(gallery::Shot& shot)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    QWidget* root = nullptr;
    dupResults(d, root);
    owner->setParent(root);
    owner->hide();
    dupOverlayBox(shot, dupPanelIn(root)->openMergeAlert());
    return root;
}

QWidget* makeDupExplainer(gallery::Shot& shot)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    QWidget* root = nullptr;
    dupResults(d, root);
    owner->setParent(root);
    owner->hide();
    auto* card = root->findChild<OptionCard*>();
    shot.overlay = [card](QImage& image, QWidget* r) {
        // The popover is opened by a real click on the link, and only when the picture is taken,
        // since it is placed relative to a page that must already be laid out.
        card->howLink()->click();
        QCoreApplication::processEvents();
        // A popover is a top-level window and not a child of the page, so it has to be looked up
        // in the application's list.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* pop = qobject_cast<Popover*>(w); pop && pop->isVisible()) {
                // Placed as on a screen the picture's size.
                pop->setKeepWithin(QRect(r->mapToGlobal(QPoint(0, 0)), r->size()));
                pop->showFor(card->howLink(), Qt::RightEdge);
                // Lets the popover settle in its new place before it is painted. Each round
                // handles pending events for about 20 ms at most.
                for (int i = 0; i < 10; ++i)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                gallery::paintWindowOnto(image, r, pop);
            }
        }
    };
    return root;
}

QWidget* makeDupFileSystem(gallery::Shot&)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    for (DuplicateGroup& g : d.groups)
        g.canMerge = false;
    // With merging off for all groups, this one also differs in oneDrive. Rows 0 and 1 are both
    // opened below, so the two cases can be compared.
    d.groups[1].oneDrive = false;
    QWidget* root = nullptr;
    dupResults(d, root);
    owner->setParent(root);
    owner->hide();
    dupPanelIn(root)->setOpen(d.groups.at(0).id, true);
    dupPanelIn(root)->setOpen(d.groups.at(1).id, true);
    return root;
}

QWidget* makeDupCloudComparing(gallery::Shot&)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    CloudDrive drive;
    drive.service = QStringLiteral("Google Drive");
    drive.name = QStringLiteral("Google Drive");
    d.state->cloud().cloudDrive.set(drive);
    QList<DuplicateGroup> groups = d.groups;
    // Two groups are still unchecked, the ubuntu image and the holiday photos, while the other two
    // stay verified. The picture so has both kinds of row while a comparison runs, and the status
    // text below names a file of group 2.
    groups[0].verified = false;
    groups[0].canMerge = false;
    groups[2].verified = false;
    groups[2].canMerge = false;
    d.groups = groups;
    DupComparing c;
    c.done = 2;
    c.total = 5;
    c.status = QStringLiteral("Downloading and comparing Holiday photos.zip…");
    d.state->duplicates().dupComparing.set(c);
    d.state->duplicates().dupCompareNote.set(QStringLiteral(
        "1 file couldn't be read (offline, or not enough room on this computer to download it), so it was left out."));
    QWidget* root = nullptr;
    dupResults(d, root);
    owner->setParent(root);
    owner->hide();
    return root;
}

// Runs setUp before the panel is built, so the panel starts out from the state the case needs.
// Because setUp is finished when this returns, it may refer to the caller's locals.
QWidget* foldersScreen(const std::function<void(DupDemo&)>& setUp, QWidget*& root, DupDemo& d)
{
    setUp(d);
    root = dupPage(dupPanel(d, false, nullptr));
    return root;
}

QWidget* makeFoldersSearching(gallery::Shot&)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    QWidget* root = nullptr;
    foldersScreen([](DupDemo& x) { x.state->shrink().shrinkChecking.set(true); }, root, d);
    owner->setParent(root);
    owner->hide();
    return root;
}

QWidget* makeFoldersTicked(gallery::Shot&)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    QWidget* root = nullptr;
    foldersScreen(
        [](DupDemo& x) {
            x.state->shrink().compressItems.set(x.folders);
            // Ticks go by id, so they must come from the same folder objects that were put into
            // the list.
            x.state->shrink().compressSelected.set({x.folders.at(0).id});
        },
        root, d);
    owner->setParent(root);
    owner->hide();
    return root;
}

QWidget* makeFoldersAlert(gallery::Shot& shot)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    QWidget* root = nullptr;
    foldersScreen(
        [](DupDemo& x) {
            x.state->shrink().compressItems.set(x.folders);
            x.state->shrink().compressSelected.set({x.folders.at(0).id, x.folders.at(1).id});
        },
        root, d);
    owner->setParent(root);
    owner->hide();
    // Both folders are ticked by now, so the alert is opened for 1.35 + 0.88 = 2.23 GB of
    // compressible files.
    dupOverlayBox(shot, root->findChild<CompressFoldersView*>()->openAlert());
    return root;
}

QWidget* makeFoldersJob(gallery::Shot&)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    QWidget* root = nullptr;
    foldersScreen(
        [](DupDemo& x) {
            x.state->shrink().compressItems.set(x.folders);
            Job job;
            job.area = Job::Area::compress();
            job.title = QStringLiteral("Compressing 2 folders");
            job.status = QStringLiteral("Compressing Old thesis data (1 of 2): 1,204 of 5,310 files · 312 MB saved");
            // Agrees with the title and the "1 of 2" in the status, which are fixed texts and
            // don't follow this number.
            job.total = 2;
            x.state->addJob(job);
        },
        root, d);
    owner->setParent(root);
    owner->hide();
    return root;
}

QWidget* makeFoldersUnavailable(gallery::Shot&)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    QWidget* root = nullptr;
    // Nothing is set up, so the Folders tab shows what it makes of a fresh state.
    foldersScreen([](DupDemo&) {}, root, d);
    owner->setParent(root);
    owner->hide();
    return root;
}

// A search that found only copies already sharing their storage (made by
// `cp` on btrfs, or merged before): it says so, with their number and what
// they would take apart, not "No duplicates".
QWidget* makeDupShared(gallery::Shot&)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    DuplicatesState& s = d.state->duplicates();
    // Two copies of 1.9 GB and three of 48 MB would take 3,944,000,000 bytes apart and take
    // 1,948,000,000 together. The LL suffix is needed because 2 * 1,900,000,000 doesn't fit in a
    // 32-bit int. dupGroups stays empty, as there is nothing left to merge.
    s.dupSharedApart.set(2 * 1'900'000'000LL + 3 * 48'000'000LL);
    s.dupSharedTogether.set(1'900'000'000LL + 48'000'000LL);
    s.dupSharedGroups.set(2);
    s.dupDidRun.set(true);
    QWidget* root = dupPage(dupPanel(d, true, nullptr));
    owner->setParent(root);
    owner->hide();
    return root;
}

// Scrolls the list of type L under `root` to its end and grabs the screen again.
template <typename L>
void dupScrolledToEnd(gallery::Shot& shot)
{
    shot.overlay = [](QImage& image, QWidget* root) {
        if (auto* list = root->findChild<L*>()) {
            // The scroll bar's maximum is only right once the list is laid out, hence the wait
            // until the overlay runs. The picture was taken before the scroll, so it is replaced
            // by a new grab; without a list of type L it stays as it was.
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            image = root->grab().toImage();
        }
    };
}

// 2,000 groups, the last one open, the list dragged to its end.
QWidget* makeDupLongList(gallery::Shot& shot)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    FileNode* a = d.folder(d.root, QStringLiteral("Camera"));
    FileNode* b = d.folder(d.root, QStringLiteral("Phone backup"));
    QList<DuplicateGroup> groups = d.groups;
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("IMG_%1.jpg").arg(4000 + i);
        // Both files of a pair get the same size, and each pair is 997 bytes larger than the one
        // before, from 3,000,000 up to 4,993,003. They follow the demo's four groups, so the last
        // row is IMG_5999.jpg.
        groups.append(dupDemoGroup({d.file(a, name, 3'000'000 + i * 997), d.file(b, name, 3'000'000 + i * 997)}, true,
                                   true, true));
    }
    d.groups = groups;
    QWidget* root = nullptr;
    dupResults(d, root);
    owner->setParent(root);
    owner->hide();
    dupPanelIn(root)->setOpen(groups.last().id, true);
    dupScrolledToEnd<DupGroupList>(shot);
    return root;
}

// 2,000 folders to compress, some ticked, the list dragged to its end.
QWidget* makeFoldersLongList(gallery::Shot& shot)
{
    auto* owner = new QWidget;
    DupDemo d = makeDupDemo(owner);
    FileNode* parent = d.folder(d.root, QStringLiteral("Old projects"));
    QList<CompressFolder> folders;
    QSet<QUuid> ticked;
    const double now = double(QDateTime::currentSecsSinceEpoch());
    for (int i = 0; i < 2000; ++i) {
        CompressFolder f;
        f.node = d.folder(parent, QStringLiteral("Project %1").arg(i + 1));
        d.file(f.node, QStringLiteral("notes.txt"), 40'000'000 + i * 1000);
        f.tree = d.tree;
        // Always 10,000,000 bytes less than the folder's one file.
        f.compressible = 30'000'000 + i * 1000;
        // Ages run from 70 to 569 days and then start again at 70.
        f.lastChanged = now - 86'400 * (70 + i % 500);
        folders.append(f);
        // Every third folder from the first is ticked, 667 in all. The copy in the list has the
        // same id as f.
        if (i % 3 == 0)
            ticked.insert(f.id);
    }
    // The new folders were added after makeDupDemo() had finalized the tree, so it is done again
    // before the page is built.
    DiskScanner::finalizeNode(d.root, false);
    QWidget* root = nullptr;
    foldersScreen(
        [&](DupDemo& x) {
            x.state->shrink().compressItems.set(folders);
            x.state->shrink().compressSelected.set(ticked);
        },
        root, d);
    owner->setParent(root);
    owner->hide();
    dupScrolledToEnd<CompressList>(shot);
    return root;
}

}  // namespace

// A new screen needs both a maker above and a line here.
KORVANE_GALLERY_SCREEN("duplicates-shared", makeDupShared);
KORVANE_GALLERY_SCREEN("duplicates-long-list", makeDupLongList);
KORVANE_GALLERY_SCREEN("folders-long-list", makeFoldersLongList);
KORVANE_GALLERY_SCREEN("duplicates-start", makeDupStart);
KORVANE_GALLERY_SCREEN("duplicates-progress", makeDupProgress);
KORVANE_GALLERY_SCREEN("duplicates-open-row", makeDupOpenRow);
KORVANE_GALLERY_SCREEN("duplicates-merge-alert", makeDupMergeAlert);
KORVANE_GALLERY_SCREEN("duplicates-explainer", makeDupExplainer);
KORVANE_GALLERY_SCREEN("duplicates-cloud-comparing", makeDupCloudComparing);
KORVANE_GALLERY_SCREEN("duplicates-file-system", makeDupFileSystem);
KORVANE_GALLERY_SCREEN("folders-searching", makeFoldersSearching);
KORVANE_GALLERY_SCREEN("folders-ticked", makeFoldersTicked);
KORVANE_GALLERY_SCREEN("folders-alert", makeFoldersAlert);
KORVANE_GALLERY_SCREEN("folders-job", makeFoldersJob);
KORVANE_GALLERY_SCREEN("folders-unavailable", makeFoldersUnavailable);
