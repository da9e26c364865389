/*
 * Shows the folders that can be compressed, lets the person tick them and starts the compression.
 * The folders and ticks live in ShrinkState; CompressListModel keeps a copy of the folders as rows
 * but reads the ticks live, and CompressRowDelegate paints a row and finds what a point in it hits
 * from one shared layout. Clicks and Space in CompressList change AppState, whose changed signal
 * brings the view back to rebuildList() or rebuild(). The footer button asks for confirmation and
 * then passes the ticked folders to DuplicatesState.
 */
#include "views/duplicates/CompressFoldersView.h"

#include "model/advisor/AdvisorState.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/duplicates/FolderCompressor.h"
#include "model/jobs/Job.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "views/duplicates/DuplicatesTexts.h"
#include "views/jobs/ActivityModel.h"
#include "views/jobs/JobFooter.h"
#include "views/shell/SelectAllToggle.h"
#include "views/shell/SmallViews.h"
#include "views/style/Dialogs.h"
#include "views/style/Divider.h"
#include "views/style/EmptyState.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/RowDiff.h"
#include "views/style/RowParts.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace T = DuplicatesTexts;

namespace {
// Rows inserted one by one at most; more make the list start again.
constexpr qsizetype kCompressInsertAtMost = 64;

// Starts from the listed folders and not from the ticks, so a ticked id whose folder has left the
// list is dropped and the result keeps the list's order. The button, the alert and the "Select
// all" count go by this, so they agree with each other.
QList<CompressFolder> compressTicked(const AppState& state)
{
    QList<CompressFolder> out;
    const QSet<QUuid> ticks = state.shrink().compressSelected();
    for (const CompressFolder& f : state.shrink().compressItems())
        if (ticks.contains(f.id))
            out.append(f);
    return out;
}

int64_t compressSaving(const QList<CompressFolder>& folders)
{
    // Stays 0 for an empty list. The sum is 64-bit because the savings of a few large folders
    // together pass what an int holds.
    int64_t sum = 0;
    for (const CompressFolder& f : folders)
        sum += f.expectedSaving();
    return sum;
}

// The explanation box: faint ink, radius 10.
class CompressNote : public QWidget {
public:
    explicit CompressNote(QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Space::s10, Space::s10, Space::s10, Space::s10);
        row->setSpacing(Space::s8);
        auto* icon = new QLabel(this);
        Icons::bind(icon, QStringLiteral("archivebox"), 14, Token::text2);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new Label(
            QStringLiteral("Lossless: every file stays byte-for-byte the same. Text, code, documents and apps usually "
                           "get 30–60% smaller; photos, videos and zips are skipped because they're compressed "
                           "already. A file that's edited later is simply stored uncompressed again."),
            TextStyle::caption, Token::text, this);
        text->setWordWrap(true);
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::inkFrame());
        p.drawRoundedRect(QRectF(rect()), Radius::group, Radius::group);
    }
};

}  // namespace

// ---- The folders: model, delegate, list ----

namespace {
constexpr int kCompressInset = 10;  // the list's margin around the rows
constexpr int kCompressPad = 8;     // inside a row
constexpr int kCompressIcon = 22;
constexpr int kCompressTick = 16;
constexpr int kCompressLinkGap = 12;
const QString kCompressKeepTip = QStringLiteral(
    "Takes it off this list for good. Korvane won't offer to compress or clean it again. Undo in Settings › Rules.");

// What a row shows of its folder: a row is repainted for a change only when this changed.
size_t compressRowStamp(const CompressFolder& f)
{
    // The fixed seed of 0 makes two stamps comparable. A missing node counts as size 0 and is not
    // dereferenced. A field that starts to show in the row has to be added here, or a change to it
    // alone will not repaint the row.
    return qHashMulti(0, quintptr(f.node), f.node ? f.node->size : 0, f.compressible, f.lastChanged);
}

QString compressChangedText(const CompressFolder& item)
{
    // Takes the present time at each call, so the painted line and the accessible text are worked
    // out afresh and not stored with the row.
    return T::folderChanged(item.lastChanged, double(QDateTime::currentSecsSinceEpoch()), item.expectedSaving());
}
}  // namespace

CompressListModel::CompressListModel(AppState& state, QObject* parent) : QAbstractListModel(parent), m_state(state) {}

