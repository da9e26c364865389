// The picture tiles, grids and group rows of the "Google Photos" window,
// offscreen: texts, the empty state, "Tick All" on this grid's ids only,
// clicks on the tick box, the picture, the play symbol and the name, ticks
// made elsewhere showing at once, and that neither list builds widgets for
// what is far out of view.
#include "model/photos/GooglePhotos.h"
#include "model/scan/Fmt.h"
#include "views/photos/PhotoCompare.h"
#include "views/photos/PhotoGrids.h"
#include "views/style/EmptyState.h"
#include "views/style/Theme.h"
#include "support/ScriptedPhotoChannel.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QNetworkCookie>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace korvane {
namespace photogridstest {

// Builds picture grids and group lists over a real GooglePhotos model with a scripted channel,
// then presses, ticks and scrolls them as a person would. Input on a PhotoTiles widget ends either
// in the model's `selected` set, which the grid, the "Tick All" button and the compare sheet
// share, or in a ComparedPhotos handed to the compare hook, which GridPhotos records in order.
// Checks then read the model, the records, or pixels and tooltips of the tiles. Where a test has a
// host widget, it is declared after GridPhotos, so the widgets are destroyed before the model they
// refer to.
struct GridPhotos {
    std::unique_ptr<GooglePhotos> photos;
    QList<ComparedPhotos> compared;
    GooglePhotosHooks hooks;
    GridPhotos()
    {
        GooglePhotos::Services s;
        s.channel = std::make_shared<test::ScriptedPhotoChannel>();
        s.cookies = [] { return QList<QNetworkCookie>(); };
        photos = std::make_unique<GooglePhotos>(s);
        // The hook captures this object's address, so a GridPhotos has to stay where it was built
        // for as long as a widget may call the hook.
        hooks.compare = [this](const ComparedPhotos& c) { compared.append(c); };
    }
    QSet<QString> ticked() const { return photos->selected(); }
};

// The fixed size is what the text checks count on: three of these with one kept leave 2 ×
// 2,500,000 = 5,000,000 bytes to free. A date above zero reads as known, while 0 or a negative one
// shows as "unknown".
PhotoItem gridPicture(const QString& id, const QString& name = QStringLiteral("IMG_0001.JPG"), double date = 1.7e9,
                      bool video = false)
{
    PhotoItem p;
    p.id = id;
    p.name = name;
    p.date = date;
    p.size = 2'500'000;
    p.width = 4032;
    p.height = 3024;
    p.isVideo = video;
    return p;
}

// Ids run from prefix0 to prefix(n-1), while name, date and size are the same for every picture.
// Lists used together need different prefixes, because ticks are kept by id.
QList<PhotoItem> gridPictures(int n, const QString& prefix = QStringLiteral("p"))
{
    QList<PhotoItem> out;
    for (int i = 0; i < n; ++i)
        out << gridPicture(prefix + QString::number(i));
    return out;
}

// Lays `list` over the whole of `host`, shown at `size`.
QWidget* shownIn(QWidget& host, QSize size, QWidget* list)
{
    host.resize(size);
    list->setGeometry(QRect(QPoint(), size));
    host.show();
    // Lets the pending show, resize and layout events run, so that the tile rectangles a test
    // reads afterwards are the final ones.
    QCoreApplication::processEvents();
    return list;
}

PhotoTiles* tilesIn(QWidget* w)
{
    return w->findChild<PhotoTiles*>();
}

// Allows 12 steps of difference in each channel, so a wanted red of 200 accepts 188 to 212. Alpha
// is not compared.
bool nearColour(QRgb got, const QColor& want)
{
    const QColor g = QColor::fromRgb(got);
    return std::abs(g.red() - want.red()) <= 12 && std::abs(g.green() - want.green()) <= 12
           && std::abs(g.blue() - want.blue()) <= 12;
}

// Sends the tooltip event itself instead of hovering and waiting, so the answer is there when
// sendEvent returns. The result is empty if no tooltip is up.
QString tooltipAt(PhotoTiles* tiles, const QPoint& pos)
{
    // The local position picks the tile, the global one tells where on the screen the tip belongs.
    QHelpEvent help(QEvent::ToolTip, pos, tiles->mapToGlobal(pos));
    QCoreApplication::sendEvent(tiles, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

}  // namespace photogridstest

using namespace photogridstest;

TEST(PhotoGrids, TileAndGroupTexts)
{
    struct Case {
        QString name;
        double date;
        QString wantName;
        bool unknownDate;
    } cases[] = {
        {"IMG_1.HEIC", 1.7e9, "IMG_1.HEIC", false},
        {"", 1.7e9, "Untitled", false},
        {"clip.mov", 0, "clip.mov", true},
        {"", -5, "Untitled", true},
    };
    // Name and date vary independently: an empty name becomes "Untitled" whether or not the date
    // is known, and both 0 and -5 count as no date.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const PhotoItem item = gridPicture("x", c.name, c.date);
        EXPECT_EQ(PhotoTileText::name(item), c.wantName);
        EXPECT_TRUE(PhotoTileText::line(item).startsWith(Fmt::bytes(2'500'000) + " · "));
        EXPECT_EQ(PhotoTileText::line(item).endsWith(" · unknown"), c.unknownDate);
    }
    EXPECT_EQ(PhotoTileText::help(true), "Goes to Google Photos' trash");
    EXPECT_EQ(PhotoTileText::help(false), "Stays");

    // The title's date is the kept picture's. With keeper 1 it is "unknown" although the two
    // others have dates, so there is no falling back to a neighbour.
    PhotoGroup group({gridPicture("a", "a", 1.7e9), gridPicture("b", "b", 0), gridPicture("c", "c", 1.6e9)});
    group.keeper = 1;  // the kept one has no date
    EXPECT_EQ(PhotoTileText::groupTitle(group), "3 pictures · unknown");
    group.keeper = 0;
    EXPECT_EQ(PhotoTileText::groupTitle(group), "3 pictures · " + Fmt::date(1.7e9));
    // Only the pictures that are not kept count: two of the three, at 2,500,000 bytes each.
    EXPECT_EQ(PhotoTileText::groupFrees(group), "frees up to " + Fmt::bytes(5'000'000));
}

TEST(PhotoGrids, AnEmptyListShowsOnlyItsTitle)
{
    GridPhotos m;
    QWidget host;
    // Has no parent, so the grid builder has to take it over even when it shows no grid. The
    // QPointer turns null once the widget is deleted, which is how the check below sees it.
    QPointer<QWidget> extra = new QWidget;
    QWidget* grid = makePhotoGrid(*m.photos, {}, "No blurry photos", "A note", extra, m.hooks, &host);
    QWidget* groups = makePhotoGroups(*m.photos, {}, "No copies", "Another note", m.hooks, &host);
    EXPECT_TRUE(extra.isNull());  // handed over and not shown
    for (auto [list, title] : {std::pair{grid, QString("No blurry photos")}, std::pair{groups, QString("No copies")}}) {
        auto* empty = qobject_cast<EmptyState*>(list);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->titleLabel()->text(), title);
        // Asks isHidden, not isVisible: the host is never shown here, so isVisible would be false
        // for every child and prove nothing.
        EXPECT_TRUE(empty->textLabel()->isHidden());
        EXPECT_EQ(list->findChildren<QScrollArea*>().size(), 0);
        EXPECT_EQ(list->findChildren<QPushButton*>().size(), 0);
        EXPECT_EQ(list->findChildren<PhotoTiles*>().size(), 0);
    }
}

