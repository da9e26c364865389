/*
 * Turns a file, search or removed row into a set of rectangles and uses them for drawing, hit
 * testing, tooltips and popover anchors. layout() works the rectangles out from the index and the
 * live application state, and paint(), hit(), toolTipAt() and partRect() each call it afresh, so
 * no geometry is kept between calls. paint() then hands the result to paintFile() or, for removed
 * rows, to paintRemoved(). A rectangle that layout() leaves unset is invalid, and that is how the
 * other methods learn that a part is absent.
 */
#include "model/advisor/AdvisorState.h"
#include "views/results/RowDelegate.h"

#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/results/FileListModel.h"
#include "views/results/FileListRules.h"
#include "views/results/ItemActionsRules.h"
#include "views/results/ResultsActions.h"
#include "views/shell/SmallViews.h"
#include "views/style/Icons.h"
#include "views/style/Paint.h"
#include "views/style/RowParts.h"
#include "views/style/Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>

namespace korvane {

namespace {
constexpr int kInset = 6;    // row inset inside the list
constexpr int kPadX = 6;     // padding inside the row
constexpr int kSpacing = 8;
constexpr int kIcon = 20;
constexpr int kSwatch = 9;
constexpr int kButtonW = Height::rowIconWidth;
constexpr int kButtonH = Height::rowIconHeight;

// layout() and sizeHint() measure with these fonts and the paint methods draw with them. Changing
// a font in just one of those places would make the text and its rectangle drift apart.
QFont nameFont() { return Theme::font(TextStyle::body); }
QFont sizeFont() { return Theme::digits(TextStyle::callout); }
QFont captionFont() { return Theme::font(TextStyle::caption); }
}  // namespace

struct RowDelegate::Layout {
    QRect row;  // the tinted, hit-testable rectangle
    // Removed rows fill only swatch, icon, name, size and putBack. Search rows have a folder line
    // but no swatch, chevron or takeOff.
    QRect swatch, icon, name, verdict, size, chevron, putBack, folder;
    QRect info, finder, trash, takeOff;
    FileListModel::Kind kind = FileListModel::Kind::File;
    // Makes paintFile() mute and strike a list row. Stays false for removed rows, which return
    // from layout() before it is set.
    bool onList = false;
};

RowDelegate::RowDelegate(AppState& state, std::shared_ptr<ResultsActions> actions, QObject* parent)
    : QStyledItemDelegate(parent), m_state(state), m_actions(std::move(actions))
{
}

// Adds up the parts that layout() places later. A search row stacks name and folder, so line
// heights of 17 and 14 give 4 + 17 + 1 + 14 + 4 = 40. Other rows take the taller of icon and name:
// 5 + 20 + 5 = 30.
QSize RowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int line = QFontMetrics(nameFont()).height();
    if (FileListModel::Kind(index.data(FileListModel::KindRole).toInt()) == FileListModel::Kind::Search)
        return {200, 4 + line + 1 + QFontMetrics(captionFont()).height() + 4};
    return {200, 5 + std::max(kIcon, line) + 5};
}

