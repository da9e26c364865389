/*
 * Builds the Google Photos window and keeps it in step with the model. A model change arrives in
 * modelChanged, which redraws header, summary, labels and footers directly but only marks lists as
 * dirty and queues a refresh; updateArea then rebuilds the current tab's list if needed and
 * chooses between the lists and the web page. Clicks, hooks and notifications change the tab
 * through setTab. In the other direction, the move and empty buttons ask first and then call the
 * model, and its next change redraws the window. Wording and button states come from the Rules
 * functions.
 */
#include "views/photos/GooglePhotosView.h"

#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoHosts.h"
#include "model/state/InAppNotifications.h"
#include "views/photos/GooglePhotosRules.h"
#include "views/photos/GooglePhotosWeb.h"
#include "views/style/Dialogs.h"
#include "views/style/Divider.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Segmented.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvane {

namespace Rules = GooglePhotosRules;

namespace {

constexpr int kPhotosMinWidth = 1000;
constexpr int kPhotosMinHeight = 600;

int photosTabIndex(GooglePhotosTab tab)
{
    // The enum's value is used as the index of the segment, of m_tabLists and of m_dirty, so the
    // enum has to keep the same order as Rules::kTabs.
    return int(tab);
}

// The footers' ground: the bar colour with a line along the top.
class PhotosBar : public QWidget {
public:
    explicit PhotosBar(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::color(Token::panel));
        // Drawn after the ground, which would otherwise cover it.
        p.fillRect(QRect(0, 0, width(), 1), Theme::color(Token::line));
    }
};

QHBoxLayout* photosBarRow(QWidget* bar)
{
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(Space::s16, Space::s10, Space::s16, Space::s10);
    row->setSpacing(Space::s12);
    return row;
}

// A footer's row: the ticks' line, then room; its buttons come after.
QHBoxLayout* photosFooterRow(QWidget* bar, Label*& text)
{
    QHBoxLayout* row = photosBarRow(bar);
    // The label goes back to the caller through the reference, so that the view can keep it and
    // change its text later.
    text = new Label(QString(), TextStyle::callout, Token::text, bar);
    row->addWidget(text);
    row->addStretch(1);
    return row;
}

QPushButton* photosMoveButton(QWidget* bar, QHBoxLayout* row)
{
    // Made without a text, because updateFooters sets the label whenever the footer is the one
    // shown.
    auto* button = new QPushButton(bar);
    Style::setRole(button, Style::Role::Primary, Token::red);
    row->addWidget(button);
    return button;
}

}  // namespace

