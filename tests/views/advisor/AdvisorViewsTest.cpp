// The advisor's views: the Clean Up tab's texts and decisions as tables, the
// tab's groups and footer over a real state, the add-rule sheet's model
// against a scripted AI, and the Rules tab of the settings window.
#include "model/trash/TrashState.h"
#include "support/QtPrinters.h"
#include "../../model/advisor/ScriptedBackend.h"
#include "../../model/trash/CleanFixture.h"
#include "../../model/state/StateTestSupport.h"
#include "model/advisor/AdvisorState.h"
#include "model/cleanup/Elevation.h"
#include "model/scan/Fmt.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/advisor/AddRuleModel.h"
#include "views/advisor/CleanupListModel.h"
#include "views/advisor/CleanupPanel.h"
#include "views/advisor/CleanupPanelModel.h"
#include "views/advisor/CleanupRows.h"
#include "views/advisor/RulesSettings.h"
#include "views/shell/SelectAllToggle.h"
#include "views/shell/SmallViews.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
namespace M = korvane::CleanupPanelModel;

// The functions under test take plain counts and flags, so neither a panel nor a state is built.
// Whole sentences are compared, which makes the table the reference for singular, plural and zero
// wording.
TEST(CleanupPanelModel, HeaderAndGroupTexts)
{
    // A remembered count above zero switches the sentence to "new" things and adds the bracket. A
    // count of zero drops the number instead of printing "0 things", and a count of one takes the
    // singular in both forms.
    struct Progress {
        int count, remembered;
        const char* text;
    } progress[] = {
        {1, 0, "AI is double-checking 1 thing\u2026"},
        {0, 0, "AI is double-checking things\u2026"},
        {12, 0, "AI is double-checking 12 things\u2026"},
        {5, 1, "AI is checking 5 new things\u2026 (1 remembered from last time)"},
        {1, 26, "AI is checking 1 new thing\u2026 (26 remembered from last time)"},
    };
    for (const Progress& p : progress)
        EXPECT_EQ(M::progressText(p.count, p.remembered), QString::fromUtf8(p.text));
    // The result is optional: with nothing to free there is no text at all, so the header can
    // leave the line out. From one byte on, the amount goes through Fmt::bytes, and the
    // expectation uses the same formatter so that it does not depend on how units are written.
    EXPECT_FALSE(M::potentialText(0));
    EXPECT_EQ(M::potentialText(1), QStringLiteral("Up to ") + Fmt::bytes(1) + QStringLiteral(" can be freed"));
    // Qt treats a null and an empty QString as equal, so this asks for "no text" and does not care
    // which of the two comes back.
    EXPECT_EQ(M::ruleCountText(0), QString());
    EXPECT_EQ(M::ruleCountText(1), QStringLiteral("1 rule"));
    EXPECT_EQ(M::ruleCountText(3), QStringLiteral("3 rules"));
    EXPECT_EQ(M::keepersLabel(1), QStringLiteral("AI recommends keeping 1 big item"));
    EXPECT_EQ(M::keptLabel(2), QStringLiteral("You chose to keep 2 items"));
    // Running hides the button and the summary; a finished run hides the button.
    EXPECT_TRUE(M::showAskAI({false, false, true}));
    // The flags go by position: a run in progress, a finished run, and a third that has to be true
    // for the button to appear. From the visible case {false, false, true}, each of these three
    // calls flips one flag, so a failure points at that flag.
    EXPECT_FALSE(M::showAskAI({true, false, true}));
    EXPECT_FALSE(M::showAskAI({false, true, true}));
    EXPECT_FALSE(M::showAskAI({false, false, false}));
    // A summary text is passed on purpose: the running flag alone has to hide it.
    EXPECT_FALSE(M::showSummary({true, false, true}, QStringLiteral("x")));
    // The message needs the first flag off and both counts at zero. The last of the three calls
    // shows that a single item in the final count is enough to suppress it.
    EXPECT_FALSE(M::showEmptyMessage(true, 0, 0));
    EXPECT_TRUE(M::showEmptyMessage(false, 0, 0));
    EXPECT_FALSE(M::showEmptyMessage(false, 0, 1));
}

// The cases follow the order in which a note is ruled out: an action that works needs no note, a
// Keep verdict needs none either, a synthetic entry gets its own sentence, and without a reason
// there is nothing to explain. What remains gets a padlock and a text built from the reason.
TEST(CleanupPanelModel, LockNotesByReason)
{
    // The last two rows of the table differ in nothing but the reason, so lockNote tells the
    // outside-home case apart by this very sentence. If the wording passed here no longer matches
    // what lockNote looks for, the row falls back to the general "won't remove it" note.
    const QString outside = QStringLiteral("It is outside your home folder.");
    // The second field is the action left after the cleaner's rules, not the one the suggestion
    // asked for. That is why a Safe verdict can stand beside CleanAction::None in the locked rows.
    struct Case {
        Verdict verdict;
        CleanAction effective;
        bool synthetic;
        std::optional<QString> reason;
        std::optional<QString> note;
    } cases[] = {
        {Verdict::Safe, CleanAction::Trash, false, outside, std::nullopt},
        {Verdict::Keep, CleanAction::None, false, outside, std::nullopt},
        {Verdict::Caution, CleanAction::None, true, std::nullopt,
         QStringLiteral("This isn't a regular file, so there's nothing to delete directly.")},
        {Verdict::Caution, CleanAction::None, false, std::nullopt, std::nullopt},
        {Verdict::Safe, CleanAction::None, false, outside,
         QStringLiteral("\U0001F512 This is a system-wide folder, so the system asks for your password to remove it. "
                        "Korvane won't do that for you: click Show and drag it to the Trash in the file manager.")},
        {Verdict::Safe, CleanAction::None, false, QStringLiteral("Keys live here."),
         QStringLiteral("\U0001F512 Keys live here. Korvane won't remove it.")},
    };
    // Both sides are optionals, so "no note" and an empty note stay different: nullopt does not
    // equal an optional holding an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(M::lockNote(c.verdict, c.effective, c.synthetic, c.reason), c.note);
}

