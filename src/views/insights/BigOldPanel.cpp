/*
 * Builds the panel that lists big and forgotten files, with a filter menu, a tick toggle for the
 * shown rows, and a footer that moves, trashes or frees what is ticked. The items and ticks live
 * in InsightsState; the panel keeps only its filter, the destinations and the last hovered node.
 * Clicks and keys write to the shared state, whose change notices come back through two coalesced
 * refreshes, one for everything and one for the footer alone. Mouse and key events on the list
 * pass through eventFilter, and both end in activate. The footer's widgets are thrown away and
 * made again on each rebuild, so pointers to them don't last.
 */
#include "views/insights/BigOldPanel.h"

#include "model/cleanup/PendingClean.h"
#include "model/advisor/AdvisorState.h"
#include "model/cloud/CloudState.h"
#include "model/insights/InsightsState.h"
#include "model/scan/FileNode.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/insights/BigListModel.h"
#include "views/insights/InsightsWidgets.h"
#include "views/insights/MoveSheet.h"
#include "views/jobs/ActivityModel.h"
#include "views/jobs/JobFooter.h"
#include "views/shell/SelectAllToggle.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/Divider.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/results/ResultsActions.h"
#include "views/results/VerdictPopover.h"
#include "views/style/Popover.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace korvane {

using BigOldPanelModel::Filter;

