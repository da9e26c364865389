/*
 * Turns the recorded changes into a scrollable list in which no row has a widget of its own. The
 * model holds the lines and works out a row's texts and flags on first request, keeping them until
 * the lines are replaced or a refresh drops them. The delegate derives every rectangle from one
 * layout function, so painting, hit testing and tooltips agree on where a button or text lies. The
 * view turns mouse positions into part numbers, which the delegate reads back while painting, and
 * runs the put back and compare callbacks on a press or from the row's menu.
 */
#include "views/results/HistoryWindowList.h"

#include "model/scan/Fmt.h"
#include "views/results/HistoryWindowRules.h"
#include "views/style/Icons.h"
#include "views/style/Paint.h"
#include "views/style/RowParts.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>

namespace korvane {

namespace H = HistoryWindowRules;

namespace {
// Counted in the height of headings and entries as a blank strip at the bottom; layout() cuts it
// off again, so it neither tints nor takes clicks.
constexpr int kRowGap = 4;      // between lines
constexpr int kDayGap = 8;      // above a day's heading, after the previous day's rows
constexpr int kPadX = 4;        // inside a row, left and right
constexpr int kPadY = 2;        // inside a row, above and below
constexpr int kSpacing = 10;
constexpr int kSymbolSlot = 20;
constexpr int kSymbol = 16;

QFont headingFont() { return Theme::font(TextStyle::caption, QFont::DemiBold); }
QFont nameFont() { return Theme::font(TextStyle::body); }
QFont detailFont() { return Theme::font(TextStyle::caption); }
QFont sizeFont() { return Theme::digits(TextStyle::callout); }
}  // namespace

// ---- the model ------------------------------------------------------------

HistoryListModel::HistoryListModel(std::function<bool(const HistoryEntry&)> inTrash,
                                   std::function<bool(const HistoryEntry&)> comparable, QObject* parent)
    : QAbstractListModel(parent), m_inTrash(std::move(inTrash)), m_comparable(std::move(comparable))
{
}

// An entry is known by its id and a heading by its date, as in "day 2024-05-01". The prefix keeps
// a heading's key from ever equalling an id.
QString HistoryListModel::keyOf(const Line& line)
{
    return line.entry ? line.entry->id.toString() : QStringLiteral("day ") + line.day.toString(Qt::ISODate);
}

void HistoryListModel::setLines(QList<Line> lines)
{
    // One layout change: the view keeps its place and its current line (by
    // entry or day); rows are worked out again as they are painted.
    Q_EMIT layoutAboutToBeChanged();
    // Read after the signal, because selection models may save more persistent indexes in answer
    // to it, and before m_lines is replaced, because the keys come from the old lines.
    const QModelIndexList before = persistentIndexList();
    QStringList keys;
    keys.reserve(before.size());
    for (const QModelIndex& i : before)
        keys.append(keyOf(m_lines.at(i.row())));
    m_lines = std::move(lines);
    // One empty slot per line: row() uses the same number for both lists, so their lengths must
    // stay equal.
    m_rows = QList<std::optional<Row>>(m_lines.size());
    QModelIndexList after;
    after.reserve(before.size());
    // The key table costs a pass over all lines, so it is built only when some index has to be
    // moved.
    if (!before.isEmpty()) {
        QHash<QString, int> byKey;
        byKey.reserve(m_lines.size());
        for (qsizetype r = 0; r < m_lines.size(); ++r)
            byKey.insert(keyOf(m_lines.at(r)), int(r));
        for (const QString& k : std::as_const(keys)) {
            // A line that is gone gets an invalid index rather than being skipped: `before` and
            // `after` are paired by position and must have equal length. If an entry moves from
            // row 3 to row 5, its index at 3 becomes 5.
            const int r = byKey.value(k, -1);
            after.append(r >= 0 ? index(r) : QModelIndex());
        }
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

// Unlike setLines(), this leaves the lines and their order alone. It forgets what was worked out,
// so the next paint asks both callbacks again.
void HistoryListModel::refreshLooks()
{
    for (std::optional<Row>& r : m_rows)
        r.reset();
    // An empty list has no first or last index to report.
    if (!m_lines.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_lines.size()) - 1));
}

int HistoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

// Filled on first use, so m_inTrash is asked once per row until the slot is emptied, not at each
// paint. The reference holds only until setLines() or refreshLooks(); don't keep it across a call
// that may lead to either.
const HistoryListModel::Row& HistoryListModel::row(int r) const
{
    std::optional<Row>& slot = m_rows[r];
    if (!slot) {
        Row row;
        if (const auto& e = m_lines.at(r).entry) {
            row.there = m_inTrash(*e);
            row.restored = e->restored;
            row.name = e->name;
            row.symbol = e->symbol(row.there);
            row.detail = H::detail(*e, m_lines.at(r).emptiedAt, Fmt::home(), row.there);
            row.size = Fmt::bytes(e->size);
            // Comparing is offered only while the item is in the Trash; for other entries the
            // second callback isn't called at all.
            row.compare = row.there && m_comparable(*e);
        }
        slot = std::move(row);
        ++m_described;
    }
    return *slot;
}

// Walks the lines from the top, skipping headings; -1 when no line has this entry.
int HistoryListModel::rowOf(const QUuid& entry) const
{
    for (qsizetype r = 0; r < m_lines.size(); ++r)
        if (m_lines.at(r).entry && m_lines.at(r).entry->id == entry)
            return int(r);
    return -1;
}

// Serves text and accessibility only, since the delegate takes its texts from row(). Asking for an
// entry's text works the row out, while a heading answers from its date alone.
QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line& l = m_lines.at(index.row());
    if (!l.entry) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QLocale().toString(l.day, QLocale::LongFormat);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: return row(index.row()).name;
    case Qt::AccessibleTextRole: {
        const Row& r = row(index.row());
        return QStringList{r.name, r.size, r.detail}.join(QStringLiteral(", "));
    }
    case Qt::AccessibleDescriptionRole: {
        const Row& r = row(index.row());
        if (!r.there)
            return QString();
        return r.compare ? QStringLiteral("Compare or put back from the menu") : QStringLiteral("Put back from the menu");
    }
    default: return {};
    }
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Headings are read, never chosen.
    return isHeading(index.row()) ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
                                  : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---- the delegate ---------------------------------------------------------