TEST(PhotoGrids, TickAllActsOnThisGridsIdsOnly)
{
    GridPhotos m;
    QWidget host;
    const QList<PhotoItem> items = gridPictures(3);
    QWidget* grid = makePhotoGrid(*m.photos, items, "none", "Blurry or dark shots.", nullptr, m.hooks, &host);
    auto* button = grid->findChild<QPushButton*>("tickAll");
    ASSERT_NE(button, nullptr);

    // Every id ticked, plus one of another tab: the button unticks this grid's only.
    m.photos->selected.set({"p0", "p1", "p2", "elsewhere"});
    // Read straight after the set, with no event loop in between, so the label has to follow the
    // model within the call. The foreign id doesn't keep the button from counting this grid as
    // fully ticked.
    EXPECT_EQ(button->text(), "Untick All");
    button->click();
    EXPECT_EQ(m.ticked(), QSet<QString>({"elsewhere"}));
    EXPECT_EQ(button->text(), "Tick All");

    // Some ticked: the rest join, the ticked ones stay.
    m.photos->selected.set({"p1", "elsewhere"});
    EXPECT_EQ(button->text(), "Tick All");
    button->click();
    EXPECT_EQ(m.ticked(), QSet<QString>({"p0", "p1", "p2", "elsewhere"}));
    EXPECT_EQ(button->text(), "Untick All");
}