void CompressListModel::setItems(const QList<CompressFolder>& items)
{
    // The folders that stay keep their rows; a few found again or added are
    // inserted in their place.
    const bool sameOrder = RowDiff::follow(
        m_items, items, kCompressInsertAtMost,
        [this](int first, int last) {
            // Both ends are included, so first 1 and last 2 remove 2 - 1 + 1 = 2 rows. The change
            // to m_items has to sit between the begin and end calls, or the view's rows and the
            // model's no longer match.
            beginRemoveRows({}, first, last);
            m_items.remove(first, last - first + 1);
            endRemoveRows();
        },
        [&](int i) {
            // i is a place in the new list as well as in m_items, so the rows before it must
            // already be in their final order when this runs.
            beginInsertRows({}, i, i);
            m_items.insert(i, items.at(i));
            endInsertRows();
        });
    if (!sameOrder) {
        // New folders or another order: the list starts again.
        beginResetModel();
        // A reset makes the view forget its current row and selection, which is why the row-by-row
        // way is tried first.
        m_items = items;
        endResetModel();
        ++m_resets;
        return;
    }
    // Here m_items and items have the same folders in the same order, so the same index means the
    // same folder in both.
    for (int i = 0; i < items.size(); ++i) {
        const bool changed = compressRowStamp(m_items.at(i)) != compressRowStamp(items.at(i));
        // Stored even when the stamp is equal, so the model holds the newest copy of the folder,
        // while the view hears only of rows that look different.
        m_items[i] = items.at(i);
        if (changed) {
            ++m_updates;
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
}

int CompressListModel::rowOf(const QUuid& id) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).id == id)
            return i;
    // Callers test for a negative row, as an id can belong to a folder that has just left the
    // list.
    return -1;
}

QVariant CompressListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const CompressFolder& item = m_items.at(index.row());
    // A row without a node answers no role at all, the check state included, so isTicked() reads
    // it as not ticked.
    if (!item.node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return item.node->name();
    case Qt::AccessibleTextRole:
        return item.node->name() + QStringLiteral(", ") + Fmt::bytes(item.node->size) + QStringLiteral(", ")
               + compressChangedText(item);
    case Qt::AccessibleDescriptionRole:
        return QStringLiteral("Space ticks it for compressing");
    case Qt::CheckStateRole:
        // Read from ShrinkState at each call; the model holds no ticks of its own and needs
        // ticksChanged() to tell the view of a change.
        return m_state.shrink().compressSelected().contains(item.id) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

void CompressListModel::ticksChanged()
{
    // An empty list has no first or last row to name; index(-1) would be an invalid end of the
    // range.
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), {Qt::CheckStateRole});
}

CompressRowDelegate::CompressRowDelegate(AppState& state, CompressListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_state(state), m_model(model)
{
}

int CompressRowDelegate::rowHeight()
{
    const int callout = QFontMetrics(Theme::font(TextStyle::callout)).height();
    const int caption = QFontMetrics(Theme::font(TextStyle::caption)).height();
    // Padding, name line, two caption lines and the gaps, in step with layout(). With a callout of
    // 16 and a caption of 14 that is 8 + 16 + 2 + 14 + 2 + 14 + 2 + 8 = 66.
    return kCompressPad + callout + 2 + caption + 2 + caption + 2 + kCompressPad;
}

QSize CompressRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The same height for each row, which setUniformItemSizes() in CompressList relies on.
    return {0, rowHeight()};  // rows take the list's width
}

