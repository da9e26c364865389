/*
 * Lays out the results screen and keeps it in step with AppState. Clicks call into AppState or
 * emit a signal; the state's changed signal then brings the address of the value that changed, and
 * the handlers pick from it what to refresh. The refresh methods take no arguments and read the
 * current state, so the constructor, the show event and the change handler can share them.
 * Wording, sizes and yes/no rules come from ResultsTexts. Showing and hiding the screen drive the
 * volume timer, the tour and the sheets. The file list, the Trash bar and the activity button
 * start as empty widgets that swapSlot() replaces.
 */
#include "views/results/ResultsScreen.h"

#include "model/guards/GuardsState.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "model/state/AppStateTour.h"
#include "model/trash/TrashState.h"
#include "views/results/FreedBadge.h"
#include "views/results/LockedBanner.h"
#include "views/results/PreDeleteSheet.h"
#include "views/results/ResultsChartPane.h"
#include "views/FeatureViews.h"
#include "views/results/ResultsScreenTexts.h"
#include "views/results/SidePanel.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/SheetBinding.h"
#include "views/style/Style.h"
#include "views/tour/TourOverlay.h"

#include <QAbstractButton>
#include <QDialog>
#include <QShowEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int kVolumeRefreshMs = 15000;

// A one-pixel separator. Only the thickness is fixed, so the layout it is put in stretches it
// along the other direction.
QFrame* line(QWidget* parent, bool vertical = false)
{
    auto* l = new QFrame(parent);
    l->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    l->setFrameShadow(QFrame::Plain);
    l->setForegroundRole(QPalette::Mid);
    if (vertical)
        l->setFixedWidth(1);
    else
        l->setFixedHeight(1);
    return l;
}

// One crumb of the path bar: the folder's title, semibold in the primary
// colour for the focus, regular secondary text otherwise.
class Crumb : public QAbstractButton {
public:
    Crumb(const QString& text, bool current, QWidget* parent) : QAbstractButton(parent), m_current(current)
    {
        setText(text);
        // The crumb can be reached with Tab, but a click does not move the keyboard focus to it.
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(text);
        setFont(Theme::font(TextStyle::callout, current ? QFont::DemiBold : -1));
        // Makes Qt repaint the crumb when the pointer enters or leaves; paintEvent() reads
        // underMouse() and would otherwise keep a stale background.
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override
    {
        // Five pixels of padding left and right, two above and below: a text 60 wide in a font 16
        // high asks for 70 by 20. The font must be set before this is asked, as the semibold focus
        // crumb is measured with its own metrics.
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 2 * 5, fm.height() + 2 * 2};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            Paint::roundedRect(&p, rect(), Radius::row, Theme::inkTrack());
        if (hasFocus())
            Paint::focusRing(&p, rect(), Radius::row, false);
        p.setPen(Theme::color(m_current ? Token::text : Token::text2));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_current;
};

QPushButton* barButton(const QString& text, const QString& symbol, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    Style::setRole(b, Style::Role::Secondary);
    Icons::bind(b, symbol, 14, Token::text);
    return b;
}
}  // namespace

// Builds the up button and an empty scroll area once; rebuild() then fills the area with crumbs
// and is called again on each change of focus or root. Clicks only change the state, and the new
// row follows from the state's signal.
PathBar::PathBar(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s12, Space::s6, Space::s12, Space::s6);
    row->setSpacing(Space::s6);
    m_up = new QPushButton(this);
    Style::setRole(m_up, Style::Role::Borderless);
    Icons::bind(m_up, QStringLiteral("arrow.up"), 14, Token::text2);
    m_up->setToolTip(QStringLiteral("Go up one level"));
    m_up->setAccessibleName(QStringLiteral("Go up one level"));
    m_up->setFixedSize(Height::toolbarIcon, Height::small + 2);
    connect(m_up, &QPushButton::clicked, this, [this] { m_app.goUp(); });
    row->addWidget(m_up);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Both bars stay hidden, but the horizontal one still holds the scroll position, which
    // rebuild() sets to show the end of a long path.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setFixedHeight(Height::small + 2);
    row->addWidget(m_scroll, 1);

    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.focus || which == &m_app.root)
            rebuild();
    });
    rebuild();
}

