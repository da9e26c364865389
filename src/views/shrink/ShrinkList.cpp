/*
 * Draws a list of media files with a delegate instead of one widget per row, and turns mouse
 * events on the viewport into changes of the shared state. Entries come in through setEntries(),
 * which removes departed rows in place when it can and otherwise resets the model. Painting and
 * hit testing both take their rectangles from the same layout(), so what is drawn and what can be
 * clicked stay aligned. A click travels from viewportEvent() through clickAt() and hit() to the
 * tick set, the compare pane, the file opener or the keep rule. Ticks, hover and estimates live in
 * AppState and are read at paint time, so a change to them needs a repaint and not a new list.
 */
#include "views/shrink/ShrinkList.h"

#include "model/cloud/CloudState.h"
#include "model/insights/InsightsState.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "views/shell/SmallViews.h"
#include "views/shrink/ShrinkTexts.h"
#include "views/style/Icons.h"
#include "views/style/Paint.h"
#include "views/style/Theme.h"

#include <QDesktopServices>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QUrl>

namespace korvane {

namespace {
constexpr int kRowHeight = 66;
constexpr int kTickSize = 16;
constexpr int kShrinkRowIconSize = 22;
// The links' click areas grow by 2 pixels on each side, so a gap of 12 still leaves 8 pixels
// between neighbours that belong to the row.
constexpr int kLinkGap = 12;
const QString kInUseTip = QStringLiteral("A running task is working on this");
const QString kCompareTip = QStringLiteral("Click to compare the original with the smaller version");
const QString kKeepText = QStringLiteral("Leave as it is");
const QString kKeepTip = QStringLiteral(
    "Takes it off this list for good. Korvane won't offer to shrink or clean it again. Undo in Settings › Rules.");
}  // namespace

// Walks the old rows once against the new list, comparing ids, which works as long as the
// surviving rows kept their order. With old A B C D E and new A D, the runs [1,2] and [4,4] are
// gone and both new entries are matched. A new or moved entry stays unmatched and leads to a
// reset.
void ShrinkListModel::setEntries(const QList<ShrinkEntry>& entries)
{
    const qsizetype before = m_entries.size();
    // Rows that left (a job's finished files, a kept one): each run of them
    // is removed on its own, so the rest keep their place and the view its
    // scroll position; anything else is a new list.
    qsizetype matched = 0;
    QList<std::pair<int, int>> gone;  // [first, last] in the old rows
    for (qsizetype i = 0; i < before; ++i) {
        if (matched < entries.size() && m_entries.at(i).id == entries.at(matched).id) {
            ++matched;
            continue;
        }
        // A row directly after the last missing one extends that run, so neighbours leave in one
        // removal.
        if (!gone.isEmpty() && gone.last().second == i - 1)
            gone.last().second = int(i);
        else
            gone.append({int(i), int(i)});
    }
    // Entries of the new list that found no old row mean something was added or reordered, which
    // removals alone can't express.
    if (matched < entries.size() || (gone.isEmpty() && before != entries.size())) {
        beginResetModel();
        m_entries = entries;
        endResetModel();
        return;
    }
    // Runs are removed from the bottom up, because taking out an earlier run would shift the row
    // numbers of the later ones. Each removal happens between the begin and end calls, as the view
    // requires.
    for (auto run = gone.crbegin(); run != gone.crend(); ++run) {
        beginRemoveRows({}, run->first, run->second);
        m_entries.remove(run->first, run->second - run->first + 1);
        endRemoveRows();
    }
    // Matching looked at ids alone, so sizes or cloud status may differ in rows that stayed; the
    // assignment brings those in and touch() has them painted.
    m_entries = entries;  // the same rows, with what they hold now
    touch();
}

// The delegate paints from entries() and does not ask here; the name is given for accessibility
// and for whatever else reads the display text.
QVariant ShrinkListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_entries.at(index.row()).node ? m_entries.at(index.row()).node->name() : QString();
    return {};
}

// An empty list has no first or last index to name, hence the check. No roles are passed, which
// tells views that everything in the rows may have changed.
void ShrinkListModel::touch()
{
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1));
}

struct ShrinkRowDelegate::Layout {
    QRect tick, icon, name, size, facts, folder, show, open, keep;
};

ShrinkRowDelegate::ShrinkRowDelegate(AppState& app, ShrinkListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_app(app), m_model(model)
{
}

QSize ShrinkRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {0, kRowHeight};  // rows take the list's width
}

