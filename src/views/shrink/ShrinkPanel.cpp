/*
 * Builds the side panel where a kind of media is picked, its settings are changed, files are
 * ticked and the job is started or followed. State changes arrive at one connection in the
 * constructor, which sorts them into part flags and passes them to refreshNow(), changed() or
 * jobsChanged(). These end in refreshParts(), which makes one Listing from the shrink items and
 * hands it to the tabs, list, empty state and footer. The footer reads the tick count, saving and
 * download figures stored by earlier steps of the same pass, so those steps must come first.
 * Pressing Shrink gathers the ticked entries again and asks before the job starts.
 */
#include "views/shrink/ShrinkPanel.h"

#include "model/cloud/CloudFiles.h"
#include "model/cloud/CloudState.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "views/FeatureViews.h"
#include "views/jobs/ActivityModel.h"
#include "views/jobs/JobFooter.h"
#include "views/shell/SelectAllToggle.h"
#include "views/shrink/PhotosLibraryTip.h"
#include "views/shrink/SettingsCard.h"
#include "views/shrink/ShrinkList.h"
#include "views/shrink/ShrinkTexts.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/Dialogs.h"
#include "views/style/Divider.h"
#include "views/style/EmptyState.h"
#include "views/style/Label.h"
#include "views/style/Segmented.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {
// The parts of the panel a change asks to draw again.
enum ShrinkPanelPart {
    kShrinkPanelTabs = 1,    // the kind picker's titles
    kShrinkPanelFiles = 2,   // the summary, the list, the empty state
    kShrinkPanelFooter = 4,  // the Shrink button or the job's strip
    kShrinkPanelCard = 8,    // the settings card and the photos tip
    // The parts are bits to be combined with |, and this is their sum, 1 + 2 + 4 + 8; a new part
    // needs the next power of two and a larger sum here.
    kShrinkPanelAll = 15,
};

// Gives a kind its slot in the per-kind arrays of Listing and in m_potential, so the numbers must
// stay within their size and distinct. The return after the switch serves a value outside the
// enum.
int shrinkKindIndex(ShrinkInfo::Kind kind)
{
    switch (kind) {
    case ShrinkInfo::Kind::Video:
        return 0;
    case ShrinkInfo::Kind::Photo:
        return 1;
    case ShrinkInfo::Kind::Audio:
        return 2;
    }
    return 0;
}

QString kindName(ShrinkInfo::Kind kind)
{
    switch (kind) {
    case ShrinkInfo::Kind::Video:
        return QStringLiteral("Videos");
    case ShrinkInfo::Kind::Photo:
        return QStringLiteral("Photos");
    case ShrinkInfo::Kind::Audio:
        return QStringLiteral("Audio");
    }
    return {};
}
}  // namespace

