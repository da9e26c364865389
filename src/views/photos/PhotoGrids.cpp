// Picture grids and group rows of the "Google Photos" window.
#include "views/photos/PhotoGrids.h"

#include "model/photos/GooglePhotos.h"
#include "model/scan/Fmt.h"
#include "views/photos/PhotoCompare.h"
#include "views/style/EmptyState.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

// The group list measures, places and paints with this one number, so the note, the rows and the
// lines between them share their left and right edges.
constexpr int kGridsPadding = 16;
constexpr int kGridColumnSpacing = 12;  // between the extra view, the note row and the tiles
constexpr int kTileCorner = 8;
constexpr int kTileBorder = 3;
constexpr int kTileInset = 6;   // the tick box and the badge, in from their corners
constexpr int kTileLines = 4;   // between the picture, the name and the size line
// Widens the click area of the tick box in partAt only; the painted box keeps its size. It must
// stay below kTileInset: 6 - 4 leaves the area 2 pixels inside the picture.
constexpr int kTickHitMargin = 4;
constexpr int kGroupSpacing = 18;
// The gap between a group's header and its strip. measure, build and paintEvent add or subtract
// it, so they have to use the same value.
constexpr int kGroupParts = 8;

// tileHeight measures with this font and paintTile draws with it; a different font in one of them
// would make the text miss its place.
QFont tileNameFont()
{
    return Theme::font(TextStyle::caption);
}

QFont tileLineFont()
{
    return Theme::font(TextStyle::caption2);
}

QFont groupTitleFont()
{
    return Theme::font(TextStyle::callout, QFont::DemiBold);
}

int tickSide(const QWidget* w)
{
    return w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
}

QPushButton* smallButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    Style::setRole(b, Style::Role::Secondary);
    Style::setSize(b, Style::Size::Small);
    // Inside a dialog Qt makes push buttons auto-default, and Enter could then press one of these
    // instead of reaching the tiles.
    b->setAutoDefault(false);
    return b;
}

// Inserts or removes ids in the one set of ticks; ids not named stay as they are.
void setTicked(GooglePhotos& photos, const QList<PhotoItem>& items, bool on)
{
    // Works on a copy and sets it once, so a list of 500 pictures means one assignment to the
    // model and not 500.
    QSet<QString> ticked = photos.selected();
    for (const PhotoItem& item : items) {
        if (on)
            ticked.insert(item.id);
        else
            ticked.remove(item.id);
    }
    photos.selected.set(ticked);
}

bool everyTicked(const GooglePhotos& photos, const QList<PhotoItem>& items)
{
    const QSet<QString>& ticked = photos.selected();
    // True for an empty list too; makePhotoGrid returns before it gets here with no items.
    return std::all_of(items.cbegin(), items.cend(), [&](const PhotoItem& i) { return ticked.contains(i.id); });
}

QWidget* emptyPhotoList(const QString& title, QWidget* parent)
{
    return new EmptyState(QStringLiteral("checkmark.circle"), title, QString(), parent);
}

QScrollArea* verticalScroll(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, which is what lets the grid and the group list
    // choose their height from it; with the horizontal bar off they can't grow sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

}  // namespace

// ---- texts ----

namespace PhotoTileText {

QString name(const PhotoItem& item)
{
    return item.name.isEmpty() ? QStringLiteral("Untitled") : item.name;
}

QString line(const PhotoItem& item)
{
    return Fmt::bytes(item.size) + QStringLiteral(" · ") + Fmt::date(item.date);
}

QString help(bool ticked)
{
    return ticked ? QStringLiteral("Goes to Google Photos' trash") : QStringLiteral("Stays");
}

QString groupTitle(const PhotoGroup& group)
{
    // A group is dated by the picture it keeps. A keeper index outside the list, such as -1,
    // passes 0 as the date.
    const double kept = group.keeper >= 0 && group.keeper < group.items.size() ? group.items[group.keeper].date : 0;
    return photoNumber(group.items.size()) + QStringLiteral(" pictures · ") + Fmt::date(kept);
}

QString groupFrees(const PhotoGroup& group)
{
    return QStringLiteral("frees up to ") + Fmt::bytes(group.reclaimable());
}

QString tickAll(bool everyTicked)
{
    // The text names what a click will do, not the present state: with 3 of 5 ticked it reads
    // "Tick All".
    return everyTicked ? QStringLiteral("Untick All") : QStringLiteral("Tick All");
}

}  // namespace PhotoTileText