GooglePhotosView::GooglePhotosView(GooglePhotos& photos, Web web, QWidget* parent)
    : QWidget(parent), m_photos(photos), m_webSide(std::move(web))
{
    m_confirm = [](QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
                   bool destructive) { return Dialogs::confirm(parent, title, text, confirmLabel, destructive); };
    // Noted before the model is connected, so a report that is already there doesn't count as a
    // new arrival and pick a tab.
    m_hadReport = photos.report().has_value();
    m_dirty.fill(true);
    setMinimumSize(kPhotosMinWidth, kPhotosMinHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(buildHeader());

    m_summary = new QWidget(this);
    auto* summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(Space::s16, 0, Space::s16, Space::s10);
    summary->setSpacing(Space::s6);
    m_summaryCounts = new Label(QString(), TextStyle::callout, Token::text, m_summary);
    m_summaryCounts->setTextStyle(TextStyle::callout, QFont::DemiBold);
    m_summaryQuota = new Label(QString(), TextStyle::callout, Token::text2, m_summary);
    summary->addWidget(m_summaryCounts);
    summary->addWidget(m_summaryQuota);
    summary->addStretch(1);
    column->addWidget(m_summary);

    m_tabRow = new QWidget(this);
    auto* tabRow = new QHBoxLayout(m_tabRow);
    tabRow->setContentsMargins(Space::s16, 0, Space::s16, Space::s10);
    m_tabs = new Segmented(m_tabRow);
    m_tabs->setFitContent(true);  // eight labels from "Storage" to "On this computer (120)"
    m_tabs->setAccessibleName(QStringLiteral("Google Photos tabs"));
    // Added in the order of kTabs, which lets a segment's index be turned straight back into a tab
    // below.
    for (GooglePhotosTab tab : Rules::kTabs)
        m_tabs->addSegment(Rules::tabLabel(photos, tab));
    m_tabs->setCurrentIndex(photosTabIndex(m_tab));
    // The clamp keeps the array lookup in range: an index of -1, for no segment, leads to the
    // first tab.
    connect(m_tabs, &Segmented::currentChanged, this,
            [this](int index) { setTab(Rules::kTabs[std::clamp(index, 0, kTabCount - 1)]); });
    tabRow->addWidget(m_tabs);
    column->addWidget(m_tabRow);

    column->addWidget(hairline(this));

    m_area = new QStackedWidget(this);
    // Made even when there is no page, since the area needs something to show before the first
    // report. The reason given by the web side, if it has one, then takes the page's place.
    m_web = new GooglePhotosWeb(m_webSide.page, m_area);
    if (!m_webSide.page && !m_webSide.unavailable.isEmpty())
        m_web->showUnavailable(m_webSide.unavailable);
    m_area->addWidget(m_web);
    m_lists = new QStackedWidget(m_area);
    m_lists->setAutoFillBackground(true);
    m_lists->setBackgroundRole(QPalette::Window);
    m_area->addWidget(m_lists);
    column->addWidget(m_area, 1);

    m_trashFooter = buildTrashFooter();
    column->addWidget(m_trashFooter);
    m_matchFooter = buildMatchFooter();
    column->addWidget(m_matchFooter);
    m_backBar = new PhotosBar(this);
    photosBarRow(m_backBar)->addWidget(makeBackBar(photos, hooks(), m_backBar), 1);
    column->addWidget(m_backBar);

    connect(&photos, &StateNotifier::changed, this, &GooglePhotosView::modelChanged);
    connect(&InAppNotifications::instance(), &InAppNotifications::posted, this,
            [this](InAppEvent event, const QVariantMap& info) {
                if (event != InAppEvent::GooglePhotosTab)
                    return;
                // An unknown word leaves the current tab alone.
                if (const auto tab = Rules::tabForWord(info.value(QStringLiteral("object"))))
                    setTab(*tab);
            });
    // Return scans (the window's default action), unless the person is
    // typing in the service's page beneath.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Return and the keypad's Enter are separate keys in Qt, so each gets its own shortcut.
        auto* ret = new QShortcut(QKeySequence(key), this);
        ret->setContext(Qt::WidgetWithChildrenShortcut);
        connect(ret, &QShortcut::activated, this, [this] {
            const QWidget* focus = QApplication::focusWidget();
            if (focus && m_web->isAncestorOf(focus))
                return;
            const auto button = Rules::stateButton(m_photos.state());
            // Only a scan can be started from the keyboard this way; Return does nothing while the
            // button says "Stop" or "Try Again". Clicking the button keeps the key on the same
            // path as the mouse.
            if (button && button->action == Rules::StateAction::Scan && m_stateButton->isEnabled())
                m_stateButton->click();
        });
    }

    // The first fill, once all widgets exist. The footers need no call of their own, as updateArea
    // ends by updating them.
    updateHeader();
    updateSummary();
    updateArea();
}

GooglePhotosView::~GooglePhotosView()
{
    // The model outlives the view: no late change may reach a half-gone view.
    disconnect(&m_photos, nullptr, this, nullptr);
}

QWidget* GooglePhotosView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(Space::s16, Space::s12, Space::s16, Space::s12);
    row->setSpacing(Space::s12);

    auto* symbol = new QLabel(header);
    // The symbol grows with the text: its size is the title's pixel size plus a small step.
    const int symbolPx = Theme::pixelSize(TextStyle::title2, Theme::bodyPx()) + Space::s4;
    Icons::bind(symbol, QStringLiteral("photo.on.rectangle"), symbolPx, Token::accent);
    symbol->setFixedSize(symbolPx, symbolPx);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* texts = new QWidget(header);
    auto* stack = new QVBoxLayout(texts);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Space::s2);
    stack->addWidget(new Label(QStringLiteral("Google Photos"), TextStyle::headline, Token::text, texts));
    m_status = new Label(QString(), TextStyle::callout, Token::text2, texts);
    m_status->setWordWrap(true);
    // Leaves room for two lines and two pixels more, so a long status can't push the tabs down any
    // further.
    m_status->setMaximumHeight(QFontMetrics(m_status->font()).lineSpacing() * 2 + 2);
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    stack->addWidget(m_status);
    row->addWidget(texts, 1, Qt::AlignVCenter);

    m_stateButton = new QPushButton(header);
    // One connection serves all of the button's meanings, because stateAction looks up the current
    // one at the click.
    connect(m_stateButton, &QPushButton::clicked, this, &GooglePhotosView::stateAction);
    row->addWidget(m_stateButton, 0, Qt::AlignVCenter);
    return header;
}