ShrinkPanel::ShrinkPanel(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    // Kept as a replaceable function, so pressShrink() can be answered without a dialog on screen.
    confirm = [this](const QString& title, const QString& text) {
        return Dialogs::confirm(this, title, text, QStringLiteral("Shrink"), false);
    };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* h = new QVBoxLayout(header);
    h->setContentsMargins(Space::s16, Space::s16, Space::s16, Space::s10);
    h->setSpacing(Space::s10);
    auto* title = new Label(QStringLiteral("Shrink"), TextStyle::title3, Token::text, header);
    title->setTextStyle(TextStyle::title3, QFont::Bold);
    h->addWidget(title);
    m_intro = new Label(QString(), TextStyle::caption, Token::text2, header);
    m_intro->setWordWrap(true);
    h->addWidget(m_intro);
    m_tabs = new Segmented(header);
    m_tabs->setAccessibleName(QStringLiteral("Kind"));
    h->addWidget(m_tabs);
    m_tabCombo = new QComboBox(header);
    m_tabCombo->setAccessibleName(QStringLiteral("Kind"));
    m_tabCombo->hide();
    h->addWidget(m_tabCombo);
    // Both pickers list their entries in the order of m_tabOrder, so an index from either one can
    // be looked up there. The range check drops the -1 that stands for no choice.
    const auto choose = [this](int i) {
        if (i >= 0 && i < m_tabOrder.size())
            m_app.shrink().shrinkTab.set(m_tabOrder.at(i));
    };
    connect(m_tabs, &Segmented::currentChanged, this, choose);
    // activated comes from the person's choice alone, so filling the menu in refreshTabs() does
    // not count as choosing a tab.
    connect(m_tabCombo, &QComboBox::activated, this, choose);
    column->addWidget(header);

    m_content = new QStackedWidget(this);
    column->addWidget(m_content, 1);

    // The media tab (one for the three kinds).
    m_files = new QWidget(m_content);
    auto* f = new QVBoxLayout(m_files);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(0);
    auto* top = new QWidget(m_files);
    auto* t = new QVBoxLayout(top);
    t->setContentsMargins(Space::s16, 0, Space::s16, Space::s16);
    t->setSpacing(Space::s10);
    // Whether the card is open is kept in this panel and read through the first function; the
    // second stores the new value before the card redraws, so the redraw sees it.
    m_card = new SettingsCard(
        app, app.shrink().shrinkTab().kind, [this] { return m_expanded; },
        [this](bool open) {
            m_expanded = open;
            m_card->refresh();
        },
        top);
    t->addWidget(m_card);
    m_checking = new QWidget(top);
    auto* c = new QHBoxLayout(m_checking);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(Space::s6);
    c->addWidget(new Spinner(12, m_checking));
    m_checkingText = new Label(QString(), TextStyle::caption, Token::text2, m_checking);
    c->addWidget(m_checkingText, 1);
    t->addWidget(m_checking);
    m_photosTip = new PhotosLibraryTip(app, top);
    t->addWidget(m_photosTip);
    auto* summaryRow = new QHBoxLayout;
    m_summary = new Label(QString(), TextStyle::caption, Token::text2, top);
    m_summary->setWordWrap(true);
    summaryRow->addWidget(m_summary, 1);
    // Acts on the rows listed for the current kind and leaves the ticks of other kinds alone. The
    // rows are gathered before the update, and all ids change in one update rather than one per
    // file.
    m_selectAll = new SelectAllToggle(0, 0, [this](bool on) {
        const ShrinkInfo::Kind kind = m_app.shrink().shrinkTab().kind;
        const QList<ShrinkEntry> shown = listed(kind);
        m_app.shrink().shrinkSelected.update([&](QSet<QUuid>& set) {
            for (const ShrinkEntry& e : shown) {
                if (on)
                    set.insert(e.id);
                else
                    set.remove(e.id);
            }
        });
    }, top);
    summaryRow->addWidget(m_selectAll);
    t->addLayout(summaryRow);
    // The card, tip and summary take the height they need, and scroll on
    // their own when the window is too short for them and a few rows: a
    // squeezed card would print its rows over each other.
    m_topScroll = new FitHeightScroll(m_files);
    m_topScroll->setWidget(top);
    // setWidget() turns on the background fill of the widget it takes, so this has to come after
    // it.
    top->setAutoFillBackground(false);  // the panel's own background, as before
    f->addWidget(m_topScroll);
    f->addWidget(hairline(m_files));

    // Page 0 is the list and page 1 the empty state; refreshFiles() and emptyText() rely on these
    // numbers.
    m_listOrEmpty = new QStackedWidget(m_files);
    m_listOrEmpty->setMinimumHeight(FitHeightScroll::kMinShown);  // a couple of rows stay in view
    m_list = new ShrinkListView(app, m_listOrEmpty);
    m_listOrEmpty->addWidget(m_list);
    m_empty = new EmptyState(QString(), QString(), QString(), m_listOrEmpty);
    m_suggest = new QPushButton(m_empty);
    // Switching the format changes a settings value, which refreshes the whole panel, so files the
    // new format can make smaller appear without a further step here.
    connect(m_suggest, &QPushButton::clicked, this, [this] {
        ShrinkState& s = m_app.shrink();
        if (s.shrinkTab().kind == ShrinkInfo::Kind::Photo)
            s.photoShrink.update([](PhotoShrinkSettings& r) { r.asHEIC = true; });
        else
            s.audioShrink.update([](AudioShrinkSettings& r) { r.asM4A = true; });
    });
    m_empty->setAction(m_suggest);
    m_listOrEmpty->addWidget(m_empty);
    f->addWidget(m_listOrEmpty, 1);
    f->addWidget(hairline(m_files));
    m_footer = new QWidget(m_files);
    m_footerColumn = new QVBoxLayout(m_footer);
    m_footerColumn->setContentsMargins(Space::s14, Space::s14, Space::s14, Space::s14);
    m_footerColumn->setSpacing(Space::s8);
    m_shrink = new QPushButton(m_footer);
    Style::setRole(m_shrink, Style::Role::Primary, Token::green);
    Style::setSize(m_shrink, Style::Size::Large);
    // The label is a centred stack of two lines, each in its own font; the
    // button's own text would draw them as one left-aligned block.
    auto* lines = new QVBoxLayout(m_shrink);
    lines->setContentsMargins(Space::s8, Space::s2, Space::s8, Space::s2);
    lines->setSpacing(1);
    m_shrinkTitle = new Label(QString(), TextStyle::headline, Token::onFill, m_shrink);
    m_shrinkSub = new Label(QString(), TextStyle::caption2, Token::onFill, m_shrink);
    for (Label* l : {m_shrinkTitle, m_shrinkSub}) {
        l->setAlignment(Qt::AlignHCenter);
        // The labels cover the button's face; without this they would receive the clicks meant for
        // it.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(l);
    }
    // Equal stretches above and below keep the lines in the middle, also when the second one is
    // hidden.
    lines->insertStretch(0);
    lines->addStretch();
    connect(m_shrink, &QPushButton::clicked, this, [this] { pressShrink(); });
    m_footerColumn->addWidget(m_shrink);
    f->addWidget(m_footer);
    m_content->addWidget(m_files);

    // The folder and duplicate panels come from factories that may not be installed. A missing
    // factory or a null result gives a plain notice, so both pointers are set when refreshParts()
    // switches to them.
    if (const auto& make = FeatureViews::installed().compressFoldersPanel)
        m_folders = make(m_app, m_content);
    if (!m_folders)
        m_folders = new EmptyState(QStringLiteral("archivebox"), QStringLiteral("Folder compression isn't available yet"),
                                   QStringLiteral("This version of Korvane can't compress folders."), m_content);
    m_content->addWidget(m_folders);
    if (const auto& make = FeatureViews::installed().duplicatesPanel)
        m_duplicates = make(m_app, m_content);
    if (!m_duplicates)
        m_duplicates = new EmptyState(QStringLiteral("doc.on.doc"), QStringLiteral("Duplicates aren't available yet"),
                                      QStringLiteral("This version of Korvane can't look for duplicate files."),
                                      m_content);
    m_content->addWidget(m_duplicates);

    // Created before the first refresh and before the connection below, since both go through it.
    m_refresh = new CoalescedRefresh(this, [this](int parts) { refreshParts(parts); }, [this] { return shrinkRunning(); });
    // Values are told apart by address, so a state value that should redraw something has to be
    // named in one of these branches; others are ignored.
    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        const ShrinkState& s = m_app.shrink();
        // The panel changes the tab itself when it opens on a kind that has files; m_openingKind
        // marks that case so it does not pass for a choice.
        if (which == &s.shrinkTab && !m_openingKind)
            m_tabChosen = true;  // by the picker or the automation: theirs to keep
        // What the person changed shows at once, with anything still pending.
        if (which == &s.shrinkTab || which == &s.videoShrink || which == &s.photoShrink || which == &s.audioShrink
            || which == &m_app.cloud().cloudDrive || which == &m_app.root)
            refreshNow(kShrinkPanelAll);
        else if (which == &s.shrinkSelected)
            refreshNow(kShrinkPanelFiles | kShrinkPanelFooter);
        else if (which == &s.shrinkItems || which == &s.shrinkChecking || which == &s.shrinkDidRun)
            changed(kShrinkPanelTabs | kShrinkPanelFiles | kShrinkPanelFooter);
        else if (which == &s.compressItems || which == &m_app.duplicates().dupGroups)
            changed(kShrinkPanelTabs);
        else if (which == &m_app.jobs)
            jobsChanged();
        else if (which == &m_app.hovered || which == &m_app.cloud().cloudFetching || which == &s.shrinkCompare ||
                 which == &s.shrinkPreviewID)
            m_list->viewport()->update();  // what rows show, not which rows
    });
    refreshNow(kShrinkPanelAll);
}