CompressRowDelegate::Layout CompressRowDelegate::layout(const QRect& rowRect, const CompressFolder& item) const
{
    // The one source of a row's geometry: paint(), hit(), the tooltips and partRect() all use it,
    // so a part is clicked where it is drawn. QRect::right() is the last pixel inside, hence the +
    // 1 wherever a width or the next part starts from an edge.
    Layout l;
    l.row = rowRect.adjusted(kCompressInset, 0, -kCompressInset, 0);
    // For a row rect 300 wide from 0, the highlight spans 10 to 289 and the contents 18 to 281.
    const QRect in = l.row.adjusted(kCompressPad, kCompressPad, -kCompressPad, -kCompressPad);
    const QFontMetrics callout(Theme::font(TextStyle::callout));
    const QFontMetrics digits(Theme::digits(TextStyle::callout));
    const QFontMetrics caption(Theme::font(TextStyle::caption));
    // Centred on the name line: with a callout 20 high, the 16 high box starts (20 - 16) / 2 = 2
    // below the top.
    l.tick = QRect(in.left(), in.top() + (callout.height() - kCompressTick) / 2, kCompressTick, kCompressTick);
    l.icon = QRect(l.tick.right() + 1 + Space::s8, in.top(), kCompressIcon, kCompressIcon);
    const int x = l.icon.right() + 1 + Space::s8;
    const QString size = item.node ? Fmt::bytes(item.node->size) : QString();
    const int sizeW = digits.horizontalAdvance(size);
    // Set from the right edge inwards: with the contents ending at 281 and a size 50 wide, it
    // covers 232 to 281. The name then gets what is left between the icon and the size.
    l.size = QRect(in.right() + 1 - sizeW, in.top(), sizeW, callout.height());
    // In a very narrow list the size can reach past the name's start; the floor of 0 keeps the
    // width from turning negative.
    l.name = QRect(x, in.top(), std::max(0, l.size.left() - Space::s6 - x), callout.height());
    l.changed = QRect(x, l.name.bottom() + 1 + 2, in.right() + 1 - x, caption.height());
    const int y = l.changed.bottom() + 1 + 2;
    const int keepW = caption.horizontalAdvance(QStringLiteral("Leave as it is"));
    const int showW = caption.horizontalAdvance(QStringLiteral("Show"));
    // The last line is also filled from the right: the two links take their full text width and
    // the parent folder gets the rest, so it is the part that gets cut short. These texts must
    // match the ones paint() draws.
    l.keep = QRect(in.right() + 1 - keepW, y, keepW, caption.height());
    l.show = QRect(l.keep.left() - kCompressLinkGap - showW, y, showW, caption.height());
    l.parent = QRect(x, y, std::max(0, l.show.left() - kCompressLinkGap - x), caption.height());
    return l;
}

void CompressRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The index can be older than the model's rows, so the row is checked before it is used.
    if (index.row() >= m_model.items().size())
        return;
    const CompressFolder& item = m_model.items().at(index.row());
    // The row keeps a bare pointer to its node, and the list may not have caught up with the tree
    // yet. A node no longer in the tree is left unpainted and its name and path are not read.
    if (!item.node || !m_state.isInTree(item.node))
        return;
    const Layout l = layout(option.rect, item);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Hover is shared through AppState, so the row also lights up when another view points at the
    // same folder.
    if (m_state.hovered() == item.node) {
        QColor tint = Theme::color(Token::accent);
        tint.setAlphaF(0.1);
        Paint::roundedRect(p, QRectF(l.row), Radius::control, tint);
    }

    // The box is drawn by the style as a primitive and is no widget; ticking works through hit()
    // and Space. The style needs the widget where there is one, and the application's style stands
    // in where there is none.
    QStyleOptionButton tick;
    tick.rect = l.tick;
    tick.palette = option.palette;
    tick.state = QStyle::State_Enabled
                 | (m_state.shrink().compressSelected().contains(item.id) ? QStyle::State_On : QStyle::State_Off);
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorCheckBox, &tick, p, widget);
    p->drawPixmap(l.icon, FileIcon::pixmap(item.node, kCompressIcon));

    const QFont nameFont = Theme::font(TextStyle::callout, QFont::Medium);
    p->setFont(nameFont);
    p->setPen(Theme::color(Token::text));
    // Cut in the middle, so the start and the end of a long name both stay readable.
    p->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(nameFont).elidedText(item.node->name(), Qt::ElideMiddle, l.name.width()));
    p->setFont(Theme::digits(TextStyle::callout));
    p->setPen(Theme::color(Token::text2));
    p->drawText(l.size, Qt::AlignRight | Qt::AlignVCenter, Fmt::bytes(item.node->size));

    const QFont caption = Theme::font(TextStyle::caption);
    const QFontMetrics cm(caption);
    p->setFont(caption);
    p->setPen(Theme::color(Token::green));
    p->drawText(l.changed, Qt::AlignLeft | Qt::AlignVCenter,
                cm.elidedText(compressChangedText(item), Qt::ElideRight, l.changed.width()));
    p->setPen(Theme::color(Token::text2));
    p->drawText(l.parent, Qt::AlignLeft | Qt::AlignVCenter,
                cm.elidedText(T::folderOf(item.node->path()), Qt::ElideMiddle, l.parent.width()));
    p->setPen(Theme::color(Token::accent));
    p->drawText(l.show, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Show"));
    p->drawText(l.keep, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Leave as it is"));
    // Both states are asked for, so the ring marks the current row only while the list has the
    // keyboard.
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected))
        Paint::focusRing(p, QRectF(l.row), Radius::control, false);
    // Pairs with save() above; the early returns come before it, so the painter's state stays
    // balanced.
    p->restore();
}