QWidget* GooglePhotosView::buildTrashFooter()
{
    auto* bar = new PhotosBar(this);
    QHBoxLayout* row = photosFooterRow(bar, m_trashText);
    m_emptyButton = new QPushButton(bar);
    Style::setRole(m_emptyButton, Style::Role::Secondary);
    m_emptyButton->setToolTip(QStringLiteral("Google Photos' trash still counts against your storage until it's "
                                             "emptied."));
    connect(m_emptyButton, &QPushButton::clicked, this, &GooglePhotosView::confirmEmpty);
    row->addWidget(m_emptyButton);
    m_viewTrash = new QPushButton(QStringLiteral("View Trash"), bar);
    Style::setRole(m_viewTrash, Style::Role::Link);
    m_viewTrash->setCursor(Qt::PointingHandCursor);
    connect(m_viewTrash, &QPushButton::clicked, this, [this] {
        // The web side's functions may be empty, and then the click does nothing.
        if (m_webSide.show)
            m_webSide.show(PhotoHosts::current().binPage());
    });
    row->addWidget(m_viewTrash);
    m_trashButton = photosMoveButton(bar, row);
    connect(m_trashButton, &QPushButton::clicked, this, &GooglePhotosView::confirmTrash);
    return bar;
}

QWidget* GooglePhotosView::buildMatchFooter()
{
    auto* bar = new PhotosBar(this);
    // The inner call runs first as an argument, so the text and the stretch are already in the row
    // when the button is added at its right end.
    m_matchButton = photosMoveButton(bar, photosFooterRow(bar, m_matchText));
    connect(m_matchButton, &QPushButton::clicked, this, &GooglePhotosView::confirmMatches);
    return bar;
}

GooglePhotosHooks GooglePhotosView::hooks()
{
    // The hooks are copied into other widgets and could be called late. The guarded pointer turns
    // null when the view is destroyed, and such a call is then dropped.
    const QPointer<GooglePhotosView> self(this);
    GooglePhotosHooks h;
    h.setTab = [self](GooglePhotosTab tab) {
        if (self)
            self->setTab(tab);
    };
    h.compare = [self](const ComparedPhotos& compared) {
        if (self)
            self->compare(compared);
    };
    h.confirmEmpty = [self] {
        if (self)
            self->confirmEmpty();
    };
    h.confirmSaver = [self] {
        if (self)
            self->confirmSaver();
    };
    // The pieces open the service's pages through the window's web side, so
    // a window without a session (tests) never makes the real one.
    h.showPage = [show = m_webSide.show](const QUrl& url) {
        if (show)
            show(url);
    };
    return h;
}

void GooglePhotosView::modelChanged(const StateValueBase* which)
{
    GooglePhotos& p = m_photos;
    // The changed value is recognised by its address among the model's members. A value with no
    // branch here causes no redraw, so anything new that the window shows needs a branch of its
    // own.
    if (which == &p.state) {
        updateHeader();
        updateSummary();
        updateFooters();
    } else if (which == &p.account || which == &p.trashNote) {
        updateHeader();
    } else if (which == &p.items) {
        // Set before updateSummary, which would otherwise repeat the old counts.
        m_summaryStale = true;
        updateSummary();
        // Of the lists kept here, this is the one marked when the library changes; the others wait
        // for a new report or new duplicates.
        markDirty({GooglePhotosTab::Big});
        updateFooters();
    } else if (which == &p.quota) {
        updateSummary();
    } else if (which == &p.report) {
        const bool has = p.report().has_value();
        // Only the report's arrival picks a tab, once the model's update
        // that brought it (copies, ticks) is complete.
        if (has && !m_hadReport)
            m_pickTab = true;
        // Remembers presence only. A report replaced directly by a newer one leaves the person on
        // their tab, while one that is cleared first and then arrives again picks a tab anew.
        m_hadReport = has;
        updateTabLabels();
        // Footers aren't updated here, because the refresh this queues ends in updateFooters.
        markDirty({GooglePhotosTab::Similar, GooglePhotosTab::Failed, GooglePhotosTab::Screenshots});
    } else if (which == &p.duplicates) {
        updateTabLabels();
        markDirty({GooglePhotosTab::Duplicates});
    } else if (which == &p.macMatches) {
        // No list is marked, since the one with the matches follows the model by itself.
        updateTabLabels();
        updateFooters();
    } else if (which == &p.pageRequest) {
        // Only brings the page to the front; loading what was asked for isn't done here.
        setTab(GooglePhotosTab::Page);
    } else if (which == &p.selected || which == &p.trashing || which == &p.bin || which == &p.emptyingBin
               || which == &p.matchSide || which == &p.matchTicked || which == &p.pageHost) {
        updateFooters();
    }
}