TEST(PhotoGrids, GridTileClicksTickOpenAndFollowTheModel)
{
    GridPhotos m;
    QWidget host;
    QList<PhotoItem> items = gridPictures(5);
    // A video without name or date among ordinary pictures, so that clicks also meet the play
    // symbol.
    items[2] = gridPicture("video", "", 0, true);
    QWidget* grid = shownIn(host, {720, 640},
        makePhotoGrid(*m.photos, items, "none", "Big photos and videos.", nullptr, m.hooks, &host));
    PhotoTiles* tiles = tilesIn(grid);
    ASSERT_NE(tiles, nullptr);
    ASSERT_EQ(tiles->count(), 5);
    EXPECT_GE(tiles->columns(), 2);
    // An id this grid doesn't contain. It has to survive every click below, which shows that a
    // tile changes the shared set by its own id and never replaces the set.
    m.photos->selected.set({"elsewhere"});

    // The tick box inserts and removes this id only.
    QTest::mouseClick(tiles, Qt::LeftButton, {}, tiles->tickRect(1).center());
    EXPECT_EQ(m.ticked(), QSet<QString>({"elsewhere", "p1"}));
    // A click on the tick box must not count as a click on the picture too.
    EXPECT_TRUE(m.compared.isEmpty());
    EXPECT_EQ(tooltipAt(tiles, tiles->pictureRect(1).center()), "Goes to Google Photos' trash");
    EXPECT_EQ(tooltipAt(tiles, tiles->pictureRect(0).center()), "Stays");
    QTest::mouseClick(tiles, Qt::LeftButton, {}, tiles->tickRect(1).center());
    EXPECT_EQ(m.ticked(), QSet<QString>({"elsewhere"}));
    EXPECT_EQ(tooltipAt(tiles, tiles->pictureRect(1).center()), "Stays");

    // The picture opens the sheet on that item alone, without a kept one;
    // the play symbol in a video's middle lets the click through.
    QTest::mouseClick(tiles, Qt::LeftButton, {}, tiles->pictureRect(3).center());
    QTest::mouseClick(tiles, Qt::LeftButton, {}, tiles->pictureRect(2).center());
    ASSERT_EQ(m.compared.size(), 2);
    EXPECT_EQ(m.compared[0].items, QList<PhotoItem>({items[3]}));
    EXPECT_FALSE(m.compared[0].keeper.has_value());
    EXPECT_EQ(m.compared[1].items, QList<PhotoItem>({items[2]}));
    // Each opening carries an id of its own, so two of them can be told apart.
    EXPECT_NE(m.compared[0].id, m.compared[1].id);

    // The name and the size line do nothing.
    const QRect tile = tiles->tileRect(3);
    // Two points under the picture: one just above the tile's lower edge, the other 8 pixels below
    // the picture. Together they cover both text lines.
    QTest::mouseClick(tiles, Qt::LeftButton, {}, QPoint(tile.center().x(), tile.bottom() - 2));
    QTest::mouseClick(tiles, Qt::LeftButton, {}, QPoint(tile.center().x(), tiles->pictureRect(3).bottom() + 8));
    EXPECT_EQ(m.compared.size(), 2);
    EXPECT_EQ(m.ticked(), QSet<QString>({"elsewhere"}));

    // A tick made elsewhere (the sheet, another tab) shows at once: the red border.
    const QPoint border(tiles->pictureRect(4).left() + 1, tiles->pictureRect(4).center().y());
    // Taken before the tick as well, so that the red found afterwards is proven to come from the
    // tick and not from the picture.
    EXPECT_FALSE(nearColour(tiles->grab().toImage().pixel(border), Theme::color(Token::red)));
    m.photos->selected.set({"elsewhere", "p4"});
    EXPECT_TRUE(tiles->ticked(4));
    EXPECT_TRUE(nearColour(tiles->grab().toImage().pixel(border), Theme::color(Token::red)));
}