BigOldPanel::BigOldPanel(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    // Waiting until the search has run for this scan.
    auto* waiting = new QWidget(m_stack);
    auto* wait = new QVBoxLayout(waiting);
    wait->addStretch(1);
    wait->addWidget(new Spinner(16, waiting), 0, Qt::AlignHCenter);
    wait->addSpacing(Space::s8);
    wait->addWidget(new Label(QStringLiteral("Looking for big and forgotten files…"), TextStyle::callout, Token::text2, waiting),
                    0, Qt::AlignHCenter);
    wait->addStretch(1);
    // Added first, so this is page 0 and the main page is 1; isWaiting and rebuildAll rely on
    // these numbers.
    m_stack->addWidget(waiting);

    auto* main = new QWidget(m_stack);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(Space::s16, Space::s16, Space::s16, Space::s16);
    header->setSpacing(Space::s8);
    auto* title = new Label(QString(), TextStyle::title3, Token::text, main);
    title->setTextStyle(TextStyle::title3, QFont::Bold);
    title->setText(QStringLiteral("Worth a look"));
    header->addWidget(title);
    auto* intro = new Label(QStringLiteral("Your biggest files, folders nobody opened in over a year, and leftovers like old "
                                           "tests and copies. Move them to another drive or the cloud, or delete what you "
                                           "don't need."),
                            TextStyle::caption, Token::text2, main);
    intro->setWordWrap(true);
    header->addWidget(intro);
    m_leftovers = new QWidget(main);
    auto* checking = new QHBoxLayout(m_leftovers);
    checking->setContentsMargins(0, 0, 0, 0);
    checking->setSpacing(Space::s6);
    checking->addWidget(new Spinner(12, m_leftovers));
    checking->addWidget(new Label(QStringLiteral("AI is looking for forgotten tests and leftovers…"), TextStyle::caption,
                                  Token::text2, m_leftovers),
                        1);
    header->addWidget(m_leftovers);
    auto* controls = new QHBoxLayout;
    m_filterMenu = new QComboBox(main);
    m_filterMenu->setAccessibleName(QStringLiteral("Show"));
    m_filterMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires for a choice by the person, not for setCurrentIndex, so rebuildFilterMenu
    // can set the current entry without coming back here.
    connect(m_filterMenu, &QComboBox::activated, this, [this](int index) {
        // Separators and headings take up indexes too but have no entry in m_menuFilters, so they
        // change nothing.
        if (m_menuFilters.contains(index))
            setFilter(m_menuFilters.value(index));
    });
    controls->addWidget(m_filterMenu);
    controls->addStretch(1);
    m_selectAll = new SelectAllToggle(0, 0, [this](bool tick) {
        // Starts from the ticks already there, because only the rows of the current filter may
        // change. With 5 items ticked under another filter and 3 unticked ones shown, ticking all
        // leaves 8, and unticking brings it back to 5.
        QSet<QUuid> ids = m_app.insights().bigSelected();
        for (const BigItem& b : shown()) {
            if (tick)
                ids.insert(b.id);
            else
                ids.remove(b.id);
        }
        m_app.insights().bigSelected.set(ids);
    }, main);
    controls->addWidget(m_selectAll);
    header->addLayout(controls);
    column->addLayout(header);
    column->addWidget(hairline(main));

    // Page 0 is the list and page 1 the "Nothing here." label; rebuildRows switches between them.
    m_listStack = new QStackedWidget(main);
    // The list: a model and a delegate, so only the rows in view are painted.
    m_list = new QListView(m_listStack);
    m_model = new BigListModel(m_list);
    m_delegate = new BigRowDelegate(m_app, m_model, m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    // Row heights differ with their wrapped texts, so the view must ask for each one instead of
    // using the first row's height for all.
    m_list->setUniformItemSizes(false);
    m_list->setLayoutMode(QListView::SinglePass);  // the whole length from the first paint
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWordWrap(true);  // rows wrap their texts: a new width lays them out again
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ticks are kept in bigSelected, not in the view's selection. The view still has a current
    // row, which the Space key needs.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Without tracking, move events arrive only while a button is held, and pointerAt would miss
    // plain hovering.
    m_list->setMouseTracking(true);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAccessibleName(QStringLiteral("Worth a look"));
    // Two filters are needed: key presses go to the list itself, mouse events to its viewport.
    // eventFilter tells them apart by the watched object.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_listStack->addWidget(m_list);
    auto* nothing = new Label(QStringLiteral("Nothing here."), TextStyle::body, Token::text2, m_listStack);
    nothing->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(nothing);
    column->addWidget(m_listStack, 1);
    column->addWidget(hairline(main));
    m_footer = new QWidget(main);
    // Kept as a member because rebuildFooter empties and refills this column; the widget around it
    // stays.
    m_footerColumn = new QVBoxLayout(m_footer);
    m_footerColumn->setContentsMargins(Space::s14, Space::s14, Space::s14, Space::s14);
    m_footerColumn->setSpacing(Space::s8);
    column->addWidget(m_footer);
    m_stack->addWidget(main);

    // A move to the Trash or to another drive changes the list once per
    // batch of items: while one runs, the rows follow at most every
    // kRunRefreshMs.
    m_refresh = new CoalescedRefresh(this, [this](int parts) { refresh(parts); },
                                     [this] {
                                         return m_app.trash().cleaning() ||
                                                activity::runningJob(m_app.jobs(), Job::Area::worth()).has_value();
                                     },
                                     kRunRefreshMs);
    // Unlike m_refresh, this one is given no running check and no interval, so a long job doesn't
    // slow the footer down.
    m_refreshFooter = new CoalescedRefresh(this, [this](int parts) { refresh(parts); });
    // part refers to the InsightsState inside the app, so the lambda's reference capture stays
    // good after this constructor returns, for as long as the app's state lives.
    InsightsState& part = m_app.insights();
    // A notice carries the address of the value that changed, and comparing addresses picks the
    // cheapest answer: rows and footer, footer alone, or just a repaint. Values not named here are
    // ignored.
    connect(&m_app, &StateNotifier::changed, this, [this, &part](const StateValueBase* which) {
        if (which == &part.bigItems || which == &part.bigLoading || which == &part.bigDidRun
            || which == &part.leftoversChecking || which == &m_app.treeVersion) {
            m_refresh->request(RowsPart | FooterPart);
        } else if (which == &part.bigSelected || which == &m_app.jobs || which == &m_app.cloud().cloudDrive) {
            m_refreshFooter->request(FooterPart);  // the job's strip and the ticks show at once
        } else if (which == &m_app.hovered || which == &m_app.advisor().flagged) {
            // Hovering and flags change how rows are painted, not which rows there are, so the
            // model and footer are left alone.
            m_list->viewport()->update();
        }
    });
    // Fills the panel from the present state, since notices tell only of later changes.
    // m_destinations is still empty here; showEvent loads it.
    rebuildAll();
}

BigOldPanel::~BigOldPanel() = default;

void BigOldPanel::refresh(int parts)
{
    // parts is a set of bits. RowsPart wins because rebuildAll ends with rebuildFooter, so running
    // both would build the footer twice.
    if (parts & RowsPart)
        rebuildAll();
    else if (parts & FooterPart)
        rebuildFooter();
}

bool BigOldPanel::isWaiting() const
{
    return m_stack->currentIndex() == 0;
}

void BigOldPanel::setFilter(Filter filter)
{
    m_filter = filter;
    rebuildAll();
}

QList<BigItem> BigOldPanel::shown() const
{
    // Filters afresh on each call, so the result follows the current items and m_filter; callers
    // that need it more than once keep their own copy.
    return BigOldPanelModel::filtered(m_filter, m_app.insights().bigItems());
}

void BigOldPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The notices handled in the constructor don't cover destinations, so the kept list is read
    // again each time the panel is shown.
    refreshDestinations();
}