// Builds a whole new row instead of editing the old one. Without a focus folder the chain is
// empty, so the row holds just the stretch and the up button is disabled.
void PathBar::rebuild()
{
    FileNode* focus = m_app.focus();
    // The root has no parent, so there is nothing above it to go to.
    m_up->setEnabled(focus && focus->parent);
    auto* crumbs = new QWidget;
    crumbs->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(crumbs);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s2);
    bool first = true;
    // The chain runs from the root to the focus. A chevron goes before each crumb except the
    // first, so three folders give three crumbs and two chevrons.
    for (FileNode* node : ResultsTexts::crumbs(focus)) {
        if (!first) {
            auto* chevron = new QLabel(crumbs);
            Icons::bind(chevron, QStringLiteral("chevron.right"), 10, Token::text3);
            row->addWidget(chevron);
        }
        first = false;
        auto* crumb = new Crumb(ResultsTexts::shownTitle(node), node == focus, crumbs);
        // The node is captured by value, so each crumb zooms to its own folder; the crumb of the
        // focus folder is clickable too.
        connect(crumb, &QAbstractButton::clicked, this, [this, node] { m_app.zoom(node); });
        row->addWidget(crumb);
    }
    // Takes up the spare width, so a short path stays at the left edge instead of spreading out.
    row->addStretch(1);
    m_scroll->setWidget(crumbs);  // deletes the previous row
    m_crumbs = crumbs;
    // The focus crumb is brought to the trailing edge once the row is laid out.
    QTimer::singleShot(0, this, [this] {
        m_scroll->horizontalScrollBar()->setValue(m_scroll->horizontalScrollBar()->maximum());
    });
}

// Creates the children from top to bottom, connects the state and ends with a first run of the
// refresh methods. That run has to come last: refreshTour(), for one, touches the body, the
// banner, the Trash bar's slot and the bar's buttons. Sheets are left out here, since
// refreshSheets() does nothing until the screen is visible.
ResultsScreen::ResultsScreen(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    // The review follows the pending clean itself (its items, the check);
    // cancelling or confirming clears it.
    m_preDelete = new SheetBinding(
        this, {[this] { return bool(m_app.trash().pendingClean()); },
               {},
               [this](QWidget* host) -> QDialog* { return new PreDeleteSheet(m_app, host); },
               [this] { m_app.trash().pendingClean.set(nullptr); }});
    // Without a prevent sheet in this build nothing offers one; a request
    // that comes anyway is cleared.
    m_prevent = new SheetBinding(
        this, {[this] { return m_app.guards().preventNode() != nullptr; },
               {},
               [this](QWidget* host) -> QDialog* {
                   // The maker is looked up when the sheet is wanted, not when the screen is
                   // built, and may be empty; calling an empty std::function would throw, so the
                   // result is then null.
                   const auto& make = FeatureViews::installed().preventSheet;
                   return make ? make(m_app, m_app.guards().preventNode(), host) : nullptr;
               },
               [this] { m_app.guards().preventNode.set(nullptr); }});

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_bar = buildBar();
    v->addWidget(m_bar);
    v->addWidget(line(this));

    m_banner = new LockedBanner(m_app, this);
    m_bannerLine = line(this);
    connect(m_banner, &LockedBanner::dismissed, this, [this] {
        // The list of unreadable folders is not emptied by a dismissal, so this flag is what keeps
        // the banner away until the next show event.
        m_hideBanner = true;
        refreshBanner();
    });
    v->addWidget(m_banner);
    v->addWidget(m_bannerLine);

    m_body = new QWidget(this);
    auto* h = new QHBoxLayout(m_body);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    m_side = new SidePanel(m_app, m_body);
    // The side panel has the stretch and the right column a fixed width from sizeColumns(), so the
    // panel takes whatever width is left.
    h->addWidget(m_side, 1);
    h->addWidget(line(m_body, true));

    m_column = new QWidget(m_body);
    auto* c = new QVBoxLayout(m_column);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    c->addWidget(new PathBar(m_app, m_column));
    c->addWidget(line(m_column));
    m_chartArea = new QWidget(m_column);
    auto* ca = new QVBoxLayout(m_chartArea);
    ca->setContentsMargins(0, 0, 0, 0);
    m_chart = new ResultsChartPane(m_app, m_chartArea);
    ca->addWidget(m_chart);
    c->addWidget(m_chartArea);
    markTourTarget(m_chartArea, TourStep::Map);
    c->addWidget(line(m_column));
    // PLACEHOLDER: the file list goes here (setFileList).
    m_fileListSlot = new QWidget(m_column);
    m_fileListSlot->setObjectName(QStringLiteral("fileListPlaceholder"));
    // The stretch gives the file list the height the path bar and the chart leave over. swapSlot()
    // reads it back from the layout and passes it on to the real list.
    c->addWidget(m_fileListSlot, 1);
    h->addWidget(m_column);
    v->addWidget(m_body, 1);

    v->addWidget(line(this));
    // PLACEHOLDER: the Trash bar goes here (setTrashBar).
    m_trashBarSlot = new QWidget(this);
    m_trashBarSlot->setObjectName(QStringLiteral("trashBarPlaceholder"));
    v->addWidget(m_trashBarSlot);

    // One signal serves the whole state, so values are told apart by address. The tests are
    // separate ifs rather than an else chain because one value may need several refreshes:
    // tourStep is in two of them. A value newly read by a refresh method has to be added to its
    // test here, or the screen goes stale.
    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.root || which == &m_app.scannedVolume || which == &m_app.treeVersion)
            refreshTitles();
        if (which == &m_app.trash().cleaning || which == &m_app.jobs || which == &m_app.tourStep ||
            which == &m_app.lastScan)
            refreshScanAgain();
        if (which == &m_app.unreadable)
            refreshBanner();
        if (which == &m_app.tourStep)
            refreshTour();
        if (which == &m_app.trash().pendingClean || which == &m_app.guards().preventNode)
            refreshSheets();
        if (which == &m_app.shrink().shrinkCompare || which == &m_app.panelTab || which == &m_app.shrink().shrinkTab ||
            which == &m_app.shrink().shrinkItems || which == &m_app.shrink().shrinkPreviewID)
            refreshCompare();
    });
    // Only the interval is set here; showEvent() starts the timer and hideEvent() stops it, so a
    // hidden screen does not poll the volumes.
    m_refresh.setInterval(kVolumeRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] { m_app.refreshVolumes(); });

    // Over everything, following the tour's step; hidden while none shows.
    m_tour = new TourOverlay(m_app, this);

    // The state may already hold a scan, a tour step or a comparison when the screen is made, and
    // no signal will come for those.
    refreshTitles();
    refreshScanAgain();
    refreshBanner();
    refreshTour();
    refreshCompare();
}

