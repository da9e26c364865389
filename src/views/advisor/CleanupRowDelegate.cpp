/*
 * Measures, paints and hit-tests the rows of the Clean Up list. The height of a row comes from
 * contentHeight, and layout places the parts inside that height; painting, clicks, tooltips and
 * part lookups all take their rectangles from layout, so what is drawn and what is clicked agree.
 * The two functions must therefore use the same gaps, widths and line limits. Fonts and line
 * heights are cached and have to be set before anything is measured. The pointer's place and the
 * opening amounts are handed in from outside and merely stored: the caller has to ask the view for
 * a repaint or a new layout.
 */
#include "views/advisor/CleanupRowDelegate.h"

#include "model/advisor/AdvisorState.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "views/advisor/CleanupListModel.h"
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
constexpr int kCleanupPad = 8;       // inside a suggestion row
constexpr int kCleanupSpacing = 10;  // between its tick, icon and text
constexpr int kCleanupTick = 16;
constexpr int kCleanupSymbol = 14;
constexpr int kCleanupIcon = 20;
constexpr int kCleanupLinkGap = 12;

int cleanupLineH(const QFont& f) { return QFontMetrics(f).height(); }

const QString& cleanupKeepHelp()
{
    static const QString text = QStringLiteral("Korvane will never suggest or check it again. Undo anytime under "
                                               "\u201CYou chose to keep\u201D or in Settings \u203A Rules.");
    return text;
}
// Measuring and painting both take the text from here, so the height reserved for it fits what is
// drawn. It is built once, on first use, and handed out by reference.
const QString& cleanupNoteHead()
{
    static const QString text =
        QStringLiteral("The AI check didn't run, so this list uses Korvane's built-in knowledge only.");
    return text;
}
const QString& cleanupEmptyText()
{
    static const QString text = QStringLiteral(
        "Nothing obvious to remove here. Click \u24D8 next to anything in the list to ask what it is.");
    return text;
}
// Shared by layout, which sizes the link from this text, and paint, which draws it.
QString cleanupAdminText() { return QStringLiteral("Move to Trash with admin password\u2026"); }
}  // namespace

// The places of one row's parts, in the coordinates of the row rectangle given to layout. A part
// the row doesn't have keeps its default, invalid rectangle, which is how paint knows to leave it
// out. The entry is borrowed from the model, so a Layout is for use within one call and must not
// be kept across a model change.
struct CleanupRowDelegate::Layout {
    const CleanupEntry* e = nullptr;
    QRect row;  // the entry's own area (hover tint, row clicks)
    QRect tick, symbol, icon, title, size, reason, note, admin, explain, show, keep;
    QRect rule, showAgain;
    QRect dot, head, selectAll, subtitle;
    QRect fold;
    QRect noteSymbol, noteHead, noteText, setUp;
    QRect empty;
};

// The view is also the QObject parent, so it deletes the delegate. The fonts are set here because
// a size may be asked for before anything is painted.
CleanupRowDelegate::CleanupRowDelegate(AppState& app, CleanupListModel* model, QAbstractItemView* view)
    : QStyledItemDelegate(view), m_app(app), m_model(model), m_view(view)
{
    refreshFonts();
}