void BigOldPanel::refreshDestinations()
{
    m_destinations = m_app.insights().destinations();
    // The move menu and the button for freeing downloads are both worked out from m_destinations,
    // so a new list needs a new footer.
    rebuildFooter();
}

void BigOldPanel::rebuildAll()
{
    // Everything is rebuilt below, so a refresh still waiting would only repeat it. A waiting
    // footer refresh isn't cancelled.
    m_refresh->cancel();
    const InsightsState& part = m_app.insights();
    // bigDidRun keeps the spinner up before the first search has started, when bigLoading is still
    // false and an empty list would read as a finished result.
    const bool waiting = part.bigLoading() || !part.bigDidRun();
    m_stack->setCurrentIndex(waiting ? 0 : 1);
    m_leftovers->setVisible(part.leftoversChecking());
    rebuildFilterMenu();
    rebuildRows();
    rebuildFooter();
}

void BigOldPanel::rebuildFilterMenu()
{
    const QList<BigItem>& items = m_app.insights().bigItems();
    m_filterMenu->clear();
    // Has to be emptied together with the menu, or old indexes would point at the wrong filters.
    m_menuFilters.clear();
    auto add = [&](Filter f, const QString& text) {
        // The count before addItem is the index the new entry will get, so this line must come
        // first. "Everything" gets 0; with a section after it, the separator is 1, the heading 2
        // and its first filter 3.
        m_menuFilters.insert(m_filterMenu->count(), f);
        m_filterMenu->addItem(text);
        if (f == m_filter)
            m_filterMenu->setCurrentIndex(m_filterMenu->count() - 1);
    };
    auto section = [&](const QString& heading) {
        m_filterMenu->insertSeparator(m_filterMenu->count());
        m_filterMenu->addItem(heading);
        // A heading is an ordinary entry that is disabled so it can't be chosen. That goes through
        // the item model QComboBox uses by default; the cast gives null for another kind, and the
        // heading then just stays enabled.
        if (auto* model = qobject_cast<QStandardItemModel*>(m_filterMenu->model()))
            model->item(m_filterMenu->count() - 1)->setEnabled(false);
    };
    add(Filter::All, QStringLiteral("Everything (") + QString::number(items.size()) + QLatin1Char(')'));
    const QList<Filter> checking = BigOldPanelModel::visible(BigOldPanelModel::worthChecking(), m_filter, items);
    // An empty group adds no heading or separator.
    if (!checking.isEmpty()) {
        section(QStringLiteral("Worth checking"));
        for (Filter f : checking)
            add(f, BigOldPanelModel::menuEntry(f, items));
    }
    const QList<Filter> types = BigOldPanelModel::visible(BigOldPanelModel::byType(), m_filter, items);
    if (!types.isEmpty()) {
        section(QStringLiteral("By type"));
        for (Filter f : types)
            add(f, BigOldPanelModel::menuEntry(f, items));
    }
}

void BigOldPanel::rebuildRows()
{
    const QList<BigItem> items = shown();
    // Comes before setItems, whose signals can make the view ask the delegate for sizes.
    m_delegate->refreshFonts();
    // Heights may have changed with the looks: lay out again (from kept heights).
    if (m_model->setItems(items) && m_model->rowCount() > 0)
        Q_EMIT m_delegate->sizeHintChanged(m_model->index(0));
    m_listStack->setCurrentIndex(items.isEmpty() ? 1 : 0);
}