// ---- PhotoTiles ----

PhotoTiles::PhotoTiles(GooglePhotos& photos, QList<PhotoItem> items, Flow flow, QWidget* parent)
    : QWidget(parent), m_photos(photos), m_items(std::move(items)), m_flow(flow)
{
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Only a grid wraps, so only there does the height depend on the width.
    policy.setHeightForWidth(flow == Flow::Grid);
    setSizePolicy(policy);
    // A row sits in a strip that doesn't resize its widget, so it must carry its full width
    // itself. The items and the flow are already stored, which sizeHint needs.
    if (flow == Flow::Row)
        setFixedSize(sizeHint());
    // Ticks can change elsewhere, in the comparison sheet or through Tick All, so the tiles
    // repaint on the model's signal and not after their own clicks.
    connect(&photos, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_photos.selected)
            update();
    });
}

void PhotoTiles::setBadge(int index, const QString& text)
{
    if (text.isEmpty())
        m_badges.remove(index);
    else
        m_badges.insert(index, text);
    update();
}

// Picture, gap, name, gap, size line. paintTile stacks the parts with the same distances, so a
// change here needs the same change there.
int PhotoTiles::tileHeight()
{
    return kTile + kTileLines + QFontMetrics(tileNameFont()).height() + kTileLines
           + QFontMetrics(tileLineFont()).height();
}

// Callers divide by the result, so it is at least 1 even for an empty row or a width below one
// tile.
int PhotoTiles::columnsFor(int width) const
{
    if (m_flow == Flow::Row)
        return std::max(1, count());
    // n tiles need n - 1 gaps; adding one gap to the width makes the division exact. Were a tile
    // 100 and a gap 10, a width of 430 would give 440 / 110 = 4 columns and 429 only 3.
    return std::max(1, (width + kGap) / (kTile + kGap));
}

int PhotoTiles::columns() const
{
    return columnsFor(width());
}

bool PhotoTiles::hasHeightForWidth() const
{
    return m_flow == Flow::Grid;
}

int PhotoTiles::heightForWidth(int width) const
{
    if (m_items.isEmpty())
        return 0;
    const int cols = columnsFor(width);
    // Rounds up so that a part-filled last row counts: 7 items in 3 columns give (7 + 2) / 3 = 3
    // rows, with 2 gaps between them.
    const int rows = int((m_items.size() + cols - 1) / cols);
    return rows * tileHeight() + (rows - 1) * kGap;
}

QSize PhotoTiles::sizeHint() const
{
    if (m_flow == Flow::Row)
        return {count() * kTile + std::max(0, count() - 1) * kGap, tileHeight()};
    // A grid asks for at most four columns and takes more when it is given the width. An empty one
    // asks for the width of one tile and no height.
    const int cols = std::min(count(), 4);
    const int width = std::max(1, cols) * kTile + std::max(0, cols - 1) * kGap;
    return {width, heightForWidth(width)};
}

QSize PhotoTiles::minimumSizeHint() const
{
    return m_flow == Flow::Row ? sizeHint() : QSize(kTile, 0);
}

// Gives a null rectangle for an index outside the list. Callers lean on that: updating the tile of
// a negative m_current simply does nothing.
QRect PhotoTiles::tileRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const int cols = columns();
    const int row = index / cols;
    const int col = index % cols;
    int x = col * (kTile + kGap);
    if (m_flow == Flow::Grid) {
        // Adaptive columns share the width; each tile sits in the middle of its column.
        const double columnWidth = double(width() - (cols - 1) * kGap) / cols;
        x = int(col * (columnWidth + kGap) + (columnWidth - kTile) / 2);
    }
    return {x, row * (tileHeight() + kGap), kTile, tileHeight()};
}

