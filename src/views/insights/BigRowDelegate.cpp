/*
 * Draws, measures and hit-tests list rows without creating a widget for each. layout() is the
 * single source of geometry: paint() draws into its rectangles, and hit(), partRect() and
 * toolTipAt() look up positions in the same ones, so what is seen is what can be clicked.
 * sizeHint() reserves the height through contentHeight(), which layout() also uses for the row's
 * frame. Ticks, flags, locks and hover are read from the application state at the time of the
 * call; the delegate itself keeps only cached font heights, the reason wrapper and the pointer's
 * position.
 */
#include "views/insights/BigRowDelegate.h"

#include "model/advisor/AdvisorState.h"
#include "model/insights/BigItem.h"
#include "model/insights/InsightsState.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "views/insights/BigListModel.h"
#include "views/results/ItemActionsRules.h"
#include "views/shell/SmallViews.h"
#include "views/style/Icons.h"
#include "views/style/Paint.h"
#include "views/style/PaintedText.h"
#include "views/style/RowParts.h"
#include "views/style/Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace korvane {

namespace {
constexpr qint64 kBigDelegateYear = 31'536'000;
// Padding, checkbox side and icon side in pixels. contentHeight() and layout() both derive the
// text column from these, so they must go on using the same sum.
constexpr int kBigPad = 8;
constexpr int kBigTick = 16;
constexpr int kBigIcon = 22;

QFont bigNameFont() { return Theme::font(TextStyle::callout, QFont::Medium); }
QFont bigSizeFont() { return Theme::digits(TextStyle::callout); }
QFont bigCaption() { return Theme::font(TextStyle::caption); }
int bigLineH(const QFont& f) { return QFontMetrics(f).height(); }
// Has to equal m_linkH: contentHeight() reserves the link line with that value, while layout()
// places the links with this one.
int bigLinkH() { return bigLineH(bigCaption()) + 4; }

const QString& bigKeepHelp()
{
    static const QString text =
        QStringLiteral("Takes it off this list for good. Korvane won't suggest it again. Undo in Settings \u203A Rules.");
    return text;
}
}  // namespace

// Geometry of one row, in the coordinates of the rectangle given to layout(). A part the row
// doesn't have keeps its default, invalid QRect, which callers test for. `item` is borrowed from
// the model, so a Layout should not be kept beyond the call that made it.
struct BigRowDelegate::Layout {
    const BigItem* item = nullptr;
    QRect row;
    QRect tick, icon, name, verdict, size, kind, dot, age, leftoverSymbol, leftover, cloudSymbol, cloud;
    QRect explain, show, folder, keep;
    QString shownName;
};

// The view is passed on as the QObject parent and so owns the delegate; the model is only
// referenced and must stay alive as long as rows are drawn.
BigRowDelegate::BigRowDelegate(AppState& app, BigListModel* model, QAbstractItemView* view)
    : QStyledItemDelegate(view), m_app(app), m_model(model), m_view(view)
{
    refreshFonts();
}

// Has to run again after a font or text size change. contentHeight() relies on these cached
// heights while layout() measures the fonts afresh, so stale values would leave too much or too
// little room for the lines.
void BigRowDelegate::refreshFonts()
{
    m_nameH = bigLineH(bigNameFont());
    m_captionH = bigLineH(bigCaption());
    m_linkH = m_captionH + 4;
    m_leftoverWrap.setFont(bigCaption());
}

int BigRowDelegate::contentHeight(int row, int width) const
{
    const BigItem& b = m_model->item(row);
    // What is left for text after the outer padding, tick, icon and the gap behind each: a width
    // of 400 gives 400 - 16 - 16 - 22 - 16 = 330. The reason wraps at 314, since its symbol takes
    // 16.
    const int col = width - 2 * kBigPad - kBigTick - kBigIcon - 2 * kBigPad;
    // Adds up the lines in the order layout() stacks them, 2 pixels apart. With a name height of
    // 18 and a caption height of 14, a plain row is 8 + 18 + 2 + 14 + 2 + 18 + 8 = 70, and a cloud
    // line makes it 86.
    int h = kBigPad + m_nameH + 2 + m_captionH;
    if (b.leftoverReason)
        h += 2 + m_leftoverWrap.height(*b.leftoverReason, col - 16, 2);
    if (b.cloud)  // the cloud state's line (cloudStatus() gives a text exactly then)
        h += 2 + m_captionH;
    return h + 2 + m_linkH + kBigPad;
}