void GooglePhotosView::markDirty(std::initializer_list<GooglePhotosTab> tabs)
{
    for (GooglePhotosTab tab : tabs)
        m_dirty[photosTabIndex(tab)] = true;
    // The flags add up until a list is next shown: the refresh rebuilds the current tab's list at
    // most, and the others wait until their tab is opened.
    scheduleRefresh();
}

void GooglePhotosView::scheduleRefresh()
{
    // Several changes in a row share one refresh. A report and its duplicates, set one after the
    // other, rebuild the current list once, not twice.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // Queued, so it runs when control is back in the event loop and not in the middle of the
    // model's update. Qt drops the call if the view is destroyed before then.
    QMetaObject::invokeMethod(this, &GooglePhotosView::refresh, Qt::QueuedConnection);
}

void GooglePhotosView::refresh()
{
    // Cleared first, so that a change made during this refresh can queue the next one.
    m_refreshQueued = false;
    // The request is used up even if the report has gone again in the meantime, so it can't move
    // the tab at some later refresh.
    if (std::exchange(m_pickTab, false) && m_photos.report()) {
        // m_tab is set before the segment moves. The move calls setTab through currentChanged,
        // which then finds the tab unchanged and returns, leaving a single updateArea below.
        m_tab = Rules::tabForNewReport(m_photos);
        m_tabs->setCurrentIndex(photosTabIndex(m_tab));
    }
    updateArea();
}

void GooglePhotosView::setTab(GooglePhotosTab tab)
{
    if (m_tabs->currentIndex() != photosTabIndex(tab))
        m_tabs->setCurrentIndex(photosTabIndex(tab));  // comes back here through currentChanged
    // If the line above moved the segment, the nested call has already switched the tab and the
    // outer one stops here. Choosing the tab that is already open ends here as well.
    if (m_tab == tab)
        return;
    m_tab = tab;
    updateArea();
}

void GooglePhotosView::stateAction()
{
    // Asked again at the click, so the action fits the state as it is now and not a label drawn
    // earlier.
    const auto button = Rules::stateButton(m_photos.state());
    if (!button)
        return;
    switch (button->action) {
    case Rules::StateAction::Stop:
        m_photos.stop();
        break;
    // Loading is set before the retry, so the header already shows the opening text, without a
    // button, when the web side starts over.
    case Rules::StateAction::TryAgain:
        if (m_photos.state().phase != GooglePhotos::Phase::Loading)
            m_photos.state.set(GooglePhotos::State::of(GooglePhotos::Phase::Loading));
        if (m_webSide.retry)
            m_webSide.retry();
        break;
    case Rules::StateAction::Scan:
        m_photos.scan();
        break;
    }
}

void GooglePhotosView::updateHeader()
{
    m_status->setText(Rules::status(m_photos));
    const auto button = Rules::stateButton(m_photos.state());
    // Without a button for the phase the widget is only hidden; its old text and role stay until
    // it is needed again.
    m_stateButton->setVisible(button.has_value());
    if (!button)
        return;
    m_stateButton->setText(button->text);
    const bool scan = button->action == Rules::StateAction::Scan;
    Style::setRole(m_stateButton, scan ? Style::Role::Primary : Style::Role::Secondary);
}

QString GooglePhotosView::statusText() const
{
    return m_status->text();
}

void GooglePhotosView::updateSummary()
{
    const bool shown = Rules::summaryShown(m_photos);
    m_summary->setVisible(shown);
    if (!shown)
        return;
    // Counted once per change of the library, not on every progress tick.
    if (m_summaryStale) {
        m_summaryLine = Rules::summary(m_photos.items());
        m_summaryStale = false;
    }
    m_summaryCounts->setText(m_summaryLine);
    const auto quota = Rules::quotaLine(m_photos.quota());
    m_summaryQuota->setVisible(quota.has_value());
    m_summaryQuota->setText(quota.value_or(QString()));
}

