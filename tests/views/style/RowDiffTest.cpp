// The long lists' models keep their rows by key across a new list
// (RowDiff::follow), and tell a click on a row from a drag (RowClick).
#include "views/style/RowDiff.h"
#include "views/style/RowParts.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

struct Item {
    QChar id;
    bool operator==(const Item&) const = default;
};

QList<Item> itemsOf(const QString& ids)
{
    QList<Item> out;
    for (const QChar c : ids)
        out.append(Item{c});
    return out;
}

struct FollowCase {
    const char* name;
    QString before, after;
    bool sameOrder;
    QString rowsAfter;  // the rows once followed (those that stayed, when starting again)
    QStringList changes;  // "-first..last" removals, "+i" insertions, in order
};

class RowDiffFollow : public ::testing::TestWithParam<FollowCase> {};

TEST_P(RowDiffFollow, RemovesRunsFromTheBottomAndInsertsAFewInPlace)
{
    const FollowCase& c = GetParam();
    QList<Item> rows = itemsOf(c.before);
    const QList<Item> next = itemsOf(c.after);
    QStringList changes;
    const bool same = RowDiff::follow(
        rows, next, 3,
        [&](int first, int last) {
            changes.append(QStringLiteral("-%1..%2").arg(first).arg(last));
            rows.remove(first, last - first + 1);
        },
        [&](int i) {
            changes.append(QStringLiteral("+%1").arg(i));
            rows.insert(i, next.at(i));
        });
    EXPECT_EQ(same, c.sameOrder);
    QString ids;
    for (const Item& i : rows)
        ids.append(i.id);
    EXPECT_EQ(ids, c.rowsAfter);
    EXPECT_EQ(changes, c.changes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowDiffFollow,
    ::testing::Values(
        FollowCase{"Same", "abcd", "abcd", true, "abcd", {}},
        // Two runs gone: the lower one first, so the upper keeps its numbers.
        FollowCase{"RunsGone", "abcdefg", "adg", true, "adg", {"-4..5", "-1..2"}},
        FollowCase{"AllGone", "abc", "", true, "", {"-0..2"}},
        FollowCase{"ThreeAddedInPlace", "bd", "abcde", true, "abcde", {"+0", "+2", "+4"}},
        FollowCase{"GoneAndAdded", "abcd", "axd", true, "axd", {"-1..2", "+1"}},
        FollowCase{"TooManyAdded", "a", "abcde", false, "a", {}},
        FollowCase{"FromEmpty", "", "abc", true, "abc", {"+0", "+1", "+2"}},
        // Another order: what left is taken out, the rest is left to a reset.
        FollowCase{"Reordered", "abcd", "dcb", false, "bcd", {"-0..0"}}),
    [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

struct ClickCase {
    const char* name;
    int drags;  // the release this many drag distances from the press
    int more;   // and this many pixels more
    Qt::MouseButton button;
    bool click;
};

class RowClickCases : public ::testing::TestWithParam<ClickCase> {};

TEST_P(RowClickCases, AClickIsALeftPressAndReleaseCloseTogether)
{
    const ClickCase& c = GetParam();
    const QPoint from(10, 10);
    const QPoint to = from + QPoint(c.drags * QApplication::startDragDistance() + c.more, 0);
    RowClick click;
    const QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(from), c.button, c.button, Qt::NoModifier);
    EXPECT_FALSE(click.take(&press));
    const QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), QPointF(to), c.button, Qt::NoButton,
                              Qt::NoModifier);
    const auto at = click.take(&release);
    EXPECT_EQ(at.has_value(), c.click);
    if (at) {
        EXPECT_EQ(*at, to);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RowClickCases,
                         ::testing::Values(ClickCase{"SamePlace", 0, 0, Qt::LeftButton, true},
                                           ClickCase{"JustShortOfADrag", 1, -1, Qt::LeftButton, true},
                                           ClickCase{"ADrag", 1, 0, Qt::LeftButton, false},
                                           ClickCase{"RightButton", 0, 0, Qt::RightButton, false}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST(RowClick, AMoveIsNoClick)
{
    RowClick click;
    const QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(click.take(&move));
}

}  // namespace
