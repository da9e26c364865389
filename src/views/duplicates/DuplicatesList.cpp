/*
 * Shows groups of identical files as a list of cards; an open card lets the person choose the copy
 * to keep, or merge, trash or compare the copies. The model holds its own copy of the groups, the
 * ids of the open rows and a stamp for each row. The delegate works out one geometry for a row,
 * and painting, clicks and tooltips all use it, so a part answers where it is drawn. The view
 * turns clicks and keys into calls on the duplicates state. New groups enter through setGroups,
 * which may drop the row an action began on, so actions run on a copy of the group.
 */
#include "views/duplicates/DuplicatesList.h"

#include "model/duplicates/DuplicatesState.h"
#include "model/scan/FileNode.h"
#include "model/state/AppState.h"
#include "platform/FileManagerReveal.h"
#include "views/duplicates/DuplicatesTexts.h"
#include "views/shell/SmallViews.h"
#include "views/style/Icons.h"
#include "views/style/Paint.h"
#include "views/style/RowDiff.h"
#include "views/style/RowParts.h"
#include "views/style/Theme.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace korvane {

namespace T = DuplicatesTexts;

namespace {
// Rows inserted one by one at most; more make the list start again.
constexpr qsizetype kDupInsertAtMost = 64;
constexpr int kDupListInset = Space::s12;  // the list's margin beside the cards
constexpr int kDupCardGap = Space::s8;     // between two cards
constexpr int kDupCardPad = Space::s10;    // inside a card
// An open row's copies and links start this far right of the header's left edge.
constexpr int kDupBodyIndent = 18;
constexpr int kDupChevron = 12;
constexpr int kDupIcon = 20;
// The star and magnifier are drawn at this size, centred in a button rect of its own size that
// takes the clicks.
constexpr int kDupSymbol = 14;
constexpr int kDupNameRoom = 40;  // the name keeps at least this beside the gain

QFont dupNameFont() { return Theme::font(TextStyle::callout, QFont::Medium); }
QFont dupCaption() { return Theme::font(TextStyle::caption); }
QFont dupCaption2() { return Theme::font(TextStyle::caption2); }
QFont dupGainFont() { return Theme::digits(TextStyle::caption); }

// What a row shows of its group: a row is repainted only when this changed.
size_t dupRowStamp(const DuplicateGroup& g, bool comparing)
{
    // Whatever a row shows has to feed this hash, or a change of it leaves the old picture on
    // screen. `comparing` is part of it because the compare link greys out meanwhile, so starting
    // or ending a comparison repaints the rows.
    size_t h = qHashMulti(0, g.size, g.keeperIndex, g.reclaimable, g.canMerge, g.oneDrive, g.verified, comparing);
    // Chained in list order, so the same files in another order give another stamp; the copies are
    // drawn, and numbered for the keys, in that order.
    for (const FileNode* f : g.files)
        h = qHashMulti(h, quintptr(f), f->size);
    return h;
}

// The tooltip of an action link. Merge has one; the other parts get an empty string.
QString dupLinkFor(DupGroupDelegate::Part part)
{
    switch (part) {
    case DupGroupDelegate::Part::Merge: return QStringLiteral("The copies stay where they are but share the same storage.");
    default: return {};
    }
}
}  // namespace

// ---- Model ----

DupGroupModel::DupGroupModel(AppState& state, QObject* parent) : QAbstractListModel(parent), m_state(state) {}

// The pointer goes into the model's own list and holds only until the next setGroups; keep a copy
// of the group for anything longer. Null for a row out of range, which callers test for.
const DuplicateGroup* DupGroupModel::group(int row) const
{
    return row >= 0 && row < m_groups.size() ? &m_groups.at(row) : nullptr;
}

// A linear search by id, since rows shift as groups come and go; -1 when the group isn't listed.
int DupGroupModel::rowOf(const QUuid& id) const
{
    for (int i = 0; i < m_groups.size(); ++i)
        if (m_groups.at(i).id == id)
            return i;
    return -1;
}

// Brings the rows to `groups` with as little disturbance as it can: removals and insertions first,
// then a repaint of the rows whose stamp differs, with a reset as the fallback. m_groups and
// m_stamps stay parallel through each step, one stamp to a row. m_open isn't touched, so a group
// that leaves and returns with the same id is open again.
void DupGroupModel::setGroups(const QList<DuplicateGroup>& groups, bool cloud, bool comparing)
{
    QList<size_t> stamps;
    stamps.reserve(groups.size());
    for (const DuplicateGroup& g : groups)
        stamps.append(dupRowStamp(g, comparing));
    // `cloud` isn't in the stamps, yet it decides whether open rows offer a merge link or note at
    // all. A change of it therefore resets the list rather than relying on the comparison below.
    if (cloud != m_cloud) {
        beginResetModel();
        m_cloud = cloud;
        m_comparing = comparing;
        m_groups = groups;
        m_stamps = stamps;
        endResetModel();
        ++m_resets;
        return;
    }
    // Set before any row signal goes out, because painting reads the flag from the model and not
    // from the group.
    m_comparing = comparing;
    // The groups that stay keep their rows (a merge takes groups out in
    // turn); a few that come back or are added are inserted in their place.
    const bool sameOrder = RowDiff::follow(
        m_groups, groups, kDupInsertAtMost,
        [this](int first, int last) {
            // The list and the stamps change strictly between the begin and end calls; the view
            // relies on the row count agreeing with these signals. `last` is inclusive, so rows 2
            // to 4 remove 4 - 2 + 1 = 3 entries.
            beginRemoveRows({}, first, last);
            m_groups.remove(first, last - first + 1);
            m_stamps.remove(first, last - first + 1);
            endRemoveRows();
        },
        [&](int i) {
            // The inserted row takes its new stamp at once, so the loop further down finds it
            // unchanged and doesn't count it as an update.
            beginInsertRows({}, i, i);
            m_groups.insert(i, groups.at(i));
            m_stamps.insert(i, stamps.at(i));
            endInsertRows();
        });
    if (!sameOrder) {
        // New groups or another order: the list starts again (the open rows stay open).
        beginResetModel();
        m_groups = groups;
        m_stamps = stamps;
        endResetModel();
        ++m_resets;
        return;
    }
    // From here the old and new lists match row for row, so they can be compared by index.
    bool openChanged = false;
    for (int i = 0; i < groups.size(); ++i) {
        const bool changed = m_stamps.at(i) != stamps.at(i);
        // The group is replaced even when its stamp is the same, so later actions work with the
        // current data and not only with what is drawn.
        m_groups[i] = groups.at(i);
        m_stamps[i] = stamps.at(i);
        if (changed) {
            ++m_updates;
            // Only an open row's height depends on its group; closed rows share one height. The
            // signal is sent once after the loop, as one new layout serves all the changed rows.
            openChanged = openChanged || m_open.contains(groups.at(i).id);
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
    // An open row's body may have grown or shrunk (a compared group).
    if (openChanged)
        Q_EMIT heightsChanged();
}

// Opens or closes a group by id. Asking for the state it already has does nothing, so repeated
// calls cause no layout. An id that isn't listed is still remembered and takes effect if the group
// appears later.
void DupGroupModel::setOpen(const QUuid& id, bool open)
{
    if (m_open.contains(id) == open)
        return;
    if (open)
        m_open.insert(id);
    else
        m_open.remove(id);
    const int row = rowOf(id);
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row));
    // dataChanged repaints the row; this second signal makes the view measure again, so that the
    // rows below move.
    Q_EMIT heightsChanged();
}

QVariant DupGroupModel::data(const QModelIndex& index, int role) const
{
    // An invalid index or a row out of range ends here with an empty value. The keeper may be null
    // as well, and the cases below then fall back to empty text.
    const DuplicateGroup* g = index.isValid() ? group(index.row()) : nullptr;
    if (!g)
        return {};
    FileNode* keeper = g->keeper();
    switch (role) {
    case Qt::DisplayRole:
        return keeper ? keeper->name() : QString();
    case Qt::AccessibleTextRole:
        return (keeper ? keeper->name() : QString()) + QStringLiteral(", ") + T::groupDetail(*g) + QStringLiteral(", ")
               + T::groupGain(*g);
    // Speaks what the open body draws: each copy's number, folder and fate. The numbers start at 1
    // to match the number keys, so the copy at index 1 is read as 2 and chosen with the 2 key.
    case Qt::AccessibleDescriptionRole: {
        QString text = keeper ? T::keeperLine(keeper->path()) : QString();
        if (m_open.contains(g->id)) {
            for (int i = 0; i < g->files.size(); ++i)
                text += QStringLiteral(". %1: %2, %3")
                            .arg(i + 1)
                            .arg(T::folderOf(g->files.at(i)->path()))
                            .arg(DupGroupDelegate::roleText(i == g->keeperIndex));
            text += QStringLiteral(". A number key chooses the copy to keep.");
        } else {
            text += QStringLiteral(". Space opens it to choose the copy to keep.");
        }
        return text;
    }
    case GroupRole:
        // The group's address as a number, with the same short life as the pointer from group():
        // it must not be kept across a change of the list.
        return QVariant::fromValue(quintptr(g));
    default:
        return {};
    }
}