QString GooglePhotosView::summaryText() const
{
    QString text = m_summaryCounts->text();
    // isVisibleTo tells whether the quota would show along with its row, so the answer is right
    // even before the window itself is on screen.
    if (m_summaryQuota->isVisibleTo(m_summary))
        text += QLatin1Char(' ') + m_summaryQuota->text();
    return text;
}

void GooglePhotosView::updateTabLabels()
{
    for (int i = 0; i < kTabCount; ++i)
        m_tabs->setSegmentText(i, Rules::tabLabel(m_photos, Rules::kTabs[i]));
}

QWidget* GooglePhotosView::makeList(GooglePhotosTab tab)
{
    const Rules::ListTexts texts = Rules::listTexts(tab);
    const std::optional<PhotoReport>& report = m_photos.report();
    // An empty report lets the cases below read r without testing for a report each time.
    const PhotoReport none;
    const PhotoReport& r = report ? *report : none;
    switch (tab) {
    case GooglePhotosTab::Duplicates:
        return makePhotoGroups(m_photos, m_photos.duplicates(), texts.empty, texts.note, hooks(), m_lists);
    case GooglePhotosTab::Similar:
        return makePhotoGroups(m_photos, r.similar, texts.empty, texts.note, hooks(), m_lists);
    case GooglePhotosTab::Failed:
        return makePhotoGrid(m_photos, r.failed, texts.empty, texts.note, nullptr, hooks(), m_lists);
    case GooglePhotosTab::Screenshots:
        return makePhotoGrid(m_photos, r.screenshots, texts.empty, texts.note, nullptr, hooks(), m_lists);
    // The only grid with an extra widget, the backup quality card; the other two pass null in its
    // place.
    case GooglePhotosTab::Big:
        return makePhotoGrid(m_photos, m_photos.bigItems(), texts.empty, texts.note,
                             makeBackupQualityCard(m_photos, hooks(), nullptr), hooks(), m_lists);
    case GooglePhotosTab::Mac:
        return makeMacList(m_photos, hooks(), m_lists);
    case GooglePhotosTab::Storage: {
        auto* scroll = new QScrollArea(m_lists);
        scroll->setFrameShape(QFrame::NoFrame);
        // The list takes the width of the scroll area, which fits with the horizontal bar being
        // turned off.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(makeStorageList(m_photos, hooks(), scroll));
        return scroll;
    }
    // The page has no list, as it is the web widget itself. updateArea keeps this tab away from
    // here, because it would add the null result to the stack.
    case GooglePhotosTab::Page:
        break;
    }
    return nullptr;
}

bool GooglePhotosView::pageShown() const
{
    return m_area->currentWidget() == m_web;
}

QWidget* GooglePhotosView::currentList() const
{
    // The stack of lists keeps its last widget while the page covers it, so pageShown has to be
    // asked first.
    return pageShown() ? nullptr : m_lists->currentWidget();
}

void GooglePhotosView::updateArea()
{
    const bool report = m_photos.report().has_value();
    m_tabRow->setVisible(report);
    const int index = photosTabIndex(m_tab);
    // Without a report the page shows whatever the tab is. m_tab keeps its value, so the chosen
    // tab comes back with the report.
    if (report && m_tab != GooglePhotosTab::Page) {
        // The Mac and storage lists follow the model themselves: made once.
        const bool follows = m_tab == GooglePhotosTab::Mac || m_tab == GooglePhotosTab::Storage;
        // Builds a list on first use and again after a change. If the library changes while
        // "Similar" is open, "Big" is only marked, and it is rebuilt once when it is next opened.
        if (!m_tabLists[index] || (m_dirty[index] && !follows)) {
            if (QWidget* old = m_tabLists[index]) {
                // The old list lives on until the event loop deletes it, so it leaves the stack
                // and is hidden now, before the new one takes its slot.
                m_lists->removeWidget(old);
                old->hide();
                old->deleteLater();  // a piece may be in its own handler
            }
            m_tabLists[index] = makeList(m_tab);
            m_lists->addWidget(m_tabLists[index]);
        }
        m_dirty[index] = false;
        m_lists->setCurrentWidget(m_tabLists[index]);
        m_area->setCurrentWidget(m_lists);
    } else {
        m_area->setCurrentWidget(m_web);
    }
    // The footer depends on the tab and on the report, both of which may have just changed.
    updateFooters();
}