TEST(PhotoGrids, KeyboardTicksAndOpens)
{
    GridPhotos m;
    QWidget host;
    QWidget* grid = shownIn(host, {720, 640},
        makePhotoGrid(*m.photos, gridPictures(6), "none", "note", nullptr, m.hooks, &host));
    PhotoTiles* tiles = tilesIn(grid);
    ASSERT_NE(tiles, nullptr);
    tiles->setFocus();
    // The current tile starts at the first one, so one step to the right lands on p1. Space and
    // Return then both act on that tile, and ticking doesn't move it.
    QTest::keyClick(tiles, Qt::Key_Right);
    QTest::keyClick(tiles, Qt::Key_Space);
    EXPECT_EQ(m.ticked(), QSet<QString>({"p1"}));
    QTest::keyClick(tiles, Qt::Key_Return);
    ASSERT_EQ(m.compared.size(), 1);
    EXPECT_EQ(m.compared[0].items.first().id, "p1");
}

TEST(PhotoGrids, TwentyThousandPicturesMakeNoWidgetPerPicture)
{
    GridPhotos m;
    QWidget host;
    const QList<PhotoItem> items = gridPictures(20000);
    QWidget* grid = shownIn(host, {1000, 700},
        makePhotoGrid(*m.photos, items, "none", "note", nullptr, m.hooks, &host));
    PhotoTiles* tiles = tilesIn(grid);
    ASSERT_NE(tiles, nullptr);
    // Counts everything under the host, the scroll area's own parts included. The limit is far
    // below the number of pictures, so one widget per tile, or even per row, would break it.
    EXPECT_LT(host.findChildren<QWidget*>().size(), 40);
    // The whole list scrolls, sized for every row of tiles.
    const int rows = (20000 + tiles->columns() - 1) / tiles->columns();
    EXPECT_EQ(tiles->height(), rows * PhotoTiles::tileHeight() + (rows - 1) * PhotoTiles::kGap);
    auto* scroll = qobject_cast<QScrollArea*>(grid);
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Repaints at once instead of waiting for a paint event, so the count read next belongs to the
    // scrolled position.
    tiles->repaint();
    EXPECT_GT(tiles->paintedLastTime(), 0);
    // The whole rows that fit into 700 pixels, plus one cut off at the top and one at the bottom.
    EXPECT_LE(tiles->paintedLastTime(), tiles->columns() * (700 / PhotoTiles::tileHeight() + 2));
    // The last tile is where the scroll ends, and it still ticks.
    const QPoint last = tiles->tickRect(19999).center();
    QTest::mouseClick(tiles, Qt::LeftButton, {}, last);
    EXPECT_EQ(m.ticked(), QSet<QString>({"p19999"}));
}

TEST(PhotoGrids, GroupRowsBadgeTheKeeperAndCompareTheWholeGroup)
{
    GridPhotos m;
    QWidget host;
    PhotoGroup first({gridPicture("a0"), gridPicture("a1"), gridPicture("a2")});
    // The middle picture is kept, so code that simply took the first one would fail the badge and
    // keeper checks.
    first.keeper = 1;
    PhotoGroup second({gridPicture("b0"), gridPicture("b1")});
    second.keeper = 0;
    QWidget* list = shownIn(host, {900, 700},
        makePhotoGroups(*m.photos, {first, second}, "none", "Exact copies.", m.hooks, &host));
    auto* groups = list->findChild<PhotoGroupList*>();
    ASSERT_NE(groups, nullptr);
    ASSERT_NE(groups->entry(0), nullptr);
    auto* row = groups->entry(0)->findChild<PhotoTiles*>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->badge(1), "Keeps");
    EXPECT_EQ(row->badge(0), "");
    // No tick-all in group lists.
    EXPECT_EQ(list->findChildren<QPushButton*>("tickAll").size(), 0);

    // The kept picture ticks like any other and keeps its badge.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->tickRect(1).center());
    EXPECT_EQ(m.ticked(), QSet<QString>({"a1"}));
    EXPECT_EQ(row->badge(1), "Keeps");
    const QImage shot = row->grab().toImage();
    const QRect kept = row->pictureRect(1);
    // A tick on the kept picture paints the same red border as on any other; being kept doesn't
    // protect it from the tick.
    EXPECT_TRUE(nearColour(shot.pixel(kept.left() + 1, kept.center().y()), Theme::color(Token::red)));

    // A tile's picture and "Compare" both open the whole group with its keeper.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->pictureRect(2).center());
    auto* compare = groups->entry(1)->findChild<QPushButton*>("compare");
    ASSERT_NE(compare, nullptr);
    compare->click();
    ASSERT_EQ(m.compared.size(), 2);
    EXPECT_EQ(m.compared[0].items, first.items);
    // The group stores its keeper as an index, the sheet receives an id: index 1 of the first
    // group becomes "a1".
    EXPECT_EQ(m.compared[0].keeper, std::optional<QString>("a1"));
    EXPECT_EQ(m.compared[1].items, second.items);
    EXPECT_EQ(m.compared[1].keeper, std::optional<QString>("b0"));
}