namespace {
// Makes a suggestion that is ready to be cleaned unless the caller passes CleanAction::None, which
// is how the tests get a locked or kept row. Only node, verdict, title and action vary from test
// to test.
Suggestion viewSuggestion(FileNode* node, const TreeHandle& tree, Verdict verdict, const QString& title,
                          CleanAction action = CleanAction::Trash)
{
    Suggestion s;
    // Ticks are stored by id, so each suggestion needs its own; two with the same id would be
    // ticked and unticked together.
    s.id = QUuid::createUuid();
    s.node = node;
    s.tree = tree;
    s.verdict = verdict;
    s.title = title;
    s.reason = QStringLiteral("Because.");
    s.action = action;
    return s;
}

// A state with fake services and a scripted AI over a tree built in memory. Members are destroyed
// in reverse order, so the state goes before the script and the fakes that its services were made
// from; keep them declared ahead of it.
struct PanelFixture {
    StateFakes fakes;
    std::shared_ptr<BackendScript> script = std::make_shared<BackendScript>();
    std::unique_ptr<AppState> state;
    // Rooted at the home folder, so "Caches/a" means ~/Caches/a and patterns that start with "~/"
    // can match the files a test adds.
    TreeBuilder b{Fmt::home()};
    PanelFixture()
    {
        StateServices s = fakeServices(fakes);
        // Replaces the backend factory while s is still being put together, before the AppState is
        // constructed from it. Requests then land in script->calls, where a test answers them by
        // index.
        s.makeBackend = scriptedFactory(script);
        state = std::make_unique<AppState>(s);
    }
    // Call it once, after the test has added its files: the tree is finished first and then given
    // to the state. Suggestions and rules set afterwards refer to nodes of the state's current
    // scan.
    void start()
    {
        b.finish();
        state->setTree(b.tree, b.root);
    }
};

using Hit = CleanupRowDelegate::Hit;

// The row of a suggestion by its title (suggestion rows only), or -1.
int rowTitled(CleanupPanel& panel, const QString& title)
{
    // A row number is good only until the model changes, so callers look a row up again after a
    // rebuild that may have moved it. The kind check keeps a kept item with the same title from
    // being returned, and of two equal titles the first wins.
    const CleanupListModel& m = *panel.listModel();
    for (int r = 0; r < m.rowCount(); ++r) {
        if (m.entry(r).kind == CleanupEntry::Kind::Suggestion && m.entry(r).s.title == title)
            return r;
    }
    return -1;
}

// Counts entries of the model, not painted rows. A folded group contributes no Suggestion entries,
// so its items count as zero here.
int rowsOfKind(CleanupPanel& panel, CleanupEntry::Kind kind)
{
    int n = 0;
    for (const CleanupEntry& e : panel.listModel()->entries())
        n += e.kind == kind ? 1 : 0;
    return n;
}

// What the list's model told its view: rows gone, rows come, resets, and
// the entries told changed (by key, as the rows move).
struct ListChanges {
    int removed = 0;
    int inserted = 0;
    int resets = 0;
    QSet<QString> changed;
    // The connections last as long as the model and write through this, so the recorder must stay
    // where it was constructed and must still exist whenever the model changes. Counting starts at
    // zero here, which lets a test place a fresh recorder just before the step it watches.
    explicit ListChanges(CleanupListModel* m)
    {
        // Qt reports first and last inclusively, hence the extra one: rows 4 to 6 give 6 - 4 + 1 =
        // 3.
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, m,
                         [this](const QModelIndex&, int first, int last) { removed += last - first + 1; });
        QObject::connect(m, &QAbstractItemModel::rowsInserted, m,
                         [this](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        QObject::connect(m, &QAbstractItemModel::modelReset, m, [this] { ++resets; });
        // The keys are read while the signal is being handled, when the row numbers still fit the
        // model; after a later removal the same number could mean another entry. Being a set, it
        // holds a row that is told twice only once.
        QObject::connect(m, &QAbstractItemModel::dataChanged, m, [this, m](const QModelIndex& a, const QModelIndex& b) {
            for (int r = a.row(); r <= b.row(); ++r)
                changed.insert(m->entry(r).key());
        });
    }
};
}  // namespace

// Walks one panel through tick-all, untick-all and a single untick. The ticks live in the
// advisor's state and the panel only follows them, so the test checks the selection there and the
// texts after a rebuild.
TEST(CleanupPanelView, GroupsTickOnlyTheirOwnAndTheFooterFollows)
{
    PanelFixture f;
    FileNode* a = f.b.file("Caches/a", 3000000);
    FileNode* c1 = f.b.file("Big/c1", 1000000);
    FileNode* c2 = f.b.file("Big/c2", 500000);
    FileNode* locked = f.b.file("Big/locked", 400000);
    f.start();
    // Setting suggestions already ticks the Safe one, while the Caution ones start unticked. That
    // is why the footer begins at 3,000,000 bytes, the size of a alone.
    f.state->advisor().setSuggestions({viewSuggestion(a, f.b.tree, Verdict::Safe, "a"),
                                       viewSuggestion(c1, f.b.tree, Verdict::Caution, "c1"),
                                       viewSuggestion(c2, f.b.tree, Verdict::Caution, "c2"),
                                       viewSuggestion(locked, f.b.tree, Verdict::Caution, "locked", CleanAction::None)});
    CleanupPanel panel(*f.state);
    // Brings rows and footer up to date at once, without waiting for the event loop to do it.
    panel.rebuildNow();
    // The group's head counts the locked item too: 1,000,000 + 500,000 + 400,000 = 1,900,000 bytes
    // in three items.
    EXPECT_TRUE(panel.shownTexts().contains(QStringLiteral("3 items \u00B7 ") + Fmt::bytes(1900000)));
    EXPECT_EQ(panel.footerButton()->text(), QStringLiteral("Clean Up ") + Fmt::bytes(3000000));

    // "Your call"'s tick-all adds its two cleanable entries only.
    const int callHead = panel.listModel()->headRow(CleanupEntry::Caution);
    ASSERT_GE(callHead, 0);
    // Two and not three, because the locked entry has no action and cannot be ticked.
    EXPECT_EQ(panel.listModel()->selectAll(CleanupEntry::Caution).text, QStringLiteral("Select all (2)"));
    ASSERT_TRUE(panel.clickPart(callHead, Hit::SelectAll));
    // The safe tick from the start plus c1 and c2. The locked entry would have made it four.
    EXPECT_EQ(f.state->advisor().selected().size(), 3);
    panel.rebuildNow();
    // 3,000,000 + 1,000,000 + 500,000 bytes: the footer adds up the ticks of both groups.
    EXPECT_EQ(panel.footerButton()->text(), QStringLiteral("Clean Up ") + Fmt::bytes(4500000));
    EXPECT_EQ(panel.listModel()->selectAll(CleanupEntry::Caution).text, QStringLiteral("Select none"));
    // The head's row is asked for again because the rebuild in between may have moved it. The same
    // part now unticks, as its label reads "Select none".
    ASSERT_TRUE(panel.clickPart(panel.listModel()->headRow(CleanupEntry::Caution), Hit::SelectAll));
    EXPECT_EQ(f.state->advisor().selected().size(), 1);  // the safe tick stays

    // The locked row has no tick to press: a click there ticks nothing.
    const int lockedRow = rowTitled(panel, QStringLiteral("locked"));
    ASSERT_GE(lockedRow, 0);
    // A part that a row does not have yields an invalid rectangle, and clickPart reports false for
    // it instead of pressing something nearby.
    EXPECT_FALSE(panel.partRect(lockedRow, Hit::Tick).isValid());
    EXPECT_FALSE(panel.clickPart(lockedRow, Hit::Tick));

    // Unticking the last: the footer asks for a tick and is disabled.
    const int safeRow = rowTitled(panel, QStringLiteral("a"));
    ASSERT_GE(safeRow, 0);
    // After the group was unticked, a holds the last tick, so this click empties the selection.
    ASSERT_TRUE(panel.clickPart(safeRow, Hit::Tick));
    panel.rebuildNow();
    EXPECT_EQ(panel.footerButton()->text(), QStringLiteral("Tick what you want to remove"));
    EXPECT_FALSE(panel.footerButton()->isEnabled());
}

// A long list shows its whole length from the first paint, and a tick or a
// clean run's progress touches only the rows that changed: a tick changes
// no row (the group head's count aside), a run's items leave as removed
// rows, and no row that stays is told to change or is laid out anew.
TEST(CleanupPanelView, ATickAndARunTouchOnlyTheRowsThatChanged)
{
    // Real files in a scanned folder, as the second half of the test runs the cleaner on them. The
    // tree in memory used by the other panel tests would leave it nothing to move.
    CleanFixture f;
    const int count = 150;
    // Sizes run from 1000 to 1149 bytes, so no two files are equally big and an order by size has
    // no ties.
    for (int i = 0; i < count; ++i)
        writeFileOfSize(f.path(QStringLiteral("cache/f%1.tmp").arg(i)), 1000 + i);
    f.scan();
    QList<Suggestion> list;
    for (int i = 0; i < count; ++i) {
        FileNode* node = f.at(QStringLiteral("cache/f%1.tmp").arg(i));
        ASSERT_TRUE(node);
        list.append(viewSuggestion(node, f.state->tree(), Verdict::Safe, node->name()));
    }
    f.state->advisor().setSuggestions(list);
    // Safe suggestions are ticked as soon as they are set, so the selection is emptied afterwards;
    // the other way round, all 150 would start ticked.
    f.state->advisor().selected.set({});
    CleanupPanel panel(*f.state);
    // The panel is shown and events are spun so that the list is laid out at its real size before
    // scroll range and row rectangles are read.
    panel.resize(420, 700);
    panel.show();
    spinEvents(30);
    ASSERT_EQ(rowsOfKind(panel, CleanupEntry::Kind::Suggestion), count);
    // The scroll range covers every row at once, and a jump to the end shows the last.
    QScrollBar* bar = panel.list()->verticalScrollBar();
    const int range = bar->maximum();
    EXPECT_GT(range, 0);
    const QModelIndex last = panel.listModel()->index(panel.listModel()->rowCount() - 2);
    // visualRect is relative to the viewport, so adding the scroll value turns it into a position
    // in the whole list. The scroll range is about the list's height less the viewport's, so a row
    // near the end has to lie at or beyond it; a range that counted only the visible rows would
    // show up as a wrong jump below.
    EXPECT_GE(panel.list()->visualRect(last).bottom() + bar->value(), range);
    bar->setValue(range);
    spinEvents(10);
    EXPECT_TRUE(panel.list()->viewport()->rect().intersects(panel.list()->visualRect(last)));
    // Going to the end must not lengthen or shorten the range, which it would if row heights were
    // first estimated and corrected once the rows came into view.
    EXPECT_EQ(bar->maximum(), range);
    bar->setValue(0);

    // Recording starts after the first layout and the scrolling, so only the effect of the tick is
    // counted.
    ListChanges changes(panel.listModel());
    const int row2 = rowTitled(panel, QStringLiteral("f2.tmp"));
    // Taken as a copy, so its id and node stay usable whatever the model does with the row
    // afterwards.
    const Suggestion s2 = panel.listModel()->entry(row2).s;
    ASSERT_TRUE(panel.clickPart(row2, Hit::Tick));
    spinEvents(30);
    EXPECT_TRUE(f.state->advisor().selected().contains(s2.id));
    // None of the counters can go below zero, so a sum of zero means that each of them is zero.
    EXPECT_EQ(changes.removed + changes.inserted + changes.resets, 0);
    // The head is identified by its key and not its row, since the comparison is against keys
    // collected by the recorder.
    const QString headKey = panel.listModel()->entry(panel.listModel()->headRow(CleanupEntry::Safe)).key();
    EXPECT_EQ(changes.changed, QSet<QString>{headKey});  // its count only
    EXPECT_EQ(panel.footerButton()->text(), QStringLiteral("Clean Up ") + Fmt::bytes(s2.node->size));
    // One tick out of 150 leaves the label at "Select all", with the size of the whole group and
    // not the 149 still unticked. "Select none" appears when the whole group is ticked.
    EXPECT_EQ(panel.listModel()->selectAll(CleanupEntry::Safe).text, QStringLiteral("Select all (%1)").arg(count));

    // A run of three items: their rows go, the others stay as they are.
    const QList<CleanupEntry> entriesBefore = panel.listModel()->entries();
    // The ids of all entries in their order, heads included, so that the comparison at the end
    // covers the sequence and not just the set of items.
    QList<QUuid> before;
    for (const CleanupEntry& e : entriesBefore)
        before.append(e.s.id);
    const QList<QUuid> gone = {panel.listModel()->entry(rowTitled(panel, QStringLiteral("f0.tmp"))).s.id, s2.id,
                               panel.listModel()->entry(rowTitled(panel, QStringLiteral("f5.tmp"))).s.id};
    // Sets the ticks directly in the state. The spin after it lets the panel redraw the head and
    // footer before the next recorder exists, so that change is not counted as part of the run.
    f.state->advisor().selected.set({gone.begin(), gone.end()});
    spinEvents(30);
    ListChanges during(panel.listModel());
    f.state->trash().requestCleanSelected();
    ASSERT_TRUE(f.waitIdle());
    // Two refresh periods and a little more, so that the panel's last refresh after the run has
    // been drawn before the rows are counted.
    spinEvents(2 * CleanupPanel::kRunRefreshMs + 50);
    ASSERT_EQ(f.state->advisor().suggestions().size(), count - 3);
    EXPECT_EQ(during.removed, 3);
    // A reset, or rows removed and put back, would lose the scroll position and lay out the whole
    // list again. The run has to come through as three removals and nothing else.
    EXPECT_EQ(during.inserted + during.resets, 0);
    // Told changed: the head's count, and the leaving rows while in flight (no tick then).
    QSet<QString> mayChange{headKey};
    for (const CleanupEntry& e : entriesBefore) {
        if (gone.contains(e.s.id))
            mayChange.insert(e.key());
    }
    // and the row that became the group's first (the room above it changed).
    mayChange.insert(panel.listModel()->entry(panel.listModel()->headRow(CleanupEntry::Safe) + 1).key());
    // Given a set, QSet::contains asks whether the whole of it is included, so this is a subset
    // check.
    EXPECT_TRUE(mayChange.contains(during.changed));
    QList<QUuid> after;
    for (const CleanupEntry& e : panel.listModel()->entries())
        after.append(e.s.id);
    // Taking the three ids out of the earlier list leaves the expected sequence; the equality
    // below then fails on a missing row as well as on a changed order.
    for (const QUuid& id : gone)
        before.removeOne(id);
    EXPECT_EQ(after, before);
    // The cleaned items took their ticks with them, so the footer is back at its request for a
    // tick.
    EXPECT_EQ(panel.footerButton()->text(), QStringLiteral("Tick what you want to remove"));
}

// With a Keep item as the single suggestion there is nothing to remove, yet the list is not blank:
// message, folded group and error note have to appear side by side.
TEST(CleanupPanelView, OnlyKeepItemsShowTheEmptyMessageAndAnAIErrorItsNote)
{
    PanelFixture f;
    FileNode* k = f.b.file("Media/k", 2000000000);
    f.start();
    f.state->advisor().setSuggestions({viewSuggestion(k, f.b.tree, Verdict::Keep, "k", CleanAction::None)});
    // Set before the panel is constructed, and no rebuild follows: the constructor has to pick up
    // the state as it finds it.
    f.state->advisor().aiError.set(QStringLiteral("Couldn't reach the AI."));
    CleanupPanel panel(*f.state);
    const QStringList texts = panel.shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Nothing obvious to remove here. Click \u24D8 next to anything in the "
                                              "list to ask what it is.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("AI recommends keeping 1 big item")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Couldn't reach the AI.")));
    EXPECT_EQ(rowsOfKind(panel, CleanupEntry::Kind::Suggestion), 0);  // folded away
    EXPECT_EQ(rowsOfKind(panel, CleanupEntry::Kind::Note), 1);
    // The AI can be made and has not run: the button is there.
    ASSERT_TRUE(panel.askAIButton());
}

TEST(CleanupPanelView, KeptRowShowsThePersonsRuleAndShowAgainRemovesIt)
{
    PanelFixture f;
    FileNode* clip = f.b.file("Movies/clip.mov", 5000);
    f.start();
    // Both rules match the clip and the folder rule comes first, so it is the one the row names.
    // They are set before the suggestions, so the clip goes straight to the kept items and never
    // appears as a suggestion.
    f.state->advisor().userRules.set({UserRule{QUuid::createUuid(), UserRule::Kind::Keep, QStringLiteral("~/Movies"), 0,
                                     QStringLiteral("Never touch my movies")},
                            UserRule::keep(clip->path(), QStringLiteral("Keep \u201Cclip\u201D"))});
    f.state->advisor().setSuggestions({viewSuggestion(clip, f.b.tree, Verdict::Safe, "clip")});
    // Two matching rules still give one kept entry.
    ASSERT_EQ(f.state->advisor().kept().size(), 1);
    CleanupPanel panel(*f.state);
    panel.resize(420, 600);
    panel.show();
    // Entries of a folded group are absent from the model, so the folds are set before a Kept row
    // is looked for.
    panel.setFolds(true, false, true);
    // Looks the row up anew at each call, as the list is rebuilt after the rule goes. It returns
    // -1 when there is no kept row, which the ASSERT_GE checks catch before the number is used.
    auto keptRow = [&] {
        for (int r = 0; r < panel.listModel()->rowCount(); ++r) {
            if (panel.listModel()->entry(r).kind == CleanupEntry::Kind::Kept)
                return r;
        }
        return -1;
    };
    ASSERT_GE(keptRow(), 0);
    EXPECT_EQ(panel.listModel()->entry(keptRow()).ruleLine, QStringLiteral("Your rule: Never touch my movies"));
    EXPECT_TRUE(panel.shownTexts().contains(QStringLiteral("Your rule: Never touch my movies")));
    ASSERT_TRUE(panel.clickPart(keptRow(), Hit::ShowAgain));  // the earlier rule goes
    // Only the rule that the row named is removed. The second one still covers the clip, so the
    // item stays kept, now because of the rule made for this file.
    ASSERT_EQ(f.state->advisor().userRules().size(), 1u);
    EXPECT_EQ(f.state->advisor().userRules()[0].summary, QStringLiteral("Keep \u201Cclip\u201D"));
    panel.rebuildNow();
    ASSERT_GE(keptRow(), 0);
    EXPECT_TRUE(panel.listModel()->entry(keptRow()).ruleLine.isEmpty());  // an "Always keep" rule shows no line
}

