/*
 * Shows one of three pages, a scan prompt, a spinner or the lists, and keeps them in step with the
 * shared app state. That state's change notices arrive in onChanged, which picks what to refresh.
 * rebuildList takes the rows' data from the state into m_listedApps or m_listedLeftovers and swaps
 * in a new host widget; fillRows then makes the row widgets batch by batch as the person scrolls.
 * m_filter decides which of the two lists is filled, so it has to be set before a refresh is
 * called.
 */
#include "views/apps/AppsPanel.h"

#include "model/apps/AppsState.h"
#include "model/state/AppState.h"
#include "model/state/StateTypes.h"
#include "model/trash/TrashState.h"
#include "views/apps/AppRows.h"
#include "views/apps/UninstallSheet.h"
#include "views/style/Divider.h"
#include "views/style/Label.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace R = AppsPanelRules;

namespace {
double appsPanelNow()
{
    return double(QDateTime::currentSecsSinceEpoch());
}

// A message centred between two stretches with a 20 px margin.
QWidget* appsCentred(QWidget* content, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(Space::s20, Space::s20, Space::s20, Space::s20);
    v->addStretch(1);
    v->addWidget(content);
    v->addStretch(1);
    return page;
}

Label* appsMessage(const QString& text, QWidget* parent)
{
    auto* l = new Label(text, TextStyle::body, Token::text2, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    return l;
}
}  // namespace

AppsPanel::AppsPanel(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // The pages are added in the order of PanelState's values, because refreshState uses the value
    // itself as the page index.
    m_pages->addWidget(appsCentred(appsMessage(R::scanFirstText(), this), m_pages));

    auto* loading = new QWidget(m_pages);
    auto* lv = new QVBoxLayout(loading);
    lv->setSpacing(Space::s8);
    lv->addStretch(1);
    lv->addWidget(new Spinner(16, loading), 0, Qt::AlignHCenter);
    lv->addWidget(new Label(QStringLiteral("Looking at your apps…"), TextStyle::callout, Token::text2, loading), 0,
                  Qt::AlignHCenter);
    lv->addStretch(1);
    m_pages->addWidget(loading);

    auto* lists = new QWidget(m_pages);
    auto* v = new QVBoxLayout(lists);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* header = new QWidget(lists);
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(Space::s16, Space::s16, Space::s16, Space::s16);
    hv->setSpacing(Space::s8);
    auto* title = new Label(QStringLiteral("Apps"), TextStyle::title3, Token::text, header);
    title->setTextStyle(TextStyle::title3, QFont::Bold);
    hv->addWidget(title);
    auto* intro = new Label(QStringLiteral("Removing an app here also removes its settings, caches and data, which "
                                           "dragging it to the Trash leaves behind. Everything goes to the Trash, so "
                                           "you can put it back."),
                            TextStyle::caption, Token::text2, header);
    intro->setWordWrap(true);
    hv->addWidget(intro);
    m_picker = new QComboBox(header);
    m_picker->setAccessibleName(QStringLiteral("Show"));
    hv->addWidget(m_picker);
    // activated fires only when the person picks an entry, so refreshPicker can refill the box
    // without coming back here. The index counts into allFilters(), the order in which
    // refreshPicker adds the entries.
    connect(m_picker, &QComboBox::activated, this, [this](int i) {
        const QList<R::Filter> all = R::allFilters();
        if (i >= 0 && i < all.size())
            setFilter(all[i]);
    });
    v->addWidget(header);
    v->addWidget(hairline(lists));

    m_scroll = new QScrollArea(lists);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Acts within one viewport height of the end: with a maximum of 2000 and a viewport of 500,
    // scrolling to 1500 or beyond asks for the next batch.
    auto nearEnd = [this] {
        QScrollBar* bar = m_scroll->verticalScrollBar();
        if (bar->value() >= bar->maximum() - m_scroll->viewport()->height())
            fillRows();
    };
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, nearEnd);
    v->addWidget(m_scroll, 1);

    m_footerBox = new QWidget(lists);
    auto* fv = new QVBoxLayout(m_footerBox);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(0);
    fv->addWidget(hairline(m_footerBox));
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(Space::s14, Space::s14, Space::s14, Space::s14);
    inner->setSpacing(Space::s8);
    m_footer = new QPushButton(m_footerBox);
    Style::setRole(m_footer, Style::Role::Primary);
    Style::setSize(m_footer, Style::Size::Large);
    m_footer->setFont(Theme::font(TextStyle::headline));
    connect(m_footer, &QPushButton::clicked, this, [this] {
        m_state.apps().trashLeftovers(R::selection(m_state.apps().appLeftovers(), m_state.apps().appLeftoverSelected()));
    });
    inner->addWidget(m_footer);
    fv->addLayout(inner);
    v->addWidget(m_footerBox);
    m_pages->addWidget(lists);

