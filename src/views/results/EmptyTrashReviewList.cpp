/*
 * Holds, measures, paints and operates the rows of the Trash list. The model describes a row the
 * first time it is asked for and keeps the result; the delegate's layout() turns that description
 * into rectangles, which painting, hit testing and tooltips share, so a click lands on what was
 * drawn. Ticks are not stored here: the model asks for them and passes changes on through its
 * callbacks. The view maps mouse and key input to a row and a part, and press() or the menu then
 * calls the matching action. References to rows are good only until the next setItems, which frees
 * them.
 */
#include "views/results/EmptyTrashReviewList.h"

#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "views/results/FileListRules.h"
#include "views/shell/SmallViews.h"
#include "views/style/Icons.h"
#include "views/style/Paint.h"
#include "views/style/RowParts.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>

#include <climits>

namespace korvane {

namespace {
constexpr int kGap = 4;     // between rows
constexpr int kPadX = 4;    // inside a row, left and right
constexpr int kPadY = 3;    // inside a row, above and below
constexpr int kSpacing = 10;
constexpr int kBox = 22;    // the tick's place (its square is 16, with room for the focus ring)
constexpr int kTickSquare = 16;
constexpr int kIcon = 24;
constexpr int kLineGap = 2;
constexpr int kMinHeight = 260, kMaxHeight = 420;

QFont nameFont() { return Theme::font(TextStyle::body, QFont::Medium); }
QFont captionFont() { return Theme::font(TextStyle::caption); }
QFont safeFont() { return Theme::font(TextStyle::caption, QFont::DemiBold); }
QFont sizeFont() { return Theme::digits(TextStyle::callout); }

QString nameOf(const TrashItem& item)
{
    // Without a scanned node the name comes from the last part of the item's URL.
    return item.node ? item.node->name() : item.url.fileName();
}

// The narrowest a folder is shortened to on the origin line's one line
// ("~/Doc…nts"), measured once per font.
int shortFolderWidth()
{
    static QFont font;
    static int width = 0;
    const QFont now = captionFont();
    if (now != font || width == 0) {
        font = now;
        width = QFontMetrics(font).horizontalAdvance(QStringLiteral("~/Doc…nts"));
    }
    return width;
}

int wrappedHeight(const QFontMetrics& fm, int width, const QString& text)
{
    // The height is left open so that no line is cut off, and the width is at least 1 because a
    // narrow window can leave no column at all.
    return fm.boundingRect(QRect(0, 0, std::max(1, width), INT_MAX), Qt::TextWordWrap, text).height();
}
}  // namespace

// ---- the model ------------------------------------------------------------

TrashReviewModel::TrashReviewModel(std::function<TrashRowLook(const TrashItem&)> look,
                                   std::function<bool(const TrashItem&)> ticked,
                                   std::function<void(const TrashItem&, bool)> tick, QObject* parent)
    : QAbstractListModel(parent), m_look(std::move(look)), m_ticked(std::move(ticked)), m_tick(std::move(tick))
{
}

void TrashReviewModel::setItems(const QList<TrashItem>& listed)
{
    // One layout change whatever changed: the view keeps its place and its
    // current row (by path), and rows already worked out are kept where
    // their item stayed the same.
    Q_EMIT layoutAboutToBeChanged();
    // Persistent indexes are what the view holds for its current and selected rows. Their paths
    // have to be noted before m_rows and m_items are replaced, since afterwards the old row
    // numbers point at other items.
    const QModelIndexList before = persistentIndexList();
    QStringList beforePaths;
    beforePaths.reserve(before.size());
    for (const QModelIndex& i : before)
        beforePaths.append(m_rows.at(i.row()) ? m_rows.at(i.row())->path : m_items.at(i.row()).path());

    // Copies, because m_rows is cleared below and frees the originals.
    QHash<QString, Row> kept;
    for (const std::unique_ptr<Row>& r : m_rows)
        if (r)
            kept.insert(r->path, *r);
    m_items = listed;
    m_rows.clear();
    m_rows.resize(size_t(listed.size()));
    m_byPath.clear();
    m_byPath.reserve(listed.size());
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const TrashItem& item = listed.at(i);
        const QString path = item.path();
        m_byPath.insert(path, int(i));
        const auto old = kept.constFind(path);
        // Every measuring makes new nodes for the same items: what the row
        // shows of the item is compared, not the node.
        if (old != kept.constEnd() && old->name == nameOf(item) && old->item.added == item.added
            && old->item.node && item.node && old->item.node->size == item.node->size) {
            // The measured widths and height come along with the kept row; just the item is
            // replaced, so that its node is the new one. A slot that gets no kept row stays empty
            // until row() is asked for it.
            Row r = *old;
            r.item = item;
            m_rows[size_t(i)] = std::make_unique<Row>(std::move(r));
        }
    }
    QModelIndexList after;
    after.reserve(before.size());
    // An index follows its path to the new place. If the path at row 5 is now at row 2 the index
    // moves to 2, and if it has gone the index becomes invalid.
    for (const QString& p : std::as_const(beforePaths)) {
        const int r = m_byPath.value(p, -1);
        after.append(r >= 0 ? index(r) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    // Kept rows still carry their old check and origin, so these are renewed before layoutChanged
    // makes the view ask for heights.
    relook();
    Q_EMIT layoutChanged();
}

void TrashReviewModel::refreshLooks()
{
    // A layout change makes the view ask for all heights again, so it is sent only when a height
    // may have moved. Otherwise a repaint of the rows is enough.
    if (relook()) {
        Q_EMIT layoutAboutToBeChanged();
        Q_EMIT layoutChanged();
    }
    else if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

bool TrashReviewModel::relook()
{
    // The rows worked out so far take the extras again; a row whose height
    // may change is measured anew.
    bool moved = false;
    for (std::unique_ptr<Row>& r : m_rows) {
        // Rows not described yet are skipped, because row() will fetch the current look when they
        // are first needed.
        if (!r)
            continue;
        const TrashRowLook l = m_look(r->item);
        // The last part of the replacement's path, so “/home/a/clip.mp4” gives “clip.mp4”. An
        // entry without a replacement uses its own name, and a row that is no shrunk original gets
        // an empty text.
        const QString smaller = l.shrunk ? l.shrunk->replacement ? l.shrunk->replacement->section(QLatin1Char('/'), -1)
                                                                 : l.shrunk->name
                                         : QString();
        const QString folder = FileListRules::holdingFolder(l.target, Fmt::home());
        // Two missing checks count as the same. If both are present, the risk and the note must
        // agree, as the note decides how many lines the row needs.
        const bool sameCheck = bool(l.check) == bool(r->check)
                               && (!l.check || (l.check->risk == r->check->risk && l.check->note == r->check->note));
        if (!sameCheck || l.shrunk.has_value() != r->shrunk || smaller != r->smaller || folder != r->folder
            || l.unknownOrigin != r->unknownOrigin) {
            // No viewport is -1 wide, so heightFor will not take the stored height for a current
            // one.
            r->hintWidth = -1;
            moved = true;
        }
        r->check = l.check;
        r->shrunk = l.shrunk.has_value();
        r->shrunkEntry = l.shrunk;
        r->smaller = smaller;
        r->target = l.target;
        r->folder = folder;
        r->unknownOrigin = l.unknownOrigin;
        r->compare = l.compare;
        // Measured in any case, since the origin line's words and folder may have changed and the
        // text font may be another one.
        measure(*r);
    }
    return moved;
}

void TrashReviewModel::refreshTicks()
{
    // Naming the role tells the view that just the boxes changed. The described rows and their
    // heights stay as they are.
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), {Qt::CheckStateRole});
}

int TrashReviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

namespace {
// A text's width as the sum of its characters' advances, each measured once:
// shaping every row's origin line to learn its height cost more than the
// rest of opening a long list. Kerning makes it off by a pixel or two, which
// the row heights leave room for (see heightFor).
int advanceOf(const QString& text)
{
    static QHash<QChar, int> advances;
    static QFont font;
    const QFont now = captionFont();
    if (now != font) {
        advances.clear();
        font = now;
    }
    const QFontMetrics fm(font);
    int sum = 0;
    for (const QChar c : text) {
        // A character is measured the first time it turns up and looked up from then on, until the
        // caption font changes and the table is emptied.
        auto it = advances.constFind(c);
        if (it == advances.constEnd())
            it = advances.insert(c, fm.horizontalAdvance(c));
        sum += *it;
    }
    return sum;
}
}  // namespace

void TrashReviewModel::measure(Row& row)
{
    // The width of the sample text is shared by all rows and measured again only when the font
    // differs from the last one.
    static QFont font;
    static int zeros = 0;
    const QFont now = sizeFont();
    if (now != font) {
        font = now;
        zeros = QFontMetrics(font).horizontalAdvance(QStringLiteral("000.0 MB"));
    }
    // Sizes are digits of one width: only one longer than "000.0 MB" is measured.
    row.sizeW = row.size.size() <= 8 ? zeros : std::max(zeros, QFontMetrics(font).horizontalAdvance(row.size));
    // The words of the origin line around its folder (TrashReview::fromLine).
    const QString words = QStringLiteral("From ")
                          + (row.unknownOrigin ? QStringLiteral(" (unknown, goes to Desktop)") : QString())
                          + QStringLiteral(" · in the Trash since ") + row.since;
    // The words are kept apart from the total because the folder can be shortened and the words
    // cannot: heightFor needs both numbers to tell a line that fits from one that must wrap.
    row.wordsW = advanceOf(words);
    row.fromW = row.wordsW + advanceOf(row.folder);
}

const TrashReviewModel::Row& TrashReviewModel::row(int r) const
{
    // The slot is filled on first use, so opening a long Trash does not describe rows nobody has
    // asked about. The row lives on the heap, and the returned reference stays good until setItems
    // clears the slots.
    std::unique_ptr<Row>& slot = m_rows[size_t(r)];
    if (!slot) {
        const TrashItem& item = m_items.at(r);
        const TrashRowLook l = m_look(item);
        Row row;
        row.item = item;
        row.path = item.path();
        row.name = nameOf(item);
        row.size = Fmt::bytes(item.node ? item.node->size : 0);
        row.since = Fmt::dateAndTime(item.added);
        row.target = l.target;
        row.folder = FileListRules::holdingFolder(l.target, Fmt::home());
        row.check = l.check;
        row.shrunk = l.shrunk.has_value();
        row.shrunkEntry = l.shrunk;
        if (l.shrunk)
            row.smaller = l.shrunk->replacement ? l.shrunk->replacement->section(QLatin1Char('/'), -1) : l.shrunk->name;
        row.unknownOrigin = l.unknownOrigin;
        row.compare = l.compare;
        measure(row);
        slot = std::make_unique<Row>(std::move(row));
        // Counts the rows described from scratch; those that setItems carries over are not added.
        ++m_described;
    }
    return *slot;
}

int TrashReviewModel::rowOf(const QString& path) const
{
    return m_byPath.value(path, -1);
}

QVariant TrashReviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: return row(index.row()).name;
    // Asked for anew each time, so after a change of the ticks a refreshTicks is all the view
    // needs.
    case Qt::CheckStateRole: return m_ticked(m_items.at(index.row())) ? Qt::Checked : Qt::Unchecked;
    // The row reads as its tick did: "Delete <name>", ticked or not.
    case Qt::AccessibleTextRole: return QStringLiteral("Delete ") + row(index.row()).name;
    case Qt::AccessibleDescriptionRole: {
        const Row& r = row(index.row());
        QStringList parts{r.size};
        if (r.check)
            parts.append(r.check->note);
        if (r.shrunk)
            parts.append(QStringLiteral("Original of a file you shrunk"));
        // With INT_MAX as the width nothing is shortened, so a screen reader gets the whole origin
        // line.
        parts.append(TrashReview::fromLine(r.folder, r.unknownOrigin, r.since, QFontMetrics(captionFont()), INT_MAX));
        return parts.join(QStringLiteral(", "));
    }
    default: return {};
    }
}