RowDelegate::Layout RowDelegate::layout(const QRect& rowRect, const QModelIndex& index) const
{
    Layout l;
    l.kind = FileListModel::Kind(index.data(FileListModel::KindRole).toInt());
    // A rowRect 400 px wide at x 0 gives a row from 6 to 393 and, after the padding, an inner part
    // from 12 to 387.
    l.row = rowRect.adjusted(kInset, 0, -kInset, 0);
    auto* node = reinterpret_cast<FileNode*>(index.data(FileListModel::NodeRole).value<quintptr>());
    const QRect inner = l.row.adjusted(kPadX, 0, -kPadX, 0);
    const int cy = inner.center().y();
    auto vcenter = [cy](int x, int w, int h) { return QRect(x, cy - h / 2, w, h); };
    int left = inner.left();
    // QRect::right() is the last pixel inside, so 1 is added to get the edge just past it; a part
    // w wide then starts at right - w. From here left and right close in on the space that remains
    // for the name.
    int right = inner.right() + 1;
    const QFontMetrics sizeFm(sizeFont());

    // Leaves before node is used: removed rows are painted and hit by the item the model returns
    // for their row number.
    if (l.kind == FileListModel::Kind::Removed) {
        l.swatch = vcenter(left, kSwatch, kSwatch);
        left += kSwatch + kSpacing;
        l.icon = vcenter(left, kIcon, kIcon);
        left += kIcon + kSpacing;
        // Measured from a sample text instead of the real figure, so sizes and "Put back" stay in
        // the same columns from one removed row to the next.
        const int sizeW = sizeFm.horizontalAdvance(QStringLiteral("000.0 MB"));
        l.size = vcenter(right - sizeW, sizeW, sizeFm.height());
        right -= sizeW + kSpacing;
        const QFontMetrics cap(captionFont());
        const int pbW = cap.horizontalAdvance(QStringLiteral("Put back")) + 4;
        // Placed even when the item can't be put back, so each user of this rectangle has to ask
        // canPutBack() as well.
        l.putBack = vcenter(right - pbW, pbW, cap.height() + 4);
        l.name = QRect(left, inner.top(), std::max(0, right - pbW - kSpacing - left), inner.height());
        return l;
    }

    l.onList = FileListRules::onDeleteList(node, m_state.trash().collector());
    const bool search = l.kind == FileListModel::Kind::Search;
    if (!search) {
        l.swatch = vcenter(left, kSwatch, kSwatch);
        left += kSwatch + kSpacing;
    }
    l.icon = vcenter(left, kIcon, kIcon);
    left += kIcon + kSpacing;

    // From the right: chevron, size, take-off, buttons.
    if (!search) {
        // The room is reserved for files too, although paintFile() draws a chevron only for
        // folders with children; otherwise the size column would jump between rows.
        const int chevW = Theme::font(TextStyle::caption2).pixelSize();
        l.chevron = vcenter(right - chevW, chevW, chevW);
        right -= chevW + kSpacing;
    }
    const int sizeW = sizeFm.horizontalAdvance(node ? Fmt::bytes(node->size) : QString());
    l.size = vcenter(right - sizeW, sizeW, sizeFm.height());
    right -= sizeW + kSpacing;
    // Asks the collector for this very node, while onList comes from the rule in FileListRules.
    // The two answers are kept apart: onList mutes and strikes the row, this one offers the
    // take-off button.
    if (!search && node && m_state.trash().collector().contains(node)) {
        l.takeOff = vcenter(right - kButtonW, kButtonW, kButtonH);
        right -= kButtonW + kSpacing;
    }
    // In the list, an open explanation keeps the buttons although the pointer has left the row, so
    // the popover's anchor doesn't vanish. Search rows follow the shared hover alone.
    const bool hovered = node && (m_state.hovered() == node || (!search && m_explaining == node));
    if (hovered) {
        // Fills from right to left: trash, finder, info, with 2 px between them. A synthetic entry
        // or a search row gets info alone, and an entry on the delete list gets no trash button.
        int x = right;
        auto place = [&](QRect& r) {
            x -= kButtonW;
            r = vcenter(x, kButtonW, kButtonH);
            x -= 2;
        };
        if (!search && node && !node->isSynthetic()) {
            if (!l.onList)
                place(l.trash);
            place(l.finder);
        }
        place(l.info);
        // The last place() already stepped 2 px past the info button, so 6 more complete the usual
        // gap of 8.
        right = x - (kSpacing - 2);
    }
    const int verdictPx = Theme::font(TextStyle::caption).pixelSize() + 2;
    const bool flagged = node && m_state.advisor().flagged().contains(node);
    const QFontMetrics nameFm(nameFont());
    // paintFile() picks its title by the same rule and elides it the same way. Both must change
    // together, or the verdict symbol lands on the text or away from it.
    const QString title = node ? (!search && !node->displayTitle().isEmpty() ? node->displayTitle() : node->name())
                               : QString();
    // Room for the verdict is taken off before eliding, so the symbol fits behind even the longest
    // name. With left 48, right 288 and a 14 px verdict, room is 288 - 4 - 48 - 22 = 214; a name
    // filling it puts the symbol at 270 to 284, 4 short of right.
    const int room = std::max(0, right - 4 - left - (flagged ? verdictPx + kSpacing : 0));
    // The name gets all the room; the verdict follows the text as drawn.
    const int drawn = nameFm.horizontalAdvance(nameFm.elidedText(title, Qt::ElideMiddle, room));
    if (search) {
        const int nameH = nameFm.height(), capH = QFontMetrics(captionFont()).height();
        // Centres the two lines as one block. The folder line may use the full width because the
        // verdict sits on the name's line only.
        const int top = inner.top() + (inner.height() - nameH - 1 - capH) / 2;
        l.name = QRect(left, top, room, nameH);
        l.folder = QRect(left, top + nameH + 1, std::max(0, right - 4 - left), capH);
        if (flagged)
            l.verdict = QRect(left + drawn + 4, top + (nameH - verdictPx) / 2, verdictPx, verdictPx);
    } else {
        l.name = QRect(left, inner.top(), room, inner.height());
        if (flagged)
            l.verdict = vcenter(left + drawn + kSpacing, verdictPx, verdictPx);
    }
    return l;
}