// Has to run again when the theme's fonts change, and the view must then lay its rows out anew,
// since the heights follow from these fonts.
void CleanupRowDelegate::refreshFonts()
{
    m_f.title = Theme::font(TextStyle::callout, QFont::Medium);
    m_f.size = Theme::digits(TextStyle::callout);
    m_f.caption = Theme::font(TextStyle::caption);
    m_f.captionMedium = Theme::font(TextStyle::caption, QFont::Medium);
    m_f.caption2 = Theme::font(TextStyle::caption2);
    m_f.captionDigits = Theme::digits(TextStyle::caption);
    m_f.headline = Theme::font(TextStyle::headline);
    m_f.callout = Theme::font(TextStyle::callout);
    m_f.body = Theme::font(TextStyle::body);
    m_f.titleH = cleanupLineH(m_f.title);
    m_f.captionH = cleanupLineH(m_f.caption);
    // Links are 4 pixels taller than their caption text, which gives the pointer a larger target;
    // contentHeight and layout both count with this height.
    m_f.linkH = m_f.captionH + 4;
    m_f.captionMediumH = cleanupLineH(m_f.captionMedium);
    m_f.caption2H = cleanupLineH(m_f.caption2);
    m_f.headlineH = cleanupLineH(m_f.headline);
    // Each wrapper must measure with the font that paint uses for the same text: caption for
    // reasons and lock notes, medium caption and caption2 for the AI note, callout for the empty
    // message. With another font the text would no longer match the height reserved for it.
    m_captionWrap.setFont(m_f.caption);
    m_noteHeadWrap.setFont(m_f.captionMedium);
    m_noteTextWrap.setFont(m_f.caption2);
    m_emptyWrap.setFont(m_f.callout);
}

int CleanupRowDelegate::textWidth() const
{
    // The floor of 120 keeps the text columns at a positive width in a very narrow viewport;
    // layout applies the same floor.
    return std::max(120, m_view->viewport()->width() - 2 * kMargin);
}

// The height of an entry's own area at a row width, without the room above.
int CleanupRowDelegate::contentHeight(const CleanupEntry& e, int width) const
{
    using K = CleanupEntry::Kind;
    switch (e.kind) {
    case K::Suggestion: {
        // This is the width layout arrives at step by step: 16 for padding, 16 for the tick, 20
        // for two gaps and 20 for the icon. A row 300 wide leaves 228 for the text.
        const int col = width - 2 * kCleanupPad - kCleanupTick - 2 * kCleanupSpacing - kCleanupIcon;
        // The title, the reason of at most 4 lines, the optional note of at most 3 and the links
        // are stacked with 3 pixels between them. Any change to a gap or a line limit must also be
        // made in layout, or the links leave the row.
        int h = kCleanupPad + m_f.titleH + 3 + m_captionWrap.height(e.s.reason, col, 4);
        if (!e.lockNote.isEmpty()) {
            h += 3 + m_captionWrap.height(e.lockNote, col, 3);
            // The admin link hangs under the lock note; without a note it takes no room, and
            // layout gives it no place either.
            if (e.admin)
                h += 3 + m_f.linkH;
        }
        return h + 3 + m_f.linkH + kCleanupPad;
    }
    case K::Kept: {
        int text = m_f.captionMediumH;
        if (!e.ruleLine.isEmpty())
            text += 1 + m_f.caption2H;
        // The 4 is the 2 pixels that layout trims above and below. The tallest of icon, text block
        // and link sets the rest.
        return 4 + std::max({16, text, m_f.linkH});
    }
    case K::GroupHead:
        // The first line is at least as tall as a small control, since the select-all button
        // shares it with the headline.
        return std::max(m_f.headlineH, int(Height::small)) + 2 + m_f.captionH;
    case K::Fold: return Height::small;
    case K::Note: {
        // The card's side padding (20), its symbol (16) and the gap (8) come off, so a width of
        // 300 leaves 256 for the text, as in layout.
        const int col = width - 20 - 16 - 8;
        return 10 + m_noteHeadWrap.height(cleanupNoteHead(), col)
               + 3 + m_noteTextWrap.height(e.text, col, 3) + 3 + m_f.linkH
               + 10;
    }
    case K::Empty: return m_emptyWrap.height(cleanupEmptyText(), width);
    // The last entry has no content of its own; its row is just the room above it.
    case K::End: return 0;
    }
    return 0;
}

QSize CleanupRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The width of 1 is a placeholder, as the height is worked out from the viewport's width.
    const CleanupEntry& e = m_model->entry(index.row());
    int h = e.gapAbove + contentHeight(e, textWidth());
    // While a row slides in, its whole height, the room above included, is scaled: 80 pixels at
    // 0.25 give 20. A spring may overshoot, so an amount of 1.25 gives 100 for a moment, while one
    // below 0 is held at 0.
    if (const auto at = m_opening.constFind(e.key()); at != m_opening.constEnd())
        h = int(h * std::max<qreal>(0, *at));
    return {1, std::max(h, 0)};
}