bool TrashReviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_items.size())
        return false;
    // The callback decides what becomes of the tick and may ask for the item's name first. The box
    // shows the outcome when the view next reads CheckStateRole.
    m_tick(m_items.at(index.row()), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TrashReviewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

// ---- the delegate ---------------------------------------------------------

struct TrashReviewDelegate::Layout {
    // A part the row does not have keeps its default QRect, which is invalid. hit() relies on that
    // to skip it.
    QRect row, box, tick, icon, name, mark, seal, safe, size, compare, putBack, more;
    QRect shrunkLine, note, from;
    QString nameText, fromText;
    bool fromWraps = false;
    int bottom = 0;  // below the last line
};

TrashReviewDelegate::TrashReviewDelegate(TrashReviewList* list)
    : QStyledItemDelegate(list), m_list(list), m_secondary(new QPushButton), m_borderless(new QPushButton)
{
    // These two buttons are never shown and have no parent. They lend their style, font and size
    // to the painted buttons, and the destructor deletes them.
    Style::setRole(m_secondary, Style::Role::Secondary);
    Style::setSize(m_secondary, Style::Size::Small);
    Style::setRole(m_borderless, Style::Role::Borderless);
    Style::setSize(m_borderless, Style::Size::Small);
}

TrashReviewDelegate::~TrashReviewDelegate()
{
    delete m_secondary;
    delete m_borderless;
}

TrashReviewDelegate::Layout TrashReviewDelegate::layout(const QRect& rowRect, const TrashReviewModel::Row& row) const
{
    Layout l;
    // The gap belongs to the row's height but not to its area, so it is neither tinted nor
    // clickable.
    l.row = rowRect.adjusted(0, 0, 0, -kGap);
    const QFontMetrics nameFm(nameFont()), capFm(captionFont()), sizeFm(sizeFont());
    const QSize button = buttonSize(false);
    const int top = l.row.top() + kPadY;
    // The first line's parts share one centre: tick, icon, name, size, buttons.
    const int band = std::max({button.height(), nameFm.height(), kIcon});
    const int cy = top + band / 2;
    // Places a part of height h around the shared centre. heightFor repeats this rounding with
    // whole numbers for the name, so a change here has to be made there as well.
    auto vc = [cy](int x, int w, int h) { return QRect(x, cy - h / 2, w, h); };
    int left = l.row.left() + kPadX;
    int right = l.row.right() + 1 - kPadX;

    l.box = vc(left, kBox, kBox);
    l.tick = vc(left + (kBox - kTickSquare) / 2, kTickSquare, kTickSquare);
    left += kBox + kSpacing;
    l.icon = vc(left, kIcon, kIcon);
    left += kIcon + kSpacing;

    // From here the parts are placed from the right edge inwards, each taking its width and one
    // spacing off what is left for the name.
    l.more = vc(right - Height::rowIconWidth, Height::rowIconWidth, Height::rowIconHeight);
    right -= Height::rowIconWidth + kSpacing;
    l.putBack = vc(right - button.width(), button.width(), button.height());
    right -= button.width() + kSpacing;
    if (row.compare) {
        const QSize c = buttonSize(true);
        l.compare = vc(right - c.width(), c.width(), c.height());
        right -= c.width() + kSpacing;
    }
    // Sizes right-aligned in a column of their own.
    l.size = vc(right - row.sizeW, row.sizeW, sizeFm.height());
    right -= row.sizeW + kSpacing;
    // What remains between the icon and the size column. columnWidth works out the same number
    // without any rectangles, so a part added to this line has to be added there too.
    const int width = std::max(0, right - left);

    // The name, then the check's mark or "Safe".
    int marks = 0;
    if (row.check)
        marks = Space::s6 + 14;
    else if (row.shrunk)
        marks = Space::s6 + 12 + Space::s6 + QFontMetrics(safeFont()).horizontalAdvance(QStringLiteral("Safe"));
    // The room for the mark is taken off before the name is shortened, so a long name cannot push
    // the mark into the size column. Cutting in the middle keeps the file's ending readable.
    l.nameText = nameFm.elidedText(row.name, Qt::ElideMiddle, std::max(0, width - marks));
    const int nameW = nameFm.horizontalAdvance(l.nameText);
    l.name = vc(left, nameW, nameFm.height());
    int x = l.name.right() + 1 + Space::s6;
    if (row.check) {
        l.mark = vc(x, 14, 14);
    } else if (row.shrunk) {
        l.seal = vc(x, 12, 12);
        x += 12 + Space::s6;
        l.safe = vc(x, QFontMetrics(safeFont()).horizontalAdvance(QStringLiteral("Safe")), QFontMetrics(safeFont()).height());
    }

    // From here y is the top of the next line. Each optional line moves it down by its own wrapped
    // height plus the line gap, so a missing line leaves no hole.
    int y = l.name.bottom() + 1 + kLineGap;
    if (row.shrunk) {
        const QString text = QStringLiteral("Original of a file you shrunk. The smaller “") + row.smaller
                             + QStringLiteral("” is in its place.");
        l.shrunkLine = QRect(left, y, width, wrappedHeight(capFm, width, text));
        y = l.shrunkLine.bottom() + 1 + kLineGap;
    }
    if (row.check) {
        l.note = QRect(left, y, width, wrappedHeight(capFm, width, row.check->note));
        y = l.note.bottom() + 1 + kLineGap;
    }
    // The folder gives way, the words stay (a little slack: advances are fractional).
    l.fromText = TrashReview::fromLine(row.folder, row.unknownOrigin, row.since, capFm, width - 3);
    // Still too wide after the folder was shortened means the words alone do not fit, and the line
    // is then wrapped over as many lines as it needs.
    l.fromWraps = capFm.horizontalAdvance(l.fromText) > width;
    l.from = QRect(left, y, width, l.fromWraps ? wrappedHeight(capFm, width, l.fromText) : capFm.height());
    // The buttons or the icon can reach lower than the text, so the first line's band sets the
    // least height.
    l.bottom = std::max(l.from.bottom() + 1, top + band);
    return l;
}

QSize TrashReviewDelegate::buttonSize(bool compare) const
{
    // Worked out once per label and then kept. The text set on the hidden button serves this
    // measurement only, as paintButton brings its own.
    QSize& size = compare ? m_compareSize : m_putBackSize;
    if (!size.isValid()) {
        m_secondary->setText(compare ? QStringLiteral("Compare") : QStringLiteral("Put back"));
        size = m_secondary->sizeHint();
    }
    return size;
}

int TrashReviewDelegate::columnWidth(const TrashReviewModel::Row& row, int width) const
{
    // The fixed parts come to 74: twice 4 at the edges, 22 for the box, 24 for the icon and two
    // spacings of 10. The menu button, “Put back”, the size and, where offered, “Compare” follow,
    // each with one spacing.
    int used = 2 * kPadX + kBox + kSpacing + kIcon + kSpacing + Height::rowIconWidth + kSpacing
               + buttonSize(false).width() + kSpacing + row.sizeW + kSpacing;
    if (row.compare)
        used += buttonSize(true).width() + kSpacing;
    return std::max(0, width - used);
}

int TrashReviewDelegate::heightFor(const TrashReviewModel::Row& row, int width) const
{
    // The stored height holds for one width only. Resizing the view makes it stale without anyone
    // having to clear it.
    if (row.hintWidth == width)
        return row.hintHeight;
    // Most rows are a name and an origin line on one line each: worked out
    // from the widths the row keeps, without laying any text out. An origin
    // line whose words alone are wider than the column wraps below its
    // folder: only that line is laid out. Rows with more (a note, a shrunk
    // original, a line that may or may not wrap) are laid out as painted.
    const int column = columnWidth(row, width);
    // Estimated widths: decided here only when clear by a few pixels.
    const int slack = 6;
    const QFontMetrics nameFm(nameFont()), capFm(captionFont());
    // With a column of 400, a line of up to 391 fits as it is. A longer one still takes one line
    // if its words leave the shortened folder enough room: words of 250 leave 141 for it.
    const bool fromFits = row.fromW + slack <= column - 3 || column - 3 - row.wordsW - slack >= shortFolderWidth();
    // In the same column, words of 407 or more surely wrap. Words of 395 pass neither test, and
    // such a row goes through the full layout.
    const bool fromWraps = row.wordsW - slack > column;
    if (!row.check && !row.shrunk && (fromFits || fromWraps)) {
        // As layout() places them: the name centred in the first line's
        // band, the origin line below it.
        const int fromHeight = fromFits ? capFm.height()
                                        : wrappedHeight(capFm, column,
                                                        TrashReview::wrappedFromLine(row.folder, row.unknownOrigin,
                                                                                     row.since, capFm, column - 3));
        const int band = std::max({buttonSize(false).height(), nameFm.height(), kIcon});
        // With a band of 24 and a name 17 high this gives 12 - 8 + 17 = 21. A caption line of 15
        // then ends at 21 + 2 + 15 = 38, and the row becomes 3 + 38 + 3 + 4 = 48 high.
        const int nameBottom = band / 2 - nameFm.height() / 2 + nameFm.height();
        row.hintHeight = kPadY + std::max(band, nameBottom + kLineGap + fromHeight) + kPadY + kGap;
    } else {
        // The rectangle starts at 0, so the layout's bottom is itself the height used. The 10'000
        // is mere room, as no part is placed from the lower edge.
        const Layout l = layout(QRect(0, 0, width, 10'000), row);
        row.hintHeight = l.bottom + kPadY + kGap;
    }
    row.hintWidth = width;
    return row.hintHeight;
}

int TrashReviewDelegate::leastHeight() const
{
    // A row with nothing below its first line, which no real row falls short of. fitScrollBar uses
    // it as a lower bound that needs no row to be described.
    const int band = std::max({buttonSize(false).height(), QFontMetrics(nameFont()).height(), kIcon});
    return kPadY + band + kPadY + kGap;
}

QSize TrashReviewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Rows span the viewport; their height follows from the lines at that width.
    return {200, heightFor(m_list->reviewModel()->row(index.row()), m_list->viewport()->width())};
}

TrashReviewDelegate::Hit TrashReviewDelegate::hit(const QRect& rowRect, const QModelIndex& index,
                                                  const QPoint& pos) const
{
    if (!index.isValid())
        return Hit::None;
    const Layout l = layout(rowRect, m_list->reviewModel()->row(index.row()));
    if (!l.row.contains(pos))
        return Hit::None;
    // The first part that holds the point wins, and a point in the row outside all of them counts
    // as the row itself. The whole 22 pixel box takes clicks, not just the 16 pixel square painted
    // in it.
    const std::pair<QRect, Hit> parts[] = {{l.box, Hit::Tick},         {l.compare, Hit::Compare},
                                           {l.putBack, Hit::PutBack},  {l.more, Hit::More},
                                           {l.name, Hit::Name},        {l.from, Hit::From}};
    for (const auto& [r, h] : parts)
        if (r.isValid() && r.contains(pos))
            return h;
    return Hit::Row;
}

QRect TrashReviewDelegate::partRect(const QRect& rowRect, const QModelIndex& index, Hit part) const
{
    if (!index.isValid())
        return {};
    const Layout l = layout(rowRect, m_list->reviewModel()->row(index.row()));
    switch (part) {
    case Hit::Tick: return l.box;
    case Hit::Compare: return l.compare;
    case Hit::PutBack: return l.putBack;
    case Hit::More: return l.more;
    case Hit::Name: return l.name;
    case Hit::From: return l.from;
    default: return l.row;
    }
}

QString TrashReviewDelegate::toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const
{
    if (!index.isValid())
        return {};
    const TrashReviewModel::Row& row = m_list->reviewModel()->row(index.row());
    switch (hit(rowRect, index, pos)) {
    case Hit::Compare: return QStringLiteral("See the original next to the smaller version before deleting it");
    case Hit::PutBack: return QStringLiteral("Moves it back to ") + Fmt::tilde(row.target);
    case Hit::More: return QStringLiteral("More");
    // The full name is offered only when the painted one was shortened; otherwise the tip would
    // repeat what can be read already.
    case Hit::Name: return layout(rowRect, row).nameText != row.name ? row.name : QString();
    case Hit::From:
        return TrashReview::fromLine(row.folder, row.unknownOrigin, row.since, QFontMetrics(captionFont()), INT_MAX);
    default: return {};
    }
}

bool TrashReviewDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (!event || event->type() != QEvent::ToolTip || !view)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The part's rectangle goes along with the text, so the tip is tied to the part under the
    // mouse and not to the whole row.
    return RowParts::showTip(event, *view, toolTipAt(option.rect, index, event->pos()),
                             partRect(option.rect, index, hit(option.rect, index, event->pos())));
}

void TrashReviewDelegate::paintButton(QPainter* p, const QRect& r, const QString& text, const QIcon& icon,
                                      bool borderless, bool hovered, bool pressed, bool enabled) const
{
    QPushButton* look = borderless ? m_borderless : m_secondary;
    QStyleOptionButton o;
    o.initFrom(look);
    o.rect = r;
    o.text = text;
    o.icon = icon;
    o.iconSize = QSize(14, 14);
    // Replaces the state that initFrom took from the hidden button, which knows nothing of the
    // mouse. The flags are built up from the arguments instead.
    o.state = QStyle::State_Raised;
    if (enabled)
        o.state |= QStyle::State_Enabled;
    if (hovered)
        o.state |= QStyle::State_MouseOver;
    // A pressed button looks sunk only while the mouse is on it, so dragging off it shows it
    // raised again.
    if (pressed && hovered)
        o.state |= QStyle::State_Sunken;
    p->save();
    p->setFont(look->font());
    m_list->style()->drawControl(QStyle::CE_PushButton, &o, p, look);
    p->restore();
}

void TrashReviewDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TrashReviewModel::Row& row = m_list->reviewModel()->row(index.row());
    const Layout l = layout(option.rect, row);
    const bool hoveredRow = m_list->hoverRow() == index.row();
    // Outside the hovered row no part counts as hovered, so the part stored in the view cannot
    // light up the same button in other rows.
    const Hit hover = hoveredRow ? m_list->hoverPart() : Hit::None;
    const Hit pressed = m_list->pressedPart();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (hoveredRow)
        Paint::hoverTint(p, l.row, Radius::row);

    QStyleOptionButton box;
    box.rect = l.tick;
    box.state = QStyle::State_Enabled;
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    if (hover == Hit::Tick)
        box.state |= pressed == Hit::Tick ? QStyle::State_Sunken | QStyle::State_MouseOver : QStyle::State_MouseOver;
    m_list->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, m_list);

    p->drawPixmap(l.icon, FileIcon::pixmap(row.item.node, kIcon));

    p->setFont(nameFont());
    p->setPen(Theme::color(Token::text));
    p->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, l.nameText);
    if (row.check) {
        const Token hue = row.check->risk == Risk::Danger ? Token::red : Token::orange;
        p->drawPixmap(l.mark, Icons::pixmap(TrashReview::riskSymbol(row.check->risk), 14, Theme::color(hue)));
    } else if (row.shrunk) {
        p->drawPixmap(l.seal, Icons::pixmap(QStringLiteral("checkmark.seal.fill"), 12, Theme::color(Token::green)));
        p->setFont(safeFont());
        p->setPen(Theme::color(Token::green));
        p->drawText(l.safe, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Safe"));
    }

    p->setFont(captionFont());
    if (row.shrunk) {
        p->setPen(Theme::color(Token::green));
        p->drawText(l.shrunkLine, Qt::TextWordWrap,
                    QStringLiteral("Original of a file you shrunk. The smaller “") + row.smaller
                        + QStringLiteral("” is in its place."));
    }
    if (row.check) {
        p->setPen(Theme::color(row.check->risk == Risk::Danger ? Token::red : Token::orange));
        p->drawText(l.note, Qt::TextWordWrap, row.check->note);
    }
    p->setPen(Theme::color(Token::text2));
    // A line that fits is centred in its rectangle without wrapping, so an estimate off by a pixel
    // cannot break it in two.
    p->drawText(l.from, l.fromWraps ? int(Qt::TextWordWrap) : int(Qt::AlignLeft | Qt::AlignVCenter), l.fromText);

    p->setFont(sizeFont());
    p->setPen(Theme::color(Token::text2));
    p->drawText(l.size, Qt::AlignRight | Qt::AlignVCenter, row.size);

    // One flag serves all the buttons, because paintButton also asks for the hover. With “Put
    // back” pressed and under the mouse it is true, yet “More” is not hovered and stays raised.
    const bool down = hoveredRow && pressed == hover;
    if (row.compare)
        paintButton(p, l.compare, QStringLiteral("Compare"), {}, false, hover == Hit::Compare, down, true);
    paintButton(p, l.putBack, QStringLiteral("Put back"), {}, false, hover == Hit::PutBack, down, true);
    paintButton(p, l.more, {}, QIcon(Icons::pixmap(QStringLiteral("ellipsis.circle"), 14, Theme::color(Token::text2))),
                true, hover == Hit::More, down, true);

    // The ring is shown after key use only: keyPressEvent sets the property and mousePressEvent
    // takes it back.
    if ((option.state & QStyle::State_HasFocus) && m_list->hasFocus() && m_list->property("keyboardFocus").toBool())
        Paint::focusRing(p, l.row, Radius::row, false);
    p->restore();
}

// ---- the view -------------------------------------------------------------

TrashReviewList::TrashReviewList(TrashReviewModel* model, Actions actions, QWidget* parent)
    : PartsListView(parent), m_model(model), m_actions(std::move(actions))
{
    // The model is made without a parent, so the list takes ownership here and deletes it along
    // with itself.
    m_model->setParent(this);
    m_delegate = new TrashReviewDelegate(this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setAccessibleName(QStringLiteral("Items in the Trash"));
    // setItems reports even a changed number of rows as a layout change, so this is the connection
    // that follows a new list.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TrashReviewList::fitScrollBar);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TrashReviewList::fitScrollBar);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TrashReviewList::fitScrollBar);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TrashReviewList::fitScrollBar);
}

void TrashReviewList::fitScrollBar()
{
    // Every row's height is worked out for the viewport's width. A list
    // laid out without its scroll bar, which then turns out to need one,
    // is laid out again at the narrower width: twice the work on opening a
    // long Trash. Where even the lowest rows overflow the tallest the list
    // can be, the bar is there from the start (as it would be once shown).
    const bool overflows = qint64(m_model->rowCount()) * m_delegate->leastHeight() > maximumHeight();
    // A bare row of 34 and a maximum of 420 give 12 × 34 = 408, which may still fit, while 13 × 34
    // = 442 cannot. The product is taken in 64 bits so that a huge list does not overflow it.
    setVerticalScrollBarPolicy(overflows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void TrashReviewList::showEvent(QShowEvent* event)
{
    fitScrollBar();  // the tallest it can be may have been set since the rows came
    PartsListView::showEvent(event);
}

int TrashReviewList::wantedHeight() const
{
    int rows = 0;
    // Stops as soon as the maximum is reached, so a long Trash has just its first rows measured.
    // Nine rows of 48 make 432, which is then cut to 420, while two rows make 96 and are raised to
    // 260.
    for (int r = 0; r < m_model->rowCount() && rows < kMaxHeight; ++r)
        rows += sizeHintForRow(r);
    return std::clamp(rows, kMinHeight, kMaxHeight);
}

QSize TrashReviewList::sizeHint() const
{
    // Reports the least height, not the wanted one. The sheet adds the difference to wantedHeight
    // itself, where it can also weigh the room in the window.
    return {QListView::sizeHint().width(), kMinHeight};
}

QSize TrashReviewList::minimumSizeHint() const
{
    return {QListView::minimumSizeHint().width(), kMinHeight};
}

QRect TrashReviewList::partRect(int row, TrashReviewDelegate::Hit part) const
{
    const QModelIndex i = m_model->index(row);
    const QRect r = visualRect(i);
    // A row the view has no rectangle for yields an empty one instead of a part placed at the
    // origin.
    return r.isValid() ? m_delegate->partRect(r, i, part) : QRect();
}

void TrashReviewList::press(int row, TrashReviewDelegate::Hit part)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    using Hit = TrashReviewDelegate::Hit;
    const TrashReviewModel::Row& r = m_model->row(row);
    // Copied, because an action can lead to setItems, which frees the row that r refers to.
    const TrashItem item = r.item;
    switch (part) {
    // The present tick is read from the model and its opposite is asked for. Nothing is changed
    // here, so a refused tick needs no undoing in the list.
    case Hit::Tick: m_actions.tick(item, m_model->index(row).data(Qt::CheckStateRole).toInt() != Qt::Checked); break;
    case Hit::Compare:
        if (r.compare && r.shrunkEntry && m_actions.compare)
            m_actions.compare(*r.shrunkEntry);
        break;
    case Hit::PutBack: m_actions.putBack(item); break;
    case Hit::More: {
        const QRect at = partRect(row, Hit::More);
        // This menu leaves out “Compare” and “Put back”, which the row already shows as buttons.
        showMenu(row, viewport()->mapToGlobal(at.bottomLeft()), false);
        break;
    }
    default: break;
    }
}

void TrashReviewList::fillMenu(QMenu& menu, int row, bool all)
{
    const TrashReviewModel::Row& r = m_model->row(row);
    const TrashItem item = r.item;
    // The menu's handlers run later, when the row may be gone, so they capture copies of the path,
    // the item and the entry and not the row.
    const QString path = r.path;
    menu.setToolTipsVisible(true);
    if (all) {
        if (r.compare && r.shrunkEntry && m_actions.compare)
            menu.addAction(QStringLiteral("Compare"), this, [this, e = *r.shrunkEntry] { m_actions.compare(e); });
        menu.addAction(QStringLiteral("Put back"), this, [this, item] { m_actions.putBack(item); })
            ->setToolTip(QStringLiteral("Moves it back to ") + Fmt::tilde(r.target));
        menu.addSeparator();
    }
    menu.addAction(QStringLiteral("Show in Folder"), this, [this, path] { m_actions.reveal(path); });
    menu.addSeparator();
    QAction* forGood = menu.addAction(QStringLiteral("Delete for Good…"), this, [this, item] { m_actions.deleteOne(item); });
    // Deleting waits for a running clean; say so rather than do nothing.
    const auto refused = TrashReview::singleDeleteRefusal(m_actions.cleaning && m_actions.cleaning());
    forGood->setEnabled(!refused);
    forGood->setToolTip(refused.value_or(QString()));
}

void TrashReviewList::showMenu(int row, const QPoint& globalPos, bool all)
{
    // An older menu deletes itself after closing, possibly once m_menu already points to the new
    // one. The destroyed handler below therefore clears the pointer only if it still names the
    // menu that went.
    if (m_menu)
        m_menu->close();
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(*m_menu, row, all);
    QMenu* menu = m_menu;
    connect(menu, &QObject::destroyed, this, [this, menu] {
        if (m_menu == menu)
            m_menu = nullptr;
    });
    m_menu->popup(globalPos);
}

int TrashReviewList::partAt(const QModelIndex& index, const QPoint& pos) const
{
    return int(m_delegate->hit(visualRect(index), index, pos));
}

void TrashReviewList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex i = indexAt(pos);
    // Off the rows the hover is set to row -1, which matches no row in paint() and so removes the
    // tint.
    setHover(i.isValid() ? i.row() : -1, i.isValid() ? partAt(i, pos) : 0);
}

void TrashReviewList::mousePressEvent(QMouseEvent* event)
{
    setProperty("keyboardFocus", false);
    const QPoint pos = event->position().toPoint();
    const QModelIndex i = indexAt(pos);
    if (i.isValid()) {
        // Done for the other mouse buttons as well, so a right click also makes its row the
        // current one.
        setFocus(Qt::MouseFocusReason);
        setCurrentIndex(i);
    }
    if (event->button() != Qt::LeftButton || !i.isValid()) {
        // Goes past QListView's own press handling, which would start its selection logic.
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int part = partAt(i, pos);
    notePress(i.row(), part);
    setHover(i.row(), part);
}

void TrashReviewList::keyPressEvent(QKeyEvent* event)
{
    setProperty("keyboardFocus", true);
    const QModelIndex current = currentIndex();
    // Space ticks the current row through the same press() as the mouse, so an item that needs its
    // name typed asks for it here too.
    if (current.isValid() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select)) {
        press(current.row(), TrashReviewDelegate::Hit::Tick);
        return;
    }
    if (menuKey(event))
        return;
    QListView::keyPressEvent(event);
    // If there is still no current row after the base class has handled an arrow key, the first
    // row is taken, so the keyboard has somewhere to start.
    if (!currentIndex().isValid() && m_model->rowCount() > 0
        && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up))
        setCurrentIndex(m_model->index(0));
    // The focus ring depends on the property set above, and changing a property does not repaint
    // the view by itself.
    viewport()->update();
}

}  // namespace korvane