QSize BigRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const int row = index.row();
    // The floor of 120 keeps the text column positive while the viewport is still tiny; layout()
    // applies the same floor.
    const int width = std::max(120, m_view->viewport()->width() - 2 * kMargin);
    // The first row carries the top margin, the last one the bottom margin, and the others a gap
    // above. A row's height thus depends on its place, so adding or removing rows at either end
    // also changes the hint of the neighbour.
    const int above = row == 0 ? kMargin : kGap;
    const int below = row == m_model->rowCount() - 1 ? kMargin : 0;
    // The width of 1 is nominal, because layout() takes its width from the rectangle it is given.
    return {1, above + contentHeight(row, width) + below};
}

BigRowDelegate::Layout BigRowDelegate::layout(const QRect& rowRect, int row) const
{
    Layout l;
    const BigItem& b = m_model->item(row);
    l.item = &b;
    // The width sizeHint laid the row out at (the view gives rows its width).
    const int width = std::max(120, rowRect.width() - 2 * kMargin);
    // Must match the space above in sizeHint(), or the frame would slide out of the height
    // reserved for it.
    const int above = row == 0 ? kMargin : kGap;
    l.row = QRect(rowRect.left() + kMargin, rowRect.top() + above, width, contentHeight(row, width));
    const QRect in = l.row.adjusted(kBigPad, kBigPad, -kBigPad, -kBigPad);
    l.tick = QRect(in.left(), in.top() + 2, kBigTick, kBigTick);
    // QRect::right() is the last pixel inside, left + width - 1, hence the + 1 wherever the next
    // part starts.
    l.icon = QRect(l.tick.right() + 1 + kBigPad, in.top(), kBigIcon, kBigIcon);
    const int x = l.icon.right() + 1 + kBigPad;
    const int col = in.right() + 1 - x;
    const FileNode* node = b.node;
    const QFont caption = bigCaption();

    // The name line: name, verdict mark, room, size.
    const int nameH = bigLineH(bigNameFont());
    const QString size = Fmt::bytes(node ? node->size : 0);
    const int sizeW = QFontMetrics(bigSizeFont()).horizontalAdvance(size);
    // The size is placed first, flush right, so that the name can have whatever remains.
    l.size = QRect(in.right() + 1 - sizeW, in.top(), sizeW, nameH);
    // The cast only satisfies the key type of the lookup; the node is not changed.
    const bool flagged = node && m_app.advisor().flagged().contains(const_cast<FileNode*>(node));
    const int verdictPx = Theme::font(TextStyle::caption).pixelSize() + 2;
    // With a column of 330, a size text of 50 and a mark of 13, the name gets 330 - 50 - 6 - 19 =
    // 255 pixels, or 274 when there is no mark. It stops at zero in a very narrow row.
    const int room = std::max(0, col - sizeW - 6 - (flagged ? verdictPx + 6 : 0));
    const QFontMetrics nameFm(bigNameFont());
    l.shownName = nameFm.elidedText(node ? node->name() : QString(), Qt::ElideMiddle, room);
    // Hugs the shortened text instead of filling the room, so the verdict mark sits right behind
    // the name.
    l.name = QRect(x, in.top(), std::min(room, nameFm.horizontalAdvance(l.shownName) + 1), nameH);
    if (flagged)
        l.verdict = QRect(l.name.right() + 1 + 6, in.top() + (nameH - verdictPx) / 2, verdictPx, verdictPx);

    // Kind · age.
    int y = in.top() + nameH + 2;
    const int capH = bigLineH(caption);
    const QFontMetrics capFm(caption);
    const QString kind = BigItem::label(b.kind);
    l.kind = QRect(x, y, capFm.horizontalAdvance(kind), capH);
    l.dot = QRect(l.kind.right() + 1 + 6, y, capFm.horizontalAdvance(QStringLiteral("\u00B7")), capH);
    l.age = QRect(l.dot.right() + 1 + 6, y, std::max(0, in.right() - l.dot.right() - 6), capH);
    y += capH;
    if (b.leftoverReason) {
        // Centred on the first caption line even if the reason wraps to two; at a caption height
        // of 14 it sits 1 pixel below the line's top.
        l.leftoverSymbol = QRect(x, y + 2 + (capH - 12) / 2, 12, 12);
        l.leftover = QRect(x + 16, y + 2, col - 16, m_leftoverWrap.height(*b.leftoverReason, col - 16, 2));
        y = l.leftover.bottom() + 1;
    }
    if (b.cloud) {
        l.cloudSymbol = QRect(x, y + 2 + (capH - 12) / 2, 12, 12);
        l.cloud = QRect(x + 16, y + 2, col - 16, capH);
        y = l.cloud.bottom() + 1;
    }
    int lx = x;
    const int linkH = bigLinkH();
    // These texts fix the width of the clickable areas, and paint() repeats them when drawing.
    // Change both together, or a link will no longer match its area.
    for (auto [r, text] : {std::pair{&l.explain, QStringLiteral("What is this?")}, {&l.show, QStringLiteral("Show")},
                           {&l.folder, QStringLiteral("Show in Folder")}, {&l.keep, QStringLiteral("Always keep")}}) {
        const int w = PaintedText::linkWidth(text, caption);
        *r = QRect(lx, y + 2, w, linkH);
        lx += w + 12;
    }
    return l;
}