QRect PhotoTiles::pictureRect(int index) const
{
    const QRect tile = tileRect(index);
    return tile.isNull() ? QRect() : QRect(tile.topLeft(), QSize(kTile, kTile));
}

QRect PhotoTiles::tickRect(int index) const
{
    const QRect picture = pictureRect(index);
    if (picture.isNull())
        return {};
    const int side = tickSide(this);
    return {picture.x() + kTileInset, picture.y() + kTileInset, side, side};
}

int PhotoTiles::tileAt(const QPoint& pos) const
{
    // A release after dragging out of the widget can bring negative coordinates, where no tile
    // lies.
    if (pos.x() < 0 || pos.y() < 0 || m_items.isEmpty())
        return -1;
    const int row = pos.y() / (tileHeight() + kGap);
    const int cols = columns();
    // The column whose tile could hold x; gaps and the column's margins hold none.
    for (int col = 0; col < cols; ++col) {
        const int index = row * cols + col;
        // The last row may be short and rows below it are empty: with 7 items in 3 columns, row 2
        // holds index 6 and the search stops at 7.
        if (index >= count())
            break;
        if (tileRect(index).contains(pos))
            return index;
    }
    return -1;
}

bool PhotoTiles::ticked(int index) const
{
    return index >= 0 && index < count() && m_photos.selected().contains(m_items[index].id);
}

PhotoTiles::Part PhotoTiles::partAt(int index, const QPoint& pos) const
{
    if (index < 0)
        return Part::None;
    // Tested before the picture because the tick box lies inside it; the other way round a click
    // on the box would open the picture.
    if (tickRect(index).adjusted(-kTickHitMargin, -kTickHitMargin, kTickHitMargin, kTickHitMargin).contains(pos))
        return Part::Tick;
    // The play symbol takes no clicks: it lies inside the picture, so a click on it opens too.
    if (pictureRect(index).contains(pos))
        return Part::Picture;
    return Part::None;  // the name and the size line
}

void PhotoTiles::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Counts the tiles drawn by the latest paint event, so it starts from 0 each time.
    m_painted = 0;
    if (m_items.isEmpty())
        return;
    const QRect exposed = event->rect();
    const int pitch = tileHeight() + kGap;
    const int cols = columns();
    // Only rows touching the exposed area are visited. With a pitch of 150, an area from y 310 to
    // 620 needs rows 2 to 4.
    const int firstRow = std::max(0, exposed.top() / pitch);
    const int lastRow = exposed.bottom() / pitch;
    const bool focused = hasFocus();
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = 0; col < cols; ++col) {
            const int index = row * cols + col;
            // Indexes rise along the rows, so once one is past the end no later one can be valid.
            if (index >= count())
                return;
            if (!tileRect(index).intersects(exposed))
                continue;
            paintTile(p, index, focused && index == m_current);
            ++m_painted;
        }
    }
}