    connect(&m_state, &StateNotifier::changed, this, &AppsPanel::onChanged);
    refreshState();
    rebuildList();
    refreshPicker();
    refreshFooter();
}

// Each time the panel shows, the list is built again with the current time, and a focus set while
// it was hidden takes effect.
void AppsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    focusChanged();
}

// A change is recognised by the address of the value. The filter is reset first, so the later
// steps work with the one that will stay. The page and list checks are separate because a new root
// needs both refreshed.
void AppsPanel::onChanged(const StateValueBase* which)
{
    AppsState& apps = m_state.apps();
    // Leaving the tab discards what the person chose here; so does a new
    // scan (its apps are not loaded yet).
    if ((which == &m_state.panelTab && m_state.panelTab() != PanelTab::Apps)
        || (which == &apps.appsDidRun && !apps.appsDidRun())) {
        startAfresh();
    }
    if (which == &m_state.root || which == &apps.appsLoading || which == &apps.appsDidRun) {
        refreshState();
    }
    if (which == &apps.apps || which == &apps.appLeftovers || which == &m_state.root) {
        rebuildList();
        refreshPicker();
        refreshFooter();
    } else if (which == &apps.appLeftoverSelected) {
        // Only the ticks are updated: a rebuild would lose the scroll position and close the file
        // lists the person has opened.
        for (QWidget* row : std::as_const(m_rows)) {
            if (auto* l = dynamic_cast<LeftoverRow*>(row))
                l->syncTick();
        }
        refreshFooter();
    } else if (which == &m_state.trash().cleaning) {
        refreshFooter();
    } else if (which == &apps.appsFocus) {
        // A hidden panel keeps its filter for now; showEvent calls focusChanged later, which
        // switches it to All.
        if (isVisible())
            focusChanged();
        else
            rebuildList();
    }
}

void AppsPanel::refreshState()
{
    const AppsState& apps = m_state.apps();
    m_shown = R::panelState(m_state.root() != nullptr, apps.scanCovers(), apps.appsLoading(), apps.appsDidRun());
    m_pages->setCurrentIndex(int(m_shown));
}

void AppsPanel::setFilter(R::Filter f)
{
    if (f == m_filter)
        return;
    // The filter changes before the focus is cleared, so any notice from that set finds the new
    // filter and no focus, and focusChanged can't turn it back to All.
    m_filter = f;
    // Leaving "All apps" lets go of the app another screen asked to show.
    if (f != R::Filter::All && m_state.apps().appsFocus())
        m_state.apps().appsFocus.set(std::nullopt);
    rebuildList();
    refreshPicker();
    refreshFooter();
}

void AppsPanel::startAfresh()
{
    // The focus stays: another screen's request outlives the visit.
    if (m_filter == R::Filter::Unused)
        return;
    m_filter = R::Filter::Unused;
    rebuildList();
    refreshPicker();
    refreshFooter();
}

// A set focus forces All, since the app may not be listed under Unused. The rebuild runs even when
// the filter stays, because a row is told whether it is marked only when it is made; this also
// clears the mark once the focus is gone.
void AppsPanel::focusChanged()
{
    if (m_state.apps().appsFocus() && m_filter != R::Filter::All) {
        m_filter = R::Filter::All;
        refreshPicker();
        refreshFooter();
    }
    rebuildList();
}

void AppsPanel::refreshPicker()
{
    // Clearing and refilling moves the current index. The blocker keeps those moves from being
    // signalled, and the index is set again from m_filter at the end.
    const QSignalBlocker block(m_picker);
    const AppsState& apps = m_state.apps();
    const double now = appsPanelNow();
    m_picker->clear();
    for (R::Filter f : R::allFilters())
        m_picker->addItem(R::pickerTitle(f, R::count(f, apps.apps(), apps.appLeftovers(), now)));
    m_picker->setCurrentIndex(int(R::allFilters().indexOf(m_filter)));
}

void AppsPanel::refreshFooter()
{
    const AppsState& apps = m_state.apps();
    m_footerBox->setVisible(m_filter == R::Filter::Leftovers);
    // Ticked ids that are no longer among the leftovers drop out here, so they don't enable the
    // button.
    const QList<AppLeftover> selected = R::selection(apps.appLeftovers(), apps.appLeftoverSelected());
    m_footer->setText(R::footerLabel(selected));
    m_footer->setEnabled(R::footerEnabled(selected, m_state.trash().cleaning()));
}