QWidget* ResultsScreen::buildBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(Space::s12, Space::s8, Space::s12, Space::s8);
    row->setSpacing(Space::s10);

    m_disks = barButton(QStringLiteral("Disks"), QStringLiteral("chevron.left"), bar);
    m_disks->setToolTip(QStringLiteral("Back to your disks"));
    connect(m_disks, &QPushButton::clicked, this, [this] { m_app.backToStart(); });
    row->addWidget(m_disks);

    auto* titles = new QWidget(bar);
    auto* t = new QVBoxLayout(titles);
    t->setContentsMargins(Space::s4, 0, 0, 0);
    t->setSpacing(0);
    m_title = new Label(QString(), TextStyle::headline, Token::text, titles);
    m_subtitle = new Label(QString(), TextStyle::caption, Token::text2, titles);
    m_subtitle->setFont(Theme::digits(TextStyle::caption));
    t->addWidget(m_title);
    t->addWidget(m_subtitle);
    row->addWidget(titles);
    row->addStretch(1);

    m_badge = new FreedBadge(m_app, bar);
    row->addWidget(m_badge);
    // PLACEHOLDER: the activity tray's button goes here (setActivityButton).
    m_activitySlot = new QWidget(bar);
    m_activitySlot->setObjectName(QStringLiteral("activityButtonPlaceholder"));
    // Zero size keeps the empty slot invisible in the bar; the button that replaces it brings its
    // own size.
    m_activitySlot->setFixedSize(0, 0);
    row->addWidget(m_activitySlot);

    m_addons = barButton(QStringLiteral("Add-ons"), QStringLiteral("puzzlepiece.extension"), bar);
    m_addons->setToolTip(QStringLiteral("Add-ons: extend Korvane, or make your own with AI (Ctrl+Shift+A)"));
    connect(m_addons, &QPushButton::clicked, this, &ResultsScreen::openAddonsRequested);
    row->addWidget(m_addons);

    m_scanAgain = barButton(QStringLiteral("Scan Again"), QStringLiteral("arrow.clockwise"), bar);
    connect(m_scanAgain, &QPushButton::clicked, this, [this] {
        // Repeats the last scan with the same configuration; without one the click does nothing.
        if (const auto config = m_app.lastScan())
            m_app.startScan(*config);
    });
    row->addWidget(m_scanAgain);
    return bar;
}