void BigOldPanel::rebuildFooter()
{
    InsightsState& part = m_app.insights();
    const QList<BigItem> visibleItems = shown();
    int ticked = 0;
    // The toggle counts only ticks among the shown rows, while the buttons below work on
    // bigSelectedItems, which isn't put through the panel's filter here.
    for (const BigItem& b : visibleItems)
        ticked += part.bigSelected().contains(b.id) ? 1 : 0;
    m_selectAll->setCounts(int(visibleItems.size()), ticked);
    m_list->viewport()->update();  // the ticks and the in-use locks

    InsightsWidgets::clear(m_footerColumn);
    // The column was just cleared and the early returns below make no buttons, so both pointers
    // must be null until new ones exist.
    m_moveButton = nullptr;
    m_trashButton = nullptr;
    // A running job takes the whole footer: its strip replaces the hint and the buttons, so no
    // second move or delete can be started from here meanwhile.
    if (const std::optional<Job> job = activity::runningJob(m_app.jobs(), Job::Area::worth())) {
        m_footerColumn->addWidget(new JobFooter(m_app, *job, m_footer));
        return;
    }
    const QList<BigItem> selected = part.bigSelectedItems();
    if (selected.isEmpty()) {
        auto* hint = new Label(QStringLiteral("Tick files to move or delete them"), TextStyle::callout, Token::text2, m_footer);
        hint->setAlignment(Qt::AlignCenter);
        m_footerColumn->addWidget(hint);
        return;
    }
    // The footer texts come from the model; the lambda lends it the test for freeing an item,
    // which depends on this panel's destinations.
    const BigOldPanelModel::Footer f = BigOldPanelModel::footer(
        selected, m_app.cloud().cloudDrive().has_value(),
        [this](const BigItem& b) { return InsightsState::canFree(b, m_destinations); });
    auto* line = new Label(QString(), TextStyle::callout, Token::text, m_footer);
    line->setTextStyle(TextStyle::callout, QFont::Medium);
    line->setText(f.selectedLine);
    line->setAlignment(Qt::AlignCenter);
    m_footerColumn->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_moveButton = new QPushButton(QStringLiteral("Move to…"), m_footer);
    Style::setRole(m_moveButton, Style::Role::Secondary);
    Icons::bind(m_moveButton, QStringLiteral("arrow.up.right.square"), 14, Token::text);
    auto* menu = new QMenu(m_moveButton);
    const BigOldPanelModel::MoveMenu moves = BigOldPanelModel::moveMenu(m_destinations);
    if (moves.emptyLine) {
        // The line shown when the model has nothing to offer is information only, so it is
        // disabled and has no handler.
        menu->addAction(*moves.emptyLine)->setEnabled(false);
    }
    if (!moves.drives.isEmpty()) {
        menu->addSection(QStringLiteral("Other drives"));
        for (int i = 0; i < moves.drives.size(); ++i) {
            // Copied for the lambda to capture by value: moves is a local and is gone by the time
            // an entry is clicked.
            const Destination d = moves.drives[i];
            connect(menu->addAction(moves.driveEntries[i]), &QAction::triggered, this, [this, d] { openMoveSheet(d); });
        }
    }
    if (!moves.clouds.isEmpty()) {
        menu->addSection(QStringLiteral("Cloud"));
        for (int i = 0; i < moves.clouds.size(); ++i) {
            const Destination d = moves.clouds[i];
            connect(menu->addAction(moves.cloudEntries[i]), &QAction::triggered, this, [this, d] { openMoveSheet(d); });
        }
    }
    m_moveButton->setMenu(menu);
    buttons->addWidget(m_moveButton);
    m_trashButton = new QPushButton(QStringLiteral("Move to Trash"), m_footer);
    Style::setRole(m_trashButton, Style::Role::Secondary);
    connect(m_trashButton, &QPushButton::clicked, this, [this] {
        QList<TrashState::CleanRequest> requests;
        // Reads the ticks at the time of the click rather than using the list from when the footer
        // was built.
        for (const BigItem& b : m_app.insights().bigSelectedItems())
            requests.append({b.node, CleanAction::Trash, b.node->name()});
        m_app.trash().requestClean(requests, PendingClean::Origin::DeleteList);
        // Ticks are cleared only after the requests are built, since bigSelectedItems is read from
        // them.
        m_app.insights().bigSelected.set({});
    });
    buttons->addWidget(m_trashButton);
    buttons->addStretch(1);
    m_footerColumn->addLayout(buttons);

    if (f.cloudWarning) {
        auto* warning = new QHBoxLayout;
        warning->addStretch(1);
        warning->addWidget(InsightsWidgets::symbol(QStringLiteral("exclamationmark.triangle.fill"), 12, Token::orange, m_footer),
                           0, Qt::AlignTop);
        auto* text = new Label(*f.cloudWarning, TextStyle::caption, Token::orange, m_footer);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        warning->addWidget(text);
        warning->addStretch(1);
        m_footerColumn->addLayout(warning);
    }
    if (f.freeButton) {
        auto* free = new QPushButton(*f.freeButton, m_footer);
        Style::setRole(free, Style::Role::Secondary);
        Style::setSize(free, Style::Size::Small);
        free->setToolTip(f.freeHelp);
        connect(free, &QPushButton::clicked, this, [this] {
            QList<BigItem> cloud;
            for (const BigItem& b : m_app.insights().bigSelectedItems()) {
                // The selection may mix local and cloud items; only those with a cloud value are
                // passed on.
                if (b.cloud)
                    cloud.append(b);
            }
            m_app.insights().freeDownloads(cloud);
        });
        m_footerColumn->addWidget(free, 0, Qt::AlignHCenter);
    }
}