CompressRowDelegate::Hit CompressRowDelegate::hit(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const
{
    if (!index.isValid() || index.row() >= m_model.items().size())
        return Hit::None;
    // layout() copes with a missing node by giving the size no width, so no node check is needed
    // here.
    const Layout l = layout(rowRect, m_model.items().at(index.row()));
    if (!l.row.contains(pos))
        return Hit::None;
    // The parts are tested from the smallest up and the row last. The margin of 4 on each side
    // makes the 16 wide tick a target of 24; the links get 2 on each side.
    if (l.tick.adjusted(-4, -4, 4, 4).contains(pos))
        return Hit::Tick;
    if (l.show.adjusted(-2, -2, 2, 2).contains(pos))
        return Hit::Show;
    if (l.keep.adjusted(-2, -2, 2, 2).contains(pos))
        return Hit::Keep;
    return Hit::Row;
}

QString CompressRowDelegate::toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const
{
    // Hit::Keep and Hit::Row come back only for a valid index within the items, so the row can be
    // read below without another check.
    switch (hit(rowRect, index, pos)) {
    case Hit::Keep:
        return kCompressKeepTip;
    case Hit::Row: {
        const CompressFolder& item = m_model.items().at(index.row());
        const Layout l = layout(rowRect, item);
        // A name or folder cut short shows whole.
        if (item.node && l.name.contains(pos))
            return item.node->name();
        if (item.node && l.parent.contains(pos))
            return T::folderOf(item.node->path());
        return {};
    }
    default:
        return {};
    }
}

bool CompressRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    // Other help events, and calls without an event or a view, take the base class's way.
    if (!event || event->type() != QEvent::ToolTip || !view)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    return RowParts::showTip(event, *view, toolTipAt(option.rect, index, event->pos()), option.rect);
}

CompressList::CompressList(AppState& state, QWidget* parent) : QListView(parent), m_state(state)
{
    // The delegate holds a reference to the model, so the model is made first. Both are children
    // of the list and go with it.
    m_model = new CompressListModel(state, this);
    m_delegate = new CompressRowDelegate(state, *m_model, this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // The view measures one row and uses that height for the rest, which spares it asking for each
    // folder of a long list.
    setUniformItemSizes(true);
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Needed for MouseMove to arrive with no button down; without it the hover tint and the hand
    // cursor would not follow the pointer.
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar holds its space at any length, so the rows' width does not jump as folders come and
    // go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setResizeMode(QListView::Adjust);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Folders to compress"));
    // Half a row per step: with rows 66 high, 33 pixels.
    verticalScrollBar()->setSingleStep(CompressRowDelegate::rowHeight() / 2);
}

void CompressList::toggle(const CompressFolder& item)
{
    const QUuid id = item.id;
    // Flips the id inside one update of the shared set; the row is repainted when the change comes
    // back through ticksChanged().
    m_state.shrink().compressSelected.update([&](QSet<QUuid>& ids) {
        if (ids.contains(id))
            ids.remove(id);
        else
            ids.insert(id);
    });
}

void CompressList::clickAt(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    // A copy and not a reference, because keep() below can take the folder out of the list, and
    // the model's element with it, while it is still being used.
    const CompressFolder item = m_model->items().at(index.row());
    if (!item.node || !m_state.isInTree(item.node))
        return;
    // A click on the rest of the row does nothing here, so compressing a folder takes a deliberate
    // hit on the box or Space.
    switch (m_delegate->hit(visualRect(index), index, pos)) {
    case CompressRowDelegate::Hit::Tick:
        toggle(item);
        return;
    case CompressRowDelegate::Hit::Show:
        m_state.reveal(item.node);
        return;
    case CompressRowDelegate::Hit::Keep:
        // A keep rule: the folder leaves this list and the ticks at once, and
        // no later search, cleanup or shrink offers it again.
        m_state.advisor().keep(item.node, item.node->name());
        return;
    case CompressRowDelegate::Hit::Row:
    case CompressRowDelegate::Hit::None:
        return;
    }
}

QRect CompressList::partRect(const QUuid& id, CompressRowDelegate::Hit part)
{
    const int row = m_model->rowOf(id);
    if (row < 0)
        return {};
    const QModelIndex index = m_model->index(row);
    // visualRect() is in viewport coordinates, so a row outside the visible part is scrolled in
    // first; otherwise the rectangle could not be clicked.
    scrollTo(index);
    const CompressRowDelegate::Layout l = m_delegate->layout(visualRect(index), m_model->items().at(row));
    switch (part) {
    case CompressRowDelegate::Hit::Tick: return l.tick;
    case CompressRowDelegate::Hit::Show: return l.show;
    case CompressRowDelegate::Hit::Keep: return l.keep;
    default: return l.row;
    }
}

bool CompressList::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // Press and release both go through take(), and clickAt() runs only when it hands back a
        // position. The event then goes on to QListView, which makes the pressed row the current
        // one.
        if (const auto at = m_click.take(event))
            clickAt(*at);
        break;
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = indexAt(pos);
        const FileNode* node = index.isValid() ? m_model->items().at(index.row()).node : nullptr;
        const auto hit = index.isValid() ? m_delegate->hit(visualRect(index), index, pos) : CompressRowDelegate::Hit::None;
        viewport()->setCursor(hit == CompressRowDelegate::Hit::Show || hit == CompressRowDelegate::Hit::Keep
                                  ? Qt::PointingHandCursor
                                  : Qt::ArrowCursor);
        // Published only when the node is a new one, so moving within a row does not send a change
        // with each step. The tree is asked first, so no node that has left it becomes the shared
        // hover.
        if (node && node != m_hover && m_state.isInTree(node)) {
            m_hover = node;
            m_state.hovered.set(const_cast<FileNode*>(node));
        }
        break;
    }
    case QEvent::Leave:
        // A row of another list entered in between keeps its highlight.
        if (m_hover && m_state.hovered() == m_hover)
            m_state.hovered.set(nullptr);
        m_hover = nullptr;
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void CompressList::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex index = currentIndex();
    // Returns without the base class, so QListView does not also act on Space. The arrow keys and
    // the rest go on to it and move the current row.
    if (index.isValid() && index.row() < m_model->items().size() && event->key() == Qt::Key_Space) {
        toggle(m_model->items().at(index.row()));
        return;
    }
    QListView::keyPressEvent(event);
}