// ---- Delegate ----

DupGroupDelegate::DupGroupDelegate(AppState& state, DupGroupModel& model, QListView& view)
    : QStyledItemDelegate(&view), m_state(state), m_model(model), m_view(view)
{
}

QString DupGroupDelegate::starTip(bool kept)
{
    return kept ? QStringLiteral("This copy stays if you trash the others. (For “keep every file” it doesn't matter: all "
                                 "copies stay and are equal.)")
                : QStringLiteral("Keep this copy instead when trashing the others");
}

QString DupGroupDelegate::starName(bool kept)
{
    return kept ? QStringLiteral("Kept copy") : QStringLiteral("Keep this copy");
}

// Used both for the drawn line and for the accessible description, so the two can't drift apart.
QString DupGroupDelegate::roleText(bool kept)
{
    return kept ? QStringLiteral("stays") : QStringLiteral("goes to the Trash if you trash the others");
}

// A closed row's height without building a layout. It has to agree with what layout() gives for a
// closed row, so change both together.
int DupGroupDelegate::closedHeight() const
{
    // Three text lines with one blank pixel between them. With font heights of 18 and 15 this is
    // 18 + 1 + 2 * 16 - 1 = 50, and layout() puts the lines at 0, 19 and 35, the last ending at
    // 50.
    const int header = QFontMetrics(dupNameFont()).height() + 1 + 2 * (QFontMetrics(dupCaption()).height() + 1) - 1;
    return kDupCardGap + 2 * kDupCardPad + std::max(header, kDupIcon);
}

// Measures the height only. A closed row takes the fixed height; an open one is laid out in full,
// because its number of copies and its wrapped note decide how tall it is.
QSize DupGroupDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const DuplicateGroup* g = m_model.group(index.row());
    if (!g || !m_model.isOpen(g->id))
        return {0, closedHeight()};  // the common case costs nothing to measure
    // The note wraps by width, so the measure has to use the width the row is drawn at. The floor
    // of 200 keeps a view that is still very narrow from giving an absurdly tall row.
    const int width = std::max(200, m_view.viewport()->width());
    return {0, layout(QRect(0, 0, width, 0), *g, true).height};
}