QString BigOldPanel::footerText() const
{
    QStringList out;
    for (const QWidget* w : m_footer->findChildren<QWidget*>()) {
        // isHidden is about the widget itself, not its parents, so the text can be read while the
        // panel isn't on screen.
        if (w->isHidden())
            continue;
        // JobFooter's labels and buttons are found too, as findChildren goes through all levels.
        // Entries of the move menu are actions, not buttons, and stay out.
        if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty())
            out.append(l->text());
        else if (const auto* b = qobject_cast<const QPushButton*>(w))
            out.append(b->text());
    }
    return out.join(QLatin1Char('\n'));
}

void BigOldPanel::openMoveSheet(const Destination& dest)
{
    // Takes the ticked items as they are now, so later ticks don't alter the list handed over.
    auto* sheet = new MoveSheet(m_app, dest, m_app.insights().bigSelectedItems(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open returns at once instead of running its own event loop, so the sheet must live on the
    // heap and delete itself when closed.
    sheet->open();
}

QRect BigOldPanel::partRect(int row, BigRowDelegate::Hit part)
{
    return RowParts::shownPart(*m_list, *m_delegate, row, part);
}

bool BigOldPanel::clickPart(int row, BigRowDelegate::Hit part)
{
    // Hands over the same activate callback as clickAt, so a part triggered by row and name does
    // what a click with the mouse does.
    return RowParts::clickPart(*m_list, *m_delegate, row, part, [this](int r, BigRowDelegate::Hit h) { activate(r, h); });
}

QRect BigOldPanel::globalPart(int row, BigRowDelegate::Hit part)
{
    return RowParts::globalPart(*m_list, *m_delegate, row, part);
}

void BigOldPanel::clickAt(const QPoint& pos)
{
    RowParts::clickAt(*m_list, *m_delegate, pos, [this](int r, BigRowDelegate::Hit h) { activate(r, h); });
}

// What a part of a row does, from a click or a key.
void BigOldPanel::activate(int row, BigRowDelegate::Hit part)
{
    using Hit = BigRowDelegate::Hit;
    // A row number can be out of date by the time it gets here, so it is checked before the model
    // is read.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const BigItem item = m_model->item(row);  // the row may go with what the click does
    FileNode* node = item.node;
    switch (part) {
    case Hit::Tick: {
        // A row whose tick is disabled ignores both the click and the Space key, since both come
        // through here.
        if (!m_delegate->tickEnabled(row))
            break;
        QSet<QUuid> ids = m_app.insights().bigSelected();
        if (ids.contains(item.id))
            ids.remove(item.id);
        else
            ids.insert(item.id);
        // Works on a copy and stores it whole, so the change reaches listeners as a single notice
        // instead of passing unseen.
        m_app.insights().bigSelected.set(ids);
        break;
    }
    case Hit::Verdict:
        // The popover hangs from the verdict part itself, while the explanation below is placed at
        // the left edge of the whole row.
        VerdictPopover::open(m_app, ResultsActions::defaults(m_app), node, globalPart(row, Hit::Verdict), this);
        break;
    case Hit::Explain: {
        auto* popover = new Popover(this);
        // A new popover is made for each click, so it has to free itself on closing; as a child of
        // the panel it would otherwise pile up until the panel goes.
        popover->setAttribute(Qt::WA_DeleteOnClose);
        popover->setPopoverWidth(360);
        popover->setMaximumContentHeight(QWIDGETSIZE_MAX);  // as tall as the screen allows, then it scrolls
        popover->setContent(ResultsActions::defaults(m_app)->makeExplainView(node, popover));
        popover->showAt(globalPart(row, Hit::Row), Qt::LeftEdge);
        break;
    }
    case Hit::Show: m_app.reveal(node); break;
    case Hit::Folder: ResultsActions::defaults(m_app)->showInFileManager(node); break;
    case Hit::Keep: m_app.insights().keep(node, node->name()); break;
    // A click on the plain row does nothing, which keeps a near miss beside a link or tick
    // harmless.
    case Hit::Row:
    case Hit::None: break;
    }
}

// The pointer over the list: the shared hovered node follows the rows, and
// a link under it underlines itself.
void BigOldPanel::pointerAt(const QPoint& pos)
{
    using Hit = BigRowDelegate::Hit;
    const QModelIndex index = m_list->indexAt(pos);
    const int row = index.isValid() ? index.row() : -1;
    // indexAt finds the row; the delegate then says which part of its rectangle lies under the
    // pointer. Hit::None counts as no row for hovering, even inside the rectangle.
    const Hit part = row >= 0 ? m_delegate->hit(m_list->visualRect(index), row, pos) : Hit::None;
    FileNode* node = row >= 0 && part != Hit::None ? m_model->item(row).node : nullptr;
    // Moving within one row leaves the shared value alone, so listeners aren't told again with
    // each mouse move.
    if (node != m_lastHover) {
        // On leaving a row, the shared value is cleared only if it still holds the node set from
        // here; another view may have put its own there meanwhile.
        if (node)
            m_app.hovered.set(node);
        else if (m_lastHover && m_app.hovered() == m_lastHover)
            m_app.hovered.set(nullptr);
        m_lastHover = node;
    }
    // The hand cursor marks parts that do something: not the bare row, and not a tick that is
    // disabled.
    const bool pointing = part != Hit::None && part != Hit::Row && (part != Hit::Tick || m_delegate->tickEnabled(row));
    m_list->viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The delegate needs both row and part to underline the link under the pointer; the repaint
    // after it makes the change visible.
    m_delegate->setPointer(row, part);
    m_list->viewport()->update();
}

bool BigOldPanel::eventFilter(QObject* watched, QEvent* event)
{
    using Hit = BigRowDelegate::Hit;
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        // Space ticks the current row.
        const QModelIndex current = m_list->currentIndex();
        // Without a current row Space goes on to the list like other keys. When it ticks, true
        // stops the event, so the list doesn't act on it as well.
        if (current.isValid() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            activate(current.row(), Hit::Tick);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: pointerAt(static_cast<QMouseEvent*>(event)->position().toPoint()); break;
    case QEvent::Leave:
        // The same care as in pointerAt: a hover set by another view in the meantime is kept.
        if (m_lastHover && m_app.hovered() == m_lastHover)
            m_app.hovered.set(nullptr);
        // Reset even when the shared value was left alone, so coming back to the same row counts
        // as a change and sets it again.
        m_lastHover = nullptr;
        m_delegate->setPointer(-1, Hit::None);
        m_list->viewport()->update();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // Press and release both go to m_click, which sees them as a pair; clickAt runs only when
        // it hands back a position.
        if (const auto at = m_click.take(event))
            clickAt(*at);
        break;
    default: break;
    }
    // Mouse events are watched, not taken: the base filter returns false, so the list still
    // handles them itself, for example to set the current row.
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvane
