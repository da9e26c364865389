// The lazy row list: rows made only as far as the view needs, kept across
// changes of the list (moved, dropped, brought up to date only where their
// content changed), and made as the list is scrolled toward them.
#include "../../model/state/StateTestSupport.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/LazyRows.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// A scroll area whose column holds a title, the rows and a stretch; each
// row is a label showing its entry's text.
struct LazyList {
    QScrollArea scroll;
    QWidget* inner = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(inner);
    QList<QString> texts;  // the entries' contents, by index
    std::unique_ptr<LazyRows> rows;

    LazyList()
    {
        column->setSpacing(0);
        column->addWidget(new QLabel(QStringLiteral("Title"), inner));
        column->addStretch(1);
        scroll.setWidgetResizable(true);
        scroll.setWidget(inner);
        LazyRows::Hooks hooks;
        hooks.make = [this](int i) -> QWidget* {
            auto* l = new QLabel(texts.at(i), inner);
            l->setFixedHeight(40);
            return l;
        };
        hooks.stamp = [this](int i) { return qHash(texts.at(i)); };
        hooks.update = [this](QWidget* row, int i) { static_cast<QLabel*>(row)->setText(texts.at(i)); };
        rows = std::make_unique<LazyRows>(column, 1, std::move(hooks));
    }
    // Entries "k<n>" showing "text of k<n>" unless given.
    void set(const QList<int>& keys, int want, const QHash<int, QString>& changed = {})
    {
        QList<QString> names;
        texts.clear();
        for (int k : keys) {
            names.append(QStringLiteral("k%1").arg(k));
            texts.append(changed.value(k, QStringLiteral("text of k%1").arg(k)));
        }
        rows->setKeys(names, want);
    }
    QString shown(int i) const { return static_cast<QLabel*>(rows->rowAt(i))->text(); }
    // The rows in the column's order, between the title and the stretch.
    QStringList inLayout() const
    {
        QStringList out;
        for (int i = 1; i < column->count() - 1; ++i)
            out.append(static_cast<QLabel*>(column->itemAt(i)->widget())->text());
        return out;
    }
};

QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i < to; ++i)
        out.append(i);
    return out;
}

}  // namespace

TEST(LazyRows, ChangesTouchOnlyTheRowsThatChanged)
{
    LazyList l;
    l.set(range(0, 100), 10);
    EXPECT_EQ(l.rows->count(), 100);
    EXPECT_EQ(l.rows->made(), 10);
    EXPECT_EQ(l.rows->constructions(), 10);
    QList<QPointer<QWidget>> before;
    for (QWidget* w : l.rows->rows())
        before.append(w);

    // Two entries leave (one made, one not), one changes its content, the
    // rest stay: the rows that stay are the same widgets, one row is brought
    // up to date, one is made as the list moves up into its place.
    QList<int> keys = range(0, 100);
    keys.removeAll(3);
    keys.removeAll(50);
    l.set(keys, 10, {{5, QStringLiteral("renamed")}});
    EXPECT_EQ(l.rows->made(), 10);
    EXPECT_EQ(l.rows->updates(), 1);
    EXPECT_EQ(l.rows->constructions(), 11);
    EXPECT_TRUE(before[3].isNull() || !before[3]->parent());  // dropped
    for (int i : {0, 1, 2, 4, 5, 6, 7, 8, 9})
        EXPECT_EQ(l.rows->rowAt(i < 3 ? i : i - 1), before[i].data()) << i;
    EXPECT_EQ(l.shown(4), QStringLiteral("renamed"));
    EXPECT_EQ(l.inLayout(), (QStringList{"text of k0", "text of k1", "text of k2", "text of k4", "renamed", "text of k6",
                                         "text of k7", "text of k8", "text of k9", "text of k10"}));

    // An entry arrives at the top and the order turns: rows move, none is remade.
    keys = {999, 9, 8, 7};
    const int made = l.rows->constructions();
    l.set(keys, 4);
    EXPECT_EQ(l.rows->constructions(), made + 1);
    EXPECT_EQ(l.inLayout(), (QStringList{"text of k999", "text of k9", "text of k8", "text of k7"}));
    EXPECT_EQ(l.rows->indexOf(QStringLiteral("k8")), 2);

    // Rows below what the view needs now go (the list was scrolled back up).
    QPointer<QWidget> lowest = l.rows->rowAt(3);
    l.set(keys, 2);
    EXPECT_EQ(l.rows->made(), 2);
    EXPECT_TRUE(lowest.isNull() || !lowest->parent());
    EXPECT_EQ(l.inLayout(), (QStringList{"text of k999", "text of k9"}));

    l.rows->grow(100);  // never more than the entries
    EXPECT_EQ(l.rows->made(), 4);
    l.rows->clear();
    EXPECT_EQ(l.rows->made(), 0);
    EXPECT_EQ(l.inLayout(), QStringList());
}

TEST(LazyRows, RowsAreMadeAsTheListScrollsTowardThem)
{
    LazyList l;
    l.scroll.resize(300, 400);
    l.scroll.show();
    l.set(range(0, 500), LazyRows::wanted(&l.scroll, 40));
    LazyRows::follow(&l.scroll, &l.scroll, [&] { l.rows->grow(LazyRows::wanted(&l.scroll, 40)); });
    spinEvents(20);
    const int first = l.rows->made();
    EXPECT_GE(first * 40, l.scroll.viewport()->height());  // what shows is made
    EXPECT_LT(first, 60);
    QScrollBar* bar = l.scroll.verticalScrollBar();
    bar->setValue(bar->maximum());
    spinEvents(20);
    EXPECT_GT(l.rows->made(), first);
    EXPECT_LT(l.rows->made(), 500);
}

// Requests gather into one refresh with every part asked for; while busy
// the refresh waits for its interval.
// The wait while busy counts from the last refresh: the first change of a
// run long after the last refresh (the run's start) is shown at once, the
// ones right after it wait their turn.
TEST(CoalescedRefresh, TheFirstChangeOfARunIsShownAtOnce)
{
    QObject owner;
    QList<int> calls;
    bool busy = false;
    CoalescedRefresh r(&owner, [&](int parts) { calls.append(parts); }, [&] { return busy; }, 1000);
    r.request(1);
    spinEvents(10);
    ASSERT_EQ(calls, QList<int>{1});
    spinEvents(1100);  // quiet for longer than the busy wait
    busy = true;
    r.request(2);
    spinEvents(10);
    EXPECT_EQ(calls, (QList<int>{1, 2}));
    r.request(4);
    spinEvents(50);
    EXPECT_EQ(calls.size(), 2);  // waits for its turn
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls.last(), 4);
}

TEST(CoalescedRefresh, OneRefreshPerTurnAndBatchesWhileBusy)
{
    QObject owner;
    QList<int> calls;
    bool busy = false;
    CoalescedRefresh r(&owner, [&](int parts) { calls.append(parts); }, [&] { return busy; }, 2000);
    r.request(1);
    r.request(4);
    EXPECT_TRUE(calls.isEmpty());
    spinEvents(10);
    EXPECT_EQ(calls, QList<int>{5});
    busy = true;
    for (int i = 0; i < 20; ++i) {
        r.request(2);
        spinEvents(1);
    }
    EXPECT_EQ(calls.size(), 1);  // still gathering
    ASSERT_TRUE(waitUntil([&] { return calls.size() >= 2; }));
    EXPECT_EQ(calls.last(), 2);
    r.request(1);
    r.cancel();
    spinEvents(50);
    EXPECT_FALSE(r.pending());
    EXPECT_EQ(calls.size(), 2);
}
