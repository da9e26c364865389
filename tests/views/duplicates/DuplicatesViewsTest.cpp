#include "model/advisor/AdvisorState.h"
#include "model/cleanup/UserRuleStore.h"
#include "model/cloud/CloudState.h"
#include "model/duplicates/DuplicateResolver.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/jobs/Job.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/StateTestSupport.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/duplicates/CompressFoldersView.h"
#include "views/duplicates/DuplicatesPanel.h"
#include "views/duplicates/DuplicatesTexts.h"
#include "views/jobs/JobFooter.h"
#include "views/shrink/ShrinkPanel.h"
#include "views/style/EmptyState.h"
#include "views/style/Label.h"
#include "views/style/Segmented.h"
#include "views/style/Theme.h"

#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
namespace T = DuplicatesTexts;

namespace {

DuplicateGroup viewGroup(const QList<FileNode*>& files, bool verified, bool canMerge, bool oneDrive,
                         int64_t reclaimable)
{
    DuplicateGroup g;
    g.files = files;
    g.size = files.first()->size;
    g.verified = verified;
    g.canMerge = canMerge;
    g.oneDrive = oneDrive;
    g.reclaimable = reclaimable;
    return g;
}

struct DupViews : ::testing::Test {
    StateFakes fakes;
    AppState state{fakeServices(fakes)};
    TreeBuilder b{home()};

    // `n` groups of two mergeable copies (~/a/<i>.bin, ~/b/<i>.bin), listed.
    QList<DuplicateGroup> listPairs(int n)
    {
        QList<DuplicateGroup> groups;
        for (int i = 0; i < n; ++i) {
            FileNode* a = b.file(QString("a/%1.bin").arg(i), 2'000'000);
            FileNode* c = b.file(QString("b/%1.bin").arg(i), 2'000'000);
            groups.append(viewGroup({a, c}, true, true, true, 2'000'000));
        }
        state.setTree(b.tree, b.finish());
        state.duplicates().dupGroups.set(groups);
        state.duplicates().dupDidRun.set(true);
        return groups;
    }
    // Shows the panel at `width` × 700 and lets its first rows be made.
    static void showAt(DuplicatesPanel& panel, int width)
    {
        panel.resize(width, 700);
        panel.show();
        spinEvents(20);
    }
};

template <typename W>
W* findText(QWidget* root, const QString& text)
{
    for (W* w : root->findChildren<W*>())
        if (w->text() == text)
            return w;
    return nullptr;
}

}  // namespace