// Lets its content decide the height: the Maximum size policy keeps the area from growing beyond
// its hint but allows it to shrink, and then it scrolls. Horizontally the content follows the
// viewport, so no sideways bar is needed.
FitHeightScroll::FitHeightScroll(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    viewport()->setAutoFillBackground(false);
}

// The content has wrapped text, so its height depends on the width it gets. The viewport's width
// is used once there is one, and before that the content's own preferred width.
QSize FitHeightScroll::sizeHint() const
{
    const QWidget* w = widget();
    if (!w)
        return QScrollArea::sizeHint();
    const int width = viewport()->width() > 0 ? viewport()->width() : w->sizeHint().width();
    const int height = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    return {w->sizeHint().width(), height};
}

// Content lower than kMinShown asks for just its own height, so a short top part leaves no blank
// strip.
QSize FitHeightScroll::minimumSizeHint() const
{
    return {0, std::min(sizeHint().height(), kMinShown)};
}

// QScrollArea installs itself as an event filter on its widget, so layout requests of the content
// pass through here. The event is still handed on, as the base class needs it.
bool FitHeightScroll::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();  // its content changed height: ask again
    return QScrollArea::eventFilter(watched, event);
}

// A change of height alone does not alter the wrapping, so it is left out; asking again for it
// would start needless layout passes.
void FitHeightScroll::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (event->oldSize().width() != event->size().width())
        updateGeometry();  // wrapped lines need another height
}