namespace {
// The JSON a backend would return for a rule sentence. The summary is fixed because the tests
// never check it; a negative number of days can be passed to see how the model deals with it.
QByteArray parsedJson(bool understood, const char* kind, const QString& pattern, int days, const char* problem = "")
{
    return QJsonDocument(QJsonObject{{"understood", understood}, {"problem", problem}, {"kind", kind},
                                     {"pattern", pattern}, {"older_than_days", days},
                                     {"summary", QStringLiteral("Summary of it")}})
        .toJson();
}
}  // namespace

// Takes one sheet model through four requests: a rule that can be saved, one refused for its
// reach, a keep rule, and a failure. The scripted calls are numbered in the order they are sent,
// so the index in each answer has to go up with every make() that gets through.
TEST(AddRuleModel, ReadingPreviewAndSaving)
{
    PanelFixture f;
    f.b.file("Projects/app/node_modules/x.js", 1500);
    f.start();
    // The model knows only a function from sentence to pending result. Passing the advisor's
    // parser makes the real reading of the reply part of the test, with just the AI itself
    // scripted.
    AddRuleModel m([&f](const QString& s) { return f.state->advisor().parseRule(s); });
    // Text of nothing but white space counts as empty: the button stays off, and make() called
    // directly sends nothing either.
    m.setText(QStringLiteral(" \t\n "));
    EXPECT_FALSE(m.primaryEnabled());
    m.make();
    EXPECT_TRUE(f.script->calls.isEmpty());

    m.setText(QStringLiteral("clean node modules"));
    EXPECT_EQ(m.primaryText(), QStringLiteral("Make rule"));
    m.make();
    EXPECT_TRUE(m.working());
    EXPECT_EQ(m.primaryText(), QStringLiteral("Thinking\u2026"));
    EXPECT_FALSE(m.primaryEnabled());
    m.make();  // one request at a time
    ASSERT_EQ(f.script->calls.size(), 1);
    f.script->answer(0, parsedJson(true, "clean", QStringLiteral("~/Projects/*/node_modules"), -4));
    // The answer reaches the model through the event loop, so its result can be read only after
    // working() has turned false.
    ASSERT_TRUE(waitUntil([&] { return !m.working(); }));
    ASSERT_TRUE(m.canSave());
    EXPECT_EQ(m.primaryText(), QStringLiteral("Save rule"));
    EXPECT_EQ(AddRuleModel::appliesTo(*m.parsed()), QStringLiteral("Applies to: ~/Projects/*/node_modules"));
    // The star stands for "app", and the match is the node_modules folder itself with its 1500
    // bytes. It counts as one item, not as the files inside it.
    EXPECT_EQ(AddRuleModel::matchesLine(*m.parsed(), f.state->root()),
              QStringLiteral("Matches 1 item (") + Fmt::bytes(1500) +
                  QStringLiteral(") in this scan. They'll be ticked in Clean Up."));
    // Without a scan there is nothing to count against, so the line is absent instead of claiming
    // zero matches.
    EXPECT_FALSE(AddRuleModel::matchesLine(*m.parsed(), nullptr));
    EXPECT_EQ(m.rule()->olderThanDays, 0);  // a negative age is saved as 0

    // An edit, or an example, clears the preview.
    m.setText(QStringLiteral("clean node modules please"));
    EXPECT_FALSE(m.parsed());
    EXPECT_EQ(m.primaryText(), QStringLiteral("Make rule"));
    m.make();
    f.script->answer(1, parsedJson(true, "clean", QStringLiteral("~/Downloads"), 30));
    ASSERT_TRUE(waitUntil([&] { return !m.working(); }));
    // The reply was understood and the rule is still refused: cleaning the whole of ~/Downloads is
    // too broad, age limit or not. The reading itself is kept, so the sheet can show what it
    // applied to.
    EXPECT_EQ(m.problem(), QStringLiteral("That would cover too much. Please name a more specific folder."));
    EXPECT_FALSE(m.canSave());
    EXPECT_EQ(AddRuleModel::appliesTo(*m.parsed()), QStringLiteral("Applies to: ~/Downloads (older than 30 days)"));
    // Choosing an example fills in the text and drops the old reading but sends nothing, so the
    // next request is number 2.
    m.pickExample(AddRuleModel::examples().first());
    EXPECT_FALSE(m.parsed());
    EXPECT_EQ(m.text(), AddRuleModel::examples().first());

    // The same place as a keep rule may be saved; a failure keeps the reading.
    m.make();
    f.script->answer(2, parsedJson(true, "keep", QStringLiteral("~/Downloads"), 0));
    ASSERT_TRUE(waitUntil([&] { return !m.working(); }));
    EXPECT_TRUE(m.canSave());
    EXPECT_FALSE(AddRuleModel::matchesLine(*m.parsed(), f.state->root()));
    m.make();
    // The same sentence is sent once more and fails. The error is set beside the reading from
    // request 2, which is still there to be saved.
    f.script->fail(3, AIError::http(500, QStringLiteral("Try later.")));
    ASSERT_TRUE(waitUntil([&] { return !m.working(); }));
    EXPECT_TRUE(m.error());
    EXPECT_TRUE(m.canSave());
}

