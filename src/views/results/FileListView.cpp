/*
 * Shows the focused folder's rows or the hits of a name search, and turns clicks, keys, hovering
 * and menu choices into calls on the results actions or changes of the application state. A state
 * change arrives in the handler set up by the constructor, which refills the model, repaints the
 * rows or opens a popover. User input enters through the event filter and the widgets' signals,
 * and what it writes to the state comes back as such a change. The delegate paints the rows and
 * also decides which part of a row a point hits. One popover is tracked at a time.
 */
#include "model/advisor/AdvisorState.h"
#include "views/results/FileListView.h"

#include "model/addons/AddonHost.h"
#include "model/scan/FileNode.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/results/FileListModel.h"
#include "views/results/FileListRules.h"
#include "views/results/ResultsActions.h"
#include "views/FeatureViews.h"
#include "views/ItemActionList.h"
#include "views/results/RowDelegate.h"
#include "views/results/VerdictPopover.h"
#include "views/style/EmptyState.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Popover.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
// A one-pixel separator in the line colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::color(Token::line)); }
};
}  // namespace

FileListView::FileListView(AppState& state, QWidget* parent)
    : FileListView(state, ResultsActions::defaults(state), parent)
{
}

// Builds the widgets first, then connects them, and calls rebuild() last, because rebuild()
// touches the field, the model, the list and the placeholder.
FileListView::FileListView(AppState& state, std::shared_ptr<ResultsActions> actions, QWidget* parent)
    : QWidget(parent), m_state(state), m_actions(std::move(actions))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Search bar.
    auto* bar = new QWidget(this);
    bar->setMinimumHeight(Height::regular);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(Space::s12, 0, Space::s12, 0);
    row->setSpacing(Space::s6);
    auto* glass = new QLabel(bar);
    Icons::bind(glass, QStringLiteral("magnifyingglass"), 14, Token::text2);
    row->addWidget(glass);
    m_field = new QLineEdit(bar);
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Search by name"));
    m_field->setFont(Theme::font(TextStyle::callout));
    m_field->setAccessibleName(QStringLiteral("Search by name"));
    // Lets eventFilter() catch Escape in the field before the line edit handles it.
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    m_count = new Label(QString(), TextStyle::caption, Token::text2, bar);
    row->addWidget(m_count);
    m_clear = new QPushButton(bar);
    Style::setRole(m_clear, Style::Role::Borderless);
    Icons::bind(m_clear, QStringLiteral("xmark.circle.fill"), 14, Token::text2);
    m_clear->setToolTip(QStringLiteral("Clear the search"));
    m_clear->setAccessibleName(QStringLiteral("Clear the search"));
    m_clear->setFixedSize(Height::rowIconWidth, Height::rowIconHeight);
    row->addWidget(m_clear);
    column->addWidget(bar);
    column->addWidget(new Divider(this));

    // The list: model + delegate, so only the visible rows are painted.
    m_model = new FileListModel(this);
    m_delegate = new RowDelegate(m_state, m_actions, this);
    m_list = new QListView(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // The view may then measure one row and reuse the size, so the delegate has to give all rows
    // the same height.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // The hover handling in eventFilter() needs mouse moves that arrive with no button held down.
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // Mouse events of a scroll area go to its viewport, so the filter sits there and not on the
    // list itself.
    m_list->viewport()->installEventFilter(this);
    m_list->setAccessibleName(QStringLiteral("Files"));
    column->addWidget(m_list, 1);
    // Focus given to the pane goes to the list (the results screen starts there).
    setFocusProxy(m_list);

    // A child of the viewport lies over the rows outside any layout, which is why
    // placePlaceholder() sets its geometry by hand.
    m_empty = new EmptyState(QStringLiteral("folder"), QString(), QString(), m_list->viewport());
    m_empty->hide();

    // textEdited is emitted for typing but not for setText(), so copying the state back into the
    // field does not write to the state again.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.searchText.set(text); });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_state.searchText.set(QString());
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &FileListView::showMenu);
    // A removed row matches neither branch below, so activating it does nothing.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) {
        // Return on a row does what a click does.
        FileNode* node = m_model->node(index.row());
        if (m_model->kind(index.row()) == FileListModel::Kind::Search)
            m_actions->reveal(node);
        else if (m_model->kind(index.row()) == FileListModel::Kind::File)
            m_actions->zoom(node);
    });

    // Sorts changes by cost: values that decide which rows exist rebuild the model, values that
    // alter only how rows look repaint the viewport, and the two request values trigger an action.
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_state.focus || which == &m_state.treeVersion || which == &m_state.searchText
            || which == &m_state.searchResults || which == &m_state.searchRunning || which == &m_state.trash().removed) {
            // The comparison matters while typing: the field already holds the text then, and
            // setText() would move the cursor to the end.
            if (which == &m_state.searchText && m_field->text() != m_state.searchText())
                m_field->setText(m_state.searchText());
            rebuild();
        } else if (which == &m_state.hovered || which == &m_state.trash().collector || which == &m_state.advisor().flagged
                   || which == &m_state.chartStyle) {
            m_list->viewport()->update();
        } else if (which == &m_state.searchFocusRequest) {
            m_field->setFocus(Qt::ShortcutFocusReason);
        } else if (which == &m_state.explainRequest) {
            const auto request = m_state.explainRequest();
            // Search hits are not looked through for a request, and a popover that is open stays
            // as it is.
            if (m_model->searching())
                return;
            FileNode* match = nullptr;
            if (request)
                for (int r = 0; r < m_model->rowCount() && !match; ++r)
                    if (m_model->kind(r) == FileListModel::Kind::File && m_model->node(r)->path() == *request)
                        match = m_model->node(r);
            if (match)
                explain(match);
            else if (m_popover)
                m_popover->close();
        }
    });
    rebuild();
}