CleanupRowDelegate::Layout CleanupRowDelegate::layout(const QRect& rowRect, int row) const
{
    using K = CleanupEntry::Kind;
    Layout l;
    const CleanupEntry& e = m_model->entry(row);
    l.e = &e;
    // The width sizeHint laid the row out at (the view gives rows its width).
    const int width = std::max(120, rowRect.width() - 2 * kMargin);
    // This is the full height even while the row is opening. The parts keep their places and paint
    // clips them to the smaller row, so nothing is squeezed during the slide.
    l.row = QRect(rowRect.left() + kMargin, rowRect.top() + e.gapAbove, width, contentHeight(e, width));
    const QFont& caption = m_f.caption;
    const int linkH = m_f.linkH;
    // Places links from left to right, each as wide as its text. With widths 70 and 30 the second
    // starts 82 pixels after the first and the third 124 after it.
    auto links = [&](int x, int y, std::initializer_list<std::pair<QRect*, QString>> parts) {
        for (const auto& [r, text] : parts) {
            const int w = PaintedText::linkWidth(text, caption);
            *r = QRect(x, y, w, linkH);
            x += w + kCleanupLinkGap;
        }
    };
    switch (e.kind) {
    case K::Suggestion: {
        const QRect in = l.row.adjusted(kCleanupPad, kCleanupPad, -kCleanupPad, -kCleanupPad);
        int x = in.left();
        // A row gets either a tick or a symbol, and paint chooses between them by whether the
        // tick's rectangle is valid.
        if (e.cleanable)
            l.tick = QRect(x, in.top() + 1, kCleanupTick, kCleanupTick);
        else
            l.symbol = QRect(x, in.top() + 2, kCleanupSymbol, kCleanupSymbol);
        // The step is the tick's width even for the narrower symbol, so icons and titles line up
        // in all suggestion rows.
        x += kCleanupTick + kCleanupSpacing;
        l.icon = QRect(x, in.top(), kCleanupIcon, kCleanupIcon);
        x += kCleanupIcon + kCleanupSpacing;
        // QRect::right() is the last pixel inside the rectangle, so the edge after it is right() +
        // 1; the same goes for bottom() below.
        const int col = in.right() + 1 - x;
        const int titleH = m_f.titleH;
        const int sizeW = QFontMetrics(m_f.size).horizontalAdvance(Fmt::bytes(e.size));
        // The size gets its full width first and the title what remains less 6 pixels, so in a
        // narrow row it is the title that is cut.
        l.size = QRect(in.right() + 1 - sizeW, in.top(), sizeW, titleH);
        l.title = QRect(x, in.top(), std::max(0, col - sizeW - 6), titleH);
        int y = in.top() + titleH + 3;
        l.reason = QRect(x, y, col, m_captionWrap.height(e.s.reason, col, 4));
        y = l.reason.bottom() + 1;
        if (!e.lockNote.isEmpty()) {
            l.note = QRect(x, y + 3, col, m_captionWrap.height(e.lockNote, col, 3));
            y = l.note.bottom() + 1;
            if (e.admin) {
                l.admin = QRect(x, y + 3, PaintedText::linkWidth(cleanupAdminText(), caption), linkH);
                y = l.admin.bottom() + 1;
            }
        }
        // An item whose verdict is already Keep has no "Always keep" link; its rectangle stays
        // invalid and paint skips it.
        if (e.s.verdict != Verdict::Keep)
            links(x, y + 3, {{&l.explain, QStringLiteral("What is this?")}, {&l.show, QStringLiteral("Show")},
                             {&l.keep, QStringLiteral("Always keep")}});
        else
            links(x, y + 3, {{&l.explain, QStringLiteral("What is this?")}, {&l.show, QStringLiteral("Show")}});
        break;
    }
    case K::Kept: {
        const QRect in = l.row.adjusted(0, 2, 0, -2);
        l.icon = QRect(in.left(), in.center().y() - 8, 16, 16);
        const int againW = PaintedText::linkWidth(QStringLiteral("Show again"), caption);
        // The row is filled from the right: the link, then the size, then whatever is left for the
        // title between the icon and the size.
        l.showAgain = QRect(in.right() + 1 - againW, in.center().y() - linkH / 2, againW, linkH);
        const QFont digits = m_f.captionDigits;
        const int sizeW = QFontMetrics(digits).horizontalAdvance(Fmt::bytes(e.size));
        l.size = QRect(l.showAgain.left() - 8 - sizeW, in.top(), sizeW, in.height());
        const int x = l.icon.right() + 1 + 8;
        const int titleH = m_f.captionMediumH;
        const int ruleH = e.ruleLine.isEmpty() ? 0 : 1 + m_f.caption2H;
        // Title and rule line are centred as one block; without a rule line the title is centred
        // alone.
        const int top = in.center().y() - (titleH + ruleH) / 2;
        l.title = QRect(x, top, std::max(0, l.size.left() - 8 - x), titleH);
        // The rule's height includes the 1 pixel gap under the title, which is taken off again
        // here.
        if (ruleH)
            l.rule = QRect(x, top + titleH + 1, l.title.width(), ruleH - 1);
        break;
    }
    case K::GroupHead: {
        const int firstH = std::max(m_f.headlineH, int(Height::small));
        const int cy = l.row.top() + firstH / 2;
        l.dot = QRect(l.row.left(), cy - 4, 9, 9);
        const SelectAllLook& look = m_model->selectAll(e.group);
        if (look.shown) {
            // The 12 is 6 pixels of padding at each end around the symbol, a gap of 6 and the
            // text: a text 80 wide makes a button of 112.
            const int w = 14 + 6 + QFontMetrics(m_f.body).horizontalAdvance(look.text) + 12;
            l.selectAll = QRect(l.row.right() + 1 - w, l.row.top(), w, firstH);
        }
        // The headline ends 6 pixels before the button, or at the row's edge when the button isn't
        // shown.
        const int right = l.selectAll.isValid() ? l.selectAll.left() - 6 : l.row.right() + 1;
        l.head = QRect(l.dot.right() + 1 + 6, l.row.top(), std::max(0, right - l.dot.right() - 7), firstH);
        l.subtitle = QRect(l.row.left(), l.row.top() + firstH + 2, width, m_f.captionH);
        break;
    }
    case K::Fold: {
        const int w = 14 + 6 + QFontMetrics(m_f.callout).horizontalAdvance(e.text) + 12;
        // The part that takes clicks is as wide as the label, not the row, unless the label is
        // wider than the row.
        l.fold = QRect(l.row.left(), l.row.top(), std::min(w, width), l.row.height());
        break;
    }
    case K::Note: {
        const QRect in = l.row.adjusted(10, 10, -10, -10);
        l.noteSymbol = QRect(in.left(), in.top(), 16, 16);
        const int x = l.noteSymbol.right() + 1 + 8;
        const int col = in.right() + 1 - x;
        l.noteHead = QRect(x, in.top(), col,
                           m_noteHeadWrap.height(cleanupNoteHead(), col));
        // The gaps of 3 and the limit of 3 lines repeat those in contentHeight; the card painted
        // behind them has the height computed there.
        l.noteText = QRect(x, l.noteHead.bottom() + 1 + 3, col,
                           m_noteTextWrap.height(e.text, col, 3));
        l.setUp = QRect(x, l.noteText.bottom() + 1 + 3, PaintedText::linkWidth(QStringLiteral("Set up AI\u2026"), caption),
                        linkH);
        break;
    }
    case K::Empty: l.empty = l.row; break;
    case K::End: break;
    }
    return l;
}