TEST(PhotoGrids, GroupRowsAreBuiltOnlyNearTheVisiblePart)
{
    GridPhotos m;
    QWidget host;
    QList<PhotoGroup> groups;
    // Ids become g0_0 to g1999_2, so no two groups share a picture and the last check can tell
    // whose pictures were opened.
    for (int g = 0; g < 2000; ++g)
        groups << PhotoGroup(gridPictures(3, QStringLiteral("g%1_").arg(g)));
    QWidget* list = shownIn(host, {900, 700},
        makePhotoGroups(*m.photos, groups, "none", "Similar shots.", m.hooks, &host));
    auto* column = list->findChild<PhotoGroupList*>();
    ASSERT_NE(column, nullptr);
    EXPECT_GT(column->builtCount(), 0);
    EXPECT_LT(column->builtCount(), 40);
    EXPECT_NE(column->entry(0), nullptr);
    // A row that isn't built is reported as null, so a caller has to check entry() before using
    // it.
    EXPECT_EQ(column->entry(1999), nullptr);

    auto* scroll = qobject_cast<QScrollArea*>(list);
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_LT(column->builtCount(), 40);
    // Rows left behind by scrolling are taken down again, which keeps the count low. A pointer to
    // a row must therefore not be kept across a scroll.
    EXPECT_EQ(column->entry(0), nullptr);
    ASSERT_NE(column->entry(1999), nullptr);
    // The last row sits inside the scrolled-to part.
    const QRect last = column->entryRect(1999);
    EXPECT_EQ(column->entry(1999)->geometry(), last);
    EXPECT_LE(last.bottom(), column->height());
    EXPECT_GE(last.top(), scroll->verticalScrollBar()->value() - 1);
    // Wherever it was built, the row still opens its own group.
    column->entry(1999)->findChild<QPushButton*>("compare")->click();
    ASSERT_EQ(m.compared.size(), 1);
    EXPECT_EQ(m.compared[0].items, groups[1999].items);
}

TEST(PhotoGrids, ATickInTheSheetShowsInTheGridAtOnce)
{
    GridPhotos m;
    QWidget host;
    const QList<PhotoItem> items = gridPictures(2);
    QWidget* grid = shownIn(host, {720, 640}, makePhotoGrid(*m.photos, items, "none", "note", nullptr, m.hooks, &host));
    PhotoTiles* tiles = tilesIn(grid);
    ASSERT_NE(tiles, nullptr);
    auto* tickAll = grid->findChild<QPushButton*>("tickAll");

    ComparedPhotos compared;
    compared.items = {items[1]};
    // The sheet gets the same model as the grid and nothing else links the two, so whatever shows
    // in the tiles came through `selected`.
    ComparePhotosSheet sheet(*m.photos, compared, &host);
    ASSERT_EQ(sheet.ticks().size(), 1);
    sheet.ticks()[0]->click();
    EXPECT_TRUE(tiles->ticked(1));
    const QRect picture = tiles->pictureRect(1);
    EXPECT_TRUE(nearColour(tiles->grab().toImage().pixel(picture.left() + 1, picture.center().y()),
                           Theme::color(Token::red)));
    EXPECT_EQ(tooltipAt(tiles, picture.center()), "Goes to Google Photos' trash");
    // One of two pictures is ticked, which is not yet all. Only the click on the other one turns
    // the label round.
    EXPECT_EQ(tickAll->text(), "Tick All");
    QTest::mouseClick(tiles, Qt::LeftButton, {}, tiles->tickRect(0).center());
    EXPECT_EQ(tickAll->text(), "Untick All");
}

}  // namespace korvane