void GooglePhotosView::updateFooters()
{
    // One answer drives all three bars, so at most one of them is visible.
    const Rules::Footer footer = Rules::footer(m_photos, m_tab);
    m_trashFooter->setVisible(footer == Rules::Footer::Trash);
    m_matchFooter->setVisible(footer == Rules::Footer::Match);
    m_backBar->setVisible(footer == Rules::Footer::BackBar);
    // Only the bar on show gets new words. A hidden one may hold old text, which is replaced here
    // when its turn comes.
    if (footer == Rules::Footer::Trash) {
        m_trashText->setText(Rules::trashFooterText(m_photos));
        const auto empty = Rules::emptyTrashLabel(m_photos);
        m_emptyButton->setVisible(empty.has_value());
        m_emptyButton->setText(empty.value_or(QString()));
        m_emptyButton->setEnabled(!m_photos.emptyingBin());
        m_trashButton->setText(Rules::trashButtonLabel(m_photos));
        m_trashButton->setEnabled(Rules::trashButtonEnabled(m_photos));
    } else if (footer == Rules::Footer::Match) {
        m_matchText->setText(Rules::matchFooterText(m_photos));
        m_matchButton->setText(Rules::matchButtonLabel(m_photos));
        m_matchButton->setEnabled(Rules::matchButtonEnabled(m_photos));
    }
}

QString GooglePhotosView::trashFooterText() const
{
    return m_trashText->text();
}

QString GooglePhotosView::matchFooterText() const
{
    return m_matchText->text();
}

bool GooglePhotosView::ask(const QString& title, const QString& text, const QString& confirmLabel, bool destructive)
{
    // With no confirm function set the answer is no, so nothing is moved or deleted without an
    // explicit yes.
    return m_confirm && m_confirm(this, title, text, confirmLabel, destructive);
}

void GooglePhotosView::confirmTrash()
{
    if (m_photos.selected().isEmpty())
        return;
    const Rules::Alert a = Rules::trashAlert(m_photos);
    if (!ask(a.title, a.text, a.confirm, a.destructive))
        return;
    // The ticks as they are when the person confirms.
    QStringList ids(m_photos.selected().cbegin(), m_photos.selected().cend());
    // A QSet has no fixed order; sorting hands the model the same list for the same ticks.
    ids.sort();
    m_photos.trash(ids);
}

void GooglePhotosView::confirmSaver()
{
    const Rules::Alert a = Rules::saverAlert();
    if (ask(a.title, a.text, a.confirm, a.destructive))
        m_photos.turnOnStorageSaver();
}

void GooglePhotosView::confirmEmpty()
{
    const Rules::Alert a = Rules::emptyAlert(m_photos);
    if (ask(a.title, a.text, a.confirm, a.destructive))
        m_photos.emptyBin();
}

void GooglePhotosView::confirmMatches()
{
    const Rules::Alert a = Rules::matchAlert(m_photos);
    if (!ask(a.title, a.text, a.confirm, a.destructive))
        return;
    // Side and ticks are read again after the dialog, so the move follows what holds at the time
    // of the answer.
    if (m_photos.matchSide() == MatchSide::Google) {
        const QStringList ids = Rules::tickedMatchGoogleIDs(m_photos);
        // The ticks may have gone while the question was open, and an empty list isn't passed on.
        if (!ids.isEmpty())
            m_photos.trash(ids);
        return;
    }
    // On the computer's side a match's id serves as the file's path.
    QStringList paths;
    for (const MacMatch& m : Rules::tickedMatches(m_photos))
        paths << m.id;
    if (!paths.isEmpty())
        m_photos.trashOnMac(paths);
}

QDialog* GooglePhotosView::comparing() const
{
    // A null m_sheet is fine here: qobject_cast then gives null, which means that no comparison is
    // open.
    return qobject_cast<QDialog*>(m_sheet.data());
}

void GooglePhotosView::compare(const ComparedPhotos& compared)
{
    // Only one comparison is open at a time, so an earlier one is closed before the next is made.
    if (m_sheet)
        m_sheet->close();
    QDialog* sheet = makeComparePhotosSheet(m_photos, compared, this);
    // Stored even when null, so that comparing() doesn't go on answering with the earlier sheet.
    m_sheet = sheet;
    if (!sheet)
        return;
    // The sheet deletes itself when it closes, so nothing here has to.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // open() returns at once instead of waiting for an answer, so the view goes on following the
    // model beneath the sheet.
    sheet->open();
}

}  // namespace korvane