// The one source of a row's geometry. It reads the left, top and width of `rowRect` but not its
// height, which is why sizeHint can pass 0 and take the height from the result. Rects are in the
// coordinates of `rowRect`; `choose`, `copies`, `actions` and `note` stay empty in a closed row,
// and hit() relies on that.
DupGroupDelegate::Layout DupGroupDelegate::layout(const QRect& rowRect, const DuplicateGroup& g, bool open) const
{
    Layout l;
    const QFontMetrics nameFm(dupNameFont()), capFm(dupCaption()), cap2Fm(dupCaption2()), gainFm(dupGainFont());
    l.card = QRect(rowRect.left() + kDupListInset, rowRect.top() + kDupCardGap / 2,
                   std::max(0, rowRect.width() - 2 * kDupListInset), 0);
    const QRect inner(l.card.left() + kDupCardPad, l.card.top() + kDupCardPad,
                      std::max(0, l.card.width() - 2 * kDupCardPad), 0);
    // QRect::right() is the last pixel inside the rect, hence the + 1 wherever one part starts
    // after another; `right` itself is already past the end.
    const int right = inner.left() + inner.width();  // one past the last pixel
    FileNode* keeper = g.keeper();

    // The header: chevron, the keeper's icon, then three lines; the gain
    // beside the name only, so the lines below take the row's whole width.
    const int headerH = std::max(nameFm.height() + 1 + 2 * (capFm.height() + 1) - 1, kDupIcon);
    const int cy = inner.top() + headerH / 2;
    l.chevron = QRect(inner.left(), cy - kDupChevron / 2, kDupChevron, kDupChevron);
    l.icon = QRect(l.chevron.right() + 1 + Space::s8, cy - kDupIcon / 2, kDupIcon, kDupIcon);
    const int x = l.icon.right() + 1 + Space::s8;
    const int room = std::max(0, right - x);
    l.gainText = T::groupGain(g);
    // The gain gives way before the name does. With a room of 100 and a gap of 8, a gain 70 wide
    // is cut to 100 - 40 - 8 = 52, which leaves the name its 40; in a room of 200 it keeps its 70
    // and 2 spare.
    const int gainW = std::min(gainFm.horizontalAdvance(l.gainText) + 2, std::max(0, room - kDupNameRoom - Space::s8));
    l.gain = QRect(right - gainW, inner.top(), gainW, nameFm.height());
    l.name = QRect(x, inner.top(), std::max(0, l.gain.left() - Space::s8 - x), nameFm.height());
    l.detail = QRect(x, l.name.bottom() + 2, room, capFm.height());
    l.keeper = QRect(x, l.detail.bottom() + 2, room, capFm.height());
    l.nameText = keeper ? keeper->name() : QString();
    l.detailText = T::groupDetail(g);
    l.keeperText = keeper ? T::keeperLine(keeper->path()) : QString();
    // How many characters come before the folder in the keeper line. shownKeeper splits there,
    // which counts on the line ending with the very text folderOf returns.
    l.keeperWords = keeper ? l.keeperText.size() - T::folderOf(keeper->path()).size() : 0;
    int bottom = inner.top() + headerH;

    if (open) {
        const int bx = inner.left() + kDupBodyIndent;
        const int bw = std::max(0, right - bx);
        l.choose = QRect(bx, bottom + Space::s6, bw, capFm.height());
        bottom = l.choose.bottom() + 1;
        // The line fits the taller of the icon buttons and the two text lines, and each is centred
        // in it. With a button of 32 and fonts of 15 and 13, the line is 32 and the text starts
        // (32 - 28) / 2 = 2 lower.
        const int lineH = std::max(Height::rowIconHeight, capFm.height() + cap2Fm.height());
        for (int i = 0; i < g.files.size(); ++i) {
            Layout::Copy c;
            c.line = QRect(bx, bottom + Space::s6, bw, lineH);
            const int ly = c.line.top() + (lineH - Height::rowIconHeight) / 2;
            c.star = QRect(bx, ly, Height::rowIconWidth, Height::rowIconHeight);
            c.reveal = QRect(right - Height::rowIconWidth, ly, Height::rowIconWidth, Height::rowIconHeight);
            const int tx = c.star.right() + 1 + Space::s6;
            const int tw = std::max(0, c.reveal.left() - Space::s6 - tx);
            const int ty = c.line.top() + (lineH - capFm.height() - cap2Fm.height()) / 2;
            c.folder = QRect(tx, ty, tw, capFm.height());
            c.role = QRect(tx, ty + capFm.height(), tw, cap2Fm.height());
            c.folderText = T::folderOf(g.files.at(i)->path());
            l.copies.append(c);
            bottom = c.line.bottom() + 1;
        }

        // The action line: links in the caption size, 14 apart; a sentence
        // in place of the merge link wraps beside the trash link.
        const int top = bottom + Space::s6;
        // Links are gathered at 0,0 with only their size, since a note beside them must know their
        // total width before they get their places.
        QList<Layout::Action> links;
        auto link = [&](Part part, const QString& text) {
            links.append({part, QRect(0, 0, capFm.horizontalAdvance(text), capFm.height()), text});
        };
        bool note = false;
        // A verified group offers trashing, preceded outside the cloud by a merge link, or by a
        // note when merging isn't possible. An unverified group offers only the comparison.
        if (g.verified) {
            if (!m_model.cloud()) {
                if (g.canMerge)
                    link(Part::Merge, T::rowMerge(g.reclaimable));
                else
                    note = true;
            }
            link(Part::Trash, QStringLiteral("Keep ★, trash the others"));
        } else {
            link(Part::Compare, T::rowCompare(int(g.files.size())));
        }
        int lineH2 = capFm.height();
        int ax = bx;
        if (note) {
            l.noteText = T::rowCannotMerge(g);
            int linksW = 0;
            for (const Layout::Action& a : links)
                linksW += Space::s14 + a.rect.width();
            // The note gets what the links leave. With a body of 300 and one link of 120 at a gap
            // of 14, it wraps at 300 - 134 = 166; it never gets less than 40, even if the links
            // then run past the edge.
            const int noteW = std::max(40, bw - linksW);
            // The tall rect gives the text room to wrap downwards; the result is the size it
            // really needs.
            const QRect need = capFm.boundingRect(QRect(0, 0, noteW, 10'000), Qt::TextWordWrap, l.noteText);
            lineH2 = std::max(lineH2, need.height());
            l.note = QRect(bx, top, std::min(noteW, need.width()), need.height());
            ax = l.note.right() + 1 + Space::s14;
        }
        for (Layout::Action& a : links) {
            // Links are centred on the note's height: beside a note 30 tall, a link 15 tall sits 7
            // pixels down. Without a note the offset is 0.
            a.rect.moveTo(ax, top + (lineH2 - a.rect.height()) / 2);
            ax = a.rect.right() + 1 + Space::s14;
            l.actions.append(a);
        }
        bottom = top + lineH2;
    }
    // The card's height is known only now, after the body; until here the rect had a height of 0.
    l.card.setHeight(bottom + kDupCardPad - l.card.top());
    l.height = l.card.height() + kDupCardGap;
    return l;
}

// Finds the part under `pos`, given in the same coordinates as `rowRect`. Small parts are tested
// before the header. `copy` is an index into the group's files for a star or reveal button and -1
// for the other parts.
DupGroupDelegate::Hit DupGroupDelegate::hit(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const
{
    const DuplicateGroup* g = m_model.group(index.row());
    if (!g)
        return {};
    const Layout l = layout(rowRect, *g, m_model.isOpen(g->id));
    if (!l.card.contains(pos))
        return {};
    for (int i = 0; i < l.copies.size(); ++i) {
        if (l.copies.at(i).star.contains(pos))
            return {Part::Star, i};
        if (l.copies.at(i).reveal.contains(pos))
            return {Part::Reveal, i};
    }
    // Links are a little easier to hit than they look: 2 pixels more on each side, which still
    // leaves neighbours 14 apart from touching.
    for (const Layout::Action& a : l.actions)
        if (a.rect.adjusted(-2, -2, 2, 2).contains(pos))
            return {a.part, -1};
    if (l.note.contains(pos))
        return {Part::Note, -1};
    // The whole header line opens and closes the row.
    const int headerBottom = std::max(l.keeper.bottom(), l.icon.bottom());
    // `choose` is null in a closed row, so there the whole card counts as the header. In an open
    // row the header ends half a pad below its last line, and bare space in the body does nothing.
    if (pos.y() <= headerBottom + kDupCardPad / 2 || l.choose.isNull())
        return {Part::Header, -1};
    return {};
}

QString DupGroupDelegate::toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const
{
    const DuplicateGroup* g = m_model.group(index.row());
    if (!g)
        return {};
    const Hit h = hit(rowRect, index, pos);
    const Layout l = layout(rowRect, *g, m_model.isOpen(g->id));
    switch (h.part) {
    case Part::Star: return starTip(h.copy == g->keeperIndex);
    case Part::Reveal: return QStringLiteral("Show in Folder");
    case Part::Merge: return dupLinkFor(Part::Merge);
    case Part::Header:
        // The lines cut short show whole.
        if (l.name.contains(pos))
            return l.nameText;
        if (l.detail.contains(pos))
            return l.detailText;
        if (l.keeper.contains(pos))
            return l.keeperText;
        return {};
    default:
        // A folder line isn't a part of its own, so hit() reports none there and the folder is
        // looked for here, to show a shortened path whole.
        for (const Layout::Copy& c : l.copies)
            if (c.folder.contains(pos))
                return c.folderText;
        return {};
    }
}

bool DupGroupDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (!event || event->type() != QEvent::ToolTip || !view)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    return RowParts::showTip(event, *view, toolTipAt(option.rect, index, event->pos()), option.rect);
}

// Remembers the part under the pointer and repaints just the row it left and the row it entered.
// The early return matters: mouse moves come in a stream, and most stay on the same part.
void DupGroupDelegate::setHover(const QModelIndex& index, Hit hit)
{
    if (QModelIndex(m_hoverIndex) == index && m_hover.part == hit.part && m_hover.copy == hit.copy)
        return;
    const QModelIndex before = m_hoverIndex;
    m_hoverIndex = index;
    m_hover = hit;
    if (before.isValid())
        m_view.update(before);
    if (index.isValid())
        m_view.update(index);
}

void DupGroupDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DuplicateGroup* g = m_model.group(index.row());
    if (!g)
        return;
    const bool open = m_model.isOpen(g->id);
    const Layout l = layout(option.rect, *g, open);
    const bool hovered = QModelIndex(m_hoverIndex) == index;
    // The remembered part counts only for the row it belongs to; the others paint as not hovered.
    const Part hoverPart = hovered ? m_hover.part : Part::None;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(Theme::inkFrame());
    p->drawRoundedRect(QRectF(l.card), Radius::control, Radius::control);
    if (hoverPart == Part::Header) {
        // The same lower edge as in hit(), so the tint covers just the area that opens and closes
        // an open row.
        const int bottom = std::max(l.keeper.bottom(), l.icon.bottom()) + kDupCardPad / 2;
        Paint::hoverTint(p, QRectF(l.card.left(), l.card.top(), l.card.width(), bottom - l.card.top() + 1),
                         Radius::control);
    }

    // Header.
    Paint::chevron(p, QRectF(l.chevron).adjusted(2, 2, -2, -2), open ? Paint::Direction::Down : Paint::Direction::Right,
                   Theme::color(Token::text2), 1.5);
    p->drawPixmap(l.icon, FileIcon::pixmap(g->keeper(), kDupIcon));
    const QFontMetrics nameFm(dupNameFont()), capFm(dupCaption()), cap2Fm(dupCaption2());
    p->setFont(dupNameFont());
    p->setPen(Theme::color(Token::text));
    p->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, nameFm.elidedText(l.nameText, Qt::ElideMiddle, l.name.width()));
    p->setFont(dupGainFont());
    p->setPen(Theme::color(g->verified ? Token::green : Token::text2));
    p->drawText(l.gain, Qt::AlignRight | Qt::AlignVCenter,
                QFontMetrics(dupGainFont()).elidedText(l.gainText, Qt::ElideRight, l.gain.width()));
    p->setFont(dupCaption());
    p->setPen(Theme::color(Token::text2));
    p->drawText(l.detail, Qt::AlignLeft | Qt::AlignVCenter,
                capFm.elidedText(l.detailText, Qt::ElideRight, l.detail.width()));
    p->drawText(l.keeper, Qt::AlignLeft | Qt::AlignVCenter, shownKeeper(l));

    if (open) {
        p->drawText(l.choose, Qt::AlignLeft | Qt::AlignVCenter,
                    capFm.elidedText(QStringLiteral("Choose the copy to keep if you trash the others:"), Qt::ElideRight,
                                     l.choose.width()));
        for (int i = 0; i < l.copies.size(); ++i) {
            const Layout::Copy& c = l.copies.at(i);
            const bool kept = i == g->keeperIndex;
            if (hoverPart == Part::Star && m_hover.copy == i)
                Paint::hoverTint(p, QRectF(c.star), 4);
            if (hoverPart == Part::Reveal && m_hover.copy == i)
                Paint::hoverTint(p, QRectF(c.reveal), 4);
            // QRect::center() rounds down for an even width, and the + 1 makes up for it. In a
            // button 22 wide the centre is 10, so the 14 wide symbol starts at 10 - 7 + 1 = 4 and
            // leaves 4 on both sides.
            const QRect star(c.star.center().x() - kDupSymbol / 2 + 1, c.star.center().y() - kDupSymbol / 2 + 1,
                             kDupSymbol, kDupSymbol);
            p->drawPixmap(star, Icons::pixmap(kept ? QStringLiteral("star.fill") : QStringLiteral("star"), kDupSymbol,
                                              Theme::color(kept ? Token::orange : Token::text2)));
            const QRect reveal(c.reveal.center().x() - kDupSymbol / 2 + 1, c.reveal.center().y() - kDupSymbol / 2 + 1,
                               kDupSymbol, kDupSymbol);
            p->drawPixmap(reveal, Icons::pixmap(QStringLiteral("magnifyingglass"), kDupSymbol, Theme::color(Token::text2)));
            p->setFont(dupCaption());
            p->setPen(Theme::color(Token::text));
            p->drawText(c.folder, Qt::AlignLeft | Qt::AlignVCenter,
                        capFm.elidedText(c.folderText, Qt::ElideMiddle, c.folder.width()));
            p->setFont(dupCaption2());
            p->setPen(Theme::color(kept ? Token::orange : Token::text2));
            p->drawText(c.role, Qt::AlignLeft | Qt::AlignVCenter,
                        cap2Fm.elidedText(roleText(kept), Qt::ElideRight, c.role.width()));
        }
        p->setFont(dupCaption());
        if (!l.noteText.isEmpty()) {
            p->setPen(Theme::color(Token::text2));
            p->drawText(l.note, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, l.noteText);
        }
        for (const Layout::Action& a : l.actions) {
            // While a comparison runs, the compare link is grey and isn't underlined; act()
            // refuses the click as well.
            const bool enabled = a.part != Part::Compare || !m_model.comparing();
            QFont f = dupCaption();
            f.setUnderline(enabled && hoverPart == a.part);
            p->setFont(f);
            p->setPen(Theme::color(enabled ? Token::accent : Token::text3));
            p->drawText(a.rect, Qt::AlignLeft | Qt::AlignVCenter, a.text);
        }
    }
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected))
        Paint::focusRing(p, QRectF(l.card), Radius::control, false);
    p->restore();
}

