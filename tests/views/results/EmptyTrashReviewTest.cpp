/*
 * Checks the rules that order Trash items, decide which start ticked and word the texts around
 * deleting them, without building a widget. A fixture fills a review with items and check results;
 * the tests change those inputs, the person's choices or the test for shrunk originals, then read
 * the answers back. Check results and choices are both looked up by an item's path, so names must
 * differ within one fixture. A recorded choice wins over the default tick that a check result
 * gives.
 */
#include "ResultsTestSupport.h"
#include "model/scan/Fmt.h"
#include "views/results/EmptyTrashReviewRules.h"
#include "views/style/Theme.h"

#include <QFontMetrics>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

struct TrashFixture {
    TreeHandle tree = ScanTree::create();
    TrashReview review;

    // Items are appended in call order, which stands for Trash order. The returned copy is there
    // so that tests can tick it or look up its path later.
    TrashItem add(const QString& name, int64_t size, int minutesAgo, Risk risk = Risk::Ok, const QString& note = {})
    {
        TrashItem item;
        item.url = QUrl::fromLocalFile(QStringLiteral("/trash/files/") + name);
        item.node = tree->makeNode(name, size, false, 0);
        // A larger minutesAgo means an older item. The clock is read anew on every call, so two
        // items given the same minutes can still differ by a few milliseconds.
        item.added = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        item.tree = tree;
        review.items.append(item);
        // Ok leaves no entry in checks at all, so such an item looks the same as one that was
        // never checked.
        if (risk != Risk::Ok)
            review.checks.insert(item.path(), {risk, note});
        return item;
    }
};

QStringList names(const QList<TrashItem>& items)
{
    QStringList out;
    for (const TrashItem& i : items)
        out << i.node->name();
    return out;
}

}  // namespace

TEST(TrashReview, OrderAndDefaultTicks)
{
    TrashFixture f;
    f.add("old.txt", 10, 60);
    f.add("new.txt", 20, 1);
    const TrashItem warn = f.add("thesis.docx", 30, 30, Risk::Warn, "Looks like your own work");
    const TrashItem danger = f.add("wallet.key", 40, 90, Risk::Danger, "A key file");
    // Risk comes before age: wallet.key is the oldest at 90 minutes and still leads, while new.txt
    // at 1 minute only beats old.txt at 60 within the unflagged group.
    EXPECT_EQ(names(f.review.listed()),
              (QStringList{"wallet.key", "thesis.docx", "new.txt", "old.txt"}));
    // Flagged items, warn and danger alike, start unticked; unchecked ones ticked.
    EXPECT_EQ(names(f.review.ticked()), (QStringList{"new.txt", "old.txt"}));
    // The label counts ticked items only: 10 + 20 = 30 bytes, leaving out the flagged 30 and 40.
    EXPECT_EQ(f.review.deleteLabel(false), QStringLiteral("Delete 2 for good · ") + Fmt::bytes(30) + "…");
    EXPECT_EQ(f.review.subtitle(false, false),
              "2 items look worth a second look. They're on top and unticked; tick them if you're sure.");

    // Warn ticks directly; danger needs the typed name and changes nothing.
    EXPECT_TRUE(f.review.tick(warn, true));
    EXPECT_TRUE(f.review.isTicked(warn));
    // A false return is how tick says that the name has to be typed first; the choice must stay as
    // it was.
    EXPECT_FALSE(f.review.tick(danger, true));
    EXPECT_FALSE(f.review.isTicked(danger));
    // The name prompt's "Tick It" sets the choice; unticking needs no prompt.
    f.review.choice.insert(danger.path(), true);
    EXPECT_TRUE(f.review.isTicked(danger));
    EXPECT_TRUE(f.review.tick(danger, false));
    EXPECT_FALSE(f.review.isTicked(danger));

    // Tick-all never touches danger items.
    f.review.setAllSelectable(true);
    EXPECT_FALSE(f.review.isTicked(danger));
    // Three of the four items are selectable, since the danger item is left out even though it can
    // be ticked one by one.
    EXPECT_EQ(f.review.selectable().size(), 3);
    f.review.choice.insert(danger.path(), true);
    // With the danger choice put in by hand everything is ticked, so the label changes to "all"
    // and the sum is 10 + 20 + 30 + 40 = 100 bytes.
    EXPECT_EQ(f.review.deleteLabel(false), QStringLiteral("Delete all for good · ") + Fmt::bytes(100) + "…");
    EXPECT_EQ(f.review.bulkMessage(), "2 of them were flagged by the check. This can't be undone.");
}