void PhotoTiles::paintTile(QPainter& p, int index, bool focused)
{
    const PhotoItem& item = m_items[index];
    const QRect tile = tileRect(index);
    const QRect picture = pictureRect(index);
    const bool on = ticked(index);
    // One painter serves all tiles; the clip, font and pen set here must not carry over to the
    // next tile.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(picture), kTileCorner, kTileCorner);
    p.setClipPath(shape);
    PhotoPreview::paint(p, QRectF(picture), item.id, PhotoPreview::Fit::Stretch);
    if (on) {
        // A pen is centred on its path, so the path moves in by half the width. With a border of 3
        // it is 1.5 in and its corner 6.5, and the outer edge of the stroke meets the picture's
        // edge.
        const qreal half = kTileBorder / 2.0;
        p.setPen(QPen(Theme::color(Token::red), kTileBorder));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(picture).adjusted(half, half, -half, -half), kTileCorner - half, kTileCorner - half);
    }
    // The name and the size line lie below the picture and would be cut away if its clip stayed
    // on.
    p.setClipping(false);

    // Looking up an index without a badge yields an empty string, and nothing is drawn.
    if (const QString badge = m_badges.value(index); !badge.isEmpty()) {
        QFont font = Theme::font(TextStyle::caption2, QFont::Bold);
        const QFontMetrics fm(font);
        const QSize size(fm.horizontalAdvance(badge) + 2 * Space::s6, fm.height() + 2 * Space::s2);
        // QRect::right() is the last pixel inside, hence the + 1 to reach the true edge. The
        // capsule is placed from the right, so a longer text grows to the left.
        const QRectF capsule(picture.right() + 1 - kTileInset - size.width(), picture.top() + kTileInset, size.width(),
                             size.height());
        Paint::roundedRect(&p, capsule, capsule.height() / 2, Theme::color(Token::greenFill));
        p.setFont(font);
        p.setPen(Theme::color(Token::onFill));
        p.drawText(capsule, Qt::AlignCenter, badge);
    }

    QStyleOptionButton tick;
    tick.initFrom(this);
    tick.rect = tickRect(index);
    // Replaces the state that initFrom took from the whole widget; otherwise its focus or hover
    // would show on each tile's box.
    tick.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &tick, &p, this);
    // The keyboard's place is marked around the tick box, not around the whole tile.
    if (focused)
        Paint::focusRing(&p, QRectF(tick.rect), 4, true);

    if (item.isVideo) {
        const int px = Theme::font(TextStyle::title).pixelSize();
        const qreal ratio = devicePixelRatioF();
        QColor shadow = Theme::color(Token::ink, Scheme::Light);  // black in either scheme
        shadow.setAlphaF(0.33);
        const QPointF centre = QRectF(picture).center();
        // A larger, one-third opaque copy goes underneath and shows as a dark rim of Space::s2 on
        // each side, which sets the symbol off from a bright picture.
        const int halo = px + 2 * Space::s2;
        p.drawPixmap(QPointF(centre.x() - halo / 2.0, centre.y() - halo / 2.0),
                     Icons::pixmap(QStringLiteral("play.circle.fill"), halo, shadow, ratio));
        p.drawPixmap(QPointF(centre.x() - px / 2.0, centre.y() - px / 2.0),
                     Icons::pixmap(QStringLiteral("play.circle.fill"), px, Theme::color(Token::onFill), ratio));
    }

    const QFont nameFont = tileNameFont();
    const QFontMetrics nameMetrics(nameFont);
    const QRect nameRect(tile.x(), picture.bottom() + 1 + kTileLines, kTile, nameMetrics.height());
    p.setFont(nameFont);
    p.setPen(Theme::color(Token::text));
    // Shortened in the middle, so both the start of a long name and its ending stay readable.
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(PhotoTileText::name(item), Qt::ElideMiddle, kTile));
    const QFont lineFont = tileLineFont();
    const QFontMetrics lineMetrics(lineFont);
    const QRect lineRect(tile.x(), nameRect.bottom() + 1 + kTileLines, kTile, lineMetrics.height());
    p.setFont(lineFont);
    p.setPen(Theme::color(Token::text2));
    p.drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter,
               lineMetrics.elidedText(PhotoTileText::line(item), Qt::ElideRight, kTile));
    p.restore();
}

void PhotoTiles::toggle(int index)
{
    if (index < 0 || index >= count())
        return;
    // Doesn't repaint by itself; the tile changes when the model's signal reaches the connection
    // made in the constructor.
    setTicked(m_photos, {m_items[index]}, !ticked(index));
}

void PhotoTiles::setCurrent(int index)
{
    if (m_items.isEmpty())
        return;
    // The arrow keys may pass -1 or count(), which stop at the first or last tile here. The check
    // for an empty list has to come first, because clamp needs a valid range.
    index = std::clamp(index, 0, count() - 1);
    const QRect old = tileRect(m_current);
    m_current = index;
    update(old);
    const QRect now = tileRect(index);
    update(now);
    // Keep the tile in view in the nearest scroll area holding it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w); scroll && scroll->widget()) {
            // ensureVisible works in the coordinates of the scrolled widget. Half a tile plus a
            // gap on each side of the centre brings the whole tile into view with some room around
            // it. In a group's row the nearest area is the strip, so only that one scrolls.
            const QPoint centre = mapTo(scroll->widget(), now.center());
            scroll->ensureVisible(centre.x(), centre.y(), now.width() / 2 + kGap, now.height() / 2 + kGap);
            break;
        }
    }
}