// A file is listed when the current settings would save something, or when it is only in the
// cloud, whatever its estimate. makeListing() applies the same test, and the two must agree or the
// ticked files would differ from the rows on show.
QList<ShrinkEntry> ShrinkPanel::listed(ShrinkInfo::Kind kind) const
{
    QList<ShrinkEntry> out;
    const ShrinkState& s = m_app.shrink();
    for (const ShrinkEntry& e : s.shrinkItems()) {
        if (e.info.kind == kind && (e.info.onlineOnly || s.estimate(e) > 0))
            out.append(e);
    }
    return out;
}

// Goes through listed(), so a tick left on a file of another kind, or on one the current settings
// no longer help, is not acted on.
QList<ShrinkEntry> ShrinkPanel::ticked(ShrinkInfo::Kind kind) const
{
    QList<ShrinkEntry> out;
    const QSet<QUuid>& selected = m_app.shrink().shrinkSelected();
    for (const ShrinkEntry& e : listed(kind)) {
        if (selected.contains(e.id))
            out.append(e);
    }
    return out;
}

QString ShrinkPanel::summaryText() const
{
    return m_summary->text();
}

QString ShrinkPanel::emptyText() const
{
    return m_listOrEmpty->currentIndex() == 1 ? m_empty->textLabel()->text() : QString();
}

void ShrinkPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshTabs();  // the picker becomes a menu when its segments don't fit
}