TEST(TrashReview, ChoicesSurviveLaterCheckResults)
{
    TrashFixture f;
    const TrashItem a = f.add("a", 1, 1);
    const TrashItem b = f.add("b", 1, 2);
    const TrashItem c = f.add("c", 1, 3);
    // Both choices are recorded before any check result exists. The one for a matches the default
    // at this point, yet it has to be remembered, or the later flag would untick it.
    f.review.tick(a, true);   // ticked by the person
    f.review.tick(b, false);  // unticked by the person
    // Results arrive: a flagged, b passed, c (untouched) flagged.
    f.review.checks.insert(a.path(), {Risk::Warn, "x"});
    f.review.checks.insert(c.path(), {Risk::Warn, "y"});
    EXPECT_TRUE(f.review.isTicked(a));
    EXPECT_FALSE(f.review.isTicked(b));
    // Without a recorded choice, c falls back to the default of its new result, and a flagged item
    // defaults to unticked.
    EXPECT_FALSE(f.review.isTicked(c));
    // Now a and c are both warnings, and a leads because it is 1 minute old against 3.
    EXPECT_EQ(names(f.review.listed()).first(), QStringLiteral("a"));
}

TEST(TrashReview, TextsForOneItemEmptyAndChecking)
{
    TrashFixture f;
    EXPECT_EQ(f.review.title(), QStringLiteral("The Trash is empty"));
    EXPECT_TRUE(f.review.subtitle(false, false).isEmpty());
    // An empty list can also mean that part of the Trash could not be read, so the second argument
    // brings a text where the plain empty case has none.
    EXPECT_TRUE(f.review.subtitle(false, true).startsWith("Some of the Trash is locked"));
    const TrashItem one = f.add("one.bin", 5, 1, Risk::Warn, "note");
    EXPECT_EQ(f.review.subtitle(true, false), "Checking 1 item for anything you might still want…");
    EXPECT_EQ(f.review.subtitle(false, false),
              "1 item looks worth a second look. It's on top and unticked; tick it if you're sure.");
    // The only item is flagged and therefore unticked, so the button asks for a tick instead of
    // naming a count of zero.
    EXPECT_EQ(f.review.deleteLabel(false), QStringLiteral("Tick what to delete"));
    EXPECT_EQ(f.review.deleteLabel(true), QStringLiteral("Checking…"));
    EXPECT_FALSE(f.review.deleteEnabled(false, false, false));
    f.review.tick(one, true);
    EXPECT_TRUE(f.review.deleteEnabled(false, false, false));
    // Each flag alone must block deleting although an item is ticked. Only the first entry spells
    // out std::tuple; the list takes its element type from it and the braced ones convert.
    for (auto [checking, cleaning, unreadable] : {std::tuple{true, false, false}, {false, true, false}, {false, false, true}})
        EXPECT_FALSE(f.review.deleteEnabled(checking, cleaning, unreadable));
    EXPECT_EQ(f.review.bulkTitle(), "Delete 1 item (" + Fmt::bytes(5) + ") for good?");
    EXPECT_EQ(f.review.singleTitle(one), "Delete “one.bin” for good?");
}

TEST(TrashReview, ShrunkOriginalsAreSafeAndWorded)
{
    TrashFixture f;
    const TrashItem orig = f.add("clip.mov", 50, 1, Risk::Danger, "ignored for originals");
    // The danger result stays in checks, so the next lines show that being a shrunk original
    // outranks it: the item is not flagged and starts ticked.
    f.review.isShrunkOriginal = [&](const TrashItem& i) { return i.path() == orig.path(); };
    EXPECT_FALSE(f.review.isFlagged(orig));
    EXPECT_TRUE(f.review.isTicked(orig));
    EXPECT_TRUE(f.review.shrunkNote().startsWith("1 item is the original of a file you shrunk."));
    EXPECT_TRUE(f.review.bulkMessage().startsWith("These are originals of files you shrunk."));
    EXPECT_TRUE(f.review.bulkMessage().endsWith("This can't be undone."));
    f.add("other", 1, 2);
    // The second item is unchecked and so ticked by default. The selection is now mixed, one
    // original out of two, and the wording moves from "These are originals" to a count.
    EXPECT_EQ(f.review.bulkMessage(),
              "1 is the original of a file you shrunk; the smaller version stays in place. This can't be undone.");
    EXPECT_TRUE(f.review.singleMessage(orig).startsWith("This is the original of a file you shrunk."));
}