void PhotoTiles::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press only notes where it landed and moves the keyboard's place there; the action waits
    // for the release. Between tiles the index is -1 and the part None.
    m_pressIndex = tileAt(event->position().toPoint());
    m_pressPart = partAt(m_pressIndex, event->position().toPoint());
    if (m_pressIndex >= 0) {
        const QRect old = tileRect(m_current);
        m_current = m_pressIndex;
        update(old);
        update(tileRect(m_current));
    }
    event->accept();
}

void PhotoTiles::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int index = tileAt(event->position().toPoint());
    const Part part = partAt(index, event->position().toPoint());
    // Both the tile and the part must match, so sliding from the tick box onto the picture, or to
    // another tile, cancels the click.
    const bool same = index == m_pressIndex && part == m_pressPart;
    // Cleared before the signal goes out, so nothing of this click is left over while its receiver
    // runs.
    m_pressIndex = -1;
    m_pressPart = Part::None;
    if (!same)
        return;
    if (part == Part::Tick)
        toggle(index);
    else if (part == Part::Picture)
        Q_EMIT opened(index);
}

void PhotoTiles::keyPressEvent(QKeyEvent* event)
{
    if (m_items.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // m_current is negative until a tile has been focused or clicked; the keys then count from the
    // first tile.
    const int current = std::max(0, m_current);
    const int cols = columns();
    switch (event->key()) {
    case Qt::Key_Left: setCurrent(current - 1); break;
    case Qt::Key_Right: setCurrent(current + 1); break;
    case Qt::Key_Up:
        // With no row above, the event is ignored and so passes on to the parent widget. A Row
        // strip does this for both Up and Down.
        if (m_flow == Flow::Row || current < cols) {
            event->ignore();
            return;
        }
        setCurrent(current - cols);
        break;
    case Qt::Key_Down:
        // Asks for a tile directly below. With 7 items in 3 columns, Down goes from index 3 to 6,
        // but from 4 it would need index 7 and the event is passed on.
        if (m_flow == Flow::Row || current + cols >= count()) {
            event->ignore();
            return;
        }
        setCurrent(current + cols);
        break;
    case Qt::Key_Home: setCurrent(0); break;
    case Qt::Key_End: setCurrent(count() - 1); break;
    case Qt::Key_Space:
        // Moving to the tile first brings it into view, so the tick doesn't change out of sight.
        setCurrent(current);
        toggle(current);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        setCurrent(current);
        Q_EMIT opened(current);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Reached only by keys that were used; the branches that pass a key on return before it.
    event->accept();
}

void PhotoTiles::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Focus arriving by Tab needs a tile to show its ring on, so the first one is taken. A place
    // chosen earlier is kept.
    if (m_current < 0 && !m_items.isEmpty())
        m_current = 0;
    update(tileRect(m_current));
}

void PhotoTiles::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // paintEvent asks hasFocus(), so repainting the current tile is enough to remove its ring.
    update(tileRect(m_current));
}

bool PhotoTiles::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = tileAt(help->pos());
        if (index < 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Passing the tile's rectangle makes Qt hide the tip once the pointer leaves that
            // tile, so its text can't linger over a neighbour.
            QToolTip::showText(help->globalPos(), PhotoTileText::help(ticked(index)), this, tileRect(index));
        }
        return true;
    }
    return QWidget::event(event);
}

// ---- the grid ----