// One pass serves both the tabs and the current list: potential and anyListed are filled for every
// kind, the rest for the asked kind. Suppose there are three local videos with estimates of 300, 0
// and -20 and one in the cloud with 0: the potential is 300, two rows are shown, one counts as
// cloud, two are left out and the saving is 300.
ShrinkPanel::Listing ShrinkPanel::makeListing(ShrinkInfo::Kind kind) const
{
    Listing l;
    const ShrinkState& s = m_app.shrink();
    const ShrinkSettings settings = s.shrinkSettings();
    const QSet<QUuid>& selected = s.shrinkSelected();
    for (const ShrinkEntry& e : s.shrinkItems()) {
        const int64_t estimate = e.info.estimate(settings);
        const int k = shrinkKindIndex(e.info.kind);
        // A file that would grow counts as nothing, so it can't lower the figure on the tab.
        l.potential[size_t(k)] += std::max<int64_t>(0, estimate);
        const bool listed = e.info.onlineOnly || estimate > 0;
        l.anyListed[size_t(k)] = l.anyListed[size_t(k)] || listed;
        if (e.info.kind != kind)
            continue;
        if (!listed) {
            ++l.leftOut;
            continue;
        }
        l.shown.append(e);
        l.cloud += e.info.onlineOnly ? 1 : 0;
        l.saving += e.info.onlineOnly ? 0 : estimate;
        if (selected.contains(e.id)) {
            l.ticked.append(e);
            l.tickedSaving += estimate;
        }
    }
    return l;
}

// Any shrink job counts, not just one for the kind on show, because each of them changes the
// shared items.
bool ShrinkPanel::shrinkRunning() const
{
    for (const Job& j : m_app.jobs()) {
        if (j.running() && j.area.kind == Job::Area::Kind::Shrink)
            return true;
    }
    return false;
}

void ShrinkPanel::changed(int parts)
{
    if (shrinkRunning())
        m_refresh->request(parts);
    else
        refreshNow(parts);
}

// The new parts are added before the flush, so they are drawn in this very call.
void ShrinkPanel::refreshNow(int parts)
{
    m_refresh->request(parts);
    m_refresh->flush();
}

// Replaces the footer when a job starts, ends or gives way to another, and leaves it alone while
// the same job reports progress. Both sides without a job also count as the same. On the folder
// and duplicate tabs the footer waits until the tab changes, which refreshes all parts.
void ShrinkPanel::jobsChanged()
{
    m_list->viewport()->update();  // rows a running task uses are dimmed
    const ShrinkTab tab = m_app.shrink().shrinkTab();
    if (tab.part != ShrinkTab::Part::Files)
        return;
    const auto job = activity::runningJob(m_app.jobs(), Job::Area::shrink(tab.kind));
    const bool same = job ? m_jobFooter && m_jobFooter->job().id == job->id : !m_jobFooter;
    if (!same)
        refreshNow(kShrinkPanelFooter);
}

// Gives a kind to switch to, or nothing when the tab should stay: it was chosen, it isn't a media
// tab, the search hasn't run, or it already has files. Otherwise the first kind with listed files
// wins, in the order of the picker.
std::optional<ShrinkInfo::Kind> ShrinkPanel::kindToOpen(const Listing& listing) const
{
    const ShrinkState& s = m_app.shrink();
    const ShrinkTab tab = s.shrinkTab();
    if (m_tabChosen || tab.part != ShrinkTab::Part::Files || !s.shrinkDidRun()
        || listing.anyListed[size_t(shrinkKindIndex(tab.kind))])
        return std::nullopt;
    for (ShrinkInfo::Kind kind : {ShrinkInfo::Kind::Video, ShrinkInfo::Kind::Photo, ShrinkInfo::Kind::Audio}) {
        if (listing.anyListed[size_t(shrinkKindIndex(kind))])
            return kind;
    }
    return std::nullopt;
}