// A row's origin line gives way in its folder, never in its words.
TEST(TrashReview, TheOriginLineElidesTheFolderAndKeepsTheWords)
{
    const QFontMetrics fm(Theme::font(TextStyle::caption));
    const QString folder = QStringLiteral("~/Projects/clients/northwind/2025/deliverables/final/exports");
    const QString since = QStringLiteral("Mar 7, 2026 at 12:00");
    const QString whole = TrashReview::fromLine(folder, false, since, fm, 10000);
    EXPECT_EQ(whole, "From " + folder + " · in the Trash since " + since);
    // Both forms must fit the same 480 pixels. The longer words of an unknown origin therefore
    // leave less room for the folder.
    for (const bool unknown : {false, true}) {
        const QString line = TrashReview::fromLine(folder, unknown, since, fm, 480);
        EXPECT_LE(fm.horizontalAdvance(line), 480) << line.toStdString();
        EXPECT_TRUE(line.startsWith(QStringLiteral("From ~/"))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral(" · in the Trash since ") + since)) << line.toStdString();
        EXPECT_TRUE(line.contains(QChar(0x2026)));
        EXPECT_EQ(line.contains(QStringLiteral(" (unknown, goes to Desktop)")), unknown);
    }
    // Too narrow for the folder beside the words: the folder fills a line of
    // its own and the words follow whole.
    const QString tight = TrashReview::fromLine(folder, true, since, fm, 260);
    const QString tail = QStringLiteral(" (unknown, goes to Desktop) \u00B7 in the Trash since ") + since;
    ASSERT_TRUE(tight.endsWith(tail)) << tight.toStdString();
    // Cutting the fixed words off the end leaves just the "From" part, which can then be measured
    // by itself.
    const QString first = tight.chopped(tail.size());
    EXPECT_TRUE(first.startsWith(QStringLiteral("From ~/"))) << first.toStdString();
    EXPECT_LE(fm.horizontalAdvance(first), 260);
    // The lower bound catches a folder shortened far more than needed, which the 260 limit alone
    // would let through.
    EXPECT_GT(fm.horizontalAdvance(first), 200);
}

TEST(TrashReview, NameMatching)
{
    const QString name = QStringLiteral("Caf\u00e9 Notes");
    struct Case {
        QString typed;
        bool ok;
    } table[] = {
        {name, true},
        {" \t" + name + "\t ", true},
        {QStringLiteral("Cafe\u0301 Notes"), true},  // decomposed é is the same name
        {QStringLiteral("caf\u00e9 notes"), false},
        {QStringLiteral("Caf\u00e9 Note"), false},
        {QString(), false},
        {"\n" + name, false},
    };
    // Spaces and tabs around the typed name are dropped, but a line break is not. A difference in
    // case, a missing last letter or an empty entry fails.
    for (const Case& c : table)
        EXPECT_EQ(TrashReview::nameMatches(c.typed, name), c.ok) << c.typed.toStdString();
}

// The order worked out once per input change is the order of comparing
// each pair's risk afresh: highest risk first, newest first, ties kept in
// Trash order; shrunk originals count as unchecked. It follows each change
// of the checks, the items and the shrunk-original test.
TEST(TrashReview, OrderMatchesComparingRisksAfresh)
{
    TrashFixture f;
    QSet<QString> shrunk;
    for (int i = 0; i < 200; ++i) {
        // Multiples of 7 win over multiples of 3, so item 21 is Danger and not Warn.
        const Risk risk = i % 7 == 0 ? Risk::Danger : i % 3 == 0 ? Risk::Warn : Risk::Ok;
        // 37 and 50 share no factor, so the ages run through all 50 values and repeat; each age
        // occurs four times among the 200 items.
        const TrashItem t = f.add(QStringLiteral("item%1").arg(i), i, (i * 37) % 50, risk, "note");
        // Some of these carry a flag as well: 77 is Danger and 33 is Warn, and both must sort as
        // unchecked once the shrunk test is in place.
        if (i % 11 == 0)
            shrunk.insert(t.path());
    }
    auto expected = [&] {
        QList<TrashItem> out = f.review.items;
        auto riskOf = [&](const TrashItem& t) {
            if (f.review.isShrunkOriginal(t))
                return 0;
            const auto it = f.review.checks.constFind(t.path());
            return it == f.review.checks.constEnd() ? 0 : it->first == Risk::Danger ? 2 : it->first == Risk::Warn ? 1 : 0;
        };
        // A stable sort keeps items with equal risk and equal time in the order they have in the
        // list.
        std::stable_sort(out.begin(), out.end(), [&](const TrashItem& a, const TrashItem& b) {
            return riskOf(a) != riskOf(b) ? riskOf(a) > riskOf(b) : a.added > b.added;
        });
        return names(out);
    };
    // Asking for the order before changing anything matters: an order worked out here and wrongly
    // kept would show up in the comparisons below.
    EXPECT_EQ(names(f.review.listed()), expected());
    f.review.isShrunkOriginal = [&](const TrashItem& t) { return shrunk.contains(t.path()); };
    EXPECT_EQ(names(f.review.listed()), expected());
    // Item 7 was Danger and drops to unchecked, while item 8 had no result and rises to Danger, so
    // the order must follow a removal as well as an insertion.
    f.review.checks.remove(f.review.items[7].path());
    f.review.checks.insert(f.review.items[8].path(), {Risk::Danger, "key"});
    EXPECT_EQ(names(f.review.listed()), expected());
    f.add("newest", 1, 0, Risk::Warn);
    EXPECT_EQ(names(f.review.listed()), expected());
    EXPECT_EQ(f.review.flaggedCount(), int(std::count_if(f.review.items.begin(), f.review.items.end(),
                                                          [&](const TrashItem& t) { return f.review.isFlagged(t); })));
}
