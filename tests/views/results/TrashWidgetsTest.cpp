/*
 * Drives the Trash bar, the empty-Trash review, the after-cleanup sheet and the history window by
 * writing to the values published in the app state and reading back what the widgets show. The
 * wording and fitting rules are called directly, with no widget. In most widget tests a fixture
 * supplies the state and a set of action callbacks, which the tests replace with recorders or
 * empty functions, so that a press is seen as a call and nothing is really deleted. Changes that
 * may rebuild content need settle() before the result is read, or old widgets could still be
 * found.
 */
#include "ResultsTestSupport.h"
#include "model/scan/Fmt.h"
#include "model/trash/TrashState.h"
#include "views/results/AfterCleanupSheet.h"
#include "views/results/EmptyTrashReview.h"
#include "views/results/HistoryWindow.h"
#include "views/results/TrashBar.h"
#include "views/results/TrashBarRules.h"
#include "views/shell/SelectAllToggle.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
// Makes an item whose path is under /trash/files, where no file is created. The node comes from
// the given tree, so the same tree is stored beside it. Tests that need real files replace the url
// afterwards.
TrashItem makeItem(const TreeHandle& tree, const QString& name, int64_t size)
{
    TrashItem t;
    t.url = QUrl::fromLocalFile(QStringLiteral("/trash/files/") + name);
    t.node = tree->makeNode(name, size, false, 0);
    t.added = QDateTime::currentDateTimeUtc();
    t.tree = tree;
    return t;
}
// Lets rebuilt content replace the old (deleted once the click returned).
void settle()
{
    // The order matters: handling the pending events may rebuild content and queue old widgets for
    // deletion, and the second call then delivers those deletions. processEvents() alone leaves
    // deferred deletes waiting when no event loop is running.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

TEST(TrashBarRules, Texts)
{
    auto tree = ScanTree::create();
    EXPECT_EQ(TrashBarRules::summary({makeItem(tree, "a", 10)}), "1 item · " + Fmt::bytes(10));
    // Up to four items need no "more" text; the fifth is the first to be counted, hence "+1 more".
    EXPECT_FALSE(TrashBarRules::more(4));
    EXPECT_EQ(*TrashBarRules::more(5), "+1 more");
    // Only the emptying status shortens the label. While items are being moved the button keeps
    // its usual words, even though a clean is running.
    EXPECT_EQ(TrashBarRules::reviewLabel(true, "Emptying the Trash…"), "Emptying…");
    EXPECT_EQ(TrashBarRules::reviewLabel(true, "Moving 3 items…"), "Review & Empty Trash…");
    // A clean with no status text of its own still reports something, and it hides the check that
    // runs at the same time. The check gets its sentence only when no clean runs, and with neither
    // there is no status at all.
    EXPECT_EQ(*TrashBarRules::status(true, "", true), "Working…");
    EXPECT_EQ(*TrashBarRules::status(true, "Moving", true), "Moving");  // the clean wins over the check
    EXPECT_EQ(*TrashBarRules::status(false, "", true), "Checking the Trash…");
    EXPECT_FALSE(TrashBarRules::status(false, "", false));
    EXPECT_TRUE(TrashBarRules::emptyText(true).endsWith("(it's locked, so what's in it can't be shown)"));
    const TrashItem item = makeItem(tree, "b", 1);
    // A check's note takes the place of the date; without a verdict the tooltip says since when
    // the item has been in the Trash.
    EXPECT_EQ(TrashBarRules::chipTooltip(item, std::pair{Risk::Danger, QStringLiteral("A key")}), "A key");
    EXPECT_EQ(TrashBarRules::chipTooltip(item, std::nullopt), "In the Trash since " + Fmt::dateAndTime(item.added));
}

TEST(TrashBar, DropCollectsNodesOfThisScanOnly)
{
    ResultsFixture f;
    // Knows a single path and answers null for any other, which is how a drop from outside this
    // scan looks to the bar.
    f.actions->onNodeAtPath = [&](const QString& path) -> FileNode* {
        return path == f.find("Movies/big.mov")->path() ? f.find("Movies/big.mov") : nullptr;
    };
    TrashBar bar(*f.state, f.actions);
    bar.dropText(f.find("Movies/big.mov")->path());
    bar.dropText("/somewhere/else");
    bar.dropText(QString());
    // The collect call need not have come by the time dropText() returns, so the test waits for
    // the first one. The extra round of events then gives the two other drops a chance to show up,
    // and the exact list below proves they caused no call.
    ASSERT_TRUE(waitUntil([&] { return !f.calls.isEmpty(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.calls, QStringList{"collect " + f.find("Movies/big.mov")->path()});

    // With items: the review button follows the clean.
    f.state->trash().trashItems.set({makeItem(f.b.tree, "x", 5)});
    ASSERT_TRUE(bar.reviewButton());
    f.state->trash().cleaning.set(true);
    EXPECT_FALSE(bar.reviewButton()->isEnabled());
    // click() does nothing on a disabled button, so it is enabled by hand. What is checked here is
    // that the press opens the review; the button's return after a clean is checked in a later
    // test.
    bar.reviewButton()->setEnabled(true);
    f.state->trash().cleaning.set(false);
    bar.reviewButton()->click();
    EXPECT_TRUE(f.state->trash().showEmptyTrash());
}

// At the window's narrowest (960 px) the chips that don't fit whole are left
// out and counted in "+N more", which stays in view; nothing is cut.
TEST(TrashBar, ChipsThatDontFitAreCountedInTheVisiblePill)
{
    // Three chips and two gaps take 3 * 100 + 2 * 6 = 312, which fits in 320 with no pill needed.
    // In 300 they don't: two chips, the pill and two gaps take 200 + 60 + 12 = 272. In 250 one
    // chip and the pill take 166. In 40 not even one chip fits.
    EXPECT_EQ(TrashBarRules::chipsThatFit({100, 100, 100}, 3, 320, 6, [](int) { return 60; }), 3);
    EXPECT_EQ(TrashBarRules::chipsThatFit({100, 100, 100}, 3, 300, 6, [](int) { return 60; }), 2);
    EXPECT_EQ(TrashBarRules::chipsThatFit({100, 100, 100}, 3, 250, 6, [](int) { return 60; }), 1);
    EXPECT_EQ(TrashBarRules::chipsThatFit({100, 100, 100, 100}, 9, 40, 6, [](int) { return 60; }), 0);

    ResultsFixture f;
    QList<TrashItem> items;
    for (int i = 0; i < 6; ++i)
        items.append(makeItem(f.b.tree, QStringLiteral("holiday-video-export-final-%1.mov").arg(i), 38'000'000));
    f.state->trash().trashItems.set(items);
    TrashBar bar(*f.state, f.actions);
    bar.resize(960, 60);
    bar.show();
    settle();
    auto* strip = bar.findChild<QWidget*>(QStringLiteral("trashChips"));
    ASSERT_TRUE(strip);
    int shown = 0;
    for (TrashChip* chip : strip->findChildren<TrashChip*>()) {
        // Chips that don't fit are hidden, not necessarily removed, so findChildren() can still
        // return them.
        if (!chip->isVisible())
            continue;
        ++shown;
        EXPECT_TRUE(strip->rect().contains(chip->geometry())) << chip->geometry().x() << "+" << chip->width();
    }
    EXPECT_GE(shown, 1);
    // Four would be the limit for six items in a wide bar, so fewer than four proves that the
    // width left some out.
    EXPECT_LT(shown, 4);
    auto* pill = strip->findChild<QPushButton*>(QStringLiteral("trashMore"));
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_TRUE(strip->rect().contains(pill->geometry()));
    // The pill counts from all six items, not from the four that may have chips: with 2 shown it
    // must speak of 4 more.
    EXPECT_EQ(pill->text(), TrashBarRules::moreText(6 - shown));
}

// A delete for good reports its count a few times a second: each report
// restyles the bar's status and button in place, never remakes its chips;
// and the bar says where a put back went.
TEST(TrashBar, StatusChangesRestyleTheBarAndANoticeShows)
{
    ResultsFixture f;
    QList<TrashItem> items;
    for (int i = 0; i < 6; ++i)
        items.append(makeItem(f.b.tree, QStringLiteral("f%1.bin").arg(i), 1000));
    f.state->trash().trashItems.set(items);
    TrashBar bar(*f.state, f.actions);
    bar.resize(1240, 60);
    bar.show();
    settle();
    // A QPointer turns null when its object is destroyed, so these two tell whether the bar kept
    // its widgets or made new ones.
    const QPointer<TrashChip> chip = bar.findChild<TrashChip*>();
    const QPointer<QPushButton> review = bar.reviewButton();
    ASSERT_TRUE(chip && review);
    f.state->trash().cleaning.set(true);
    for (int i = 1; i <= 50; ++i) {
        f.state->trash().cleanStatus.set(QStringLiteral("Emptying the Trash… %1 files deleted").arg(i));
        // Settling after each report carries out any pending deletion at once, so a remade chip
        // would be noticed even if a new one took its place.
        settle();
    }
    EXPECT_TRUE(chip);  // the same chip: nothing was remade
    ASSERT_TRUE(review);
    EXPECT_EQ(review.data(), bar.reviewButton());
    EXPECT_EQ(review->text(), QStringLiteral("Emptying…"));
    EXPECT_FALSE(review->isEnabled());
    auto* status = bar.findChild<QLabel*>(QStringLiteral("trashStatus"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), QStringLiteral("Emptying the Trash… 50 files deleted"));
    f.state->trash().cleaning.set(false);
    f.state->trash().cleanStatus.set(QString());
    settle();
    EXPECT_TRUE(chip);
    EXPECT_TRUE(review->isEnabled());
    // isVisibleTo() asks whether the label itself is hidden within the bar, whatever the state of
    // the window around it.
    EXPECT_FALSE(status->isVisibleTo(&bar));

    EXPECT_TRUE(bar.noticeShown().isEmpty());
    f.state->trash().trashNotice.set(QStringLiteral("“f1.bin” is back in ~/Work."));
    // Read without settle(): the notice has to be there as soon as the state is set.
    EXPECT_EQ(bar.noticeShown(), QStringLiteral("“f1.bin” is back in ~/Work."));
}

TEST(EmptyTrashReview, DangerTickWaitsForTheName)
{
    ResultsFixture f;
    QList<TrashItem> deleted;
    f.actions->onDeleteForGood = [&](const QList<TrashItem>& items) { deleted += items; };
    f.actions->onMeasureTrash = [] {};
    const TrashItem key = makeItem(f.b.tree, "id_ed25519", 400);
    f.state->trash().trashItems.set({key, makeItem(f.b.tree, "plain", 10)});
    // Verdicts are keyed by the item's path, so the key must be exactly what path() returns for
    // it.
    f.state->trash().trashChecks.set({{key.path(), {Risk::Danger, QStringLiteral("A private key")}}});
    QWidget parent;
    EmptyTrashReview sheet(*f.state, f.actions, &parent);
    // The danger item starts unticked, so the button counts the plain one alone: 1 item and 10
    // bytes, without the other 400.
    EXPECT_EQ(sheet.deleteButton()->text(), "Delete 1 for good · " + Fmt::bytes(10) + "…");

    // Ticking a danger item only opens the prompt; the tick is set once the name has been typed
    // and the prompt's button pressed.
    sheet.tick(key, true);
    ASSERT_TRUE(sheet.prompt());
    EXPECT_FALSE(sheet.review().isTicked(key));
    EXPECT_EQ(sheet.prompt()->actionButton()->text(), "Tick It");
    // Upper and lower case must match the name, while spaces and tabs around it are ignored, as
    // the next text shows.
    sheet.prompt()->field()->setText("ID_ED25519");
    EXPECT_FALSE(sheet.prompt()->actionButton()->isEnabled());
    sheet.prompt()->field()->setText(" id_ed25519\t");
    EXPECT_TRUE(sheet.prompt()->actionButton()->isEnabled());
    sheet.prompt()->actionButton()->click();
    EXPECT_TRUE(sheet.review().isTicked(key));
    // Now 400 + 10 = 410 bytes are ticked, and with nothing left out the label says "all" instead
    // of a count.
    EXPECT_EQ(sheet.deleteButton()->text(), "Delete all for good · " + Fmt::bytes(410) + "…");

    // Deleting a danger item alone asks for the name too, then deletes only it.
    sheet.deleteOne(key);
    ASSERT_TRUE(sheet.prompt());
    EXPECT_EQ(sheet.prompt()->actionButton()->text(), "Delete for Good");
    sheet.prompt()->field()->setText("id_ed25519");
    sheet.prompt()->actionButton()->click();
    // Both items are ticked at this point, so a single entry proves that deleteOne() ignores the
    // ticks.
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first().path(), key.path());
}

TEST(AfterCleanupSheet, DeleteForGoodUsesTheResultTakenBeforeClosing)
{
    ResultsFixture f;
    std::optional<CleanResult> got;
    // Copies the result it is handed, so the check at the end doesn't depend on the state or the
    // sheet still holding it.
    f.actions->onDeleteCleanupPermanently = [&](const CleanResult& r) { got = r; };
    f.actions->onRefreshVolumes = [] {};
    f.actions->onMeasureTrash = [] {};
    CleanResult r;
    r.freed = 100;
    r.trashed = {QUrl::fromLocalFile("/trash/files/a")};
    f.state->trash().cleanResult.set(r);
    QWidget parent;
    AfterCleanupSheet sheet(*f.state, f.actions, r, &parent);
    EXPECT_TRUE(sheet.undoButton()->isVisibleTo(&sheet));
    // Closing clears the published result (as the main window does) …
    QObject::connect(&sheet, &QDialog::finished, [&] { f.state->trash().cleanResult.set(std::nullopt); });
    // Closing the sheet on the way emits finished(), which empties the published result. Reading
    // the items from the state after that point would find none, so they have to be taken before.
    sheet.deleteForGoodConfirmed();
    // … but the deletion already has the items.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->trashed, r.trashed);
}

TEST(AfterCleanupSheet, NeverAsksIfUsefulInAutomationMode)
{
    for (const bool automation : {false, true}) {
        SCOPED_TRACE(automation);
        // Declared before the services and the state, so it is destroyed after them.
        StateFakes fakes;
        StateServices services = fakeServices(fakes);
        // Set before AppState is built, since the services are handed over in its constructor. The
        // cleanup result is the same in both rounds, so the mode alone decides the answer.
        services.automationOn = automation;
        AppState state(services);
        CleanResult r;
        r.freed = 100;
        QWidget parent;
        AfterCleanupSheet sheet(state, ResultsActions::defaults(state), r, &parent);
        EXPECT_EQ(sheet.mayAskIfUseful(), !automation);
    }
}

TEST(SelectAllToggle, LookAndPressByCounts)
{
    // The three looks are none, some and all selected. A partly selected list is completed by a
    // press, not cleared: 1 of 3 ticks the rest, and only 3 of 3 unticks. An empty list shows no
    // toggle, so the other fields of the first row are never compared.
    struct Case {
        int total, selected;
        bool shown;
        const char* symbol;
        Token token;
        const char* text;
        const char* help;
        bool pressTicks;
    } cases[] = {
        {0, 0, false, "", Token::text2, "", "", true},
        {3, 0, true, "square", Token::text2, "Select all (3)", "Tick everything shown", true},
        {3, 1, true, "minus.square.fill", Token::accent, "Select all (3)", "Tick everything shown", true},
        {3, 3, true, "checkmark.square.fill", Token::accent, "Select none", "Untick everything shown", false},
        {1, 1, true, "checkmark.square.fill", Token::accent, "Select none", "Untick everything shown", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << "/" << c.selected);
        const SelectAllLook look = selectAllLook(c.total, c.selected);
        EXPECT_EQ(look.shown, c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(look.symbol, c.symbol);
        EXPECT_EQ(look.token, c.token);
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.help, c.help);
        EXPECT_EQ(look.pressTicks, c.pressTicks);
    }
}

TEST(EmptyTrashReview, TickAllIsTheSharedToggleOverSelectableItems)
{
    ResultsFixture f;
    f.actions->onMeasureTrash = [] {};
    const TrashItem key = makeItem(f.b.tree, "id_ed25519", 400);
    f.state->trash().trashItems.set({key, makeItem(f.b.tree, "a", 10), makeItem(f.b.tree, "b", 20)});
    f.state->trash().trashChecks.set({{key.path(), {Risk::Danger, QStringLiteral("A private key")}}});
    QWidget parent;
    EmptyTrashReview sheet(*f.state, f.actions, &parent);
    // Looks the toggle up afresh each time, because a rebuild during settle() may replace it and
    // leave a kept pointer dangling.
    auto toggle = [&sheet] { return sheet.findChild<SelectAllToggle*>(); };
    ASSERT_NE(toggle(), nullptr);
    EXPECT_EQ(toggle()->text(), "Select none");  // both plain items start ticked
    EXPECT_EQ(toggle()->toolTip(), "Untick everything shown");
    toggle()->click();
    settle();
    EXPECT_TRUE(sheet.review().ticked().isEmpty());
    EXPECT_EQ(toggle()->text(), "Select all (2)");  // the danger item is not selectable
    toggle()->click();
    settle();
    EXPECT_EQ(sheet.review().ticked().size(), 2);
    // "Select all" passes the danger item over, so the shared toggle can't be used to get around
    // typing its name.
    EXPECT_FALSE(sheet.review().isTicked(key));
}

TEST(EmptyTrashReview, SingleDeleteWhileACleanRunsIsDisabledWithItsReason)
{
    ResultsFixture f;
    QList<TrashItem> deleted;
    f.actions->onDeleteForGood = [&](const QList<TrashItem>& items) { deleted += items; };
    f.actions->onMeasureTrash = [] {};
    f.state->trash().trashItems.set({makeItem(f.b.tree, "plain", 10)});
    QWidget parent;
    EmptyTrashReview sheet(*f.state, f.actions, &parent);
    // The row's "…" menu, as its button makes it.
    QMenu menu;
    // Refills the menu on each call, as the entries reflect the state at the time they are made.
    // clear() deletes the actions the menu owns, so a returned pointer is good only until the next
    // call.
    auto forGood = [&]() -> QAction* {
        menu.clear();
        sheet.list()->fillMenu(menu, 0, false);
        for (QAction* a : menu.actions())
            if (a->text() == QStringLiteral("Delete for Good…"))
                return a;
        return nullptr;
    };
    ASSERT_NE(forGood(), nullptr);
    EXPECT_TRUE(forGood()->isEnabled());

    f.state->trash().cleaning.set(true);
    settle();
    ASSERT_NE(forGood(), nullptr);
    EXPECT_FALSE(forGood()->isEnabled());
    EXPECT_EQ(forGood()->toolTip(), "Wait until the cleanup or the Trash is done");
    // A QMenu doesn't show its actions' tooltips by default; without this setting the reason for
    // the disabled entry would stay unseen.
    EXPECT_TRUE(menu.toolTipsVisible());
    EXPECT_EQ(TrashReview::singleDeleteRefusal(false), std::nullopt);
    EXPECT_TRUE(deleted.isEmpty());

    f.state->trash().cleaning.set(false);
    settle();
    EXPECT_TRUE(forGood()->isEnabled());
}

// A shrunk original offers "Compare" only while the pair can be shown (its
// smaller file still in place, a video or photo) and only when a comparison
// sheet is installed; the press hands over that one history entry.
TEST(EmptyTrashReview, CompareOnShrunkOriginalsThatCanBeShown)
{
    ResultsFixture f;
    f.actions->onMeasureTrash = [] {};
    // Real files are needed here, because whether "Compare" is offered depends on the smaller file
    // being on disk.
    const QString home = korvane::test::home();
    QDir().mkpath(home + "/Movies");
    // True only if the file opened and its one byte was written, so a failed setup stops the test
    // instead of looking like a missing button.
    const auto touch = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    const QString trash = home + "/.local/share/Trash/files/";
    QDir().mkpath(trash);
    const auto inTrash = [&](const QString& name, int64_t size) {
        TrashItem t = makeItem(f.b.tree, name, size);
        t.url = QUrl::fromLocalFile(trash + name);
        return t;
    };
    // One item for each outcome: the clip qualifies, the song is neither video nor photo, and the
    // picture gets no smaller file below.
    const TrashItem clip = inTrash("clip.mov", 400);
    const TrashItem song = inTrash("song.wav", 300);
    const TrashItem gone = inTrash("gone.jpg", 200);
    QHash<QString, HistoryEntry> entries;
    for (const TrashItem& t : {clip, song, gone}) {
        const QString name = t.node->name();
        const QString smaller = home + "/Movies/" + name + ".small";
        ASSERT_TRUE(touch(t.path()));
        if (name != "gone.jpg")
            ASSERT_TRUE(touch(smaller));
        // Keyed by the path in the Trash, which is what onShrunkOriginal looks up. An item without
        // an entry gets nullopt, meaning it is no shrunk original.
        entries.insert(t.path(), HistoryEntry::make(name, home + "/Movies/" + name, 100, HistoryEntry::Kind::Shrunk,
                                                    t.path(), false, smaller));
    }
    f.actions->onShrunkOriginal = [&](const TrashItem& t) -> std::optional<HistoryEntry> {
        return entries.contains(t.path()) ? std::optional<HistoryEntry>(entries.value(t.path())) : std::nullopt;
    };
    f.state->trash().trashItems.set({clip, song, gone});
    QWidget parent;
    parent.resize(1240, 800);
    parent.show();
    EmptyTrashReview sheet(*f.state, f.actions, &parent);
    // The sheet is shown and settled first because partRect() depends on rows that have been laid
    // out.
    sheet.show();
    settle();
    TrashReviewList* list = sheet.list();
    // The rows that offer "Compare", where it is drawn.
    const auto compareRows = [list] {
        QList<int> found;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->partRect(r, TrashReviewDelegate::Hit::Compare).isValid())
                found.append(r);
        return found;
    };
    EXPECT_TRUE(compareRows().isEmpty());  // nothing to show it with

    QStringList opened;
    sheet.setOpenCompare([&](const HistoryEntry& e) { opened.append(e.name); });
    settle();
    ASSERT_EQ(compareRows().size(), 1);
    // The row is found by its button, not assumed: the three items were added almost at the same
    // moment, so their order is not something to rely on.
    const int row = compareRows().first();
    const QRect button = list->partRect(row, TrashReviewDelegate::Hit::Compare);
    const QModelIndex index = list->model()->index(row, 0);
    EXPECT_EQ(list->delegate()->toolTipAt(list->visualRect(index), index, button.center()),
              "See the original next to the smaller version before deleting it");
    // The click goes to the viewport, since that is the widget that receives the mouse in an item
    // view; the button is a painted area, not a child widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
    EXPECT_EQ(opened, QStringList{"clip.mov"});
}

// A long Trash: no widget per row, and a tick, the check starting and
// stopping, a cleaning run or a measuring that finds the same items work out
// no row anew; a check result moves its row to the top while the other rows
// keep what they show, and the current row stays on its item.
TEST(EmptyTrashReview, ChangesRemakeOnlyTheRowsTheyTouch)
{
    ResultsFixture f;
    f.actions->onMeasureTrash = [] {};
    QList<TrashItem> items;
    for (int i = 0; i < 300; ++i) {
        // Three padded digits make names such as item005.bin, and the sizes run from 10 to 309
        // bytes, so each item can be told apart by either.
        TrashItem t = makeItem(f.b.tree, QStringLiteral("item%1.bin").arg(i, 3, 10, QLatin1Char('0')), 10 + i);
        t.added = QDateTime::currentDateTimeUtc().addSecs(-i);  // newest first: item000 on top
        items.append(t);
    }
    f.state->trash().trashItems.set(items);
    QWidget parent;
    parent.resize(1240, 800);
    parent.show();
    EmptyTrashReview sheet(*f.state, f.actions, &parent);
    sheet.show();
    settle();
    TrashReviewList* list = sheet.list();
    EXPECT_TRUE(list->viewport()->findChildren<QWidget*>().isEmpty());  // rows are painted, not made
    // The model's running count of rows worked out so far. Later checks compare with this number,
    // so any row worked out anew shows up as a difference.
    const int made = list->reviewModel()->described();
    EXPECT_GT(made, 0);
    auto nameAt = [list](int row) { return list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString(); };
    EXPECT_EQ(nameAt(0), "Delete item000.bin");
    // Puts the current row on item003, to see below whether it follows the item when rows move.
    list->setCurrentIndex(list->model()->index(3, 0));

    sheet.tick(items[1], false);
    EXPECT_EQ(list->reviewModel()->described(), made);
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // All sizes add up to 300 * 10 + 299 * 300 / 2 = 47850 bytes; without item001, which has 11,
    // that leaves 47839.
    EXPECT_EQ(sheet.deleteButton()->text(),
              "Delete 299 for good · " + Fmt::bytes(items.size() * 10 + 299 * 300 / 2 - 11) + "…");
    for (const bool on : {true, false}) {
        f.state->trash().trashChecking.set(on);
        f.state->trash().cleaning.set(on);
    }
    settle();
    EXPECT_EQ(list->reviewModel()->described(), made);
    // Measured again: new nodes for the same items change no row.
    QList<TrashItem> again;
    for (const TrashItem& t : items) {
        TrashItem copy = t;
        copy.node = f.b.tree->makeNode(t.node->name(), t.node->size, false, 0);
        again.append(copy);
    }
    f.state->trash().trashItems.set(again);
    settle();
    EXPECT_EQ(list->reviewModel()->described(), made);
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);  // the person's choice stays

    // A verdict for item005: its row goes on top with its note; the others keep their place after it.
    f.state->trash().trashChecks.set({{items[5].path(), {Risk::Warn, QStringLiteral("Your own notes")}}});
    settle();
    EXPECT_EQ(list->reviewModel()->described(), made);
    EXPECT_EQ(nameAt(0), "Delete item005.bin");
    // item000 to item004 move down one row each, to rows 1 to 5, and keep their order.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(nameAt(i + 1), "Delete " + items[i].node->name());
    EXPECT_EQ(list->reviewModel()->row(0).check->note, "Your own notes");
    EXPECT_EQ(list->currentIndex().row(), 4);  // item003, one lower now
    // The review's own list must follow the same order as the view, or a row number would point at
    // different items in the two.
    EXPECT_EQ(sheet.review().listed().first().path(), items[5].path());
}

// The History window: only the rows in view are worked out, and a put
// back changes the row of the entry it put back.
TEST(HistoryWindow, ChangesRemakeOnlyTheRowsTheyTouch)
{
    ResultsFixture f;
    f.actions->onMeasureTrash = [] {};
    QList<HistoryEntry> history;
    // All on one day, so the only heading stays first.
    const QDateTime evening(QDate(2026, 3, 4), QTime(20, 0), Qt::LocalTime);
    for (int i = 0; i < 500; ++i) {
        HistoryEntry e = HistoryEntry::make(QStringLiteral("file%1").arg(i), QStringLiteral("/home/u/file%1").arg(i),
                                            100, HistoryEntry::Kind::Cleaned);
        // Entries are 10 seconds apart, so the last of the 500 lies 4990 seconds before 20:00, at
        // 18:36:50 on the same local day. The dates are built in local time and stored as UTC.
        e.date = evening.addSecs(-10 * i).toUTC();
        history.append(e);
    }
    f.state->trash().history.set(history);
    QWidget parent;
    parent.resize(1240, 800);
    parent.show();
    HistoryWindow window(*f.state, f.actions, &parent);
    window.show();
    settle();
    HistoryList* list = window.list();
    EXPECT_TRUE(list->viewport()->findChildren<QWidget*>().isEmpty());
    const int made = list->historyModel()->described();
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 100);
    // 500 entries plus the one day heading. The full row count is known although fewer than 100
    // rows were worked out.
    EXPECT_EQ(list->model()->rowCount(), 501);

    // None of these three values appears in a history row, so changing them must not cause any row
    // to be worked out again.
    f.state->trash().trashSize.set(TrashSize{100, 1});
    f.state->trash().cleaning.set(true);
    f.state->sessionFreed.set(1000);
    settle();
    EXPECT_EQ(list->historyModel()->described(), made);

    // Edits the newest entry in place. The heading takes row 0, so h[0] is at row 1 and the
    // untouched h[1] at row 2.
    f.state->trash().history.update([](QList<HistoryEntry>& h) { h[0].restored = true; });
    settle();
    EXPECT_LT(list->historyModel()->described(), 100);  // the rows in view, not the 500
    EXPECT_TRUE(list->historyModel()->row(1).restored);          // the newest entry's row (after its day's heading)
    EXPECT_FALSE(list->historyModel()->row(2).restored);
}