QRect BigRowDelegate::partRect(const QRect& rowRect, int row, Hit part) const
{
    // A row number can outlast its row when the list shrinks, and the model must not be asked for
    // an item it no longer has.
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const Layout l = layout(rowRect, row);
    switch (part) {
    case Hit::Tick: return l.tick;
    case Hit::Verdict: return l.verdict;
    case Hit::Explain: return l.explain;
    case Hit::Show: return l.show;
    case Hit::Folder: return l.folder;
    case Hit::Keep: return l.keep;
    case Hit::Row: return l.row;
    case Hit::None: return {};
    }
    return {};
}

BigRowDelegate::Hit BigRowDelegate::hit(const QRect& rowRect, int row, const QPoint& pos) const
{
    if (row < 0 || row >= m_model->rowCount())
        return Hit::None;
    const Layout l = layout(rowRect, row);
    // The small parts are tested before the row as a whole, which contains them. The tick's target
    // grows by 4 pixels on each side, from 16 to 24, to make it easier to hit.
    const std::pair<QRect, Hit> parts[] = {
        {l.tick.adjusted(-4, -4, 4, 4), Hit::Tick}, {l.verdict, Hit::Verdict}, {l.explain, Hit::Explain},
        {l.show, Hit::Show}, {l.folder, Hit::Folder}, {l.keep, Hit::Keep},
    };
    for (const auto& [r, h] : parts) {
        if (r.isValid() && r.contains(pos))
            return h;
    }
    // Inside the frame but on no control counts as Row; the margins and gaps between rows count as
    // None.
    return l.row.contains(pos) ? Hit::Row : Hit::None;
}

bool BigRowDelegate::tickEnabled(int row) const
{
    const FileNode* node = m_model->item(row).node;
    // An item without a node cannot be ticked, nor can one whose path a running task is using.
    return node && !m_app.inUse(node->path());
}

QString BigRowDelegate::verdictSymbol(int row) const
{
    FileNode* node = m_model->item(row).node;
    const auto& flags = m_app.advisor().flagged();
    const auto at = flags.constFind(node);
    // Returns an empty string for an unflagged item; the iterator is read only after both checks
    // have passed.
    return node && at != flags.constEnd() ? ItemActionsRules::verdictButtonLook(*at).symbol : QString();
}

QString BigRowDelegate::toolTipAt(const QRect& rowRect, int row, const QPoint& pos) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const Layout l = layout(rowRect, row);
    // Controls answer first. The name and the reason are no parts of their own to hit(), which
    // reports them as Row, so they are checked afterwards.
    switch (hit(rowRect, row, pos)) {
    case Hit::Tick: return tickEnabled(row) ? QString() : QStringLiteral("A running task is working on this");
    case Hit::Verdict: return QStringLiteral("Why? Click to see the reasoning");
    case Hit::Keep: return bigKeepHelp();
    default: break;
    }
    // Gives the full name, since the drawn one may be shortened in the middle.
    if (l.name.contains(pos) && l.item->node)
        return l.item->node->name();
    if ((l.leftover.contains(pos) || l.leftoverSymbol.contains(pos)) && l.item->leftoverReason)
        return QStringLiteral("AI thinks this is a leftover test, experiment or copy");
    return {};
}

// Lists the row's texts in reading order, with the name in full rather than as shortened for
// drawing; the link texts are not included.
QStringList BigRowDelegate::texts(int row) const
{
    const BigItem& b = m_model->item(row);
    QStringList out{b.node ? b.node->name() : QString(), Fmt::bytes(b.node ? b.node->size : 0), BigItem::label(b.kind),
                    QStringLiteral("\u00B7"), b.ageText()};
    if (b.leftoverReason)
        out << *b.leftoverReason;
    if (const auto status = b.cloudStatus())
        out << *status;
    return out;
}

bool BigRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    // Only tooltip requests over a real row are handled here; everything else goes to the base
    // class.
    if (!event || event->type() != QEvent::ToolTip || !view || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    return RowParts::showTip(event, *view, toolTipAt(option.rect, index.row(), event->pos()), option.rect);
}

// Declines every event, which keeps the base class from toggling check states or starting an edit
// on its own.
bool BigRowDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    return false;
}

