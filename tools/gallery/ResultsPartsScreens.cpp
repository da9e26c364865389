// Gallery screens of the results widgets: the file list with its Trash bar
// (hover, verdict popover, search), the Empty-Trash review, the
// after-cleanup sheet and the history window, all on made-up data.
#include "Gallery.h"

#include "app/RealServices.h"
#include "model/advisor/AdvisorState.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/FileNode.h"
#include "model/scan/ScanTree.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/results/AfterCleanupSheet.h"
#include "views/results/EmptyTrashReview.h"
#include "views/results/FileListModel.h"
#include "views/results/FileListView.h"
#include "views/results/HistoryWindow.h"
#include "views/results/ResultsActions.h"
#include "views/results/RowDelegate.h"
#include "views/results/TrashBar.h"
#include "views/style/Popover.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace korvane;

namespace {

// The real actions, except that the pictured Trash and volumes stay as
// the gallery made them (no measuring of the real Trash, no rereading).
struct StillActions : ResultsActions {
    using ResultsActions::ResultsActions;
    void measureTrash() override {}
    void refreshVolumes() override {}
};

// One screen's data: the state, the tree it shows and a lookup by name. It is passed around by
// value or reference inside a maker function, while the state and nodes are reached by pointer and
// go on being used by the widgets after the struct is gone.
struct Demo {
    AppState* state = nullptr;
    TreeHandle tree;
    FileNode* root = nullptr;
    // Keyed by bare name, not path, so names in the demo tree must be unique: a second node of the
    // same name would replace the first here. Looking up a name that was never added gives a null
    // pointer.
    QHash<QString, FileNode*> nodes;