// Gives an invalid rectangle for a part the row doesn't have. The row number must be in range:
// unlike hit and toolTipAt, this doesn't check it.
QRect CleanupRowDelegate::partRect(const QRect& rowRect, int row, Hit part) const
{
    const Layout l = layout(rowRect, row);
    switch (part) {
    case Hit::Tick: return l.tick;
    case Hit::Explain: return l.explain;
    case Hit::Show: return l.show;
    case Hit::Keep: return l.keep;
    case Hit::Admin: return l.admin;
    case Hit::ShowAgain: return l.showAgain;
    case Hit::SelectAll: return l.selectAll;
    case Hit::Fold: return l.fold;
    case Hit::SetUpAI: return l.setUp;
    case Hit::Row: return l.row;
    case Hit::None: return {};
    }
    return {};
}

CleanupRowDelegate::Hit CleanupRowDelegate::hit(const QRect& rowRect, int row, const QPoint& pos) const
{
    if (row < 0 || row >= m_model->rowCount())
        return Hit::None;
    const Layout l = layout(rowRect, row);
    const std::pair<QRect, Hit> parts[] = {
        {l.tick.adjusted(-4, -4, 4, 4), Hit::Tick}, {l.explain, Hit::Explain}, {l.show, Hit::Show},
        {l.keep, Hit::Keep}, {l.admin, Hit::Admin}, {l.showAgain, Hit::ShowAgain}, {l.selectAll, Hit::SelectAll},
        {l.fold, Hit::Fold}, {l.setUp, Hit::SetUpAI},
    };
    for (const auto& [r, h] : parts) {
        if (r.isValid() && r.contains(pos))
            return h;
    }
    // The row is tested last because its area holds the parts, and a click on a link must not
    // count as one on the row. A point that gets this far in the side margin or in the room above
    // the entry gives None.
    return l.row.contains(pos) ? Hit::Row : Hit::None;
}