// The listing is made whatever parts are asked for, since the footer's counts come from it too.
// The tab figures and tick totals are stored before anything is drawn from them.
void ShrinkPanel::refreshParts(int parts)
{
    const ShrinkTab tab = m_app.shrink().shrinkTab();
    const Listing listing = makeListing(tab.kind);
    // Until a kind is chosen, the tab opens on a kind that has files rather
    // than on an empty one beside a figure for another.
    if (const auto kind = kindToOpen(listing)) {
        m_openingKind = true;
        // The change comes back here through the state connection. That pass finds files in the
        // new tab, so it doesn't switch again, and this one stops because its listing belongs to
        // the old kind.
        m_app.shrink().shrinkTab.set({ShrinkTab::Part::Files, *kind});  // refreshes again
        m_openingKind = false;
        return;
    }
    m_potential = listing.potential;
    m_tickedCount = int(listing.ticked.size());
    m_tickedSaving = listing.tickedSaving;
    if (parts & kShrinkPanelTabs)
        refreshTabs();
    if (parts & kShrinkPanelCard) {
        const auto drive = m_app.cloud().cloudDrive();
        m_intro->setText(ShrinkTexts::intro(tab, drive ? std::optional<QString>(drive->service) : std::nullopt));
    }
    switch (tab.part) {
    case ShrinkTab::Part::Files:
        m_content->setCurrentWidget(m_files);
        if (parts & kShrinkPanelCard) {
            m_card->setKind(tab.kind);
            m_card->refresh();
        }
        if (parts & kShrinkPanelFiles) {
            // The photo library's size follows the tree, which a shrink changes.
            m_photosTip->setVisible(m_photosTip->refresh() && tab.kind == ShrinkInfo::Kind::Photo);
            refreshFiles(listing);
            // Must come before the footer, which shows these counts. A refresh of the footer alone
            // uses the figures of the last count.
            countPlaceholders(listing.ticked);
        }
        if (parts & kShrinkPanelFooter)
            refreshFooter(tab.kind);
        break;
    case ShrinkTab::Part::Folders:
        m_content->setCurrentWidget(m_folders);
        break;
    case ShrinkTab::Part::Duplicates:
        m_content->setCurrentWidget(m_duplicates);
        break;
    }
}

// Builds the titles anew from the stored potentials and brings both pickers in line, then shows
// the one that fits. It runs on every resize, so it avoids recomputing the listing.
void ShrinkPanel::refreshTabs()
{
    const ShrinkState& s = m_app.shrink();
    QList<ShrinkTab> order;
    QStringList titles;
    for (ShrinkInfo::Kind kind : {ShrinkInfo::Kind::Video, ShrinkInfo::Kind::Photo, ShrinkInfo::Kind::Audio}) {
        order.append({ShrinkTab::Part::Files, kind});
        titles.append(ShrinkTexts::segmentTitle(kindName(kind), m_potential[size_t(shrinkKindIndex(kind))]));
    }
    // Without a cloud drive there are five tabs; with one, Folders is dropped and four remain.
    if (!m_app.cloud().cloudDrive()) {
        order.append({ShrinkTab::Part::Folders});
        titles.append(ShrinkTexts::segmentTitle(QStringLiteral("Folders"), s.compressPotential()));
    }
    order.append({ShrinkTab::Part::Duplicates});
    titles.append(ShrinkTexts::segmentTitle(QStringLiteral("Duplicates"), m_app.duplicates().dupReclaimable()));
    const int current = int(order.indexOf(s.shrinkTab()));
    // Segments are rebuilt when the set of tabs changes; a new figure in a title just replaces the
    // text of its segment.
    if (order != m_tabOrder || m_tabs->count() != titles.size()) {
        m_tabOrder = order;
        m_tabs->setSegments(titles, std::max(0, current));
    } else {
        for (int i = 0; i < titles.size(); ++i)
            m_tabs->setSegmentText(i, titles.at(i));
        if (current >= 0 && m_tabs->currentIndex() != current) {
            // Moving the marker to match the state must not come back through choose() as a
            // choice.
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(current);
        }
    }
    {
        const QSignalBlocker block(m_tabCombo);
        QStringList shown;
        for (int i = 0; i < m_tabCombo->count(); ++i)
            shown.append(m_tabCombo->itemText(i));
        // The menu is refilled just when a title differs, so a resize does not empty and rebuild
        // it each time.
        if (shown != titles) {
            m_tabCombo->clear();
            m_tabCombo->addItems(titles);
        }
        m_tabCombo->setCurrentIndex(current);
    }
    // A choice the picker has no segment for (Folders on a cloud drive)
    // still shows its content; the picker then shows no choice.
    // From `fits` alone: while the panel itself is hidden (another tab, an
    // alert's turn) the strip's isVisible() is false and both would show.
    const bool fits = m_tabs->fits(std::max(0, width() - 2 * Space::s16));
    m_tabs->setVisible(fits);
    m_tabCombo->setVisible(!fits);
}