    // Makes a node, hangs it under `parent` and records it in `nodes`. Folders are passed size 0;
    // finalizeNode() runs over the whole tree once it is complete.
    FileNode* add(FileNode* parent, const QString& name, int64_t size, bool dir = false)
    {
        FileNode* n = tree->makeNode(name, size, dir, 1.7e9);
        tree->appendChild(parent, n);
        nodes.insert(name, n);
        return n;
    }
};

// Starts from the real services and overrides what would make a picture depend on the machine or
// change while it is taken. A service not overridden here stays the real one.
AppState* makeState(QObject* owner)
{
    StateServices s = realServices();
    s.runEvictionLoop = false;
    s.automationOn = false;
    s.noAI = true;
    // An empty list, so the volumes mounted on this machine never show up in the pictures; the
    // cloud drives below get the same treatment.
    s.listVolumes = [] { return QList<VolumeInfo>(); };
    s.cloudDrives = [] { return QList<CloudDrive>(); };
    auto* state = new AppState(s, owner);
    return state;
}

// Builds in a fixed order: nodes first, then finalizeNode(), then the tree goes to the state, and
// last the flags, collector and removed items that point at its nodes. Each name looked up along
// the way must already have been added.
Demo makeDemo(QObject* owner)
{
    Demo d;
    d.state = makeState(owner);
    d.tree = ScanTree::create();
    d.root = d.tree->makeNode(QStringLiteral("/home/sam"), 0, true, 0);
    d.tree->setRootPath(d.root, QStringLiteral("/home/sam"));
    FileNode* movies = d.add(d.root, QStringLiteral("Videos"), 0, true);
    d.add(movies, QStringLiteral("Holiday 2024.mov"), 8'400'000'000);
    FileNode* lib = d.add(d.root, QStringLiteral(".cache"), 0, true);
    FileNode* caches = d.add(lib, QStringLiteral("mozilla"), 0, true);
    d.add(caches, QStringLiteral("browser-cache.db"), 3'100'000'000);
    FileNode* dl = d.add(d.root, QStringLiteral("Downloads"), 0, true);
    d.add(dl, QStringLiteral("ubuntu-24.04-desktop-amd64.iso"), 6'100'000'000);
    d.add(dl, QStringLiteral("old-installer.deb"), 900'000'000);
    FileNode* docs = d.add(d.root, QStringLiteral("Documents"), 0, true);
    d.add(docs, QStringLiteral("Thesis final (really final).docx"), 42'000'000);
    d.add(d.root, QStringLiteral("node_modules"), 0, true);
    d.add(d.nodes.value(QStringLiteral("node_modules")), QStringLiteral("left-pad"), 1'200'000'000);
    d.add(d.root, QStringLiteral("notes.txt"), 12'000);
    d.add(d.root, QStringLiteral("Empty folder"), 0, true);
    FileNode* hidden = d.add(d.root, QStringLiteral("Hidden space"), 2'300'000'000);
    // Set before finalizeNode(), so that pass already finds the node marked.
    hidden->setIsSynthetic(true);
    // Must come after the last add(): a node hung in later would miss this pass.
    DiskScanner::finalizeNode(d.root, false);
    d.state->setTree(d.tree, d.root);
    d.state->focus.set(d.root);
    // One row for each of three verdicts, so the list shows them side by side. The keys are node
    // pointers, so a mistyped name would flag null instead of a row.
    d.state->advisor().flagged.set({{d.nodes.value(QStringLiteral(".cache")), Verdict::Caution},
                          {d.nodes.value(QStringLiteral("node_modules")), Verdict::Safe},
                          {d.nodes.value(QStringLiteral("Documents")), Verdict::Keep}});
    d.state->trash().collector.set({d.nodes.value(QStringLiteral("Downloads"))});
    // A removed item's node is made but not appended to the tree, so the folder it came from is
    // kept separately in `parent`.
    RemovedItem gone;
    gone.node = d.tree->makeNode(QStringLiteral("Screen Recording 2025-01-03.mov"), 650'000'000, false, 0);
    gone.parent = d.root;
    gone.size = 650'000'000;
    d.state->trash().removed.set({gone});
    return d;
}

// Fills the demo's Trash with six items, the risk notes on two of them and the total. It needs the
// tree and state from makeDemo(), and returns the list so that a caller can extend it and set it
// again.
QList<TrashItem> trashItems(Demo& d)
{
    QList<TrashItem> items;
    // Without `from` the original path stays unset, as for IMG_2231.HEIC, which gives the screens
    // an item whose origin is unknown. The returned copy lets the caller use its path() as a key
    // below.
    auto item = [&](const QString& name, int64_t size, int hoursAgo, std::optional<QString> from = std::nullopt) {
        TrashItem t;
        t.url = QUrl::fromLocalFile(QStringLiteral("/home/sam/.local/share/Trash/files/") + name);
        // Not appended to the tree and not entered in `d.nodes`, so the old-installer.deb here
        // does not displace the one in Downloads.
        t.node = d.tree->makeNode(name, size, false, 0);
        // Counted back from the current time, so an item looks equally old whenever the gallery
        // runs.
        t.added = QDateTime::currentDateTime().addSecs(-3600 * hoursAgo);
        t.originalPath = from;
        t.tree = d.tree;
        items.append(t);
        return t;
    };
    item(QStringLiteral("old-installer.deb"), 900'000'000, 2, QStringLiteral("/home/sam/Downloads/old-installer.deb"));
    const TrashItem key = item(QStringLiteral("id_ed25519"), 411, 5, QStringLiteral("/home/sam/.ssh/id_ed25519"));
    const TrashItem thesis = item(QStringLiteral("Thesis draft 3.docx"), 38'000'000, 30,
                                  QStringLiteral("/home/sam/Documents/Thesis draft 3.docx"));
    item(QStringLiteral("browser-cache"), 3'100'000'000, 1, QStringLiteral("/home/sam/.cache/browser-cache"));
    item(QStringLiteral("IMG_2231.HEIC"), 4'200'000, 50);
    item(QStringLiteral("build-output"), 220'000'000, 70, QStringLiteral("/home/sam/Projects/app/build-output"));
    d.state->trash().trashItems.set(items);
    // Keyed by the items' path(), which is why just these two were kept in variables; the other
    // four have no entry.
    d.state->trash().trashChecks.set(
        {{key.path(), {Risk::Danger, QStringLiteral("This is a private key: without it you may be locked out of servers "
                                                    "you reach with it.")}},
         {thesis.path(), {Risk::Warn, QStringLiteral("Looks like your own writing, changed a month ago.")}}});
    // A rounded total: the six sizes above add up to 4,262,200,411 bytes.
    d.state->trash().trashSize.set(TrashSize{4'262'000'000, int(items.size())});
    return items;
}

// Stacks the file list, a one-pixel line and the Trash bar. The widget returned has no parent, and
// list and bar refer to `d.state`, so the caller must keep the state alive as long as the widget.
// `listOut` may be null.
QWidget* resultsColumn(Demo& d, FileListView** listOut)
{
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    auto* col = new QVBoxLayout(root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto actions = ResultsActions::defaults(*d.state);
    auto* list = new FileListView(*d.state, actions, root);
    // Stretch 1 gives the list all spare height; the line and the bar keep their own.
    col->addWidget(list, 1);
    auto* line = new QWidget(root);
    line->setFixedHeight(1);
    // A plain QWidget paints its palette's Window colour only with this on; without it the line
    // set up below would not show.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Theme::color(Token::line));
    line->setPalette(pal);
    col->addWidget(line);
    col->addWidget(new TrashBar(*d.state, actions, root));
    if (listOut)
        *listOut = list;
    return root;
}

QWidget* makeFileList(gallery::Shot&)
{
    auto* owner = new QObject;
    Demo d = makeDemo(owner);
    trashItems(d);
    QWidget* w = resultsColumn(d, nullptr);
    // The owner has to exist before the widget, because the state is built first. Handing it over
    // now ties its lifetime to the widget's, and the other makers do the same.
    owner->setParent(w);
    d.state->hovered.set(d.nodes.value(QStringLiteral("node_modules")));
    return w;
}

// The demo's file list over its Trash bar with the row of `name` hovered.
struct HoveredList {
    // Plain pointers for the overlay functions, which run after the maker has returned and its
    // Demo is gone.
    QWidget* root = nullptr;
    FileListView* list = nullptr;
    FileNode* node = nullptr;
};
// Shared by the tooltip and verdict screens. `withTrash` decides whether trashItems() fills the
// bar below the list.
HoveredList hoveredList(const QString& name, bool withTrash)
{
    auto* owner = new QObject;
    Demo d = makeDemo(owner);
    if (withTrash)
        trashItems(d);
    HoveredList h;
    h.root = resultsColumn(d, &h.list);
    owner->setParent(h.root);
    h.node = d.nodes.value(name);
    d.state->hovered.set(h.node);
    return h;
}

// The file list with a row's tooltip up: the swatch of the hovered row says
// what its colour means.
QWidget* makeFileListTooltip(gallery::Shot& shot)
{
    const HoveredList h = hoveredList(QStringLiteral(".cache"), true);
    // The list and node are captured by value, since `h` is a local that no longer exists when the
    // overlay runs.
    shot.overlay = [list = h.list, node = h.node](QImage& image, QWidget* r) {
        // The cast is unchecked and relies on the list using a RowDelegate.
        auto* delegate = static_cast<RowDelegate*>(list->list()->itemDelegate());
        const QModelIndex index = list->model()->index(list->model()->rowOf(node));
        const QRect row = list->list()->visualRect(index);
        // visualRect() answers in viewport coordinates, so this point is in them too, and the
        // event must go to the viewport rather than to the list.
        const QPoint at = delegate->partRect(row, index, RowDelegate::Hit::Swatch).center();
        QHelpEvent help(QEvent::ToolTip, at, list->list()->viewport()->mapToGlobal(at));
        // Sending the help event directly brings the tooltip up at once, with no real pointer and
        // no hover delay.
        QCoreApplication::sendEvent(list->list()->viewport(), &help);
        QCoreApplication::processEvents();
        // Qt's tooltip is a window of its own, so a grab of the page does not contain it. Its
        // class is private to Qt, hence the search by class name among the top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                gallery::paintWindowOnto(image, r, top);
    };
    return h.root;
}

QWidget* makeFileListVerdict(gallery::Shot& shot)
{
    const HoveredList h = hoveredList(QStringLiteral("node_modules"), false);
    shot.overlay = [list = h.list, node = h.node](QImage& image, QWidget* r) {
        // node_modules has a verdict from makeDemo(), so there is something to open.
        list->openVerdict(node);
        QCoreApplication::processEvents();
        if (list->openPopover())
            gallery::paintWindowOnto(image, r, list->openPopover());
    };
    return h.root;
}

QWidget* makeFileListSearch(gallery::Shot&)
{
    auto* owner = new QObject;
    Demo d = makeDemo(owner);
    QWidget* w = resultsColumn(d, nullptr);
    owner->setParent(w);
    d.state->searchText.set(QStringLiteral("o"));
    // Set by hand, not searched for: all five contain the "o" typed above, but so do others left
    // out, such as Downloads. Change both together if the search text changes.
    d.state->searchResults.set({d.nodes.value(QStringLiteral("Holiday 2024.mov")),
                                d.nodes.value(QStringLiteral("ubuntu-24.04-desktop-amd64.iso")),
                                d.nodes.value(QStringLiteral("browser-cache.db")),
                                d.nodes.value(QStringLiteral("old-installer.deb")),
                                d.nodes.value(QStringLiteral("notes.txt"))});
    d.state->hovered.set(d.nodes.value(QStringLiteral("browser-cache.db")));
    return w;
}

QWidget* makeTrashReview(gallery::Shot& shot)
{
    auto* owner = new QObject;
    Demo d = makeDemo(owner);
    trashItems(d);
    QWidget* w = resultsColumn(d, nullptr);
    owner->setParent(w);
    // Only the sheet gets StillActions; the list and bar behind it keep the default actions from
    // resultsColumn().
    auto actions = std::make_shared<StillActions>(*d.state);
    gallery::overlaySheet(shot, new EmptyTrashReview(*d.state, actions, w));
    return w;
}

// The Trash review of 2,000 items scrolled to its end: the last rows in
// view, the scroll bar's thumb at the bottom of its track.
QWidget* makeTrashReviewLong(gallery::Shot& shot)
{
    auto* owner = new QObject;
    Demo d = makeDemo(owner);
    QList<TrashItem> items = trashItems(d);
    const QDateTime now = QDateTime::currentDateTime();
    // Tops the six hand-made items up to 2,000, so 1,994 are made here, named IMG_4000.jpg to
    // IMG_5993.jpg.
    const int more = 2000 - int(items.size());
    for (int i = 0; i < more; ++i) {
        TrashItem t;
        const QString name = QStringLiteral("IMG_%1.jpg").arg(4000 + i);
        t.url = QUrl::fromLocalFile(QStringLiteral("/home/sam/.local/share/Trash/files/") + name);
        t.node = d.tree->makeNode(name, 2'400'000 + int64_t(i) * 3'000, false, 0);
        // One minute apart, from 80 hours old to a little over 113, so all of them are older than
        // the hand-made items, the oldest of which is 70 hours.
        t.added = now.addSecs(-3600 * 80 - 60 * i);
        // Every ninth item, starting with the first, has no original path, so rows of both sorts
        // are mixed through the list.
        if (i % 9 != 0)
            t.originalPath = QStringLiteral("/home/sam/Pictures/2023/Trip to the coast/") + name;
        t.tree = d.tree;
        items.append(t);
    }
    // Replaces the six-item list that trashItems() set. The risk notes still match, as they go by
    // path.
    d.state->trash().trashItems.set(items);
    QWidget* w = resultsColumn(d, nullptr);
    owner->setParent(w);
    auto actions = std::make_shared<StillActions>(*d.state);
    auto* sheet = new EmptyTrashReview(*d.state, actions, w);
    // Done here by hand instead of through overlaySheet(), because the scrolling has to happen
    // between showing the sheet and painting it.
    shot.overlay = [sheet](QImage& image, QWidget* root) {
        sheet->show();
        // Layout work is posted as events, and handling one round can post another. The scroll
        // bar's range is right only once this has settled; read earlier, its maximum could fall
        // short of the last row.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QScrollBar* bar = sheet->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        gallery::paintSheetOnto(image, root, sheet);
    };
    return w;
}

// After putting an item back from the Trash bar: the line in the bar that
// says where it went.
QWidget* makeTrashPutBack(gallery::Shot&)
{
    auto* owner = new QObject;
    Demo d = makeDemo(owner);
    trashItems(d);
    QWidget* w = resultsColumn(d, nullptr);
    owner->setParent(w);
    // Only the message is set; no item is put back, and the bar's items stay as they were.
    d.state->trash().trashNotice.set(QStringLiteral("“thesis-draft-3.docx” is back in ~/Documents/University."));
    return w;
}

QWidget* makeAfterCleanup(gallery::Shot& shot)
{
    auto* owner = new QObject;
    Demo d = makeDemo(owner);
    QWidget* w = resultsColumn(d, nullptr);
    owner->setParent(w);
    // The running total, kept larger than the 4.35 GB this one cleanup freed, since it is meant to
    // include it.
    d.state->totalFreed.set(21'400'000'000);
    CleanResult r;
    r.freed = 4'350'000'000;
    r.trashed = {QUrl::fromLocalFile(QStringLiteral("/home/sam/.local/share/Trash/files/old-installer.deb"))};
    // An error next to a freed amount pictures a cleanup that succeeded only in part.
    r.errors = {QStringLiteral("“Steam” is open, so its cache was left alone.")};
    auto actions = std::make_shared<StillActions>(*d.state);
    gallery::overlaySheet(shot, new AfterCleanupSheet(*d.state, actions, r, w));
    return w;
}

QWidget* makeHistory(gallery::Shot& shot)
{
    auto* owner = new QObject;
    Demo d = makeDemo(owner);
    trashItems(d);
    QWidget* w = resultsColumn(d, nullptr);
    owner->setParent(w);
    d.state->totalFreed.set(21'400'000'000);
    d.state->sessionFreed.set(4'350'000'000);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The name is the last part of the path: "/home/sam/.cache/pip" gives "pip". A path ending in
    // a slash would give an empty name. The date is overwritten after make() to place the entry in
    // the past.
    auto entry = [&](HistoryEntry::Kind kind, const QString& path, int64_t size, int hoursAgo) {
        HistoryEntry e = HistoryEntry::make(path.section(QLatin1Char('/'), -1), path, size, kind);
        e.date = now.addSecs(-3600 * hoursAgo);
        return e;
    };
    // The two restored entries are built ahead of the list because the flag can only be set on a
    // finished entry.
    HistoryEntry restored = entry(HistoryEntry::Kind::Trashed, QStringLiteral("/home/sam/Videos/Clip.mov"), 800'000'000, 3);
    restored.restored = true;
    HistoryEntry shrunkBack = entry(HistoryEntry::Kind::Shrunk, QStringLiteral("/home/sam/Videos/Trip.mov"), 600'000'000, 4);
    shrunkBack.restored = true;
    // Covers eight kinds of entry, with ages from 1 to 80 hours so that they fall on several days.
    d.state->trash().history.set({entry(HistoryEntry::Kind::Cleaned, QStringLiteral("/home/sam/.cache/pip"), 1'900'000'000, 80),
                          entry(HistoryEntry::Kind::Moved, QStringLiteral("/home/sam/Videos/Wedding.mkv"), 9'000'000'000, 78),
                          entry(HistoryEntry::Kind::Offloaded, QStringLiteral("/home/sam/Music/Live set.flac"), 700'000'000, 77),
                          entry(HistoryEntry::Kind::Compressed, QStringLiteral("/home/sam/Projects/2019"), 300'000'000, 76),
                          entry(HistoryEntry::Kind::Emptied, QStringLiteral("/home/sam/.local/share/Trash"), 500'000'000, 75),
                          shrunkBack,
                          entry(HistoryEntry::Kind::Merged, QStringLiteral("/home/sam/Pictures/IMG_001.jpg"), 8'000'000, 50),
                          entry(HistoryEntry::Kind::Trashed, QStringLiteral("/home/sam/Downloads/setup.exe"), 120'000'000, 26),
                          restored,
                          entry(HistoryEntry::Kind::Cleaned, QStringLiteral("/home/sam/.npm/_cacache"), 2'400'000'000, 1)});
    auto actions = std::make_shared<StillActions>(*d.state);
    gallery::overlaySheet(shot, new HistoryWindow(*d.state, actions, w));
    return w;
}

}  // namespace

// Ties each screen name to its maker. The makers sit in an unnamed namespace, so one without a
// line here cannot be reached from outside.
KORVANE_GALLERY_SCREEN("results-filelist", makeFileList);
KORVANE_GALLERY_SCREEN("results-tooltip", makeFileListTooltip);
KORVANE_GALLERY_SCREEN("results-verdict", makeFileListVerdict);
KORVANE_GALLERY_SCREEN("results-search", makeFileListSearch);
KORVANE_GALLERY_SCREEN("trash-review", makeTrashReview);
KORVANE_GALLERY_SCREEN("trash-review-long", makeTrashReviewLong);
KORVANE_GALLERY_SCREEN("trash-put-back", makeTrashPutBack);
KORVANE_GALLERY_SCREEN("after-cleanup", makeAfterCleanup);
KORVANE_GALLERY_SCREEN("history", makeHistory);