// ---- The tab ----

CompressFoldersView::CompressFoldersView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(Space::s16, 0, Space::s16, Space::s16);
    headerColumn->setSpacing(Space::s8);
    headerColumn->addWidget(new CompressNote(header));
    m_searching = new QWidget(header);
    auto* searchingRow = new QHBoxLayout(m_searching);
    searchingRow->setContentsMargins(0, 0, 0, 0);
    searchingRow->setSpacing(Space::s6);
    searchingRow->addWidget(new Spinner(12, m_searching));
    searchingRow->addWidget(new Label(QStringLiteral("Looking for old folders…"), TextStyle::caption, Token::text2,
                                      m_searching));
    searchingRow->addStretch();
    headerColumn->addWidget(m_searching);
    auto* summaryRow = new QHBoxLayout;
    m_summary = new Label(QString(), TextStyle::caption, Token::text2, header);
    m_summary->setWordWrap(true);  // beside "Select all" in a narrow panel
    summaryRow->addWidget(m_summary, 1);
    m_selectAll = new SelectAllToggle(0, 0, [this](bool on) {
        // One update for the whole list. It adds or removes the ids of the listed folders alone,
        // so ticks of folders not in the list stay as they are.
        m_state.shrink().compressSelected.update([&](QSet<QUuid>& ids) {
            for (const CompressFolder& f : m_state.shrink().compressItems()) {
                if (on)
                    ids.insert(f.id);
                else
                    ids.remove(f.id);
            }
        });
    }, header);
    summaryRow->addWidget(m_selectAll);
    headerColumn->addLayout(summaryRow);
    column->addWidget(header);
    column->addWidget(hairline(this));

    m_listHost = new QWidget(this);
    auto* listColumn = new QVBoxLayout(m_listHost);
    listColumn->setContentsMargins(0, 0, 0, 0);
    // The text and the list share the host, and rebuild() shows one and hides the other.
    m_listText = new EmptyState(QString(), QString(), QString(), m_listHost);
    listColumn->addWidget(m_listText, 1);
    m_list = new CompressList(m_state, m_listHost);
    listColumn->addWidget(m_list, 1);
    column->addWidget(m_listHost, 1);
    m_footerLine = hairline(this);
    column->addWidget(m_footerLine);
    m_footer = new QWidget(this);
    m_footerColumn = new QVBoxLayout(m_footer);
    m_footerColumn->setContentsMargins(Space::s14, Space::s14, Space::s14, Space::s14);
    m_footerColumn->setSpacing(Space::s8);
    column->addWidget(m_footer);

    // Each kind of change gets just the work it needs: new folders or a new tree go through the
    // rows and the summary, ticks through the boxes and the summary, and hover, which changes
    // often, through a repaint alone.
    connect(&state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        ShrinkState& s = m_state.shrink();
        // The root counts too, since the rows point to nodes of its tree.
        if (which == &s.compressItems || which == &m_state.root) {
            rebuildList();
            rebuild();
        } else if (which == &s.compressSelected) {
            m_list->listModel()->ticksChanged();
            rebuild();
        } else if (which == &m_state.hovered) {
            m_list->viewport()->update();
        } else if (which == &s.shrinkChecking || which == &m_state.jobs) {
            rebuild();
        }
    });
    // The signal reports later changes only, so the present state is taken over once here.
    rebuildList();
    rebuild();
}

