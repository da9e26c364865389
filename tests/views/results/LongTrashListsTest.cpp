// The Trash review and the History window with thousands of rows: each list
// shows its whole length from its first paint, a drag of the scroll bar to
// the end lands there (the range never grows under the thumb), and the
// History window at the window's smallest size scrolls in one place only.
#include "ResultsTestSupport.h"
#include "model/trash/TrashState.h"
#include "views/results/EmptyTrashReview.h"
#include "views/results/HistoryWindow.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

void settleLong()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The list inside a sheet: the shown scroll area that holds no other.
QAbstractScrollArea* innermostList(QWidget& sheet)
{
    for (QAbstractScrollArea* area : sheet.findChildren<QAbstractScrollArea*>()) {
        if (area->isVisible() && area->findChildren<QAbstractScrollArea*>().isEmpty())
            return area;
    }
    return nullptr;
}

QList<TrashItem> longTrash(const TreeHandle& tree, int n)
{
    QList<TrashItem> items;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < n; ++i) {
        TrashItem t;
        const QString name = QStringLiteral("item%1.bin").arg(i, 5, 10, QLatin1Char('0'));
        t.url = QUrl::fromLocalFile(QStringLiteral("/trash/files/") + name);
        t.node = tree->makeNode(name, 1000 + i, false, 0);
        t.added = now.addSecs(-i);
        t.tree = tree;
        items.append(t);
    }
    return items;
}

QList<HistoryEntry> longHistory(int n)
{
    QList<HistoryEntry> history;
    const QDateTime start(QDate(2026, 3, 4), QTime(20, 0), Qt::LocalTime);
    for (int i = 0; i < n; ++i) {
        HistoryEntry e = HistoryEntry::make(QStringLiteral("file%1").arg(i), QStringLiteral("/home/u/Stuff/file%1").arg(i),
                                            100 + i, HistoryEntry::Kind::Cleaned);
        e.date = start.addSecs(-600 * i).toUTC();  // a few days' worth, so headings come between
        history.append(e);
    }
    return history;
}