// "Always clean iso files": what the sheet promises for the matches is what
// the Clean Up list then shows, also for an item the built-in rules had
// already listed under "Your call"; one the AI said to keep is named as such.
TEST(AddRuleModel, TheTickItPromisesIsGiven)
{
    PanelFixture f;
    // Three files, three starting points: one already suggested as Caution, one without a
    // suggestion, and one the AI marked Keep. Together they are 60 + 1 + 2 = 63 million bytes.
    FileNode* listed = f.b.file("Downloads/disc.iso", 60'000'000);
    FileNode* fresh = f.b.file("Downloads/other.iso", 1'000'000);
    FileNode* keep = f.b.file("Downloads/installer.iso", 2'000'000);
    f.start();
    f.state->advisor().setSuggestions(
        {viewSuggestion(listed, f.b.tree, Verdict::Caution, "Disc image"),
         viewSuggestion(keep, f.b.tree, Verdict::Keep, "Installer", CleanAction::None)});
    AddRuleModel m([&f](const QString& s) { return f.state->advisor().parseRule(s); });
    m.setText(QStringLiteral("Always clean iso files in Downloads"));
    m.make();
    ASSERT_EQ(f.script->calls.size(), 1);
    f.script->answer(0, parsedJson(true, "clean", QStringLiteral("~/Downloads/*.iso"), 0));
    ASSERT_TRUE(waitUntil([&] { return !m.working(); }));
    ASSERT_TRUE(m.canSave());
    // The advisor's suggestions are passed along so that the line can find matches marked Keep.
    // Those still count in the number and the size, 3 items and 63 million bytes, and are then
    // named as the exception.
    EXPECT_EQ(AddRuleModel::matchesLine(*m.parsed(), f.state->root(), f.state->advisor().flagged()),
              QStringLiteral("Matches 3 items (") + Fmt::bytes(63'000'000)
                  + QStringLiteral(") in this scan. They'll be ticked in Clean Up, except 1 marked to keep."));

    // The rule takes effect within this call; the checks below read the state without spinning
    // events.
    f.state->advisor().addRule(*m.rule());
    // Looks the suggestion up by node each time instead of remembering its id, as adding a rule
    // may replace the list. A node without a suggestion counts as not ticked.
    const auto tickedNode = [&](FileNode* node) {
        const std::optional<Suggestion> s = f.state->advisor().suggestion(node);
        return s && f.state->advisor().selected().contains(s->id);
    };
    EXPECT_TRUE(tickedNode(listed));  // was "Your call", unticked
    EXPECT_EQ(f.state->advisor().suggestion(listed)->verdict, Verdict::Caution);  // its words stay
    EXPECT_TRUE(tickedNode(fresh));
    // A clean rule does not override a Keep verdict, which is just what the exception in the line
    // announced.
    EXPECT_FALSE(tickedNode(keep));

    // With nothing marked to keep, the whole promise.
    EXPECT_EQ(AddRuleModel::matchesLine(*m.parsed(), f.state->root()),
              QStringLiteral("Matches 3 items (") + Fmt::bytes(63'000'000)
                  + QStringLiteral(") in this scan. They'll be ticked in Clean Up."));
}