QString DupGroupDelegate::shownKeeper(const Layout& l)
{
    // The words stay whole; only the folder is shortened when the row is narrow.
    const QFontMetrics metrics(dupCaption());
    const QString head = l.keeperText.left(l.keeperWords);
    const QString rest = l.keeperText.mid(l.keeperWords);
    // When the words alone fill the line, the room for the folder is 0 rather than negative.
    const int room = std::max(0, l.keeper.width() - metrics.horizontalAdvance(head));
    return head + metrics.elidedText(rest, Qt::ElideMiddle, room);
}

// ---- The list ----

DupGroupList::DupGroupList(AppState& state, QWidget* parent) : QListView(parent), m_state(state)
{
    // The model comes first because the delegate keeps a reference to it. Both have the view as
    // parent and go with it.
    m_model = new DupGroupModel(state, this);
    m_delegate = new DupGroupDelegate(state, *m_model, *this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Open rows are taller than closed ones, so the view can't take one row's height for the rest.
    setUniformItemSizes(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Without tracking, move events arrive only while a button is held, and the hover and pointing
    // hand would not follow the pointer.
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the viewport's width, and with it where notes wrap and
    // how tall open rows are.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A new width lays the rows out again, which the wrapped notes need.
    setResizeMode(QListView::Adjust);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Files with identical copies"));
    verticalScrollBar()->setSingleStep(24);
    // An opened or closed row changes its height: the rows below move.
    connect(m_model, &DupGroupModel::heightsChanged, this, [this] { scheduleDelayedItemsLayout(); });
}

void DupGroupList::setOpen(const QUuid& id, bool open)
{
    // The model's signal only schedules a layout. Running it straight away means that rects asked
    // for right after this call already have the new heights.
    m_model->setOpen(id, open);
    executeDelayedItemsLayout();
}

// The geometry of a listed group's row in viewport coordinates, or an empty layout when the group
// isn't listed. Pending layout runs first and scrolling comes before visualRect, since both move
// the row.
DupGroupDelegate::Layout DupGroupList::rowLayout(const QUuid& id, bool reveal)
{
    const int row = m_model->rowOf(id);
    if (row < 0)
        return {};
    executeDelayedItemsLayout();
    const QModelIndex index = m_model->index(row);
    if (reveal)
        scrollTo(index);
    return m_delegate->layout(visualRect(index), m_model->groups().at(row), m_model->isOpen(id));
}

// Carries out a hit on a group. `g` must not be a reference into the model, because the calls into
// the state may lead to a new list while it is still in use.
void DupGroupList::act(const DuplicateGroup& g, DupGroupDelegate::Hit hit)
{
    DuplicatesState& d = m_state.duplicates();
    switch (hit.part) {
    case DupGroupDelegate::Part::Header:
        setOpen(g.id, !m_model->isOpen(g.id));
        return;
    case DupGroupDelegate::Part::Star:
        d.setKeeper(g, hit.copy);
        return;
    case DupGroupDelegate::Part::Reveal: {
        // The copy index is checked against the group's files; an index out of range shows
        // nothing.
        FileNode* f = hit.copy >= 0 && hit.copy < g.files.size() ? g.files.at(hit.copy) : nullptr;
        if (f && !f->isSynthetic() && m_state.isInTree(f))
            FileManagerReveal::show(f->pathBytes());
        return;
    }
    case DupGroupDelegate::Part::Merge:
        d.mergeDuplicates({g});
        return;
    case DupGroupDelegate::Part::Trash:
        d.trashDuplicateExtras({g});
        return;
    case DupGroupDelegate::Part::Compare:
        // One comparison at a time: while one is under way, the click is ignored.
        if (!d.dupComparing().has_value())
            d.compareDuplicates({g});
        return;
    case DupGroupDelegate::Part::Note:
    case DupGroupDelegate::Part::None:
        return;
    }
}

void DupGroupList::clickAt(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    const DuplicateGroup* g = index.isValid() ? m_model->group(index.row()) : nullptr;
    if (!g)
        return;
    const DuplicateGroup group = *g;  // the action may change the list
    // visualRect gives hit() the same rect the row is painted in, so scrolling needs no correction
    // here.
    act(group, m_delegate->hit(visualRect(index), index, pos));
}

// Adds clicks, hover and the cursor on top of the normal handling. Events go on to QListView
// afterwards, so selection, focus and tooltips keep working.
bool DupGroupList::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        if (const auto at = m_click.take(event))
            clickAt(*at);
        break;
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = indexAt(pos);
        const DupGroupDelegate::Hit h =
            index.isValid() ? m_delegate->hit(visualRect(index), index, pos) : DupGroupDelegate::Hit{};
        // Over bare space in a card the index is cleared too, so no row stays marked as hovered.
        m_delegate->setHover(h.part == DupGroupDelegate::Part::None ? QModelIndex() : index, h);
        const bool pointing = h.part == DupGroupDelegate::Part::Merge || h.part == DupGroupDelegate::Part::Trash
                              || (h.part == DupGroupDelegate::Part::Compare && !m_model->comparing());
        viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    // No move event follows once the pointer is outside, so the last highlight has to be cleared
    // here.
    case QEvent::Leave:
        m_delegate->setHover({}, {});
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

// Keys act on the current row. Those handled return early, so QListView doesn't act on them as
// well; the rest, and all keys when no row is current, go to it.
void DupGroupList::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex index = currentIndex();
    const DuplicateGroup* g = index.isValid() ? m_model->group(index.row()) : nullptr;
    if (g) {
        const DuplicateGroup group = *g;
        const bool open = m_model->isOpen(group.id);
        const int key = event->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            setOpen(group.id, !open);
            return;
        }
        if (key == Qt::Key_Right || key == Qt::Key_Left) {
            // Right opens and Left closes, unlike Space and Enter, which toggle; on a row already
            // in that state the model ignores the call.
            setOpen(group.id, key == Qt::Key_Right);
            return;
        }
        // In an open row the number keys choose the copy to keep.
        if (open && key >= Qt::Key_1 && key <= Qt::Key_9 && key - Qt::Key_1 < group.files.size()) {
            // Key 1 is index 0, so key 3 picks the copy at index 2 and needs a group of at least
            // three files. Copies past the ninth can be chosen only with their star.
            m_state.duplicates().setKeeper(group, key - Qt::Key_1);
            return;
        }
    }
    QListView::keyPressEvent(event);
}

}  // namespace korvane