QWidget* makePhotoGrid(GooglePhotos& photos, const QList<PhotoItem>& items, const QString& empty,
                       const QString& note, QWidget* extra, const GooglePhotosHooks& hooks, QWidget* parent)
{
    if (items.isEmpty()) {
        // The function takes ownership of `extra`: it is deleted here when there is nothing to
        // list, and otherwise belongs to the content widget through the layout.
        delete extra;
        return emptyPhotoList(empty, parent);
    }
    QScrollArea* scroll = verticalScroll(parent);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kGridsPadding, kGridsPadding, kGridsPadding, kGridsPadding);
    column->setSpacing(kGridColumnSpacing);
    if (extra)
        column->addWidget(extra);

    auto* noteRow = new QHBoxLayout;
    noteRow->setSpacing(Space::s8);
    auto* noteLabel = new Label(note, TextStyle::callout, Token::text2, content);
    noteLabel->setWordWrap(true);
    noteRow->addWidget(noteLabel, 1, Qt::AlignTop);
    QPushButton* tickAll = smallButton(PhotoTileText::tickAll(everyTicked(photos, items)), content);
    tickAll->setObjectName(QStringLiteral("tickAll"));
    noteRow->addWidget(tickAll, 0, Qt::AlignTop);
    column->addLayout(noteRow);

    auto* tiles = new PhotoTiles(photos, items, PhotoTiles::Flow::Grid, content);
    column->addWidget(tiles);
    // Takes the spare height when there are few rows, so the tiles stay at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turned it on; the window paints

    // The state is worked out anew at the click. With 3 of 5 ticked, the first click ticks all 5
    // and the next one unticks them. The lambda holds its own copy of the items but only a
    // reference to the model, which must outlive the view.
    QObject::connect(tickAll, &QPushButton::clicked, tiles, [&photos, items] {
        setTicked(photos, items, !everyTicked(photos, items));
    });
    QObject::connect(&photos, &StateNotifier::changed, tickAll, [&photos, items, tickAll](const StateValueBase* w) {
        if (w == &photos.selected)
            tickAll->setText(PhotoTileText::tickAll(everyTicked(photos, items)));
    });
    QObject::connect(tiles, &PhotoTiles::opened, tiles, [tiles, compare = hooks.compare](int index) {
        if (!compare)
            return;
        ComparedPhotos compared;
        // A picture opened from the grid goes to the hook alone, with no keeper set.
        compared.items = {tiles->item(index)};
        compare(compared);
    });
    return scroll;
}

// ---- the group list ----

PhotoGroupList::PhotoGroupList(GooglePhotos& photos, QList<PhotoGroup> groups, const QString& note,
                               GooglePhotosHooks hooks, QScrollArea* scroll)
    : m_photos(photos), m_groups(std::move(groups)), m_hooks(std::move(hooks)), m_scroll(scroll)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* label = new Label(note, TextStyle::callout, Token::text2, this);
    label->setWordWrap(true);
    m_note = label;
    // Rows exist only near the visible part, so scrolling has to add and drop them.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
}

// Works out the positions of all rows without building them. `tops` has one entry more than
// `heights`: the place where another row would start, from which the total height follows. With a
// note 20 high the first row starts at 16 + 20 + 18 = 54; if it is 200 high, the next entry is 54
// + 200 + 37 = 291.
PhotoGroupList::Metrics PhotoGroupList::measure(int width) const
{
    Metrics m;
    m.width = width;
    const int inner = std::max(0, width - 2 * kGridsPadding);
    m.noteHeight = m_note->heightForWidth(inner);
    // A widget without height-for-width answers -1, so its size hint is used instead.
    if (m.noteHeight < 0)
        m.noteHeight = m_note->sizeHint().height();
    // A button that is never shown, only measured, because rows may not exist yet. Its text and
    // size must match the button made in build, or the header height would be wrong.
    QPushButton probe(QStringLiteral("Compare"));
    Style::setSize(&probe, Style::Size::Small);
    m.header = std::max(QFontMetrics(groupTitleFont()).height(), probe.sizeHint().height());
    const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    const int tileHeight = PhotoTiles::tileHeight();
    int top = kGridsPadding + m.noteHeight + kGroupSpacing;
    m.tops.reserve(m_groups.size() + 1);
    m.heights.reserve(m_groups.size());
    for (const PhotoGroup& g : m_groups) {
        const int n = int(g.items.size());
        const int row = n * PhotoTiles::kTile + std::max(0, n - 1) * PhotoTiles::kGap;
        // A row wider than the list gets a horizontal scroll bar, whose height is added so that it
        // doesn't cover the size line. A row that fits exactly needs none.
        const int height = m.header + kGroupParts + tileHeight + (row > inner ? bar : 0);
        m.tops.append(top);
        m.heights.append(height);
        top += height + kGroupSpacing + 1 + kGroupSpacing;  // the row, the line between two gaps
    }
    m.tops.append(top);
    return m;
}