// A part the row doesn't show comes back as an invalid rectangle, so callers have to check it
// before anchoring to it. Row and None both give the whole row.
QRect RowDelegate::partRect(const QRect& rowRect, const QModelIndex& index, Hit part) const
{
    const Layout l = layout(rowRect, index);
    switch (part) {
    case Hit::Verdict: return l.verdict;
    case Hit::Info: return l.info;
    case Hit::Finder: return l.finder;
    case Hit::Trash: return l.trash;
    case Hit::TakeOff: return l.takeOff;
    case Hit::PutBack: return l.putBack;
    case Hit::Swatch: return l.swatch;
    case Hit::Icon: return l.icon;
    default: return l.row;
    }
}

RowDelegate::Hit RowDelegate::hit(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const
{
    const Layout l = layout(rowRect, index);
    // Apart from an active "Put back", a removed row answers None instead of Row, so a click on it
    // never counts as a click on a file.
    if (l.kind == FileListModel::Kind::Removed) {
        auto* model = qobject_cast<const FileListModel*>(index.model());
        const RemovedItem* item = model ? model->removed(index.row()) : nullptr;
        if (item && m_actions->canPutBack(*item) && l.putBack.contains(pos))
            return Hit::PutBack;
        return Hit::None;
    }
    // The parts lie inside the row, so they are tried before falling back to Row.
    for (auto [r, h] : {std::pair{l.verdict, Hit::Verdict}, {l.info, Hit::Info}, {l.finder, Hit::Finder},
                        {l.trash, Hit::Trash}, {l.takeOff, Hit::TakeOff}})
        if (r.isValid() && r.contains(pos))
            return h;
    return l.row.contains(pos) ? Hit::Row : Hit::None;
}

// Follows the hit areas, with swatch and icon added. The swatch's 9 by 9 px grow to 15 by 17 here;
// the 3 px on its right stay within the 8 px gap, so the icon keeps its whole area.
QString RowDelegate::toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const
{
    const Layout l = layout(rowRect, index);
    if (l.kind == FileListModel::Kind::Removed) {
        auto* model = qobject_cast<const FileListModel*>(index.model());
        const RemovedItem* item = model ? model->removed(index.row()) : nullptr;
        const bool back = item && m_actions->canPutBack(*item);
        if (back && l.putBack.contains(pos))
            return FileListRules::partTooltip(FileListRules::RowPart::PutBack);
        return l.row.contains(pos) ? FileListRules::removedTooltip(back) : QString();
    }
    auto* node = reinterpret_cast<FileNode*>(index.data(FileListModel::NodeRole).value<quintptr>());
    if (!node || !l.row.contains(pos))
        return {};
    // The 9 px swatch is hard to hit exactly: its gap counts too.
    if (l.swatch.isValid() && l.swatch.adjusted(-3, -4, 3, 4).contains(pos))
        return FileListRules::swatchTooltip(m_actions->hasOwnSlice(node));
    // An empty icon tip falls through on purpose: a search row then still gets its row-wide tip at
    // the end.
    if (l.icon.contains(pos)) {
        const QString tip = FileListRules::iconTooltip(node);
        if (!tip.isEmpty())
            return tip;
    }
    using Part = FileListRules::RowPart;
    const std::pair<QRect, Part> parts[] = {
        {l.verdict, Part::Verdict}, {l.info, Part::Info}, {l.finder, Part::Finder},
        {l.trash, Part::Trash},     {l.takeOff, Part::TakeOff},
    };
    for (const auto& [r, part] : parts)
        if (r.isValid() && r.contains(pos))
            return FileListRules::partTooltip(part);
    return l.kind == FileListModel::Kind::Search ? FileListRules::partTooltip(Part::SearchRow) : QString();
}

bool RowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                            const QModelIndex& index)
{
    // Events other than tooltips keep the base class's handling.
    if (!event || event->type() != QEvent::ToolTip || !view)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    return RowParts::showTip(event, *view, toolTipAt(option.rect, index, event->pos()), option.rect);
}

void RowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Layout l = layout(option.rect, index);
    // The view uses one painter for many rows, so pen, brush, font and render hints set here must
    // not leak into the next. The base class's paint() isn't called, hence no style-drawn
    // selection background.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (l.kind == FileListModel::Kind::Removed)
        paintRemoved(p, l, index);
    else
        paintFile(p, l, reinterpret_cast<FileNode*>(index.data(FileListModel::NodeRole).value<quintptr>()),
                  l.kind == FileListModel::Kind::Search);
    // Drawn last to lie over the row's content, and only when the row is both focused and
    // selected.
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_Selected)
        Paint::focusRing(p, l.row, Radius::row, false);
    p->restore();
}

// Measures with the painter's current font, so the text's font must still be set when this is
// called. The line starts at the left edge and stops at the rectangle's end, which suits
// left-aligned text or a rectangle exactly as wide as its text.
static void drawStruck(QPainter* p, const QRect& rect, const QString& text, const QColor& lineColor)
{
    const QFontMetrics fm(p->font());
    const int w = std::min(rect.width(), fm.horizontalAdvance(text));
    const int y = rect.center().y() + 1;
    p->save();
    p->setPen(QPen(lineColor, 1));
    p->drawLine(rect.left(), y, rect.left() + w, y);
    p->restore();
}