// The tab is built before there are rules and stays open throughout, so each check also proves
// that it follows the state by itself.
TEST(RulesSettingsView, FollowsTheRulesWhereverTheyChange)
{
    PanelFixture f;
    f.start();
    RulesSettings tab(*f.state);
    EXPECT_TRUE(tab.showsEmptyState());
    EXPECT_TRUE(tab.shownTexts().contains(QStringLiteral("No rules yet")));
    EXPECT_TRUE(tab.deleteButtons().isEmpty());

    // A keep rule made from an absolute path whose file name contains stars. The tab has to show
    // them as they are in the name, with the home folder shortened to "~".
    const UserRule star = UserRule::keep(Fmt::home() + QStringLiteral("/Shots/*best*.png"), QStringLiteral("Keep it"));
    f.state->advisor().addRule(star);  // added elsewhere: shown without reopening
    f.state->advisor().addRule(UserRule{QUuid::createUuid(), UserRule::Kind::Clean, QStringLiteral("~/Movies/*.mov"), 30,
                                        QStringLiteral("Old clips")});
    EXPECT_FALSE(tab.showsEmptyState());
    const QStringList texts = tab.shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("~/Shots/*best*.png"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("~/Movies/*.mov \u00B7 older than 30 days")));
    // An age of zero means no limit, so the line is the bare pattern without the "older than"
    // part.
    EXPECT_EQ(rulePatternLine(UserRule{QUuid(), UserRule::Kind::Clean, QStringLiteral("~/x"), 0, QString()}),
              QStringLiteral("~/x"));
    ASSERT_EQ(tab.deleteButtons().size(), 2);
    // The buttons are fetched again after each click because the list changes with the rules: two
    // before the first click, one after it.
    tab.deleteButtons().first()->click();
    ASSERT_EQ(tab.deleteButtons().size(), 1);
    tab.deleteButtons().first()->click();
    EXPECT_TRUE(f.state->advisor().userRules().empty());
    EXPECT_TRUE(tab.showsEmptyState());
}