// Without a root the title falls back to the application's name and the empty subtitle is hidden,
// so it leaves no blank line under the title. The window title is set before the signal because
// listeners read it from windowTitle().
void ResultsScreen::refreshTitles()
{
    const QString title = ResultsTexts::windowTitle(m_app.root());
    m_subtitleText = ResultsTexts::subtitle(m_app.root(), m_app.scannedVolume());
    m_title->setText(title);
    m_subtitle->setText(m_subtitleText);
    m_subtitle->setVisible(!m_subtitleText.isEmpty());
    setWindowTitle(title);
    Q_EMIT titlesChanged();
}

// The button is governed by cleaning, running jobs and the tour together, so its state is set here
// and not in refreshTour()'s loop, which would enable it during a cleanup.
void ResultsScreen::refreshScanAgain()
{
    const auto s = ResultsTexts::scanAgain(m_app.trash().cleaning(), !m_app.runningJobs().isEmpty(),
                                           m_app.tourStep().has_value());
    m_scanAgain->setEnabled(s.enabled);
    m_scanAgain->setToolTip(s.toolTip);
}

void ResultsScreen::refreshBanner()
{
    // Needs both a non-empty list and no dismissal. Folders added to the list after a dismissal do
    // not bring the banner back by themselves.
    const bool shown = !m_app.unreadable().isEmpty() && !m_hideBanner;
    m_banner->setVisible(shown);
    m_bannerLine->setVisible(shown);
}

void ResultsScreen::refreshTour()
{
    // While a tour step shows, the screen and its bar take no input.
    const bool touring = m_app.tourStep().has_value();
    // Disabling the body reaches the side panel, path bar, chart and file list at once, since Qt
    // disables children with their parent.
    m_body->setEnabled(!touring);
    m_banner->setEnabled(!touring);
    m_trashBarSlot->setEnabled(!touring);
    for (QWidget* w : {static_cast<QWidget*>(m_disks), static_cast<QWidget*>(m_badge),
                       static_cast<QWidget*>(m_addons), m_activitySlot})
        w->setEnabled(!touring);
    refreshScanAgain();
}

// At 1200 by 800 the column is 600 wide and the chart min(480, 400) = 400 high. At 300 wide the
// column's minimum of 400 would not fit, so it is cut to 299, leaving one pixel for the separator.
void ResultsScreen::sizeColumns()
{
    const int column = ResultsTexts::columnWidth(width());
    m_column->setFixedWidth(std::min(column, std::max(0, width() - 1)));
    m_chartArea->setFixedHeight(ResultsTexts::chartHeight(column, height()));
}

// Puts the replacement at the same position and with the same stretch as the old widget. The slot
// is taken by reference, so the member points to the new widget afterwards. It must sit directly
// in its parent's own box layout, as the cast is not checked.
void ResultsScreen::swapSlot(QWidget*& slot, QWidget* replacement)
{
    QLayout* owner = slot->parentWidget()->layout();
    replacement->setParent(slot->parentWidget());
    auto* box = static_cast<QBoxLayout*>(owner);
    const int at = box->indexOf(slot);
    const int stretch = box->stretch(at);
    box->insertWidget(at, replacement, stretch);
    box->removeWidget(slot);
    // Deleted from the event loop, so events still under way for the old widget can finish first.
    slot->deleteLater();
    slot = replacement;
}

// Needs no refreshTour(): the list sits inside the body and inherits its disabled state during a
// tour.
void ResultsScreen::setFileList(QWidget* fileList)
{
    swapSlot(m_fileListSlot, fileList);
}

void ResultsScreen::setTrashBar(QWidget* trashBar)
{
    swapSlot(m_trashBarSlot, trashBar);
    // The new widget arrives enabled and is not part of the body, so a tour already showing has to
    // be applied to it again.
    refreshTour();
}

void ResultsScreen::setActivityButton(QWidget* button)
{
    swapSlot(m_activitySlot, button);
    refreshTour();
}