void CompressFoldersView::rebuild()
{
    // Brings all but the rows up to date from the state and can be called at any time;
    // rebuildList() does the rows. Without ticks the button comes out disabled, and without
    // folders and a running job the footer is hidden.
    const ShrinkState& s = m_state.shrink();
    const QList<CompressFolder> items = s.compressItems();
    const QList<CompressFolder> ticked = compressTicked(m_state);
    // Once a first folder is listed the spinner line goes, even if the search still runs.
    m_searching->setVisible(s.shrinkChecking() && items.isEmpty());
    m_summary->setText(T::foldersSummary(int(items.size()), compressSaving(items)));
    m_selectAll->setCounts(int(items.size()), int(ticked.size()));
    // Nothing listed: the empty state says so alone, without a count of no
    // folders or a button that could never turn on.
    m_summary->setVisible(!items.isEmpty());
    m_selectAll->setVisible(!items.isEmpty());
    // Asked again only for another root, because rebuild() runs at each tick and job change. With
    // no root there is nothing to ask about, and compression counts as possible, so the
    // "unavailable" text does not come up.
    if (m_checkedRoot != m_state.root()) {
        m_checkedRoot = m_state.root();
        m_canCompress = !m_state.root() || FolderCompressor::availableFor(m_state.root());
    }
    const bool empty = items.isEmpty();
    m_listText->setVisible(empty);
    m_list->setVisible(!empty);
    if (empty) {
        // "Unavailable" waits until the search is over. With a search running the text is the one
        // for still looking, whatever m_canCompress says; with it done and compression possible,
        // it is the plain empty text.
        m_listText->setText(!m_canCompress && !s.shrinkChecking() ? T::foldersUnavailable()
                                                                  : T::foldersEmpty(s.shrinkChecking()));
        // The folder symbol once there is an answer; none over "Still looking…".
        m_listText->setSymbol(s.shrinkChecking() ? QString() : QStringLiteral("archivebox"));
    }
    rebuildFooter();
}

CompressFoldersView::~CompressFoldersView() = default;

// Rows: those of folders gone go, the rest stay in the list's order and
// only those whose folder changed are repainted.
void CompressFoldersView::rebuildList()
{
    m_list->listModel()->setItems(m_state.shrink().compressItems());
}

int CompressFoldersView::rowCount() const
{
    return m_list->listModel()->rowCount();
}

bool CompressFoldersView::clickPart(const QUuid& id, CompressRowDelegate::Hit part)
{
    // partRect() also scrolls the row into view, so the rectangle is taken first and the click
    // goes to the viewport it refers to. An id not in the list gives an empty rectangle.
    const QRect r = m_list->partRect(id, part);
    return RowParts::clickIn(m_list->viewport(), r);
}

bool CompressFoldersView::isTicked(const QUuid& id) const
{
    const int row = m_list->listModel()->rowOf(id);
    // The row is tested first, so the model is not asked for an id it does not list.
    return row >= 0
           && m_list->listModel()->data(m_list->listModel()->index(row), Qt::CheckStateRole).toInt() == Qt::Checked;
}

QString CompressFoldersView::changedLine(const QUuid& id) const
{
    const int row = m_list->listModel()->rowOf(id);
    return row < 0 ? QString() : compressChangedText(m_list->listModel()->items().at(row));
}