namespace {
// Records what the administrator is asked to move, and moves nothing.
class RecordingElevation : public Elevation {
public:
    // Shared, so the test can go on reading the list through its own pointer to the recorder.
    std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();
    TrashOutcome trash(const QList<Item>& items) override
    {
        // Each item is reported back as failed, which is true, as nothing was moved. The cleaner
        // then does not take the fixture's paths for cleaned.
        TrashOutcome out;
        for (const Item& item : items) {
            *asked << QString::fromUtf8(item.path);
            out.failed << item.path;
        }
        return out;
    }
    QStringList deleteFromTrash(const QList<Item>&) override { return {}; }
    void log(const QStringList&) override {}
};

// The installed elevation is global to the process. Removing it in the destructor also covers an
// early return from a failed ASSERT, so later tests do not meet the recorder. It puts back nothing
// rather than the previous one, so guards must not be nested.
struct ElevationGuard {
    explicit ElevationGuard(std::shared_ptr<Elevation> e) { Elevation::install(std::move(e)); }
    ~ElevationGuard() { Elevation::install(nullptr); }
};
}  // namespace

// The administrator button is offered only where the administrator move is
// allowed (a locked item outside the home folder), never for an item the
// cleaner refuses to everyone or for a synthetic entry, and it asks for
// exactly that item.
TEST(SuggestionRowView, AdministratorButtonOnlyWhereThePasswordMoveIsAllowed)
{
    StateFakes fakes;
    StateServices services = fakeServices(fakes);
    // Replaces the fake service's answer with the suggestion's own calculation, as this test is
    // about which paths the real rules lock.
    services.effectiveAction = [](const Suggestion& sg) { return sg.effectiveAction(); };  // the cleaner's rules
    AppState state(services);
    // Rooted at "/" and not at home, because the cases need paths on both sides of the home
    // folder.
    TreeBuilder b{QStringLiteral("/")};
    FileNode* outside = b.file(QStringLiteral("data/korvane-fixture/old-build.tar"), 5000);
    FileNode* system = b.file(QStringLiteral("srv/korvane-fixture/site.tar"), 6000);
    // The tree's paths are relative to its root, so the leading slash of the home path is cut off:
    // "/home/ann" becomes "home/ann".
    FileNode* secret = b.file(Fmt::home().mid(1) + QStringLiteral("/.ssh/id_old"), 400);
    FileNode* space = b.file(Fmt::home().mid(1) + QStringLiteral("/Purgeable space"), 9000);
    space->setIsSynthetic(true);
    FileNode* fine = b.file(Fmt::home().mid(1) + QStringLiteral("/Downloads/setup.iso"), 7000);
    b.finish();
    state.setTree(b.tree, b.root);
    auto elevation = std::make_shared<RecordingElevation>();
    // In place before the panel builds its rows, so an administrator move started from a row ends
    // up in the recorder.
    ElevationGuard installed(elevation);

    // Being outside the home folder is not enough for the button: the first two rows are both
    // outside and both locked, yet only the one under /data gets it. The last row is the
    // counterpart with no lock, where the tick is offered instead.
    struct Case {
        FileNode* node;
        bool lockNote;
        bool admin;
    } cases[] = {
        {outside, true, true},
        {system, true, false},
        {secret, true, false},
        {space, true, false},
        {fine, false, false},
    };
    QList<Suggestion> list;
    // All are created with CleanAction::None, so the differences come from the effective action
    // and not from the suggestion. The file in Downloads still ends up with a tick.
    for (const Case& c : cases)
        list.append(viewSuggestion(c.node, b.tree, Verdict::Safe, c.node->name(), CleanAction::None));
    state.advisor().setSuggestions(list);
    CleanupPanel panel(state);
    panel.resize(420, 700);
    panel.show();
    spinEvents(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node->path().toStdString());
        const int row = rowTitled(panel, c.node->name());
        ASSERT_GE(row, 0);
        const CleanupEntry& e = panel.listModel()->entry(row);
        EXPECT_EQ(!e.lockNote.isEmpty(), c.lockNote);
        EXPECT_EQ(e.admin, c.admin);
        EXPECT_EQ(panel.partRect(row, Hit::Admin).isValid(), c.admin);
        // Lock note and tick exclude each other: a row either explains why it cannot be cleaned or
        // can be ticked.
        EXPECT_EQ(panel.partRect(row, Hit::Tick).isValid(), !c.lockNote);
        if (c.lockNote) {
            EXPECT_TRUE(panel.listModel()->texts().contains(e.lockNote));
        }
    }

    const int row = rowTitled(panel, outside->name());
    ASSERT_TRUE(panel.clickPart(row, Hit::Admin));
    // Waits for the run to end as well as for the request to arrive, so the cleaning is over
    // before the state and the guard are destroyed.
    ASSERT_TRUE(waitUntil([&] { return !elevation->asked->isEmpty() && !state.trash().cleaning(); }));
    EXPECT_EQ(*elevation->asked, QStringList{outside->path()});
}