int PhotoGroupList::heightForWidth(int width) const
{
    // The stored measurements serve only the width they were made for; layouts also ask about
    // other widths, which are measured without being kept.
    const Metrics m = width == m_metrics.width ? m_metrics : measure(width);
    // Ends the list one padding below the last line. With one row of 200 the closing entry is 291:
    // less 18 is 273, just under the line at 272, and plus 16 is 289.
    return m.tops.last() - kGroupSpacing + kGridsPadding;
}

QSize PhotoGroupList::sizeHint() const
{
    const int width = std::max(this->width(), 400);
    return {width, heightForWidth(width)};
}

// Null for an index outside the list and while the width is still negative, which marks that
// nothing has been measured.
QRect PhotoGroupList::entryRect(int index) const
{
    if (index < 0 || index >= count() || m_metrics.width < 0)
        return {};
    return {kGridsPadding, m_metrics.tops[index], std::max(0, m_metrics.width - 2 * kGridsPadding),
            m_metrics.heights[index]};
}

void PhotoGroupList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PhotoGroupList::relayout()
{
    // Measuring comes first: the note's height, the rows' rectangles and the strip heights in
    // build are all read from m_metrics.
    m_metrics = measure(width());
    m_note->setGeometry(kGridsPadding, kGridsPadding, std::max(0, width() - 2 * kGridsPadding), m_metrics.noteHeight);
    // A new width can change which rows need a scroll bar: rebuild what shows.
    for (QWidget* entry : std::as_const(m_entries)) {
        // Hidden at once, because deleteLater leaves the widget alive until control returns to the
        // event loop and it would overlap the new rows.
        entry->hide();
        entry->deleteLater();
    }
    m_entries.clear();
    place();
}

void PhotoGroupList::place()
{
    if (m_metrics.width < 0 || m_groups.isEmpty())
        return;
    // The visible part and one screen on either side.
    const int visibleTop = m_scroll->verticalScrollBar()->value();
    const int screen = std::max(1, m_scroll->viewport()->height());
    const int from = visibleTop - screen;
    const int to = visibleTop + 2 * screen;
    // The first group whose row ends below `from`.
    const auto tops = m_metrics.tops.cbegin();
    // Finds the first row starting at or after `from`, leaving out the closing entry, which has no
    // group. The row before it may still reach into the range, hence the step back. With tops 54,
    // 291, 528 and `from` 400 the search gives 2 and the start is 1.
    int first = int(std::lower_bound(tops, m_metrics.tops.cend() - 1, from) - tops);
    first = std::max(0, first - 1);
    int last = first;
    // `last` is one past the final row to show; the check against count() keeps the closing entry
    // out here too.
    while (last < count() && m_metrics.tops[last] <= to)
        ++last;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it.key() < first || it.key() >= last) {
            it.value()->hide();
            it.value()->deleteLater();  // may be inside its own event now
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    for (int g = first; g < last; ++g) {
        // A row that stays in range keeps its widget, and with it the sideways scroll position and
        // the keyboard's place.
        if (m_entries.contains(g))
            continue;
        QWidget* entry = build(g);
        entry->setGeometry(entryRect(g));
        entry->show();
        m_entries.insert(g, entry);
    }
}