// Drags the thumb from the top to the bottom in 40 steps: the range stays
// what it was at the first paint, and the thumb ends at the end.
void dragToTheEnd(QAbstractScrollArea& list)
{
    QScrollBar* bar = list.verticalScrollBar();
    const int range = bar->maximum();
    for (int step = 1; step <= 40; ++step) {
        bar->setValue(range * step / 40);
        settleLong();
        ASSERT_EQ(bar->maximum(), range) << "at step " << step;
    }
    EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace

struct LongList {
    const char* view;
    int rows;
};

class LongTrashLists : public testing::TestWithParam<LongList> {};

TEST_P(LongTrashLists, ShowTheirWholeLengthFromTheFirstPaint)
{
    const LongList c = GetParam();
    ResultsFixture f;
    f.actions->onMeasureTrash = [] {};
    QWidget window;
    window.resize(1240, 800);
    window.show();
    std::unique_ptr<Sheet> sheet;
    if (QLatin1String(c.view) == QLatin1String("trash")) {
        f.state->trash().trashItems.set(longTrash(f.b.tree, c.rows));
        sheet = std::make_unique<EmptyTrashReview>(*f.state, f.actions, &window);
    } else {
        f.state->trash().history.set(longHistory(c.rows));
        sheet = std::make_unique<HistoryWindow>(*f.state, f.actions, &window);
    }
    sheet->show();
    settleLong();
    QAbstractScrollArea* list = innermostList(*sheet);
    ASSERT_NE(list, nullptr);
    // Every row at least 20 px high: the range covers them all at once.
    const int whole = list->verticalScrollBar()->maximum() + list->viewport()->height();
    EXPECT_GE(whole, c.rows * 20) << "the scroll range covers " << whole << " px";
    dragToTheEnd(*list);
    // And back to the top, where it started.
    list->verticalScrollBar()->setValue(0);
    settleLong();
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Views, LongTrashLists,
                         testing::Values(LongList{"trash", 2000}, LongList{"history", 3000}),
                         [](const testing::TestParamInfo<LongList>& info) {
                             return std::string(info.param.view) + std::to_string(info.param.rows);
                         });

// At the window's smallest size the History window's list scrolls on its
// own, inside a sheet that fits: one vertical scroll bar, not two side by side.
TEST(HistoryWindow, OneScrollBarAtTheSmallestWindow)
{
    ResultsFixture f;
    f.actions->onMeasureTrash = [] {};
    f.state->trash().history.set(longHistory(200));
    f.state->trash().trashSize.set(TrashSize{5'000'000, 3});
    f.state->totalFreed.set(21'000'000'000);
    f.state->sessionFreed.set(4'000'000'000);
    QWidget window;
    window.resize(960, 640);
    window.show();
    HistoryWindow sheet(*f.state, f.actions, &window);
    sheet.show();
    settleLong();
    int shown = 0;
    for (QScrollBar* bar : sheet.findChildren<QScrollBar*>())
        shown += bar->orientation() == Qt::Vertical && bar->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    QAbstractScrollArea* list = innermostList(sheet);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_LE(sheet.height(), 640 - 80);
}

namespace {
// The fake actions, also noting what the rows' buttons asked for.
struct RowActions : FakeResultsActions {
    using FakeResultsActions::FakeResultsActions;
    QStringList asked;
    void putBackTrash(const TrashItem& item) override { asked << "put back " + item.node->name(); }
    void restore(const HistoryEntry& entry) override { asked << "restore " + entry.name; }
    void measureTrash() override {}
};
}  // namespace

// The rows' parts answer where they are drawn: the box ticks and unticks
// (Space on the current row too), "Put back" puts that item back, "…"
// opens the row's menu; the rows far down the list answer the same once
// scrolled to.
TEST(EmptyTrashReview, RowPartsAnswerWhereTheyAreDrawn)
{
    ResultsFixture f;
    auto actions = std::make_shared<RowActions>(*f.state);
    f.state->trash().trashItems.set(longTrash(f.b.tree, 1500));
    QWidget window;
    window.resize(1240, 800);
    window.show();
    EmptyTrashReview sheet(*f.state, actions, &window);
    sheet.show();
    settleLong();
    TrashReviewList* list = sheet.list();
    using Hit = TrashReviewDelegate::Hit;
    auto checked = [list](int row) { return list->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked; };

    ASSERT_TRUE(checked(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->partRect(0, Hit::Tick).center());
    EXPECT_FALSE(checked(0));
    EXPECT_FALSE(sheet.review().isTicked(list->reviewModel()->item(0)));
    EXPECT_EQ(sheet.deleteButton()->text().left(11), "Delete 1499");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->partRect(0, Hit::Tick).center());
    EXPECT_TRUE(checked(0));

    // The last row, once the list is scrolled to its end.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settleLong();
    const int last = list->model()->rowCount() - 1;
    const QRect putBack = list->partRect(last, Hit::PutBack);
    ASSERT_TRUE(list->viewport()->rect().contains(putBack)) << putBack.y();
    const QModelIndex lastIndex = list->model()->index(last, 0);
    EXPECT_EQ(list->delegate()->toolTipAt(list->visualRect(lastIndex), lastIndex, putBack.center()),
              "Moves it back to ~/Desktop/item01499.bin");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, putBack.center());
    EXPECT_EQ(actions->asked, QStringList{"put back item01499.bin"});

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->partRect(last, Hit::More).center());
    ASSERT_NE(list->openMenu(), nullptr);
    QStringList texts;
    for (QAction* a : list->openMenu()->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Show in Folder", "", "Delete for Good…"}));
    list->openMenu()->close();

    // Keyboard: Space ticks the current row.
    list->setFocus();
    list->setCurrentIndex(lastIndex);
    ASSERT_TRUE(checked(last));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(checked(last));
    EXPECT_EQ(lastIndex.data(Qt::AccessibleTextRole).toString(), "Delete item01499.bin");
}

TEST(HistoryWindow, PutBackOnTheRowOfAnItemInTheTrash)
{
    ResultsFixture f;
    auto actions = std::make_shared<RowActions>(*f.state);
    const QString inTrash = test::home() + QStringLiteral("/.local/share/Trash/files/report.pdf");
    test::writeFileOfSize(inTrash, 1);
    HistoryEntry there = HistoryEntry::make(QStringLiteral("report.pdf"), test::home() + QStringLiteral("/Documents/report.pdf"),
                                            4000, HistoryEntry::Kind::Trashed, inTrash);
    HistoryEntry gone = HistoryEntry::make(QStringLiteral("old.zip"), test::home() + QStringLiteral("/old.zip"), 9000,
                                           HistoryEntry::Kind::Cleaned);
    gone.date = there.date.addSecs(-60);
    f.state->trash().history.set({gone, there});
    QWidget window;
    window.resize(1240, 800);
    window.show();
    HistoryWindow sheet(*f.state, actions, &window);
    sheet.show();
    settleLong();
    HistoryList* list = sheet.list();
    ASSERT_EQ(list->model()->rowCount(), 3);  // the day, then newest first
    using Hit = HistoryDelegate::Hit;
    EXPECT_FALSE(list->partRect(2, Hit::PutBack).isValid());  // cleaned: nothing to put back
    const QRect putBack = list->partRect(1, Hit::PutBack);
    ASSERT_TRUE(putBack.isValid());
    const QModelIndex row = list->model()->index(1, 0);
    EXPECT_EQ(list->delegate()->toolTipAt(list->visualRect(row), row, putBack.center()),
              "Moves it out of the Trash, back to ~/Documents/report.pdf");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, putBack.center());
    EXPECT_EQ(actions->asked, QStringList{"restore report.pdf"});
    EXPECT_TRUE(row.data(Qt::AccessibleTextRole).toString().startsWith("report.pdf, "));
}