void RowDelegate::paintFile(QPainter* p, const Layout& l, FileNode* node, bool search) const
{
    if (!node)
        return;
    // Tests the shared hover only: a row that keeps its buttons for an open explanation isn't
    // tinted.
    if (m_state.hovered() == node)
        Paint::hoverTint(p, l.row, Radius::row);
    if (!search) {
        p->setPen(Qt::NoPen);
        p->setBrush(m_actions->color(node));
        p->drawEllipse(QRectF(l.swatch));
    }
    p->drawPixmap(l.icon, FileIcon::pixmap(node, kIcon));

    const QString title = !search && !node->displayTitle().isEmpty() ? node->displayTitle() : node->name();
    p->setFont(nameFont());
    p->setPen(Theme::color(l.onList && !search ? Token::text2 : Token::text));
    const QString elided = QFontMetrics(p->font()).elidedText(title, Qt::ElideMiddle, l.name.width());
    p->drawText(l.name, Qt::AlignVCenter | Qt::AlignLeft, elided);
    if (l.onList && !search)
        drawStruck(p, l.name, elided, Theme::color(Token::red));

    // layout() sets this rectangle only if flagged() holds the node, so the lookup below finds an
    // entry.
    if (l.verdict.isValid()) {
        const auto look = ItemActionsRules::verdictButtonLook(m_state.advisor().flagged().value(node));
        p->drawPixmap(l.verdict, Icons::pixmap(look.symbol, l.verdict.width(), Theme::color(Token(look.hue))));
    }
    if (search) {
        p->setFont(captionFont());
        p->setPen(Theme::color(Token::text2));
        const QString folder = FileListRules::holdingFolder(node->path(), Fmt::home());
        p->drawText(l.folder, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(p->font()).elidedText(folder, Qt::ElideMiddle, l.folder.width()));
    }

    // No hover test is needed here, since layout() places these rectangles only when the button
    // belongs on the row. The symbol covers 7 px on either side of the centre pixel, 15 in all.
    auto button = [&](const QRect& r, const char* symbol, Token token) {
        if (r.isValid())
            p->drawPixmap(QRect(r.center().x() - 7, r.center().y() - 7, 15, 15),
                          Icons::pixmap(QString::fromLatin1(symbol), 15, Theme::color(token)));
    };
    button(l.info, "info.circle", Token::text2);
    button(l.finder, "magnifyingglass", Token::text2);
    button(l.trash, "trash", Token::text2);
    button(l.takeOff, "arrow.uturn.backward.circle.fill", Token::red);

    p->setFont(sizeFont());
    p->setPen(Theme::color(Token::text2));
    const QString size = Fmt::bytes(node->size);
    p->drawText(l.size, Qt::AlignVCenter | Qt::AlignRight, size);
    if (l.onList && !search)
        drawStruck(p, l.size, size, Theme::color(Token::red));

    if (!search && node->isDirectory() && node->childCount() > 0)
        Paint::chevron(p, QRectF(l.chevron).adjusted(2, 1, -2, -1), Paint::Direction::Right,
                       Theme::color(Token::text2), 1.4);
}

void RowDelegate::paintRemoved(QPainter* p, const Layout& l, const QModelIndex& index) const
{
    auto* model = qobject_cast<const FileListModel*>(index.model());
    const RemovedItem* item = model ? model->removed(index.row()) : nullptr;
    // Without an item or its node the row stays blank; there is no name to draw.
    if (!item || !item->node)
        return;
    const int tp = Theme::font(TextStyle::caption).pixelSize();
    p->drawPixmap(QRect(l.swatch.center().x() - tp / 2, l.swatch.center().y() - tp / 2, tp, tp),
                  Icons::pixmap(QStringLiteral("trash"), tp, Theme::color(Token::text2)));
    // Only the icon is faded. Opacity goes back to 1 before the text, which shows its state by
    // colour and strike instead.
    p->setOpacity(0.4);
    p->drawPixmap(l.icon, FileIcon::pixmap(item->node, kIcon));
    p->setOpacity(1);
    p->setFont(nameFont());
    p->setPen(Theme::color(Token::text2));
    const QString name = QFontMetrics(p->font()).elidedText(item->node->name(), Qt::ElideMiddle, l.name.width());
    p->drawText(l.name, Qt::AlignVCenter | Qt::AlignLeft, name);
    drawStruck(p, l.name, name, Theme::color(Token::text2));
    // The same test as in hit() and toolTipAt(), so the label appears exactly where it can be
    // clicked.
    if (m_actions->canPutBack(*item)) {
        p->setFont(captionFont());
        p->setPen(Theme::color(Token::accent));
        p->drawText(l.putBack, Qt::AlignCenter, QStringLiteral("Put back"));
    }
    p->setFont(sizeFont());
    p->setPen(Theme::color(Token::text3));
    const QString size = Fmt::bytes(item->size);
    p->drawText(l.size, Qt::AlignVCenter | Qt::AlignRight, size);
    // drawStruck() would start at the left edge, but this rectangle has a fixed width and its text
    // is right-aligned, so the line is measured back from the right edge.
    const int w = QFontMetrics(p->font()).horizontalAdvance(size);
    const int y = l.size.center().y() + 1;
    p->setPen(QPen(Theme::color(Token::text3), 1));
    p->drawLine(l.size.right() - w, y, l.size.right(), y);
}

}  // namespace korvane