TEST(DuplicatesTexts, Sentences)
{
    struct Case {
        QString got, want;
    };
    DuplicateGroup verified;
    verified.files = {nullptr, nullptr, nullptr};
    verified.size = 2'500'000;
    verified.verified = true;
    verified.reclaimable = 5'000'000;
    DuplicateGroup lookAlike = verified;
    lookAlike.files = {nullptr, nullptr};
    lookAlike.verified = false;
    const QString h = home();
    const Case cases[] = {
        {T::searchProgress(0), "Comparing what's inside your files… 0%"},
        {T::searchProgress(0.999), "Comparing what's inside your files… 99%"},
        {T::searchProgress(1), "Comparing what's inside your files… 100%"},
        {T::filesHaveCopies(1), "1 file has identical copies"},
        {T::filesHaveCopies(4), "4 files have identical copies"},
        {T::groupDetail(verified), "3 identical copies · " + Fmt::bytes(2'500'000) + " each"},
        {T::groupDetail(lookAlike), "2 files · " + Fmt::bytes(2'500'000) + " each · same size and type, not compared yet"},
        {T::groupGain(verified), "Free " + Fmt::bytes(5'000'000)},
        {T::groupGain(lookAlike), "Up to " + Fmt::bytes(5'000'000)},
        {T::folderOf(h + "/a.bin"), "~"},
        {T::folderOf(h + "/Documents/a.bin"), "~/Documents"},
        {T::folderOf(h + "x/Documents/a.bin"), h + "x/Documents"},
        {T::folderOf("/media/disk/a.bin"), "/media/disk"},
        {T::keeperLine(h + "/Music/a.mp3"), "★ if trashing: keeps the one in ~/Music"},
        {T::cloudTitle(0, 1), "1 file looks like it's stored more than once"},
        {T::cloudTitle(0, 3), "3 files look like they're stored more than once"},
        {T::cloudTitle(2, 3), "2 files have identical copies"},
        {T::cloudTrashSub(1), "keeps ★ of each · 1 extra copy goes to the Trash"},
        {T::cloudTrashSub(2), "keeps ★ of each · 2 extra copies go to the Trash"},
        {T::cloudCompareButton(1, 4), "Compare the Other 4"},
        {T::cloudCompareButton(0, 1), "Compare 1 Possible Copy"},
        {T::cloudCompareButton(0, 5), "Compare 5 Possible Copies"},
        {T::cloudTrashTitle(3'000'000, "Google Drive"), "Free " + Fmt::bytes(3'000'000) + " in Google Drive"},
        {T::foldersSummary(1, 400'000), "1 folder untouched for 2+ months · about " + Fmt::bytes(400'000) + " to save"},
        {T::foldersSummary(0, 0), "0 folders untouched for 2+ months · about " + Fmt::bytes(0) + " to save"},
        {T::foldersButton(0, 0), "Tick folders to compress"},
        {T::foldersButton(2, 800'000), "Compress 2 · save about " + Fmt::bytes(800'000)},
        {T::foldersAlertTitle(1), "Compress 1 folder?"},
        {T::foldersAlertTitle(0), "Compress 0 folders?"},
        {T::foldersEmpty(true), "Still looking…"},
        // Copies that share their storage: how many, and what they would take apart.
        {T::sharedCopiesText(1, 4'000'000, 2'000'000),
         "The identical copies of 1 file bigger than 1\u00A0MB share their storage, so they take the room of one "
         "file: " + Fmt::bytes(2'000'000) + " instead of " + Fmt::bytes(4'000'000)
             + ". No other files have an identical copy."},
        {T::sharedCopiesText(3, 21'000'000, 7'000'000),
         "The identical copies of 3 files bigger than 1\u00A0MB share their storage, so each set takes the room of "
         "one file: " + Fmt::bytes(7'000'000) + " instead of " + Fmt::bytes(21'000'000)
             + ". No other files have an identical copy."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
    // No Mac-only word in anything shown.
    QStringList all{T::mergeAlertText(), T::explainerClosing(), T::foldersAlertText(), T::foldersIntro()};
    for (const auto& p : T::explainerPoints())
        all << p.title << p.text;
    for (const QString& s : all) {
        for (const char* word : {"Mac", "Finder", "Apple", "APFS", "⌘"})
            EXPECT_FALSE(s.contains(QLatin1String(word))) << s.toStdString();
    }
}

TEST(DuplicatesTexts, RelativeDates)
{
    const double now = 2'000'000'000;
    struct Case {
        double ago;
        const char* want;
    };
    const Case cases[] = {{30, "now"},
                          {60, "1 minute ago"},
                          {7'200, "2 hours ago"},
                          {86'400 * 1.5, "yesterday"},
                          {86'400 * 3, "3 days ago"},
                          {86'400 * 8, "last week"},
                          {86'400 * 20, "2 weeks ago"},
                          {86'400 * 40, "last month"},
                          {86'400 * 100, "3 months ago"},
                          {86'400 * 400, "last year"},
                          {86'400 * 800, "2 years ago"}};
    for (const Case& c : cases)
        EXPECT_EQ(Fmt::relativeDate(now - c.ago, now), c.want) << c.ago;
    EXPECT_EQ(T::folderChanged(now - 86'400 * 100, now, 400'000),
              "Last changed 3 months ago · about " + Fmt::bytes(400'000) + " smaller");
}

// The ★ moves with a click on another star: the roles under the folders
// swap and the header names the new keeper's folder.
TEST_F(DupViews, StarMovesWithTheKeeper)
{
    using Part = DupGroupDelegate::Part;
    FileNode* a = b.file("Documents/Taxes/2024 returns and receipts/report.pdf", 2'000'000);
    FileNode* c = b.file("Downloads/report.pdf", 2'000'000);
    state.setTree(b.tree, b.finish());
    const DuplicateGroup g = viewGroup({a, c}, true, true, true, 2'000'000);
    state.duplicates().dupGroups.set({g});
    state.duplicates().dupDidRun.set(true);
    DuplicatesPanel panel(state);
    ASSERT_EQ(panel.face(), DuplicatesPanel::Face::Results);
    ASSERT_EQ(panel.rowCount(), 1);
    EXPECT_EQ(panel.headerKeeperLine(g.id), "★ if trashing: keeps the one in ~/Documents/Taxes/2024 returns and receipts");
    // The line is cut to the row's width (not a fixed 260), and only in its folder: the words stay.
    panel.resize(900, 700);
    panel.show();
    spinEvents(5);
    EXPECT_EQ(panel.shownKeeperLine(g.id), panel.headerKeeperLine(g.id));
    panel.resize(400, 700);
    spinEvents(5);
    EXPECT_TRUE(panel.shownKeeperLine(g.id).startsWith("★ if trashing: keeps the one in ~"))
        << panel.shownKeeperLine(g.id).toStdString();
    EXPECT_TRUE(panel.shownKeeperLine(g.id).contains(QChar(0x2026)));
    ASSERT_TRUE(panel.clickPart(g.id, Part::Header));
    ASSERT_TRUE(panel.isOpen(g.id));
    EXPECT_EQ(panel.copyRole(g.id, 0), "stays");
    EXPECT_EQ(panel.copyRole(g.id, 1), "goes to the Trash if you trash the others");
    ASSERT_TRUE(panel.clickPart(g.id, Part::Star, 1));
    EXPECT_EQ(state.duplicates().dupGroups().first().keeperIndex, 1);
    ASSERT_TRUE(panel.isOpen(g.id));
    EXPECT_EQ(panel.copyRole(g.id, 0), "goes to the Trash if you trash the others");
    EXPECT_EQ(panel.copyRole(g.id, 1), "stays");
    EXPECT_EQ(panel.headerKeeperLine(g.id), "★ if trashing: keeps the one in ~/Downloads");
    // At the panel's narrowest a short folder shows whole: the line has the
    // row's width, the gain sitting beside the name above it.
    panel.resize(420, 700);
    spinEvents(5);
    EXPECT_EQ(panel.shownKeeperLine(g.id), panel.headerKeeperLine(g.id));
    // The header closes the row again, and the tooltips name what the parts do.
    ASSERT_TRUE(panel.clickPart(g.id, Part::Header));
    EXPECT_FALSE(panel.isOpen(g.id));
}

// A long detail (a look-alike group's) ends in "…" at 420 px, never cut,
// and stays inside its row.
TEST_F(DupViews, ALongDetailEndsInAnEllipsisAt420)
{
    FileNode* a = b.file("Videos/holiday.mp4", 3'000'000);
    FileNode* c = b.file("Downloads/holiday.mp4", 3'000'000);
    state.setTree(b.tree, b.finish());
    const DuplicateGroup g = viewGroup({a, c}, false, false, true, 3'000'000);
    state.duplicates().dupGroups.set({g});
    state.duplicates().dupDidRun.set(true);
    DuplicatesPanel panel(state);
    panel.resize(420, 700);
    panel.show();
    spinEvents(10);
    const DupGroupDelegate::Layout l = panel.rowLayout(g.id);
    ASSERT_EQ(l.detailText, T::groupDetail(g));
    EXPECT_TRUE(l.card.contains(l.detail));
    EXPECT_LE(l.card.right(), panel.list()->viewport()->width());
    const QFontMetrics fm(Theme::font(TextStyle::caption));
    const QString shown = fm.elidedText(l.detailText, Qt::ElideRight, l.detail.width());
    if (shown != l.detailText)
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // In a narrower row it is cut with an ellipsis inside the row.
    const DupGroupDelegate::Layout narrow = panel.list()->groupDelegate()->layout(QRect(0, 0, 300, 0), g, false);
    const QString cut = fm.elidedText(narrow.detailText, Qt::ElideRight, narrow.detail.width());
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(narrow.card.contains(narrow.detail));
    // Its tooltip says it whole.
    EXPECT_EQ(panel.list()->groupDelegate()->toolTipAt(panel.list()->visualRect(panel.list()->model()->index(0, 0)),
                                                       panel.list()->model()->index(0, 0), l.detail.center()),
              l.detailText);
}

// Groups that can't share storage: no merge button inviting a click that
// frees nothing, but the footer says why; the trash link shows the full
// amount, the row explains why and still offers trashing.
TEST_F(DupViews, DifferentDrivesCannotMerge)
{
    FileNode* a = b.file("a/x.bin", 2'000'000);
    FileNode* c = b.file("b/x.bin", 2'000'000);
    FileNode* d = b.file("a/y.bin", 3'000'000);
    FileNode* e = b.file("b/y.bin", 3'000'000);
    state.setTree(b.tree, b.finish());
    const DuplicateGroup g1 = viewGroup({a, c}, true, false, false, 2'000'000);
    const DuplicateGroup g2 = viewGroup({d, e}, true, false, true, 3'000'000);
    state.duplicates().dupGroups.set({g1, g2});
    state.duplicates().dupDidRun.set(true);
    DuplicatesPanel panel(state);
    EXPECT_FALSE(panel.mergeButton());
    EXPECT_EQ(panel.mergeNote(), "Keeping every copy frees nothing here: the copies are on different drives or on a "
                                 "file system that can't share storage.");
    EXPECT_EQ(panel.trashLink()->text(), T::trashLink(5'000'000));
    panel.setOpen(g1.id, true);
    panel.setOpen(g2.id, true);
    EXPECT_EQ(panel.actionNote(g1.id), "On different drives, so they can't share storage.");
    EXPECT_EQ(panel.actionNote(g2.id), "This drive's file system can't share storage between copies.");
    EXPECT_EQ(panel.actionTexts(g1.id), QStringList{"Keep ★, trash the others"});

    // One reason only: the footer names it.
    EXPECT_EQ(T::mergeUnavailable({g2}),
              "Keeping every copy frees nothing here: this drive's file system can't share storage between copies.");
    EXPECT_EQ(T::mergeUnavailable({g1}),
              "Keeping every copy frees nothing here: the copies are on different drives, so they can't share "
              "storage.");
}

// At the panel's narrowest (420 px) the sentence wraps beside the link: the
// link stays inside its row and the list needs no sideways scrolling; a
// click on the link hands the extra copy to the Trash.
TEST_F(DupViews, TheRowsLinkStaysInsideTheRowAt420)
{
    FileNode* a = b.file("Pictures/holiday/IMG_2041.heic", 3'000'000);
    FileNode* c = b.file("Downloads/IMG_2041.heic", 3'000'000);
    state.setTree(b.tree, b.finish());
    const DuplicateGroup g = viewGroup({a, c}, true, false, true, 3'000'000);
    state.duplicates().dupGroups.set({g});
    state.duplicates().dupDidRun.set(true);
    DuplicatesPanel panel(state);
    panel.resize(420, 760);
    panel.show();
    spinEvents(5);
    panel.setOpen(g.id, true);
    spinEvents(20);
    const DupGroupDelegate::Layout l = panel.rowLayout(g.id);
    ASSERT_EQ(l.noteText, "This drive's file system can't share storage between copies.");
    ASSERT_EQ(l.actions.size(), 1);
    const QRect link = l.actions.first().rect;
    EXPECT_TRUE(l.card.contains(link)) << link.x() << "+" << link.width() << " in " << l.card.width();
    EXPECT_LE(l.card.right(), panel.list()->viewport()->width());
    EXPECT_EQ(panel.list()->horizontalScrollBar()->maximum(), 0);
    // The sentence took more than one line to fit, and the row is as tall as it.
    const QFontMetrics fm(Theme::font(TextStyle::caption));
    EXPECT_GT(l.note.height(), fm.lineSpacing() + 2);
    EXPECT_TRUE(l.card.contains(l.note));
    EXPECT_GE(panel.list()->visualRect(panel.list()->model()->index(0, 0)).height(), l.height);
    // A click there is a click on the link, and beside it on the sentence.
    const QModelIndex row = panel.list()->model()->index(0, 0);
    const QRect rect = panel.list()->visualRect(row);
    EXPECT_EQ(panel.list()->groupDelegate()->hit(rect, row, link.center()).part, DupGroupDelegate::Part::Trash);
    EXPECT_EQ(panel.list()->groupDelegate()->hit(rect, row, l.note.center()).part, DupGroupDelegate::Part::Note);
}

// The merge alert reads the mergeable groups when its button is pressed,
// and the footer swaps to the job's strip while the merge job runs.
TEST_F(DupViews, MergeAlertAndJobFooter)
{
    FileNode* a = b.file("a/x.bin", 2'000'000);
    FileNode* c = b.file("b/x.bin", 2'000'000);
    FileNode* d = b.file("a/y.bin", 3'000'000);
    FileNode* e = b.file("b/y.bin", 3'000'000);
    state.setTree(b.tree, b.finish());
    const DuplicateGroup g1 = viewGroup({a, c}, true, true, true, 2'000'000);
    const DuplicateGroup g2 = viewGroup({d, e}, true, true, true, 3'000'000);
    state.duplicates().dupGroups.set({g1});
    state.duplicates().dupDidRun.set(true);
    QStringList merged;
    state.duplicates().mergeCopy = [&](const QByteArray&, const QByteArray& copy, double) {
        merged.append(QFile::decodeName(copy));
        if (copy.endsWith("y.bin"))
            throw DuplicateResolver::Failure(DuplicateResolver::Failure::Kind::Changed, "y.bin");
    };
    state.duplicates().privateSizeOf = [](const QByteArray&, int64_t s) { return s; };
    DuplicatesPanel panel(state);
    EXPECT_TRUE(panel.mergeButton()->isEnabled());
    QMessageBox* box = panel.openMergeAlert();
    EXPECT_TRUE(box->text().contains(T::mergeAlertTitle()) || box->windowTitle() == T::mergeAlertTitle());
    state.duplicates().dupGroups.set({g1, g2});  // more groups arrive while it is open
    box->accept();
    ASSERT_EQ(state.jobs().size(), 1);
    EXPECT_EQ(state.jobs().first().total, 2);
    EXPECT_TRUE(panel.footer()->findChild<JobFooter*>());
    EXPECT_FALSE(panel.mergeButton());
    ASSERT_TRUE(waitUntil([&] { return !state.jobs().first().running(); }));
    // The failed group stays, and the two buttons are back.
    EXPECT_EQ(state.duplicates().dupGroups().size(), 1);
    ASSERT_TRUE(panel.mergeButton());
    EXPECT_TRUE(panel.trashLink());
    EXPECT_EQ(merged.size(), 2);
}

// Once every group is merged the list is empty, but the copies are there,
// sharing their storage: the empty face says so instead of "no copies".
TEST_F(DupViews, AfterAMergeTheEmptyListSaysTheCopiesShareTheirStorage)
{
    FileNode* a = b.file("a/x.bin", 2'000'000);
    FileNode* c = b.file("b/x.bin", 2'000'000);
    state.setTree(b.tree, b.finish());
    const DuplicateGroup g = viewGroup({a, c}, true, true, true, 2'000'000);
    state.duplicates().dupGroups.set({g});
    state.duplicates().dupDidRun.set(true);
    state.duplicates().mergeCopy = [](const QByteArray&, const QByteArray&, double) {};
    state.duplicates().privateSizeOf = [](const QByteArray&, int64_t s) { return s; };
    DuplicatesPanel panel(state);
    state.duplicates().mergeDuplicates({g});
    ASSERT_TRUE(waitUntil([&] { return !state.jobs().first().running(); }));
    // Changes during the merge reach the panel in a batch, just after the job ends.
    EXPECT_TRUE(waitUntil([&] { return panel.face() == DuplicatesPanel::Face::Empty; }));
    auto* empty = panel.findChild<EmptyState*>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->titleLabel()->text(), T::sharedCopiesTitle());
    EXPECT_EQ(empty->textLabel()->text(), T::sharedCopiesText(1, 4'000'000, 2'000'000));
    EXPECT_FALSE(empty->textLabel()->text().contains(QStringLiteral("No files")));
    // A new search that finds nothing at all says there are no copies.
    state.duplicates().reset();
    state.duplicates().dupDidRun.set(true);
    EXPECT_EQ(empty->textLabel()->text(), T::noDuplicatesText(false));
}

// A long list shows its whole length from the first paint: the scroll range
// is the whole list at once and stays so when dragged to its end, the last
// group shows there, and scrolling makes no widgets.
TEST_F(DupViews, TheListShowsItsWholeLengthAtOnce)
{
    const QList<DuplicateGroup> groups = listPairs(120);
    DuplicatesPanel panel(state);
    showAt(panel, 400);
    EXPECT_EQ(panel.rowCount(), 120);
    QScrollBar* bar = panel.list()->verticalScrollBar();
    const int range = bar->maximum();
    const int rowH = panel.list()->visualRect(panel.list()->model()->index(0, 0)).height();
    EXPECT_GE(range + panel.list()->viewport()->height(), 120 * rowH);
    const qsizetype widgets = panel.findChildren<QWidget*>().size();
    bar->setValue(bar->maximum());
    spinEvents(20);
    EXPECT_EQ(bar->maximum(), range);
    const QModelIndex last = panel.list()->indexAt(QPoint(40, panel.list()->viewport()->height() - rowH / 2));
    EXPECT_EQ(last.row(), 119);
    EXPECT_EQ(panel.findChildren<QWidget*>().size(), widgets);
    // Opening a row far down makes the list longer by that row's copies only.
    panel.setOpen(groups[119].id, true);
    spinEvents(5);
    EXPECT_GT(bar->maximum(), range);
    EXPECT_EQ(panel.findChildren<QWidget*>().size(), widgets);
}

// Choosing the kept copy and merging groups touch only the rows of the
// groups that changed: a kept copy repaints its one row, a merge removes the
// rows of the merged groups, and the list is never reset.
TEST_F(DupViews, ChangesTouchOnlyTheRowsOfTheGroupsThatChanged)
{
    const QList<DuplicateGroup> groups = listPairs(100);
    state.duplicates().mergeCopy = [](const QByteArray&, const QByteArray&, double) {};
    state.duplicates().privateSizeOf = [](const QByteArray&, int64_t s) { return s; };
    DuplicatesPanel panel(state);
    showAt(panel, 420);
    ASSERT_EQ(panel.rowCount(), 100);
    panel.setOpen(groups[5].id, true);
    const int resets = panel.rowResets();
    int removed = 0;
    QObject::connect(panel.list()->model(), &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });

    for (int i = 0; i < 20; ++i) {
        const DuplicateGroup g = state.duplicates().dupGroups().at(1);
        state.duplicates().setKeeper(g, 1 - g.keeperIndex);
        spinEvents(5);
    }
    EXPECT_EQ(panel.headerKeeperLine(groups[1].id), "★ if trashing: keeps the one in ~/a");
    EXPECT_EQ(panel.rowUpdates(), 20);
    EXPECT_EQ(panel.rowResets(), resets);
    EXPECT_EQ(panel.rowCount(), 100);

    // Three groups merged: their rows go, the rest stay (the open one open).
    state.duplicates().mergeDuplicates({groups[0], groups[2], groups[4]});
    ASSERT_TRUE(waitUntil([&] { return !state.jobs().first().running(); }));
    spinEvents(2 * DuplicatesPanel::kRunRefreshMs + 50);
    ASSERT_EQ(state.duplicates().dupGroups().size(), 97);
    EXPECT_EQ(panel.rowCount(), 97);
    EXPECT_EQ(removed, 3);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(panel.list()->groupModel()->rowOf(groups[i].id) >= 0, i != 0 && i != 2 && i != 4) << i;
    EXPECT_TRUE(panel.isOpen(groups[5].id));
    EXPECT_EQ(panel.rowUpdates(), 20);
    EXPECT_EQ(panel.rowResets(), resets);
}

// Choosing the kept copy, in an open row and in closed ones, repaints what
// changed: the open row stays open with its roles swapped, the footer keeps
// its buttons, the list is never reset, and the panel holds as many widgets
// after 40 clicks as before (a rebuilt part would leave its old widgets
// behind until the event loop frees them).
TEST_F(DupViews, KeptCopyClicksRestyleInPlace)
{
    const QList<DuplicateGroup> groups = listPairs(40);
    DuplicatesPanel panel(state);
    showAt(panel, 420);
    panel.setOpen(groups[1].id, true);
    spinEvents(5);
    const QPointer<QPushButton> merge = panel.mergeButton(), trash = panel.trashLink();
    ASSERT_TRUE(merge && trash);
    const qsizetype widgets = panel.findChildren<QWidget*>().size();
    const int resets = panel.rowResets();

    for (int i = 0; i < 40; ++i) {
        const DuplicateGroup g = state.duplicates().dupGroups().at(i % 10);
        if (i % 10 == 1)
            ASSERT_TRUE(panel.clickPart(g.id, DupGroupDelegate::Part::Star, 1 - g.keeperIndex));
        else
            state.duplicates().setKeeper(g, 1 - g.keeperIndex);
        spinEvents(2);
        ASSERT_EQ(panel.headerKeeperLine(g.id),
                  g.keeperIndex == 0 ? "★ if trashing: keeps the one in ~/b" : "★ if trashing: keeps the one in ~/a")
            << i;
    }
    EXPECT_EQ(state.duplicates().dupGroups().at(1).keeperIndex, 0);  // four clicks: back where it was
    EXPECT_TRUE(panel.isOpen(groups[1].id));
    EXPECT_EQ(panel.starName(groups[1].id, 0), "Kept copy");
    EXPECT_EQ(panel.copyRole(groups[1].id, 0), "stays");
    EXPECT_EQ(panel.copyRole(groups[1].id, 1), "goes to the Trash if you trash the others");
    EXPECT_EQ(panel.mergeButton(), merge.data());
    EXPECT_EQ(panel.trashLink(), trash.data());
    EXPECT_EQ(panel.rowResets(), resets);
    EXPECT_EQ(panel.rowUpdates(), 40);
    EXPECT_EQ(panel.findChildren<QWidget*>().size(), widgets);

    // A click that changes the keeper shows at once on the open row, and
    // the keyboard chooses too: in the current open row, "1" picks the first copy.
    ASSERT_TRUE(panel.clickPart(groups[1].id, DupGroupDelegate::Part::Star, 1));
    EXPECT_EQ(panel.copyRole(groups[1].id, 1), "stays");
    EXPECT_EQ(panel.starName(groups[1].id, 1), "Kept copy");
    EXPECT_EQ(panel.starName(groups[1].id, 0), "Keep this copy");
    panel.list()->setCurrentIndex(panel.list()->model()->index(1, 0));
    QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QCoreApplication::sendEvent(panel.list(), &one);
    EXPECT_EQ(state.duplicates().dupGroups().at(1).keeperIndex, 0);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.list(), &left);
    EXPECT_FALSE(panel.isOpen(groups[1].id));
}

// Progress, empty and start faces follow the state.
TEST_F(DupViews, FacesFollowTheSearch)
{
    state.setTree(b.tree, b.finish());
    DuplicatesPanel panel(state);
    EXPECT_EQ(panel.face(), DuplicatesPanel::Face::Start);
    state.duplicates().dupSearching.set(true);
    EXPECT_EQ(panel.face(), DuplicatesPanel::Face::Progress);
    state.duplicates().dupSearching.set(false);
    EXPECT_EQ(panel.face(), DuplicatesPanel::Face::Start);  // stopped before any search finished
    state.duplicates().dupDidRun.set(true);
    EXPECT_EQ(panel.face(), DuplicatesPanel::Face::Empty);
    // A search that could not run says why, not that there are no copies.
    auto* empty = panel.findChild<EmptyState*>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->titleLabel()->text(), T::noDuplicatesTitle());
    const QString why = QStringLiteral("Korvane's digest part could not be loaded.");
    state.duplicates().dupSearchError.set(why);
    EXPECT_EQ(empty->titleLabel()->text(), T::searchFailedTitle());
    EXPECT_EQ(empty->textLabel()->text(), why);
    state.duplicates().dupSearchError.set(std::nullopt);
    EXPECT_EQ(empty->textLabel()->text(), T::noDuplicatesText(false));
    // In the panel's 420 px the sentence stands in a column of its own
    // width (up to 360 px), not in a narrow one that splits "1 MB".
    panel.resize(420, 760);
    panel.show();
    spinEvents(10);
    EXPECT_GE(empty->textLabel()->width(), 300);
    EXPECT_LE(empty->textLabel()->width(), 360);
}

// The Folders tab: summary counts all, the button the ticked; ticking a
// row writes the state; the hover leave clears only its own node.
TEST_F(DupViews, FoldersTab)
{
    FileNode* a = b.file("Archive/a.txt", 10);
    FileNode* o = b.file("Old/b.txt", 10);
    state.setTree(b.tree, b.finish());
    CompressFolder f1, f2;
    f1.node = state.node(home() + "/Archive");
    f1.compressible = 1'000'001;
    f2.node = state.node(home() + "/Old");
    f2.compressible = 2'000'000;
    state.shrink().compressItems.set({f1, f2});
    CompressFoldersView view(state);
    view.resize(420, 700);
    view.show();
    spinEvents(5);
    EXPECT_EQ(view.summary(), T::foldersSummary(2, 400'000 + 800'000));
    EXPECT_TRUE(view.summaryShown());
    EXPECT_FALSE(view.button()->isEnabled());
    EXPECT_EQ(view.button()->accessibleName(), "Tick folders to compress");
    ASSERT_TRUE(view.clickPart(f1.id, CompressRowDelegate::Hit::Tick));
    EXPECT_TRUE(state.shrink().compressSelected().contains(f1.id));
    EXPECT_TRUE(view.isTicked(f1.id));
    EXPECT_TRUE(view.button()->isEnabled());
    EXPECT_EQ(view.button()->accessibleName(), T::foldersButton(1, 400'000));
    EXPECT_EQ(view.parentLine(f1.id), "~");
    // A click on the row beside the tick ticks nothing; the keyboard's space does.
    ASSERT_TRUE(view.clickPart(f2.id, CompressRowDelegate::Hit::Row));
    EXPECT_FALSE(view.isTicked(f2.id));
    view.list()->setCurrentIndex(view.list()->model()->index(1, 0));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(view.list(), &space);
    EXPECT_TRUE(view.isTicked(f2.id));
    QCoreApplication::sendEvent(view.list(), &space);
    EXPECT_FALSE(view.isTicked(f2.id));
    QMessageBox* box = view.openAlert();
    EXPECT_TRUE(box->text().contains(T::foldersAlertTitle(1)) || box->windowTitle() == T::foldersAlertTitle(1));
    box->reject();

    // Hover: moving from the first row to the second, then out of the list;
    // a leave clears only a node the list set itself.
    QWidget* viewport = view.list()->viewport();
    auto moveTo = [&](const QUuid& id) {
        const QPointF at = QRectF(view.list()->partRect(id, CompressRowDelegate::Hit::Row)).center();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    };
    QEvent leave(QEvent::Leave);
    moveTo(f1.id);
    EXPECT_EQ(state.hovered(), f1.node);
    moveTo(f2.id);
    EXPECT_EQ(state.hovered(), f2.node);
    QCoreApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(state.hovered(), nullptr);
    moveTo(f1.id);
    state.hovered.set(o);  // another view's row took the highlight
    QCoreApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(state.hovered(), o);
    Q_UNUSED(a);

    // No candidates while searching, then none at all.
    state.shrink().compressItems.set({});
    state.shrink().shrinkChecking.set(true);
    EXPECT_TRUE(view.searchingLineShown());
    EXPECT_EQ(view.listText(), "Still looking…");
    state.shrink().shrinkChecking.set(false);
    EXPECT_FALSE(view.searchingLineShown());
    EXPECT_TRUE(view.listText() == T::foldersEmpty(false) || view.listText() == T::foldersUnavailable());
    bool shownAsEmptyState = false;  // the shared empty-state look, not a bare sentence
    for (const EmptyState* e : view.findChildren<EmptyState*>())
        shownAsEmptyState |= e->isVisibleTo(&view) && e->textLabel()->text() == view.listText();
    EXPECT_TRUE(shownAsEmptyState);
    // Alone: no "0 folders … Zero KB" above it, no button that can't turn on.
    EXPECT_FALSE(view.summaryShown());
    EXPECT_EQ(view.button(), nullptr);
    EXPECT_FALSE(view.footer()->isVisibleTo(&view));
}

// The summary wraps beside "Select all" in the panel's 420 px instead of
// widening the panel.
TEST_F(DupViews, FoldersSummaryWrapsAtPanelWidth)
{
    b.file("Archive/a.txt", 10);
    b.file("Old/b.txt", 10);
    state.setTree(b.tree, b.finish());
    CompressFolder f1, f2;
    f1.node = state.node(home() + "/Archive");
    f1.compressible = 1'000'001'000;
    f2.node = state.node(home() + "/Old");
    f2.compressible = 2'000'000'000;
    state.shrink().compressItems.set({f1, f2});
    CompressFoldersView view(state);
    EXPECT_LE(view.minimumSizeHint().width(), 420);
    view.resize(420, 760);
    view.show();
    QCoreApplication::processEvents();
    Label* summary = findText<Label>(&view, view.summary());
    ASSERT_NE(summary, nullptr);
    EXPECT_LE(summary->mapTo(&view, QPoint(summary->width(), 0)).x(), 420);
    EXPECT_GE(summary->height(), summary->heightForWidth(summary->width()));
}

// "Leave as it is" keeps the folder for good: a keep rule with the folder's
// name is saved, the row and its tick go at once, and a later search of
// the same folder does not bring it back.
TEST_F(DupViews, FoldersLeaveAsItIs)
{
    b.file("Archive/a.txt", 10);
    b.file("Old/b.txt", 10);
    state.setTree(b.tree, b.finish());
    CompressFolder archive, old;
    archive.node = state.node(home() + "/Archive");
    archive.compressible = 1'000'000;
    old.node = state.node(home() + "/Old");
    old.compressible = 2'000'000;
    state.shrink().compressItems.set({archive, old});
    state.shrink().compressSelected.set({archive.id, old.id});
    CompressFoldersView view(state);
    view.resize(420, 700);
    view.show();
    spinEvents(5);
    ASSERT_EQ(view.rowCount(), 2);
    const QRect keep = view.list()->partRect(archive.id, CompressRowDelegate::Hit::Keep);
    const QModelIndex first = view.list()->model()->index(0, 0);
    EXPECT_EQ(view.list()->rowDelegate()->toolTipAt(view.list()->visualRect(first), first, keep.center()),
              "Takes it off this list for good. Korvane won't offer to compress or clean it again. "
              "Undo in Settings › Rules.");

    ASSERT_TRUE(view.clickPart(archive.id, CompressRowDelegate::Hit::Keep));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.rowCount(), 1);
    EXPECT_EQ(view.list()->listModel()->rowOf(archive.id), -1);
    ASSERT_EQ(state.shrink().compressItems().size(), 1);
    EXPECT_EQ(state.shrink().compressItems().first().id, old.id);
    EXPECT_EQ(state.shrink().compressSelected(), QSet<QUuid>{old.id});
    EXPECT_EQ(view.summary(), T::foldersSummary(1, 800'000));
    EXPECT_EQ(view.button()->accessibleName(), T::foldersButton(1, 800'000));

    // Saved as the one keep rule for exactly that folder, and kept across launches.
    const auto kept = [&](const std::vector<UserRule>& rules) {
        return std::count_if(rules.begin(), rules.end(), [&](const UserRule& r) {
            return r.kind == UserRule::Kind::Keep && r.covers(home() + "/Archive", 0)
                   && r.summary == "Keep “Archive”" && !r.covers(home() + "/Old", 0);
        });
    };
    EXPECT_EQ(kept(state.advisor().userRules()), 1);
    EXPECT_EQ(kept(UserRuleStore::load()), 1);

    // A new search that finds the folder again: it stays off the list.
    CompressFolder again = archive;
    again.id = QUuid::createUuid();
    state.shrink().compressItems.set({again, old});
    state.shrink().dropKept();
    ASSERT_EQ(state.shrink().compressItems().size(), 1);
    EXPECT_EQ(state.shrink().compressItems().first().id, old.id);
}

// A change of the folder list touches only the rows of folders that
// changed: folders leaving remove their rows, ticks and the same list again
// repaint, a folder found again with another saving repaints its one row,
// and the list is never reset for it; the whole list is there from the start.
TEST_F(DupViews, FoldersChangesTouchOnlyTheRowsThatChanged)
{
    for (int i = 0; i < 100; ++i)
        b.file(QString("f%1/a.txt").arg(i), 10);
    state.setTree(b.tree, b.finish());
    QList<CompressFolder> folders;
    for (int i = 0; i < 100; ++i) {
        CompressFolder f;
        f.node = state.node(home() + QString("/f%1").arg(i));
        f.compressible = 1'000'000 + i;
        folders.append(f);
    }
    state.shrink().compressItems.set(folders);
    state.shrink().compressSelected.set({folders[2].id});  // the footer as tall as it stays
    CompressFoldersView view(state);
    view.resize(420, 700);
    view.show();
    spinEvents(20);
    ASSERT_EQ(view.rowCount(), 100);
    const int resets = view.list()->listModel()->resets();
    // Widgets the footer dropped go first: only the list's own are counted.
    const auto widgetCount = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view.findChildren<QWidget*>().size();
    };
    const qsizetype widgets = widgetCount();
    int removed = 0;
    QObject::connect(view.list()->model(), &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });

    // Twenty changes of the list (the last folder leaves each time) and of
    // the ticks: twenty rows removed, nothing reset or repainted for a change.
    for (int i = 0; i < 20; ++i) {
        QList<CompressFolder> now = state.shrink().compressItems();
        now.removeLast();
        state.shrink().compressItems.set(now);
        state.shrink().compressSelected.set({folders[i % 3].id});
        spinEvents(5);
    }
    EXPECT_EQ(view.rowCount(), 80);
    EXPECT_EQ(removed, 20);
    EXPECT_EQ(view.list()->listModel()->resets(), resets);
    EXPECT_EQ(view.list()->listModel()->updates(), 0);
    EXPECT_TRUE(view.isTicked(folders[19 % 3].id));
    EXPECT_FALSE(view.isTicked(folders[0].id));

    // The second folder found again with another saving: only its row is
    // replaced (removed and inserted in place), nothing is reset.
    QList<CompressFolder> again = state.shrink().compressItems();
    const QString before = view.changedLine(again[1].id);
    again[1].id = QUuid::createUuid();
    again[1].compressible += 100'000'000;
    int inserted = 0;
    QObject::connect(view.list()->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    state.shrink().compressItems.set(again);
    spinEvents(5);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 21);
    removed = 20;
    EXPECT_EQ(view.list()->listModel()->resets(), resets);
    EXPECT_EQ(view.list()->listModel()->rowOf(again[1].id), 1);
    EXPECT_NE(view.changedLine(again[1].id), before);

    // Three folders leave the list: their rows go, the rest stay.
    QList<CompressFolder> rest = state.shrink().compressItems();
    rest.removeAt(4);
    rest.removeAt(2);
    rest.removeAt(0);
    state.shrink().compressItems.set(rest);
    spinEvents(5);
    EXPECT_EQ(view.rowCount(), 77);
    EXPECT_EQ(removed, 23);
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(view.list()->listModel()->rowOf(folders[i].id) >= 0, i != 0 && i != 1 && i != 2 && i != 4) << i;
    EXPECT_EQ(view.list()->listModel()->rowOf(again[1].id), 0);
    EXPECT_EQ(view.list()->listModel()->resets(), resets);

    // The scroll range is the whole list from the start: dragged to the end
    // it stays, the last folder shows, and no widget was made on the way.
    QScrollBar* bar = view.list()->verticalScrollBar();
    const int range = bar->maximum();
    EXPECT_GE(range + view.list()->viewport()->height(), 77 * CompressRowDelegate::rowHeight());
    const qsizetype beforeDrag = widgetCount();
    EXPECT_LE(beforeDrag, widgets);
    bar->setValue(bar->maximum());
    spinEvents(20);
    EXPECT_EQ(bar->maximum(), range);
    const QModelIndex last = view.list()->indexAt(QPoint(40, view.list()->viewport()->height() - 10));
    EXPECT_EQ(last.row(), 76);
    EXPECT_EQ(widgetCount(), beforeDrag);
}

// A scan of a cloud drive (or a cloud client's folder) offers no Folders
// segment: its files live online and are not compressed here. Any other scan
// offers it again.
TEST_F(DupViews, CloudScansHaveNoFoldersSegment)
{
    const QString place = makeTempDir("drive");
    QDir().mkpath(place + "/Photos");
    CloudDrive drive;
    drive.id = place;
    drive.service = "Dropbox";
    drive.name = "Dropbox";
    drive.root = QUrl::fromLocalFile(place);
    ShrinkPanel panel(state);
    panel.resize(1400, 800);
    const auto segments = [&] {
        QStringList names;
        for (int i = 0; i < panel.tabPicker()->count(); ++i)
            names << panel.tabPicker()->segmentText(i).section(" · ", 0, 0);
        return names;
    };
    const QStringList local{"Videos", "Photos", "Audio", "Folders", "Duplicates"};
    EXPECT_EQ(segments(), local);

    state.startScan(ScanConfig{place, drive.service, std::nullopt, drive});
    EXPECT_EQ(segments(), QStringList({"Videos", "Photos", "Audio", "Duplicates"}));
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results; }));
    EXPECT_EQ(segments(), QStringList({"Videos", "Photos", "Audio", "Duplicates"}));
    ASSERT_TRUE(waitUntil([&] { return !state.shrink().shrinkChecking(); }));
    EXPECT_TRUE(state.shrink().compressItems().isEmpty());

    state.startScan(ScanConfig{place, "drive", std::nullopt, std::nullopt});
    EXPECT_EQ(segments(), local);
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results; }));
    ASSERT_TRUE(waitUntil([&] { return !state.shrink().shrinkChecking(); }));
}