// Hover both ways: the pointer on a row lights the node in the chart, and
// leaving clears it unless the chart moved on; the chart's hover lights the
// row (its tint painted behind it).
TEST(SuggestionRowView, HoverFollowsThePointerBothWays)
{
    PanelFixture f;
    // Only a gets a suggestion. The second file has no row, so hovering it in the chart must leave
    // the list without a tint.
    FileNode* a = f.b.file("Caches/a", 3000);
    FileNode* other = f.b.file("Caches/b", 2000);
    f.start();
    f.state->advisor().setSuggestions({viewSuggestion(a, f.b.tree, Verdict::Safe, "a")});
    CleanupPanel panel(*f.state);
    panel.resize(420, 600);
    panel.show();
    spinEvents(20);
    const int row = rowTitled(panel, QStringLiteral("a"));
    ASSERT_GE(row, 0);
    QWidget* viewport = panel.list()->viewport();
    const QRect rowRect = panel.partRect(row, Hit::Row);
    const QPoint inside = rowRect.center();
    // Compares a pixel just inside the row's right edge with one just outside it at the same
    // height. The two match while the row is plain, so no theme colour has to be written into the
    // test.
    auto tinted = [&] {
        const QImage img = viewport->grab().toImage();
        return img.pixelColor(rowRect.right() - 3, inside.y()) != img.pixelColor(rowRect.right() + 6, inside.y());
    };
    EXPECT_FALSE(tinted());

    // The events are made by hand and sent directly to the viewport, so the test does not depend
    // on where the real pointer is. sendEvent returns after they are handled, so the state can be
    // checked on the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(inside), viewport->mapToGlobal(QPointF(inside)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &move);
    EXPECT_EQ(f.state->hovered(), a);
    EXPECT_TRUE(tinted());
    QApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(f.state->hovered(), nullptr);
    EXPECT_FALSE(tinted());

    // The chart hovers the node: the row lights up; another node: it doesn't.
    f.state->hovered.set(a);
    EXPECT_TRUE(tinted());
    f.state->hovered.set(other);
    EXPECT_FALSE(tinted());

    // Leaving after the chart moved on leaves the chart's hover alone.
    QApplication::sendEvent(viewport, &move);
    // The chart takes the hover over while the pointer is still on the row. The row may clear the
    // hover on leaving only if it is still its own node.
    f.state->hovered.set(other);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(f.state->hovered(), other);
}

// A click of the pointer on a row's tick flips it, the tooltip of "Always
// keep" is its help text, and Space on the current row flips it back.
TEST(SuggestionRowView, ClicksAndTooltipsGoThroughTheRowsLayout)
{
    PanelFixture f;
    FileNode* a = f.b.file("Caches/a", 3000);
    f.start();
    f.state->advisor().setSuggestions({viewSuggestion(a, f.b.tree, Verdict::Safe, "a")});
    CleanupPanel panel(*f.state);
    panel.resize(420, 600);
    panel.show();
    spinEvents(20);
    const int row = rowTitled(panel, QStringLiteral("a"));
    // The click point comes from the same layout that paints the row, so the test follows the tick
    // if the row's design moves it.
    const QPoint tick = panel.partRect(row, Hit::Tick).center();
    QWidget* viewport = panel.list()->viewport();
    // The starting tick is read and not assumed, so the test checks that a click flips it,
    // whichever way round it began.
    const bool tickedBefore = f.state->advisor().selected().contains(f.state->advisor().suggestions().first().id);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, tick);
    EXPECT_EQ(f.state->advisor().selected().size(), tickedBefore ? 0 : 1);
    const QRect rowRect = panel.list()->visualRect(panel.listModel()->index(row));
    EXPECT_TRUE(panel.rowDelegate()->toolTipAt(rowRect, row, panel.partRect(row, Hit::Keep).center())
                    .startsWith(QStringLiteral("Korvane will never suggest or check it again.")));
    // Space on the current row ticks it back.
    panel.list()->setCurrentIndex(panel.listModel()->index(row));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(panel.list(), &space);
    EXPECT_EQ(f.state->advisor().selected().size(), tickedBefore ? 1 : 0);
}