struct HistoryDelegate::Layout {
    // In the coordinates of the row rectangle passed in. A button the row doesn't offer keeps a
    // null rectangle, and isValid() on it is the test for "shown" in hit() and paint().
    QRect row, symbol, name, detail, size, compare, putBack;
    QString detailText;
};

// The button has no parent, since a delegate is not a widget and cannot own one; the destructor
// deletes it.
HistoryDelegate::HistoryDelegate(HistoryList* list) : QStyledItemDelegate(list), m_list(list), m_button(new QPushButton)
{
    Style::setRole(m_button, Style::Role::Secondary);
    Style::setSize(m_button, Style::Size::Small);
}

HistoryDelegate::~HistoryDelegate()
{
    delete m_button;
}

// With a font 14 high, the first heading takes 0 + 14 + 4 = 18 and later ones 8 + 14 + 4 = 26.
// paint() takes the same gaps off again, so change both together.
int HistoryDelegate::headingHeight(bool first) const
{
    return (first ? 0 : kDayGap) + QFontMetrics(headingFont()).height() + kRowGap;
}

// The button's height counts even for rows without one, which keeps all entries equally high and
// needs no row's state. With texts 17 and 14 high and a button of 24: 2 + max(32, 24) + 2 + 4 =
// 40.
int HistoryDelegate::entryHeight() const
{
    m_button->setText(QStringLiteral("Put back"));
    const int text = QFontMetrics(nameFont()).height() + 1 + QFontMetrics(detailFont()).height();
    return kPadY + std::max(text, m_button->sizeHint().height()) + kPadY + kRowGap;
}

// Places the symbol from the left and the buttons and size from the right; the texts get what
// remains. For a row 500 wide with both buttons 80 wide and a size column of 70: "Put back" starts
// at 416, "Compare" at 326, the size at 246, and the texts run from 34 for 202.
HistoryDelegate::Layout HistoryDelegate::layout(const QRect& rowRect, const HistoryListModel::Row& row) const
{
    Layout l;
    l.row = rowRect.adjusted(0, 0, 0, -kRowGap);
    const QFontMetrics nameFm(nameFont()), detailFm(detailFont()), sizeFm(sizeFont());
    const int cy = l.row.top() + l.row.height() / 2;
    auto vc = [cy](int x, int w, int h) { return QRect(x, cy - h / 2, w, h); };
    int left = l.row.left() + kPadX;
    // QRect::right() is the last pixel inside, so 1 is added to get the edge that widths are
    // subtracted from.
    int right = l.row.right() + 1 - kPadX;
    l.symbol = vc(left + (kSymbolSlot - kSymbol) / 2, kSymbol, kSymbol);
    left += kSymbolSlot + kSpacing;
    if (row.there) {
        // The one button is measured for both labels, so its text must be set before each
        // sizeHint().
        m_button->setText(QStringLiteral("Put back"));
        const QSize b = m_button->sizeHint();
        l.putBack = vc(right - b.width(), b.width(), b.height());
        right -= b.width() + kSpacing;
        if (row.compare) {
            m_button->setText(QStringLiteral("Compare"));
            const QSize c = m_button->sizeHint();
            l.compare = vc(right - c.width(), c.width(), c.height());
            right -= c.width() + kSpacing;
        }
    }
    // Sizes right-aligned in a column of their own.
    const int sizeW = std::max(sizeFm.horizontalAdvance(QStringLiteral("000.0 MB")), sizeFm.horizontalAdvance(row.size));
    l.size = vc(right - sizeW, sizeW, sizeFm.height());
    right -= sizeW + kSpacing;
    // In a very narrow view the right side can pass the left one; the texts then get width 0
    // instead of a negative one.
    const int width = std::max(0, right - left);
    const int block = nameFm.height() + 1 + detailFm.height();
    const int top = cy - block / 2;
    l.name = QRect(left, top, width, nameFm.height());
    l.detailText = detailFm.elidedText(row.detail, Qt::ElideMiddle, width);
    // Only as wide as the text drawn, so the blank space after it counts as the row and shows no
    // detail tooltip.
    l.detail = QRect(left, top + nameFm.height() + 1, detailFm.horizontalAdvance(l.detailText), detailFm.height());
    return l;
}

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto* model = m_list->historyModel();
    return {200, model->isHeading(index.row()) ? headingHeight(index.row() == 0) : entryHeight()};
}

// Tries the parts before falling back to the row, which contains them all. Headings and the gap
// below an entry give None.
HistoryDelegate::Hit HistoryDelegate::hit(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const
{
    if (!index.isValid() || m_list->historyModel()->isHeading(index.row()))
        return Hit::None;
    const Layout l = layout(rowRect, m_list->historyModel()->row(index.row()));
    if (!l.row.contains(pos))
        return Hit::None;
    for (const auto& [r, h] : {std::pair{l.compare, Hit::Compare}, {l.putBack, Hit::PutBack}, {l.detail, Hit::Detail}})
        if (r.isValid() && r.contains(pos))
            return h;
    return Hit::Row;
}

// A button the row doesn't offer gives a null rectangle; None and Row both give the whole row
// without its gap.
QRect HistoryDelegate::partRect(const QRect& rowRect, const QModelIndex& index, Hit part) const
{
    if (!index.isValid() || m_list->historyModel()->isHeading(index.row()))
        return {};
    const Layout l = layout(rowRect, m_list->historyModel()->row(index.row()));
    switch (part) {
    case Hit::Compare: return l.compare;
    case Hit::PutBack: return l.putBack;
    case Hit::Detail: return l.detail;
    default: return l.row;
    }
}

QString HistoryDelegate::toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const
{
    if (!index.isValid() || m_list->historyModel()->isHeading(index.row()))
        return {};
    const auto& line = m_list->historyModel()->line(index.row());
    switch (hit(rowRect, index, pos)) {
    case Hit::Compare: return QStringLiteral("See the original next to the smaller version");
    case Hit::PutBack: return QStringLiteral("Moves it out of the Trash, back to ") + Fmt::tilde(line.entry->path);
    // The full text, since the painted one may have its middle cut out.
    case Hit::Detail: return m_list->historyModel()->row(index.row()).detail;
    default: return {};
    }
}

bool HistoryDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (!event || event->type() != QEvent::ToolTip || !view)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    return RowParts::showTip(event, *view, toolTipAt(option.rect, index, event->pos()),
                             partRect(option.rect, index, hit(option.rect, index, event->pos())));
}

// Lets the style draw a button from the hidden one's font and palette. The rectangle and state are
// set after initFrom(), which would otherwise leave those of the hidden button in place.
void HistoryDelegate::paintButton(QPainter* p, const QRect& r, const QString& text, bool hovered, bool pressed) const
{
    QStyleOptionButton o;
    o.initFrom(m_button);
    o.rect = r;
    o.text = text;
    o.state = QStyle::State_Raised | QStyle::State_Enabled;
    if (hovered)
        o.state |= QStyle::State_MouseOver;
    if (hovered && pressed)
        o.state |= QStyle::State_Sunken;
    p->save();
    p->setFont(m_button->font());
    m_list->style()->drawControl(QStyle::CE_PushButton, &o, p, m_button);
    p->restore();
}

void HistoryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const HistoryListModel* model = m_list->historyModel();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (model->isHeading(index.row())) {
        // Mirrors headingHeight(): the gap above is left out for row 0 only.
        const QRect r = option.rect.adjusted(kPadX, index.row() == 0 ? 0 : kDayGap, -kPadX, -kRowGap);
        p->setFont(headingFont());
        p->setPen(Theme::color(Token::text2));
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QLocale().toString(model->line(index.row()).day, QLocale::LongFormat));
        p->restore();
        return;
    }
    const HistoryListModel::Row& row = model->row(index.row());
    const Layout l = layout(option.rect, row);
    const bool hoveredRow = m_list->hoverRow() == index.row();
    const Hit hover = hoveredRow ? m_list->hoverPart() : Hit::None;
    if (hoveredRow)
        Paint::hoverTint(p, l.row, Radius::row);
    // Put back wins over the Trash state: a restored entry is grey even if something lies at its
    // Trash path.
    const Token tone = row.restored ? Token::text2 : row.there ? Token::orange : Token::green;
    p->drawPixmap(l.symbol, Icons::pixmap(row.symbol, kSymbol, Theme::color(tone)));

    QFont nf = nameFont();
    nf.setStrikeOut(row.restored);
    p->setFont(nf);
    p->setPen(Theme::color(Token::text));
    p->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(nf).elidedText(row.name, Qt::ElideMiddle, l.name.width()));
    p->setFont(detailFont());
    p->setPen(Theme::color(Token::text2));
    p->drawText(l.detail, Qt::AlignLeft | Qt::AlignVCenter, l.detailText);
    p->setFont(sizeFont());
    p->setPen(Theme::color(row.restored ? Token::text2 : Token::text));
    p->drawText(l.size, Qt::AlignRight | Qt::AlignVCenter, row.size);

    // Looks pressed only while the pointer is on the part that was pressed: press "Compare", slide
    // to "Put back", and neither sinks. It can also be true for the plain row, but paintButton()
    // needs the button itself hovered.
    const bool down = hoveredRow && m_list->pressedPart() == hover;
    if (l.compare.isValid())
        paintButton(p, l.compare, QStringLiteral("Compare"), hover == Hit::Compare, down);
    if (l.putBack.isValid())
        paintButton(p, l.putBack, QStringLiteral("Put back"), hover == Hit::PutBack, down);
    if ((option.state & QStyle::State_HasFocus) && m_list->hasFocus() && m_list->property("keyboardFocus").toBool())
        Paint::focusRing(p, l.row, Radius::row, false);
    p->restore();
}

// ---- the view -------------------------------------------------------------

HistoryList::HistoryList(HistoryListModel* model, Actions actions, QWidget* parent)
    : PartsListView(parent), m_model(model), m_actions(std::move(actions))
{
    // setModel() and setItemDelegate() take no ownership, so both are made children of the list
    // and go with it.
    m_model->setParent(this);
    m_delegate = new HistoryDelegate(this);
    setModel(m_model);
    setItemDelegate(m_delegate);  // headings and entries: two heights
    setAccessibleName(QStringLiteral("Changes"));
}

// Room for one heading and three entries: with heights of 18 and 40, 18 + 3 * 40 = 138. The
// minimum below leaves out one entry, giving 98.
QSize HistoryList::sizeHint() const
{
    return {QListView::sizeHint().width(), m_delegate->headingHeight(true) + 3 * m_delegate->entryHeight()};
}

QSize HistoryList::minimumSizeHint() const
{
    return {QListView::minimumSizeHint().width(), m_delegate->headingHeight(true) + 2 * m_delegate->entryHeight()};
}

// In viewport coordinates; null for a row out of range or a button the row doesn't offer.
QRect HistoryList::partRect(int row, HistoryDelegate::Hit part) const
{
    const QModelIndex i = m_model->index(row);
    const QRect r = visualRect(i);
    return r.isValid() ? m_delegate->partRect(r, i, part) : QRect();
}

// Checks the row's own flags again, so a part the row doesn't offer does nothing, and neither does
// a callback that was not given.
void HistoryList::press(int row, HistoryDelegate::Hit part)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->isHeading(row))
        return;
    const HistoryListModel::Row& r = m_model->row(row);
    // A copy, because the callback may change the history and so replace the lines a reference
    // would point into.
    const HistoryEntry entry = *m_model->line(row).entry;
    if (part == HistoryDelegate::Hit::PutBack && r.there && m_actions.putBack)
        m_actions.putBack(entry);
    else if (part == HistoryDelegate::Hit::Compare && r.compare && m_actions.compare)
        m_actions.compare(entry);
}

// Offers the same buttons as the painted row, by the same flags. Nothing is added for a heading,
// which showMenu() relies on. Each action holds its own copy of the entry, so it still names the
// right one if the lines change while the menu is open.
void HistoryList::fillMenu(QMenu& menu, int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->isHeading(row))
        return;
    const HistoryListModel::Row& r = m_model->row(row);
    const HistoryEntry entry = *m_model->line(row).entry;
    menu.setToolTipsVisible(true);
    if (r.compare)
        menu.addAction(QStringLiteral("Compare"), this, [this, entry] { m_actions.compare(entry); })
            ->setToolTip(QStringLiteral("See the original next to the smaller version"));
    if (r.there)
        menu.addAction(QStringLiteral("Put back"), this, [this, entry] { m_actions.putBack(entry); })
            ->setToolTip(QStringLiteral("Moves it out of the Trash, back to ") + Fmt::tilde(entry.path));
}

void HistoryList::showMenu(int row, const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(*menu, row);
    if (menu->isEmpty()) {
        // WA_DeleteOnClose acts on closing, and a menu that was never shown never closes.
        delete menu;
        return;
    }
    // Returns at once with the menu still open, hence the heap allocation.
    menu->popup(globalPos);
}

// The base view knows parts only as numbers; these are the values of Hit, with None as 0.
int HistoryList::partAt(const QModelIndex& index, const QPoint& pos) const
{
    return int(m_delegate->hit(visualRect(index), index, pos));
}

void HistoryList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex i = indexAt(pos);
    const int part = i.isValid() ? partAt(i, pos) : 0;
    // Over a heading, a gap or empty space the part is 0, and row -1 clears the hover.
    setHover(part == 0 ? -1 : i.row(), part);
}

void HistoryList::mousePressEvent(QMouseEvent* event)
{
    // paint() draws the focus ring only while this is set, so a click hides it and the next key
    // brings it back.
    setProperty("keyboardFocus", false);
    const QPoint pos = event->position().toPoint();
    const QModelIndex i = indexAt(pos);
    // Done for any mouse button, so a right click also makes its row the current one; only the
    // left button goes on to count as a press.
    if (i.isValid() && !m_model->isHeading(i.row())) {
        setFocus(Qt::MouseFocusReason);
        setCurrentIndex(i);
    }
    if (event->button() != Qt::LeftButton || !i.isValid())
        return;
    notePress(i.row(), partAt(i, pos));
}

void HistoryList::keyPressEvent(QKeyEvent* event)
{
    setProperty("keyboardFocus", true);
    if (menuKey(event))
        return;
    QListView::keyPressEvent(event);
    // Changing the property repaints nothing by itself, and a key that leaves the current row
    // where it is may not either; without this the ring could fail to appear.
    viewport()->update();
}

}  // namespace korvane