// Needs current measurements, since the strip's height comes from them. Everything made here
// belongs to `entry`, so deleting that removes the whole row.
QWidget* PhotoGroupList::build(int index)
{
    const PhotoGroup& group = m_groups[index];
    auto* entry = new QWidget(this);
    auto* parts = new QVBoxLayout(entry);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(kGroupParts);

    auto* header = new QHBoxLayout;
    header->setSpacing(Space::s8);
    auto* title = new Label(PhotoTileText::groupTitle(group), TextStyle::callout, Token::text, entry);
    title->setTextStyle(TextStyle::callout, QFont::DemiBold);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addWidget(new Label(PhotoTileText::groupFrees(group), TextStyle::callout, Token::text2, entry), 0,
                      Qt::AlignVCenter);
    header->addStretch(1);
    QPushButton* compare = smallButton(QStringLiteral("Compare"), entry);
    compare->setObjectName(QStringLiteral("compare"));
    header->addWidget(compare, 0, Qt::AlignVCenter);
    parts->addLayout(header);

    auto* strip = new QScrollArea(entry);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The tiles keep their own fixed width and scroll sideways instead of being squeezed into the
    // strip.
    strip->setWidgetResizable(false);
    strip->viewport()->setAutoFillBackground(false);
    auto* tiles = new PhotoTiles(m_photos, group.items, PhotoTiles::Flow::Row);
    if (group.keeper >= 0 && group.keeper < group.items.size())
        tiles->setBadge(group.keeper, QStringLiteral("Keeps"));
    strip->setWidget(tiles);
    tiles->setAutoFillBackground(false);
    // What is left of the row's height after the header and the gap: one tile, plus the scroll bar
    // where measure allowed for it.
    strip->setFixedHeight(m_metrics.heights[index] - m_metrics.header - kGroupParts);
    parts->addWidget(strip);

    connect(compare, &QPushButton::clicked, this, [this, index] { open(index); });
    // Clicking a picture compares its whole group, just as the button does; which picture was
    // clicked is not passed on.
    connect(tiles, &PhotoTiles::opened, this, [this, index] { open(index); });
    return entry;
}

void PhotoGroupList::open(int index) const
{
    if (!m_hooks.compare || index < 0 || index >= count())
        return;
    const PhotoGroup& group = m_groups[index];
    ComparedPhotos compared;
    compared.items = group.items;
    // With a keeper index outside the group, no picture is marked as kept and the comparison still
    // opens.
    if (group.keeper >= 0 && group.keeper < group.items.size())
        compared.keeper = group.items[group.keeper].id;
    m_hooks.compare(compared);
}

void PhotoGroupList::paintEvent(QPaintEvent* event)
{
    if (m_metrics.width < 0)
        return;
    QPainter p(this);
    const QColor line = Theme::color(Token::line);
    const int lineWidth = std::max(0, width() - 2 * kGridsPadding);
    // A line lies below its row, so the search starts about one row height above the exposed area.
    // The step back by one row covers the spacing and a possible scroll bar, and the loop skips
    // lines that end up above the area.
    const int from = event->rect().top() - m_metrics.header - kGroupParts - PhotoTiles::tileHeight();
    int g = int(std::lower_bound(m_metrics.tops.cbegin(), m_metrics.tops.cend() - 1, from) - m_metrics.tops.cbegin());
    for (g = std::max(0, g - 1); g < count(); ++g) {
        const int y = m_metrics.tops[g] + m_metrics.heights[g] + kGroupSpacing;
        if (y < event->rect().top())
            continue;
        if (y > event->rect().bottom())
            break;
        p.fillRect(QRect(kGridsPadding, y, lineWidth, 1), line);
    }
}

QWidget* makePhotoGroups(GooglePhotos& photos, const QList<PhotoGroup>& groups, const QString& empty,
                         const QString& note, const GooglePhotosHooks& hooks, QWidget* parent)
{
    if (groups.isEmpty())
        return emptyPhotoList(empty, parent);
    QScrollArea* scroll = verticalScroll(parent);
    // The list needs the scroll area's bar and viewport to decide which rows to build, so the area
    // is made first. It then takes ownership of the list through setWidget.
    auto* list = new PhotoGroupList(photos, groups, note, hooks, scroll);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);
    return scroll;
}

}  // namespace korvane