// Places the parts from both ends: tick and icon from the left, size and links from the right,
// with the name and folder taking what remains. The three text lines start 0, 19 and 36 pixels
// below the inner top. The widths depend on the current fonts, so it is worked out afresh for each
// call.
ShrinkRowDelegate::Layout ShrinkRowDelegate::layout(const QRect& row, const ShrinkEntry& entry) const
{
    Layout l;
    const QRect in = row.adjusted(Space::s8, Space::s8, -Space::s8, -Space::s8);
    l.tick = QRect(in.left(), in.top() + 2, kTickSize, kTickSize);
    l.icon = QRect(l.tick.right() + 1 + Space::s8, in.top(), kShrinkRowIconSize, kShrinkRowIconSize);
    const int x = l.icon.right() + 1 + Space::s8;
    const QFontMetrics callout(Theme::digits(TextStyle::callout));
    const QString size = entry.node ? Fmt::bytes(entry.node->size) : QString();
    const int sizeW = callout.horizontalAdvance(size);
    // QRect::right() is the last pixel inside, hence the + 1: with a right edge of 299 and a width
    // of 40 the left is 260, covering 260 to 299.
    l.size = QRect(in.right() - sizeW + 1, in.top(), sizeW, 18);
    // In a very narrow list the size can push past the name's start; the clamp keeps the width
    // from going negative.
    l.name = QRect(x, in.top(), std::max(0, l.size.left() - Space::s6 - x), 18);
    l.facts = QRect(x, in.top() + 19, in.right() - x + 1, 16);
    const QFontMetrics caption(Theme::font(TextStyle::caption));
    const int showW = caption.horizontalAdvance(QStringLiteral("Show"));
    const int openW = caption.horizontalAdvance(QStringLiteral("Open"));
    const int keepW = caption.horizontalAdvance(kKeepText);
    const int y = in.top() + 36;
    l.keep = QRect(in.right() - keepW + 1, y, keepW, 16);
    l.open = QRect(l.keep.left() - kLinkGap - openW, y, openW, 16);
    l.show = QRect(l.open.left() - kLinkGap - showW, y, showW, 16);
    l.folder = QRect(x, y, std::max(0, l.show.left() - kLinkGap - x), 16);
    return l;
}