void ShrinkPanel::countPlaceholders(const QList<ShrinkEntry>& ticked)
{
    // Asked again whenever ticks, items or jobs change (never per paint);
    // the test does not wait on a hung cloud mount.
    m_placeholders = 0;
    m_downloadSize = 0;
    // The two lists run in parallel, so that answer i can be matched with the size of node i.
    // Nodes that left the tree are skipped before their path is read.
    QList<const FileNode*> nodes;
    QStringList paths;
    for (const ShrinkEntry& e : ticked) {
        if (m_app.isInTree(e.node)) {
            nodes.append(e.node);
            paths.append(e.node->path());
        }
    }
    const QList<bool> online = CloudFiles::areOnlineOnly(paths);
    // Bounded by both lengths, so a shorter answer leaves the remaining files uncounted instead of
    // reading past its end.
    for (qsizetype i = 0; i < nodes.size() && i < online.size(); ++i) {
        if (online.at(i)) {
            ++m_placeholders;
            m_downloadSize += nodes.at(i)->size;
        }
    }
}

// Draws the summary and the rows from the listing, and picks the empty state's words when there
// are no rows. The list is updated in that case as well, so no old rows wait behind the empty
// page.
void ShrinkPanel::refreshFiles(const Listing& listing)
{
    const ShrinkState& s = m_app.shrink();
    const ShrinkInfo::Kind kind = s.shrinkTab().kind;
    const QList<ShrinkEntry>& shown = listing.shown;
    m_checking->setVisible(s.shrinkChecking());
    m_checkingText->setText(QStringLiteral("Looking at your files… ") + QString::number(s.shrinkItems().size()) +
                            QStringLiteral(" so far"));
    m_summary->setText(ShrinkTexts::summary(kind, int(shown.size()), listing.cloud, listing.saving, listing.leftOut));
    m_summary->setToolTip(ShrinkTexts::leftOutTip(kind, listing.leftOut));
    m_selectAll->setCounts(int(shown.size()), int(listing.ticked.size()));
    // With nothing listed the empty state says it all: no "0 files" above it.
    m_summary->setVisible(!shown.isEmpty());
    m_selectAll->setVisible(!shown.isEmpty());
    m_list->listModel()->setEntries(shown);

    std::optional<ShrinkTexts::Suggestion> suggestion;
    // The first fitting text wins: still searching, another format that would help, files left out
    // by the settings, nothing found at all. Before the first search has run it says just that it
    // is looking.
    if (shown.isEmpty()) {
        const ShrinkSettings settings = s.shrinkSettings();
        // The kind's symbol once the search has run; none over "Looking…".
        const char* symbol = kind == ShrinkInfo::Kind::Video   ? "film"
                             : kind == ShrinkInfo::Kind::Photo ? "photo"
                                                               : "music.note";
        m_empty->setSymbol(!s.shrinkChecking() && s.shrinkDidRun() ? QString::fromLatin1(symbol) : QString());
        if (s.shrinkChecking()) {
            m_empty->setText(QStringLiteral("Still looking…"));
        } else if (s.shrinkDidRun()) {
            suggestion = ShrinkTexts::otherFormat(kind, s.shrinkItems(), settings);
            if (suggestion)
                m_empty->setText(suggestion->text);
            else if (listing.leftOut >= 1)
                m_empty->setText(ShrinkTexts::emptyTextLeftOut(kind, listing.leftOut,
                                                               ShrinkTexts::smallestHelps(s.shrinkItems(), settings),
                                                               settings.photo, settings.audio));
            else
                m_empty->setText(ShrinkTexts::emptyText(kind, settings.photo, settings.audio));
        } else {
            m_empty->setText(QStringLiteral("Looking…"));
        }
    }
    // The button belongs to the format suggestion, so it goes away with the other texts and
    // whenever there are rows.
    m_suggest->setVisible(suggestion.has_value());
    if (suggestion)
        m_suggest->setText(suggestion->button);
    m_listOrEmpty->setCurrentIndex(shown.isEmpty() ? 1 : 0);
}