QString CleanupRowDelegate::toolTipAt(const QRect& rowRect, int row, const QPoint& pos) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const Layout l = layout(rowRect, row);
    // The "Always keep" link and the select-all button have help of their own; anything else goes
    // on to the title check.
    switch (hit(rowRect, row, pos)) {
    case Hit::Keep: return cleanupKeepHelp();
    case Hit::SelectAll: return m_model->selectAll(l.e->group).help;
    default: break;
    }
    // A title cut short shows whole under the pointer.
    if (l.title.contains(pos) && (l.e->kind == CleanupEntry::Kind::Suggestion || l.e->kind == CleanupEntry::Kind::Kept)) {
        // The width has to be measured in the font the title is painted with, or the tip would
        // show for titles that fit or be missing for ones that are cut.
        const QFont f = l.e->kind == CleanupEntry::Kind::Kept ? m_f.captionMedium
                                                              : m_f.title;
        if (QFontMetrics(f).horizontalAdvance(l.e->s.title) > l.title.width())
            return l.e->s.title;
    }
    return {};
}

bool CleanupRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (!event || event->type() != QEvent::ToolTip || !view || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The event's position and the option's rectangle are both in viewport coordinates, so they
    // can be compared directly.
    return RowParts::showTip(event, *view, toolTipAt(option.rect, index.row(), event->pos()), option.rect);
}

bool CleanupRowDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    // The delegate takes no mouse or key events itself; whoever handles a click asks hit which
    // part lies under it.
    return false;
}

// Paint compares these with the row it draws to show a part as pointed at. The row is a plain
// number, so it has to be set again when rows are added or removed above it. Nothing is repainted
// from here.
void CleanupRowDelegate::setPointer(int row, Hit part)
{
    m_pointerRow = row;
    m_pointerPart = part;
}

// Amounts are stored by entry key, not by row, so a slide stays with its entry when other rows
// move. Exactly 1 ends it and drops the key; a last amount of 0.999 would leave the entry in the
// map and its row slightly short.
void CleanupRowDelegate::setOpening(const QString& key, qreal amount)
{
    if (amount == 1)
        m_opening.remove(key);
    else
        m_opening.insert(key, amount);
}

void CleanupRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    using K = CleanupEntry::Kind;
    const Layout l = layout(option.rect, index.row());
    const CleanupEntry& e = *l.e;
    // The clip, pen, brush and render hint set for this row are undone by the restore at the end,
    // so they don't carry over to the next row.
    p->save();
    p->setClipRect(option.rect, Qt::IntersectClip);  // a row opening shows its top part
    p->setRenderHint(QPainter::Antialiasing);
    const QFont& caption = m_f.caption;
    const bool pointed = index.row() == m_pointerRow;
    // Skips a part the row doesn't have, so the cases below can name all their links without
    // checking. A link looks pointed at only when both the row and the part match.
    auto link = [&](const QRect& r, const QString& text, Hit part, Token hue = Token::accent) {
        if (r.isValid())
            PaintedText::drawLink(p, r, text, caption, Theme::color(hue), pointed && m_pointerPart == part);
    };
    switch (e.kind) {
    case K::Suggestion: {
        // The tint follows the hovered node in the app's state, not the pointer row stored here.
        if (e.s.node && hoverTintShown(m_app.hovered(), e.s.node)) {
            QColor c = Theme::color(Token::accent);
            c.setAlphaF(0.1);
            Paint::roundedRect(p, l.row, 8, c);
        }
        if (l.tick.isValid()) {
            QStyleOptionButton box;
            box.rect = l.tick;
            // The tick is read from the advisor's selection at paint time and stored nowhere in
            // the row, so a repaint is enough to show a change.
            box.state = QStyle::State_Enabled
                        | (m_app.advisor().selected().contains(e.s.id) ? QStyle::State_On : QStyle::State_Off);
            if (pointed && m_pointerPart == Hit::Tick)
                box.state |= QStyle::State_MouseOver;
            m_view->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, m_view);
        } else {
            // Rows without a tick show why: a hand when the verdict is to keep the item, a lock
            // when something else prevents cleaning.
            const QString symbol = e.s.verdict == Verdict::Keep ? QStringLiteral("hand.raised.fill") : QStringLiteral("lock.fill");
            p->drawPixmap(l.symbol, Icons::pixmap(symbol, kCleanupSymbol, Theme::color(Token::text2)));
        }
        // Without a node no icon is drawn, but its place stays empty so the text doesn't shift.
        if (e.s.node)
            p->drawPixmap(l.icon, FileIcon::pixmap(e.s.node, kCleanupIcon));
        PaintedText::drawLine(p, l.title, m_f.title, Theme::color(Token::text), e.s.title);
        PaintedText::drawLine(p, l.size, m_f.size, Theme::color(Token::text2), Fmt::bytes(e.size),
                              Qt::ElideNone, Qt::AlignRight);
        PaintedText::drawWrapped(p, l.reason, caption, Theme::color(Token::text2), e.s.reason);
        if (l.note.isValid())
            PaintedText::drawWrapped(p, l.note, caption, Theme::color(Token::orange), e.lockNote);
        link(l.admin, cleanupAdminText(), Hit::Admin);
        link(l.explain, QStringLiteral("What is this?"), Hit::Explain);
        link(l.show, QStringLiteral("Show"), Hit::Show);
        link(l.keep, QStringLiteral("Always keep"), Hit::Keep);
        break;
    }
    case K::Kept: {
        if (e.s.node)
            p->drawPixmap(l.icon, FileIcon::pixmap(e.s.node, 16));
        PaintedText::drawLine(p, l.title, m_f.captionMedium, Theme::color(Token::text),
                              e.s.title);
        if (l.rule.isValid())
            PaintedText::drawLine(p, l.rule, m_f.caption2, Theme::color(Token::text2), e.ruleLine);
        PaintedText::drawLine(p, l.size, m_f.captionDigits, Theme::color(Token::text2), Fmt::bytes(e.size),
                              Qt::ElideNone, Qt::AlignRight);
        link(l.showAgain, QStringLiteral("Show again"), Hit::ShowAgain);
        break;
    }
    case K::GroupHead: {
        p->setPen(Qt::NoPen);
        // Any group other than Safe gets the orange dot and the "Your call" wording, so a further
        // group with a heading needs its own case here.
        p->setBrush(Theme::color(e.group == CleanupEntry::Safe ? Token::green : Token::orange));
        p->drawEllipse(QRectF(l.dot));
        const bool safe = e.group == CleanupEntry::Safe;
        PaintedText::drawLine(p, l.head, m_f.headline, Theme::color(Token::text),
                              safe ? QStringLiteral("Safe to remove") : QStringLiteral("Your call"));
        PaintedText::drawLine(p, l.subtitle, caption, Theme::color(Token::text2),
                              safe ? QStringLiteral("Your computer rebuilds these by itself.")
                                   : QStringLiteral("Probably fine, but read the note first."));
        if (l.selectAll.isValid()) {
            const SelectAllLook& look = m_model->selectAll(e.group);
            if (pointed && m_pointerPart == Hit::SelectAll)
                Paint::roundedRect(p, l.selectAll, Radius::control, Theme::inkFrame());
            const QRect sym(l.selectAll.left() + 6, l.selectAll.center().y() - 7, 14, 14);
            p->drawPixmap(sym, Icons::pixmap(look.symbol, 14, Theme::color(look.token)));
            PaintedText::drawLine(p, QRect(sym.right() + 1 + 6, l.selectAll.top(), l.selectAll.right() - sym.right() - 6,
                                           l.selectAll.height()),
                                  m_f.body, Theme::color(Token::text), look.text, Qt::ElideNone);
        }
        break;
    }
    case K::Fold: {
        if (pointed && m_pointerPart == Hit::Fold)
            Paint::roundedRect(p, l.fold, Radius::control, Theme::inkFrame());
        // The order decides: the two keep groups show their hand whether open or closed, and only
        // the remaining folds show their state with a chevron.
        const QString symbol = e.group == CleanupEntry::Keepers    ? QStringLiteral("hand.raised")
                               : e.group == CleanupEntry::KeptGroup ? QStringLiteral("hand.raised.fill")
                               : e.open                             ? QStringLiteral("chevron.down")
                                                                    : QStringLiteral("chevron.right");
        const QRect sym(l.fold.left() + 4, l.fold.center().y() - 7, 14, 14);
        p->drawPixmap(sym, Icons::pixmap(symbol, 14, Theme::color(Token::text2)));
        PaintedText::drawLine(p, QRect(sym.right() + 1 + 6, l.fold.top(), l.fold.right() - sym.right() - 6, l.fold.height()),
                              m_f.callout, Theme::color(Token::text2), e.text);
        break;
    }
    case K::Note: {
        Paint::roundedRect(p, l.row, Radius::card, Theme::tint(Token::orange, TintLevel::Weak),
                           Theme::tint(Token::orange, TintLevel::Line));
        p->drawPixmap(l.noteSymbol, Icons::pixmap(QStringLiteral("sparkles"), 16, Theme::color(Token::orange)));
        PaintedText::drawWrapped(p, l.noteHead, m_f.captionMedium, Theme::color(Token::text),
                                 cleanupNoteHead());
        PaintedText::drawWrapped(p, l.noteText, m_f.caption2, Theme::color(Token::text2), e.text);
        link(l.setUp, QStringLiteral("Set up AI\u2026"), Hit::SetUpAI);
        break;
    }
    case K::Empty:
        PaintedText::drawWrapped(p, l.empty, m_f.callout, Theme::color(Token::text2),
                                 cleanupEmptyText());
        break;
    case K::End: break;
    }
    // The ring needs the view itself to have the focus, not just the current row. The end row and
    // the empty message never get it, as they offer nothing to act on.
    if ((option.state & QStyle::State_HasFocus) && e.kind != K::End && e.kind != K::Empty && m_view->hasFocus())
        Paint::focusRing(p, l.row, Radius::row, false);
    p->restore();
}

}  // namespace korvane