QString CompressFoldersView::parentLine(const QUuid& id) const
{
    const int row = m_list->listModel()->rowOf(id);
    const CompressFolder* item = row < 0 ? nullptr : &m_list->listModel()->items().at(row);
    // Empty for an id not in the list and for a row without a node.
    return item && item->node ? T::folderOf(item->node->path()) : QString();
}

void CompressFoldersView::rebuildFooter()
{
    // The footer is made anew each time, as it holds either a job's progress or the button.
    // deleteLater() is used because a rebuild can be set off by a signal from one of these
    // widgets, which must outlive its own handler.
    while (QLayoutItem* item = m_footerColumn->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // The old button is on its way out, and the two returns below leave the footer without a new
    // one, so the pointer is cleared here.
    m_button = nullptr;
    // A running job comes before the list: its footer shows even when no folder is listed any
    // more.
    if (const auto job = activity::runningJob(m_state.jobs(), Job::Area::compress())) {
        m_footer->setVisible(true);
        m_footerLine->setVisible(true);
        m_footerColumn->addWidget(new JobFooter(m_state, *job, m_footer));
        return;
    }
    const bool listed = !m_state.shrink().compressItems().isEmpty();
    m_footer->setVisible(listed);
    m_footerLine->setVisible(listed);
    if (!listed)
        return;
    const QList<CompressFolder> ticked = compressTicked(m_state);
    // The two lines of text are labels on the button, since a QPushButton draws a single text in
    // one style. The labels let the mouse through, so a click on them presses the button.
    m_button = new QPushButton(m_footer);
    Style::setRole(m_button, Style::Role::Primary, Token::green);
    Style::setSize(m_button, Style::Size::Large);
    auto* column = new QVBoxLayout(m_button);
    column->setContentsMargins(Space::s8, Space::s6, Space::s8, Space::s6);
    column->setSpacing(1);
    auto* top = new Label(T::foldersButton(int(ticked.size()), compressSaving(ticked)), TextStyle::headline,
                          Token::onFill, m_button);
    top->setAlignment(Qt::AlignHCenter);
    top->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(top);
    // The button has no text of its own, so a screen reader needs the headline as its name.
    m_button->setAccessibleName(top->text());
    if (!ticked.isEmpty()) {
        auto* sub = new Label(QStringLiteral("nothing is deleted"), TextStyle::caption2, Token::onFill, m_button);
        sub->setAlignment(Qt::AlignHCenter);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(sub);
    }
    // QPushButton works out its height from its own text and icon and not from a layout inside it;
    // without this minimum the second line could be cut off.
    m_button->setMinimumHeight(column->sizeHint().height());
    m_button->setEnabled(!ticked.isEmpty());
    // open() returns at once, so the window keeps running while the question is up; the answer
    // arrives through accepted.
    connect(m_button, &QPushButton::clicked, this, [this] { openAlert()->open(); });
    m_footerColumn->addWidget(m_button);
}

QMessageBox* CompressFoldersView::openAlert()
{
    // Taken once and kept by the handler below, so the folders compressed are the ones the title
    // counted, even if ticks or rows change while the box is open.
    const QList<CompressFolder> ticked = compressTicked(m_state);
    QMessageBox* box = Dialogs::makeConfirm(this, T::foldersAlertTitle(int(ticked.size())), T::foldersAlertText(),
                                            QStringLiteral("Compress"), false);
    // The box is made anew for each question and frees itself on closing, so no pointer to it is
    // kept. It is returned unshown; the caller opens it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::accepted, this, [this, ticked] { m_state.duplicates().compress(ticked); });
    return box;
}

QString CompressFoldersView::summary() const
{
    return m_summary->text();
}

QString CompressFoldersView::listText() const
{
    // isVisibleTo() tells whether the text would show if this view did, so the answer is right
    // even while the tab itself is hidden. With folders listed the text is hidden and the result
    // is empty.
    return m_listText->isVisibleTo(const_cast<CompressFoldersView*>(this)) ? m_listText->textLabel()->text()
                                                                           : QString();
}

bool CompressFoldersView::summaryShown() const
{
    return m_summary->isVisibleTo(this);
}

bool CompressFoldersView::searchingLineShown() const
{
    return m_searching->isVisibleTo(const_cast<CompressFoldersView*>(this));
}

}  // namespace korvane