// Shows either the running job's strip or the Shrink button. The strip is kept as long as the
// job's id stays the same and replaced when another job takes over.
void ShrinkPanel::refreshFooter(ShrinkInfo::Kind kind)
{
    const auto job = activity::runningJob(m_app.jobs(), Job::Area::shrink(kind));
    if (job) {
        if (!m_jobFooter || m_jobFooter->job().id != job->id) {
            delete m_jobFooter;
            m_jobFooter = new JobFooter(m_app, *job, m_footer);
            m_footerColumn->addWidget(m_jobFooter);
        }
        m_shrink->hide();
        m_jobFooter->setVisible(true);
        return;
    }
    // Deleting a null pointer does nothing, so this also serves when there was no strip. Clearing
    // it matters because jobsChanged() reads it to tell whether a strip is up.
    delete m_jobFooter;
    m_jobFooter = nullptr;
    m_shrink->show();
    const int n = m_tickedCount;
    const QString second = ShrinkTexts::footerSecondLine(n, m_placeholders, m_downloadSize);
    const QString first = ShrinkTexts::footerTitle(n, m_tickedSaving, m_placeholders);
    m_shrinkTitle->setText(first);
    m_shrinkSub->setText(second);
    m_shrinkSub->setVisible(!second.isEmpty());
    // The button has no text of its own, so assistive tools need both lines as its name.
    m_shrink->setAccessibleName(second.isEmpty() ? first : first + QStringLiteral(", ") + second);
    m_shrink->setEnabled(n > 0);
    // Disabled, the lines take the button's disabled text colour.
    for (Label* l : {m_shrinkTitle, m_shrinkSub})
        l->setToken(n > 0 ? Token::onFill : Token::text3);
    // With two lines the button must hold its inner layout, which can exceed the scaled 46 when
    // fonts are large; with one line the minimum is lifted again.
    m_shrink->setMinimumHeight(second.isEmpty() ? 0 : std::max(Theme::scaled(46), m_shrink->layout()->sizeHint().height()));
}

QStringList ShrinkPanel::shrinkButtonLines() const
{
    QStringList out{m_shrinkTitle->text()};
    // isHidden() tells whether the line itself was hidden, and gives the right answer even while
    // the whole panel is not on screen.
    if (!m_shrinkSub->isHidden())
        out.append(m_shrinkSub->text());
    return out;
}

void ShrinkPanel::pressShrink()
{
    const ShrinkState& s = m_app.shrink();
    const ShrinkInfo::Kind kind = s.shrinkTab().kind;
    // Gathered from the current state instead of the stored count, and this same list gives the
    // number in the question and goes to the job.
    const QList<ShrinkEntry> tickedNow = ticked(kind);
    if (tickedNow.isEmpty())
        return;
    // Counted again because files may have been downloaded or moved to the cloud since the last
    // refresh, and the question tells how much has to be fetched.
    countPlaceholders(tickedNow);
    const auto drive = m_app.cloud().cloudDrive();
    const QString text = ShrinkTexts::confirmMessage(kind, s.photoShrink(), s.audioShrink(),
                                                     drive ? std::optional<QString>(drive->service) : std::nullopt,
                                                     m_placeholders, m_downloadSize);
    // A refusal leaves the ticks as they are and starts nothing.
    if (confirm(ShrinkTexts::confirmTitle(int(tickedNow.size())), text))
        m_app.shrink().shrink(tickedNow);
}

}  // namespace korvane