void ResultsScreen::setItemHooks(std::function<void(FileNode*)> collect, std::function<void(FileNode*)> reveal)
{
    m_chart->setItemHooks(std::move(collect), std::move(reveal));
}

void ResultsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    sizeColumns();
    // Runs after the pending layout pass, so the overlay measures its targets at their new places.
    // The timer is tied to the overlay and is dropped if that is deleted first.
    QTimer::singleShot(0, m_tour, &TourOverlay::place);
}

void ResultsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sizeColumns();
    // The banner is offered again each time the screen is shown.
    m_hideBanner = false;
    refreshBanner();
    m_refresh.start();
    // The window coming back from the Dock is not a new showing.
    if (!event->spontaneous()) {
        if (ResultsTexts::startsTour(m_app.tourStep().has_value(), m_app.services().automationOn, tourSeen()))
            showTour(m_app);
        // The targets get their places once the layout has run.
        QTimer::singleShot(0, m_tour, &TourOverlay::place);
        // Requests made while the screen was hidden were skipped by refreshSheets(), so they are
        // picked up now.
        refreshSheets();
        focusContent();
    }
}

void ResultsScreen::focusContent()
{
    // Space was the mini game's jump key a moment earlier; on "Disks" it
    // would go back to the start screen and a second Space would scan again.
    QWidget* target = m_fileListSlot->focusPolicy() != Qt::NoFocus || m_fileListSlot->focusProxy()
                          ? m_fileListSlot
                          : static_cast<QWidget*>(m_chart);
    // The empty placeholder has neither a focus policy nor a proxy, so the chart gets the focus
    // until a real file list is in.
    target->setFocus(Qt::OtherFocusReason);
}

void ResultsScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Also stops for a minimised window; in that case the tour and the open sheets stay as they
    // are, and showEvent() starts the timer again.
    m_refresh.stop();
    if (event->spontaneous())
        return;
    // Leaving the screen ends the tour without counting it as seen.
    if (m_app.tourStep())
        m_app.tourStep.set(std::nullopt);
    // Its sheets go with it, as if cancelled: nothing is cleaned without the
    // person's OK on the screen the review belonged to.
    for (SheetBinding* binding : {m_preDelete, m_prevent})
        if (QDialog* sheet = binding->sheet())
            sheet->reject();
}

void ResultsScreen::refreshSheets()
{
    // Sheets belong to the screen on view; a hidden screen opens none.
    if (!isVisible())
        return;
    m_preDelete->sync();
    m_prevent->sync();
}

QDialog* ResultsScreen::preDeleteSheet() const
{
    return m_preDelete->sheet();
}

QDialog* ResultsScreen::preventSheet() const
{
    return m_prevent->sheet();
}

// Swaps between the chart and the comparison pane, which share the chart area. The pane needs the
// request, an entry and a maker together, so both the entry and the maker can be used without
// another test below.
void ResultsScreen::refreshCompare()
{
    const auto entry = m_app.shrink().shrinkCompareEntry();
    const auto& maker = FeatureViews::installed().comparePane;
    const bool pane = ResultsTexts::showsComparePane(m_app.shrink().shrinkCompare(), entry.has_value(), bool(maker));
    const std::optional<QUuid> shown = pane ? std::optional<QUuid>(entry->id) : std::nullopt;
    if (!pane) {
        // Later: the pane's own back button may be what asked for the chart.
        if (m_comparePane) {
            // Hidden at once, because the deletion waits for the event loop and the pane would
            // share the area with the chart until then.
            m_comparePane->hide();
            m_comparePane->deleteLater();
        }
        m_comparePane = nullptr;
        m_compareEntry = std::nullopt;
    } else if (!m_comparePane) {
        // Made when the chart gives way to it; the pane then follows the
        // compared entry itself, keeping its model (and whether it plays).
        m_comparePane = maker(m_app, *entry, m_chartArea);
        if (m_comparePane)
            m_chartArea->layout()->addWidget(m_comparePane);
    }
    if (m_comparePane)
        m_compareEntry = shown;
    // Follows the pane that really exists: if the maker returned null, the chart stays on view
    // instead of an empty area.
    m_chart->setVisible(!m_comparePane);
}

void ResultsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The bar paints no background of its own, so its strip is laid over the window colour here;
    // the two fills must stay in this order.
    p.fillRect(rect(), Theme::color(Token::window));
    p.fillRect(m_bar->geometry(), Theme::color(Token::panel));
}

}  // namespace korvane