void AppsPanel::rebuildList()
{
    // These pointers lead to rows that are deleted with the old host in setWidget, so the list is
    // emptied before that.
    m_rows.clear();
    auto* host = new QWidget(m_scroll);
    m_rowsLayout = new QVBoxLayout(host);
    m_rowsLayout->setContentsMargins(Space::s10, Space::s10, Space::s10, Space::s10);
    m_rowsLayout->setSpacing(Space::s2);
    const AppsState& apps = m_state.apps();
    m_listedApps.clear();
    m_listedLeftovers.clear();
    if (m_filter == R::Filter::Leftovers)
        m_listedLeftovers = apps.appLeftovers();
    else
        m_listedApps = R::listed(m_filter, apps.apps(), appsPanelNow());
    if (m_listedApps.isEmpty() && m_listedLeftovers.isEmpty())
        m_rowsLayout->addWidget(appsCentred(appsMessage(R::emptyMessage(m_filter), host), host), 1);
    else
        m_rowsLayout->addStretch(1);
    m_scroll->setWidget(host);  // the previous host is deleted
    // setWidget turns this on, so it has to be switched off afterwards.
    host->setAutoFillBackground(false);
    // The first batch, and every row down to a focused one.
    int through = -1;
    // The focused row must exist before it can be scrolled to, even beyond the first batch. Should
    // two apps share a path, the last one counts, as in scrollToFocus.
    if (const std::optional<QString> focus = apps.appsFocus()) {
        for (int i = 0; i < m_listedApps.size(); ++i) {
            if (m_listedApps[i].path == *focus)
                through = i;
        }
    }
    // Comes after setWidget, because fillRows takes its host from the scroll area.
    fillRows(through);
    scrollToFocus();
}

void AppsPanel::fillRows(int through)
{
    QWidget* host = m_scroll->widget();
    const int total = int(m_listedApps.size() + m_listedLeftovers.size());
    // With 100 apps and no rows yet, a focus at index 44 gives max(30, 45) = 45 rows; the next
    // calls bring 75 and then 100.
    const int until = std::min(total, std::max(int(m_rows.size()) + kRowBatch, through + 1));
    // The scroll bar can signal while setWidget is swapping hosts and the area has no widget.
    if (!host || m_rows.size() >= until)
        return;
    const std::optional<QString> focus = m_state.apps().appsFocus();
    for (int i = int(m_rows.size()); i < until; ++i) {
        QWidget* row = nullptr;
        if (!m_listedLeftovers.isEmpty()) {
            row = new LeftoverRow(m_state, m_listedLeftovers[i], host);
        } else {
            const InstalledApp& a = m_listedApps[i];
            const bool marked = focus && *focus == a.path;
            // The lambda keeps its own copy of the app, so it doesn't depend on m_listedApps,
            // which a rebuild clears.
            row = new AppRow(m_state, a, marked, [this, a] { openUninstall(a); }, host);
        }
        m_rowsLayout->insertWidget(i, row);  // before the closing stretch
        m_rows.append(row);
    }
}

void AppsPanel::scrollToFocus()
{
    const std::optional<QString> focus = m_state.apps().appsFocus();
    // Counted up even when there is nothing to scroll to, so a scroll still waiting from an
    // earlier call is dropped.
    const int ticket = ++m_scrollTicket;
    if (!focus || m_filter == R::Filter::Leftovers)
        return;
    QWidget* target = nullptr;
    for (QWidget* row : std::as_const(m_rows)) {
        if (auto* a = dynamic_cast<AppRow*>(row); a && a->item().path == *focus)
            target = row;
    }
    if (!target)
        return;
    // A rebuild during the wait deletes the row; the guarded pointer then reads null.
    QPointer<QWidget> row(target);
    QTimer::singleShot(R::kFocusScrollMs, this, [this, row, ticket] {
        if (!row || ticket != m_scrollTicket)
            return;
        // Half of the space left over brings the row to the middle where the list's ends allow it:
        // a viewport of 600 and a row of 60 give 270. A row taller than the viewport gets 0.
        const int margin = std::max(0, (m_scroll->viewport()->height() - row->height()) / 2);
        m_scroll->ensureWidgetVisible(row, 0, margin);
        m_scroll->horizontalScrollBar()->setValue(0);
    });
}

void AppsPanel::openUninstall(const InstalledApp& app)
{
    // One sheet at a time. The pointer turns null when the closed sheet is deleted, which lets the
    // next one open.
    if (m_sheet)
        return;
    // The window is the parent, not the list, so a rebuild leaves an open sheet alone.
    m_sheet = new UninstallSheet(m_state, app, window());
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
}

}  // namespace korvane