// Picks the rows in order of priority: a query that is not blank after trimming, then the focused
// folder with the items removed from it, then an empty list. The model is filled first because
// placePlaceholder() asks it whether a search is showing.
void FileListView::rebuild()
{
    const QString query = FileListRules::trimmedSearch(m_state.searchText());
    if (!query.isEmpty())
        m_model->showSearch(m_state.searchResults());
    else if (FileNode* focus = m_state.focus())
        m_model->showFolder(focus, m_actions->removedItems(focus));
    else
        m_model->showFolder(nullptr, {});
    refreshSearchBar();
    placePlaceholder();
}

// Compares and copies the raw text but decides on the trimmed one. Typing two spaces therefore
// keeps them in the field while the count and the clear button stay hidden.
void FileListView::refreshSearchBar()
{
    if (m_field->text() != m_state.searchText())
        m_field->setText(m_state.searchText());
    const bool active = !FileListRules::trimmedSearch(m_state.searchText()).isEmpty();
    m_count->setVisible(active);
    m_clear->setVisible(active);
    if (active)
        m_count->setText(FileListRules::matchCount(int(m_state.searchResults().size()), m_state.searchRunning()));
}

// Decides whether the list needs an explanation for being empty, and centres it. During a search
// the message waits until the search has stopped running, so "No Results" does not flash up while
// hits may still come.
void FileListView::placePlaceholder()
{
    bool show = false;
    if (m_model->searching()) {
        if (!m_state.searchRunning() && m_state.searchResults().isEmpty()) {
            m_empty->setSymbol(QStringLiteral("magnifyingglass"));
            m_empty->setTitle(QStringLiteral("No Results for “%1”").arg(FileListRules::trimmedSearch(m_state.searchText())));
            m_empty->setText(QStringLiteral("Nothing in this scan has a name that contains it."));
            show = true;
        }
    } else if (auto p = FileListRules::emptyFolder(m_state.focus())) {
        m_empty->setSymbol(p->symbol);
        m_empty->setTitle(p->title);
        m_empty->setText(p->text);
        show = true;
    }
    m_empty->setVisible(show);
    if (show) {
        // The size is cut to the viewport, so the offsets cannot go negative. A 200 by 100 hint in
        // a 400 by 300 viewport is placed at (100, 100); a hint larger than the viewport fills it
        // from (0, 0).
        const QSize hint = m_empty->sizeHint().boundedTo(m_list->viewport()->size());
        m_empty->setGeometry(QRect(QPoint(0, 0), hint).translated(
            (m_list->viewport()->width() - hint.width()) / 2, (m_list->viewport()->height() - hint.height()) / 2));
        m_empty->raise();
    }
}

void FileListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePlaceholder();
}

// Gives the screen rectangle of one part of a node's row, for anchoring a popover. A node that is
// not listed gives a null rectangle, and a part the delegate has no valid rectangle for falls back
// to the whole row. The result depends on the scroll position, so callers scroll to the row first.
QRect FileListView::globalPart(FileNode* node, int part) const
{
    const int row = m_model->rowOf(node);
    if (row < 0)
        return {};
    const QModelIndex index = m_model->index(row);
    QRect r = m_delegate->partRect(m_list->visualRect(index), index, RowDelegate::Hit(part));
    if (!r.isValid())
        r = m_list->visualRect(index);
    return QRect(m_list->viewport()->mapToGlobal(r.topLeft()), r.size());
}

// Makes a popover the tracked one and closes the one before it. Pass the node whose row should
// stay marked, or null to mark none.
void FileListView::setPopover(Popover* popover, FileNode* explaining)
{
    if (m_popover)
        m_popover->close();
    m_popover = popover;
    // Comes after the old popover is closed, since the closed handler of that one clears the mark.
    m_delegate->setExplaining(explaining);
    connect(popover, &Popover::closed, this, [this, popover] {
        // A popover that reports closing after another has taken its place must not clear the
        // newer one's mark.
        if (m_popover == popover) {
            m_delegate->setExplaining(nullptr);
            m_list->viewport()->update();
        }
    });
    m_list->viewport()->update();
}

// Ignores a node that is not in the current rows. The order counts: the row is scrolled into view
// and marked before its rectangle is read, so the anchor is where the button really is.
void FileListView::explain(FileNode* node)
{
    const int row = m_model->rowOf(node);
    if (row < 0)
        return;
    m_list->scrollTo(m_model->index(row));
    m_delegate->setExplaining(node);  // the buttons (and the anchor) stay while it is open
    auto* popover = new Popover(this);
    // The popover deletes itself on closing, and m_popover, being a QPointer, then turns null by
    // itself.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setPopoverWidth(VerdictPopover::kWidth);
    popover->setMaximumContentHeight(QWIDGETSIZE_MAX);  // as tall as the screen allows, then it scrolls
    popover->setContent(m_actions->makeExplainView(node, nullptr));
    // Closing an earlier popover in here can drop the mark set above, so the node is passed along
    // to be marked again.
    setPopover(popover, node);
    const bool search = m_model->searching();
    QRect anchor = globalPart(node, int(RowDelegate::Hit::Info));
    popover->showAt(anchor, search ? Qt::RightEdge : Qt::LeftEdge);
}

// Does nothing for a node that is not listed. Null goes to setPopover() because this popover marks
// no row as being explained.
void FileListView::openVerdict(FileNode* node)
{
    if (m_model->rowOf(node) < 0)
        return;
    m_list->scrollTo(m_model->index(m_model->rowOf(node)));
    Popover* popover =
        VerdictPopover::open(m_state, m_actions, node, globalPart(node, int(RowDelegate::Hit::Verdict)), this);
    setPopover(popover, nullptr);
}

// Takes a point in viewport coordinates. The delegate names the part that was hit, and each part
// maps to one action; a point below the last row has no index and is ignored.
void FileListView::clickAt(const QPoint& pos)
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid())
        return;
    const int row = index.row();
    FileNode* node = m_model->node(row);
    switch (m_delegate->hit(m_list->visualRect(index), index, pos)) {
    case RowDelegate::Hit::PutBack:
        // The removed item is a pointer that can be null, so it is tested before being put back.
        if (const RemovedItem* item = m_model->removed(row))
            m_actions->putBackRemoved(*item);
        break;
    case RowDelegate::Hit::Verdict: openVerdict(node); break;
    case RowDelegate::Hit::Info: explain(node); break;
    case RowDelegate::Hit::Finder: m_actions->showInFileManager(node); break;
    case RowDelegate::Hit::Trash: m_actions->collect(node); break;
    case RowDelegate::Hit::TakeOff: m_actions->uncollect(node); break;
    case RowDelegate::Hit::Row:
        if (m_model->kind(row) == FileListModel::Kind::Search)
            m_actions->reveal(node);
        else
            m_actions->zoom(node);
        break;
    // Listed explicitly so that a click on these parts is seen to do nothing, unlike one on the
    // rest of the row.
    case RowDelegate::Hit::Icon:
    case RowDelegate::Hit::Swatch:
    case RowDelegate::Hit::None: break;
    }
}

void FileListView::showMenu(const QPoint& pos)
{
    const QModelIndex index = m_list->indexAt(pos);
    // Rows of removed items have no menu, and neither has the empty space below the rows.
    if (!index.isValid() || m_model->kind(index.row()) == FileListModel::Kind::Removed)
        return;
    QMenu menu(this);
    fillMenu(menu, m_model->node(index.row()), m_model->searching());
    // exec() blocks until the menu closes, so the menu can live on the stack.
    menu.exec(m_list->viewport()->mapToGlobal(pos));
}

// Fills the menu from the shared list of item actions, then adds the add-ons' entries. Kept apart
// from showMenu() so that a menu can be filled without being shown.
void FileListView::fillMenu(QMenu& menu, FileNode* node, bool searchRow)
{
    ItemFacts facts;
    facts.onDeleteList = FileListRules::onDeleteList(node, m_state.trash().collector());
    // True only while a prevent sheet is installed.
    facts.canKeepSmall = bool(FeatureViews::installed().preventSheet);
    for (const ItemAction& action : itemActions(node, searchRow ? ItemContext::SearchRow : ItemContext::FileListRow, facts)) {
        if (action.kind == ItemActionKind::Separator) {
            menu.addSeparator();
            continue;
        }
        // Copied because the lambda runs after the loop variable is gone.
        const ItemActionKind kind = action.kind;
        menu.addAction(action.text, this, [this, kind, node] {
            // Explaining opens a popover anchored in this list, so it is handled here; the other
            // kinds go to the actions.
            if (kind == ItemActionKind::Explain)
                explain(node);
            else
                m_actions->perform(kind, node);
        })->setEnabled(action.enabled);
    }
    // Add-on entries are offered on folder rows for real nodes, so search rows and synthetic nodes
    // stop here.
    if (searchRow || node->isSynthetic())
        return;
    const QList<AddonMenuItem> addonItems = m_state.addons().menuItems();
    if (!addonItems.isEmpty()) {
        menu.addSeparator();
        for (const AddonMenuItem& item : addonItems) {
            // The menu may outlive a rescan: only a node still in the tree is handed on.
            menu.addAction(item.title, this, [this, item, node] {
                if (m_state.isInTree(node))
                    m_state.addons().runMenu(item, node);
            });
        }
    }
}

// Watches the search field and the list's viewport. Apart from Escape in the field, events are
// looked at and then passed on, so the list's own selection and dragging keep working.
bool FileListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_state.searchText.set(QString());
        m_field->clearFocus();
        // Swallows the key, so Escape that clears the search does not also reach the window around
        // it.
        return true;
    }
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QModelIndex index = m_list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A removed row counts as no row here, so moving onto it ends the hover.
        FileNode* node = index.isValid() && m_model->kind(index.row()) != FileListModel::Kind::Removed
                             ? m_model->node(index.row())
                             : nullptr;
        // Moves within one row change nothing, which spares the state a change and the views a
        // repaint for each pixel.
        if (node != m_lastHover) {
            if (node)
                m_state.hovered.set(node);
            else if (m_state.hovered() == m_lastHover)
                m_state.hovered.set(nullptr);
            m_lastHover = node;
        }
        break;
    }
    case QEvent::Leave:
        if (m_lastHover && m_state.hovered() == m_lastHover)
            m_state.hovered.set(nullptr);
        m_lastHover = nullptr;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // Press and release both go to m_click, and a row acts only when a position comes back.
        if (const auto at = m_click.take(event))
            clickAt(*at);
        break;
    // The viewport can change size without the pane, for instance when a scroll bar appears.
    case QEvent::Resize: placePlaceholder(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvane

namespace korvane {

// Null once the popover has been destroyed.
Popover* FileListView::openPopover() const
{
    return m_popover.data();
}

}  // namespace korvane