// The state is read on each call, so a changed tick, hover or estimate shows on the next repaint
// without touching the model.
void ShrinkRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.row() >= m_model.entries().size())
        return;
    const ShrinkEntry& entry = m_model.entries().at(index.row());
    // The node is checked against the tree before its name, path or size is read; a row whose node
    // has left the tree stays blank until the list is updated.
    if (!m_app.isInTree(entry.node))
        return;
    const Layout l = layout(option.rect, entry);
    const ShrinkState& s = m_app.shrink();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (m_app.hovered() == entry.node)
        Paint::hoverTint(p, option.rect, 8);
    // The outline marks the compared row while the pane is open; a remembered preview entry alone
    // does not get one.
    const auto compared = s.shrinkCompare() ? s.shrinkCompareEntry() : std::nullopt;
    if (compared && compared->id == entry.id) {
        QColor outline = Theme::color(Token::accent);
        outline.setAlphaF(0.6);
        Paint::roundedRect(p, QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, Qt::transparent, outline);
    }

    // Tick box.
    const bool ticked = s.shrinkSelected().contains(entry.id);
    const bool inUse = m_app.inUse(entry.node->path());
    const QString tickSymbol = ticked ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
    p->setOpacity(inUse ? 0.4 : 1.0);
    p->drawPixmap(l.tick, Icons::pixmap(tickSymbol, kTickSize, Theme::color(ticked ? Token::accent : Token::text2)));
    p->setOpacity(1.0);
    p->drawPixmap(l.icon, FileIcon::pixmap(entry.node, kShrinkRowIconSize));

    // Name and size.
    QFont nameFont = Theme::font(TextStyle::callout, QFont::Medium);
    p->setFont(nameFont);
    p->setPen(Theme::color(Token::text));
    p->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(nameFont).elidedText(entry.node->name(), Qt::ElideMiddle, l.name.width()));
    p->setFont(Theme::digits(TextStyle::callout));
    p->setPen(Theme::color(Token::text2));
    p->drawText(l.size, Qt::AlignRight | Qt::AlignVCenter, Fmt::bytes(entry.node->size));

    // Facts.
    const bool online = entry.info.onlineOnly;
    // A file that is only in the cloud gets a status line instead of a saving, in grey with a
    // cloud icon, and the text changes while it is being fetched.
    const QString facts = online ? ShrinkTexts::onlineLine(entry.info.kind,
                                                           m_app.cloud().cloudFetching().contains(entry.id))
                                 : ShrinkTexts::factsLine(entry.info, s.estimate(entry));
    const Token factsToken = online ? Token::text2 : Token::green;
    const QString factsSymbol = online ? QStringLiteral("icloud") : QStringLiteral("arrow.down.right.and.arrow.up.left");
    p->drawPixmap(QRect(l.facts.left(), l.facts.top() + 2, 12, 12),
                  Icons::pixmap(factsSymbol, 12, Theme::color(factsToken)));
    const QFont caption = Theme::font(TextStyle::caption);
    p->setFont(caption);
    p->setPen(Theme::color(factsToken));
    const QRect factsText = l.facts.adjusted(16, 0, 0, 0);
    p->drawText(factsText, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(caption).elidedText(facts, Qt::ElideRight, factsText.width()));

    // Folder and actions.
    p->setPen(Theme::color(Token::text2));
    p->drawText(l.folder, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(caption).elidedText(ShrinkTexts::folderOf(entry.node->path(), Fmt::home()),
                                                 Qt::ElideMiddle, l.folder.width()));
    p->setPen(Theme::color(Token::accent));
    p->drawText(l.show, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Show"));
    p->drawText(l.open, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Open"));
    p->drawText(l.keep, Qt::AlignLeft | Qt::AlignVCenter, kKeepText);
    p->restore();
}

// Tests the small targets first and falls back to Row for the rest of the rectangle. The row
// rectangle has to be the one the row is painted in, since the layout is rebuilt from it.
ShrinkRowDelegate::Hit ShrinkRowDelegate::hit(const QRect& row, const QModelIndex& index, const QPoint& pos) const
{
    if (!index.isValid() || index.row() >= m_model.entries().size() || !row.contains(pos))
        return Hit::None;
    const Layout l = layout(row, m_model.entries().at(index.row()));
    if (l.tick.adjusted(-4, -4, 4, 4).contains(pos))
        return Hit::Tick;
    if (l.show.adjusted(-2, -2, 2, 2).contains(pos))
        return Hit::Show;
    if (l.open.adjusted(-2, -2, 2, 2).contains(pos))
        return Hit::Open;
    if (l.keep.adjusted(-2, -2, 2, 2).contains(pos))
        return Hit::Keep;
    return Hit::Row;
}

QString ShrinkRowDelegate::toolTipAt(const QRect& row, const QModelIndex& index, const QPoint& pos) const
{
    const Hit h = hit(row, index, pos);
    if (h == Hit::None)
        return {};
    const ShrinkEntry& entry = m_model.entries().at(index.row());
    if (h == Hit::Tick)
        return m_app.isInTree(entry.node) && m_app.inUse(entry.node->path()) ? kInUseTip : QString();
    // A click on an audio row does nothing, so it gets no compare hint.
    if (h == Hit::Row && entry.info.kind != ShrinkInfo::Kind::Audio)
        return kCompareTip;
    if (h == Hit::Keep)
        return kKeepTip;
    return {};
}

ShrinkListView::ShrinkListView(AppState& app, QWidget* parent) : QListView(parent), m_app(app)
{
    m_model = new ShrinkListModel(this);
    m_delegate = new ShrinkRowDelegate(app, *m_model, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // The view can take one row's height for all of them, which keeps a list of thousands quick to
    // lay out; sizeHint() must therefore stay the same for every row.
    setUniformItemSizes(true);
    setSpacing(1);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Without tracking, move events arrive just while a button is held, and hovering would not
    // show.
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    viewport()->setAutoFillBackground(false);
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

void ShrinkListView::clickAt(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    // A copy, because the actions below change state that may refill the model while the entry is
    // still in use.
    const ShrinkEntry entry = m_model->entries().at(index.row());
    if (!m_app.isInTree(entry.node))
        return;
    ShrinkState& s = m_app.shrink();
    const bool comparable = entry.info.kind != ShrinkInfo::Kind::Audio;
    switch (m_delegate->hit(visualRect(index), index, pos)) {
    case ShrinkRowDelegate::Hit::Tick:
        if (m_app.inUse(entry.node->path()))
            return;
        if (s.shrinkSelected().contains(entry.id)) {
            s.shrinkSelected.update([&](QSet<QUuid>& set) { set.remove(entry.id); });
        } else {
            s.shrinkSelected.update([&](QSet<QUuid>& set) { set.insert(entry.id); });
            // Unticking leaves the preview where it is, and audio has nothing to compare.
            if (comparable)
                s.shrinkPreviewID.set(entry.id);
        }
        return;
    case ShrinkRowDelegate::Hit::Show:
        m_app.reveal(entry.node);
        return;
    case ShrinkRowDelegate::Hit::Open:
        if (openFile)
            openFile(entry.node->path());
        return;
    case ShrinkRowDelegate::Hit::Keep:
        m_app.insights().keep(entry.node, entry.node->name());
        return;
    case ShrinkRowDelegate::Hit::Row:
        if (comparable) {
            // The entry is chosen before the pane is switched on, so whoever reacts to the switch
            // already finds the right one.
            s.shrinkPreviewID.set(entry.id);
            s.shrinkCompare.set(true);
        }
        return;
    case ShrinkRowDelegate::Hit::None:
        return;
    }
}

bool ShrinkListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton)
            clickAt(me->position().toPoint());
        // The release ends here for any button, so the base view does not also treat it as a
        // click.
        return true;
    }
    case QEvent::MouseMove: {
        const QModelIndex index = indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        FileNode* node = index.isValid() ? m_model->entries().at(index.row()).node : nullptr;
        if (node && m_app.isInTree(node))
            m_app.hovered.set(node);
        break;
    }
    case QEvent::Leave: {
        // The hover is shared with other views, so it is cleared just when it points at one of
        // these rows.
        for (const ShrinkEntry& e : m_model->entries()) {
            if (m_app.hovered() == e.node) {
                m_app.hovered.set(nullptr);
                break;
            }
        }
        break;
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = index.isValid() ? m_delegate->toolTipAt(visualRect(index), index, help->pos()) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Handled here because the tip depends on the spot within the row, which the model's
        // tooltip role can't tell.
        return true;
    }
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

}  // namespace korvane