// Only stores the position; the caller has to repaint the rows concerned. The row is a plain
// index, so it must be set again when rows shift.
void BigRowDelegate::setPointer(int row, Hit part)
{
    m_pointerRow = row;
    m_pointerPart = part;
}

void BigRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Layout l = layout(option.rect, index.row());
    const BigItem& b = *l.item;
    FileNode* node = b.node;
    // Paired with restore() at the end, so the render hint and pens set here do not leak into the
    // next row.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Comes before the other parts because it fills the whole frame and would cover them.
    if (node && hoverTintShown(m_app.hovered(), node))
        Paint::roundedRect(p, l.row, 8, Theme::tint(Token::accent, TintLevel::Weak));
    const bool pointed = index.row() == m_pointerRow;

    QStyleOptionButton box;
    box.rect = l.tick;
    const bool enabled = tickEnabled(index.row());
    // The tick mark is kept on a locked row: being disabled changes how the box looks, not whether
    // it is selected.
    box.state = (enabled ? QStyle::State_Enabled : QStyle::State_None)
                | (m_app.insights().bigSelected().contains(b.id) ? QStyle::State_On : QStyle::State_Off);
    if (enabled && pointed && m_pointerPart == Hit::Tick)
        box.state |= QStyle::State_MouseOver;
    // Uses the view's own style, so the box looks like a real checkbox on each platform.
    m_view->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, m_view);
    if (node)
        p->drawPixmap(l.icon, FileIcon::pixmap(node, kBigIcon));

    // layout() has already shortened the name to fit, so it must not be elided a second time.
    PaintedText::drawLine(p, l.name, bigNameFont(), Theme::color(Token::text), l.shownName, Qt::ElideNone);
    // A valid rectangle means layout() found the node among the flagged ones, so the lookup below
    // has a real entry.
    if (l.verdict.isValid()) {
        const auto look = ItemActionsRules::verdictButtonLook(m_app.advisor().flagged().value(node));
        p->drawPixmap(l.verdict, Icons::pixmap(look.symbol, l.verdict.width(), Theme::color(Token(look.hue))));
    }
    PaintedText::drawLine(p, l.size, bigSizeFont(), Theme::color(Token::text2), Fmt::bytes(node ? node->size : 0),
                          Qt::ElideNone, Qt::AlignRight);

    const QFont caption = bigCaption();
    // Worked out at each paint, so an item turns orange at its first repaint after passing the
    // year.
    const bool old = b.lastUsed < QDateTime::currentDateTime().addSecs(-kBigDelegateYear);
    PaintedText::drawLine(p, l.kind, caption, Theme::color(Token::text2), BigItem::label(b.kind), Qt::ElideNone);
    PaintedText::drawLine(p, l.dot, caption, Theme::color(Token::text2), QStringLiteral("\u00B7"), Qt::ElideNone);
    PaintedText::drawLine(p, l.age, caption, Theme::color(old ? Token::orange : Token::text2), b.ageText());
    if (b.leftoverReason) {
        p->drawPixmap(l.leftoverSymbol, Icons::pixmap(QStringLiteral("sparkles"), 12, Theme::color(Token::accent)));
        PaintedText::drawWrapped(p, l.leftover, caption, Theme::color(Token::accent), *b.leftoverReason);
    }
    // The rectangles used here were laid out on b.cloud, so this text has to exist exactly when
    // that is set.
    if (const auto status = b.cloudStatus()) {
        const bool notUploaded = b.uploaded == false;
        const Token hue = notUploaded ? Token::orange : Token::text2;
        p->drawPixmap(l.cloudSymbol, Icons::pixmap(notUploaded ? QStringLiteral("icloud.slash")
                                                               : QStringLiteral("icloud.and.arrow.up"),
                                                   12, Theme::color(hue)));
        PaintedText::drawLine(p, l.cloud, caption, Theme::color(hue), *status);
    }
    // A link gets the hover look only if both the row and the part match what setPointer() stored.
    auto link = [&](const QRect& r, const QString& text, Hit part) {
        PaintedText::drawLink(p, r, text, caption, Theme::color(Token::accent), pointed && m_pointerPart == part);
    };
    link(l.explain, QStringLiteral("What is this?"), Hit::Explain);
    link(l.show, QStringLiteral("Show"), Hit::Show);
    link(l.folder, QStringLiteral("Show in Folder"), Hit::Folder);
    link(l.keep, QStringLiteral("Always keep"), Hit::Keep);
    // Shown only while the view itself has the keyboard focus, and drawn last so that nothing
    // covers the ring.
    if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus())
        Paint::focusRing(p, l.row, Radius::row, false);
    p->restore();
}

}  // namespace korvane
