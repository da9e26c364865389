/*
 * Builds the start screen once and then keeps it in step with AppState. Volume changes rebuild the
 * disk cards, while the setup, result and invitation cards come and go through refreshCards, which
 * gathers facts(), asks StartCards::choose and creates or drops cards to match. The check-up
 * summary is held in m_summary and read only by reloadSummary, so that must run before
 * refreshCards when fresh data is wanted. Layout depends on the viewport width and is redone only
 * when the number of cards per row changes. Ejection errors and dropped folders are handled here
 * too, the latter by starting a scan.
 */
#include "views/start/StartView.h"

#include "model/guards/CheckupSchedule.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "platform/MountWatcher.h"
#include "views/cloud/CloudDrivesRow.h"
#include "views/results/FreedBadge.h"
#include "views/shell/CheckupInvite.h"
#include "views/shell/FolderPicker.h"
#include "views/start/AppMark.h"
#include "views/start/CardRows.h"
#include "views/start/CheckupResultCard.h"
#include "views/start/DiskCard.h"
#include "views/start/SetupCard.h"
#include "views/start/StartModel.h"
#include "views/style/Dialogs.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
QWidget* promise(const QString& text, const QString& symbol, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* icon = new QLabel(w);
    Icons::bind(icon, symbol, 13, Token::text2);
    row->addWidget(icon);
    row->addWidget(new Label(text, TextStyle::caption, Token::text2, w));
    return w;
}
}  // namespace

StartView::StartView(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setAcceptDrops(true);
    setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    // Has no parent yet: setWidget below hands it to the scroll area, which then owns it and
    // everything built inside it.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(26);
    // Pairs with the stretch at the end of the stack: spare height is split between the two, so
    // the content sits in the middle of a tall window.
    stack->addStretch(1);
    stack->addSpacing(20);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(new AppMark(92, content), 0, Qt::AlignHCenter);
    auto* title = new Label(QStringLiteral("Korvane"), TextStyle::largeTitle, Token::text, content);
    QFont titleFont = Theme::font(TextStyle::largeTitle, QFont::Bold);
    titleFont.setPixelSize(Theme::scaled(30));
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title);
    auto* tagline = new Label(QStringLiteral("See what's filling up your computer, and clean it up safely."),
                              TextStyle::title3, Token::text2, content);
    tagline->setAlignment(Qt::AlignCenter);
    header->addWidget(tagline);
    auto* promises = new QHBoxLayout;
    promises->setSpacing(16);
    promises->addStretch(1);
    promises->addWidget(promise(QStringLiteral("Nothing is removed without your OK"), QStringLiteral("hand.raised"), content));
    promises->addWidget(promise(QStringLiteral("Your files go to the Trash first"), QStringLiteral("arrow.uturn.backward"), content));
    promises->addWidget(promise(QStringLiteral("What's in your files never leaves your computer"), QStringLiteral("lock"), content));
    promises->addStretch(1);
    header->addSpacing(2);
    header->addLayout(promises);
    header->addSpacing(4);
    header->addWidget(new FreedBadge(app, content), 0, Qt::AlignHCenter);
    stack->addLayout(header);

    // Slots are added empty at their place in the stack, so a card that appears later needs no
    // search for its position.
    m_setupSlot = cardSlot(stack);
    m_resultSlot = cardSlot(stack);

    m_cardBlock = new QWidget(content);
    m_rows = new QVBoxLayout(m_cardBlock);
    m_rows->setContentsMargins(StartModel::kBlockSideMargin, 0, StartModel::kBlockSideMargin, 0);
    m_rows->setSpacing(StartModel::kCardSpacing);
    stack->addWidget(m_cardBlock);

    auto* folder = new QPushButton(QStringLiteral("or look at just one folder\u2026"), content);
    Style::setRole(folder, Style::Role::Link);
    folder->setFont(Theme::font(TextStyle::callout));
    folder->setCursor(Qt::PointingHandCursor);
    folder->setAutoDefault(false);
    connect(folder, &QPushButton::clicked, this, [this] { pickFolder(m_app, window()); });
    stack->addWidget(folder, 0, Qt::AlignHCenter);

    m_cloud = new CloudDrivesRow(app, content);
    m_cloud->setObjectName(QStringLiteral("cloud"));
    stack->addWidget(m_cloud);

    m_inviteSlot = cardSlot(stack);

    stack->addSpacing(20);
    stack->addStretch(1);
    m_scroll->setWidget(content);
    m_content = content;

    // A child of the view and not of the scrolled content, so it stays in its corner while the
    // screen scrolls. No layout holds it; resizeEvent places it.
    m_gear = new QToolButton(this);
    m_gear->setAutoRaise(true);
    Style::setRole(m_gear, Style::Role::Borderless);
    Icons::bind(m_gear, QStringLiteral("gearshape"), Theme::pixelSize(TextStyle::title3, Theme::bodyPx()), Token::text2);
    m_gear->setFixedSize(Height::toolbarIcon, Height::toolbarIcon);
    m_gear->setToolTip(QStringLiteral("Settings"));
    m_gear->setAccessibleName(QStringLiteral("Settings"));
    connect(m_gear, &QToolButton::clicked, this, &StartView::settingsRequested);

    // One signal serves all state values, so the address tells which one changed. Values not named
    // here are ignored.
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.volumes)
            rebuildCards();
        else if (which == &m_app.ejectError)
            showEjectError();
        else if (which == &m_app.hasFullDiskAccess)
            refreshCards();
        else if (which == &m_app.phase && m_app.phase() == Phase::Start) {
            // The screen appears again: read what the last check-up left.
            reloadSummary();
            refreshCards();
        }
    });
    // The event reaches this view whether or not it is shown; a hidden one must not scroll.
    connect(&InAppNotifications::instance(), &InAppNotifications::posted, this, [this](InAppEvent event) {
        if (event == InAppEvent::CloudGuide && isVisible())
            scrollToCloud();
    });
    // While shown: activation and every mount or unmount reread the volumes.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && isVisible()) {
            m_app.refreshVolumes();
            // The frequency may have changed in the settings window.
            refreshCards();
        }
    });
    auto* mounts = new platform::MountWatcher(this);
    connect(mounts, &platform::MountWatcher::mountsChanged, this, [this] {
        if (isVisible())
            m_app.refreshVolumes();
    });
    // The first fill, since the handlers above only react to later changes. The summary is read
    // before refreshCards, which otherwise would find none and leave the result card out.
    rebuildCards();
    reloadSummary();
    refreshCards();
}

// Name and size must match what the constructor and the cards really use, or the symbol drawn
// ahead is of no use. A size changed there has to be changed here as well.
QList<Icons::Sized> StartView::symbolsShownFirst()
{
    const int body = Theme::bodyPx();
    return {
        {QStringLiteral("leaf.fill"), 44},  // the mark, 92 px
        {QStringLiteral("hand.raised"), 13},
        {QStringLiteral("arrow.uturn.backward"), 13},
        {QStringLiteral("lock"), 13},
        {QStringLiteral("eject.fill"), 14},  // on each disk card
        {QStringLiteral("gearshape"), Theme::pixelSize(TextStyle::title3, body)},
        {QStringLiteral("calendar.badge.clock"), Theme::pixelSize(TextStyle::title2, body) + 4},  // the invite
    };
}

QHBoxLayout* StartView::cardSlot(QVBoxLayout* stack)
{
    // Centred, as wide as the window allows up to the cards' maximum: the
    // card's large stretch takes the room first, the spacers the rest.
    auto* slot = new QHBoxLayout;
    slot->setContentsMargins(StartModel::kBlockSideMargin, 0, StartModel::kBlockSideMargin, 0);
    slot->setSpacing(0);
    // The two stretches are items 0 and 1 of an empty slot; place() relies on this and inserts the
    // card between them.
    slot->addStretch(1);
    slot->addStretch(1);
    stack->addLayout(slot);
    return slot;
}

namespace {
template <typename Card>
void place(QHBoxLayout* slot, Card* card)
{
    // Expanding lets the card take its share up to the maximum. With 1000 px of room, a share of
    // 100 in 102 would be about 980, so the card stops at 620 and the stretches get 190 each. With
    // 400 px it takes nearly everything.
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    card->setMaximumWidth(StartCards::kMaxWidth);
    slot->insertWidget(1, card, 100);
}

// Removes a card from its slot. Later, because the card may be the sender
// of the click that removes it.
template <typename Card>
void drop(Card*& card)
{
    // Dropping an absent card does nothing, so refreshCards can call this each time a card isn't
    // wanted.
    if (!card)
        return;
    // Hidden at once because the deletion waits for the event loop. The pointer is a reference to
    // the member, so clearing it makes the card count as gone right away and a new one can be made
    // in the same pass.
    card->hide();
    card->deleteLater();
    card = nullptr;
}
}  // namespace

void StartView::reloadSummary()
{
    m_summary = Checkup::readSummary();
}

// Takes a new snapshot on each call, stored answers and current time included, so a summary can
// become too old between two refreshes.
StartCards::Facts StartView::facts() const
{
    StartCards::Facts f;
    f.hasFullDiskAccess = m_app.hasFullDiskAccess();
    f.skippedSetup = StartCards::skippedSetup();
    f.summary = m_summary;
    f.frequency = checkupFrequency();
    f.inviteDismissed = StartCards::inviteDismissed();
    f.now = QDateTime::currentDateTimeUtc();
    return f;
}

void StartView::refreshCards()
{
    // Safe to repeat: a card that is wanted and already there is kept, not rebuilt. The callbacks
    // below store their answer first and then come back here, so the new choice sees it.
    const StartCards::Shown shown = StartCards::choose(facts());

    if (shown.setup && !m_setup) {
        m_setup = new SetupCard([this] {
            StartCards::setSkippedSetup();
            refreshCards();
        }, m_content);
        place(m_setupSlot, m_setup);
    } else if (!shown.setup) {
        drop(m_setup);
    }

    // The result card shows the summary read for this appearance; a new one
    // replaces the card.
    if (shown.result && (!m_result || m_result->property("summaryDate") != m_summary->date)) {
        // A result is chosen only when there is a summary, which is what allows *m_summary here.
        // The old card goes first, as its pointer is about to be overwritten.
        drop(m_result);
        m_result = new CheckupResultCard(m_app, *m_summary, [this] {
            // Forgets only the copy in memory. Later refreshes keep the card away, until
            // reloadSummary reads a summary again.
            m_summary.reset();
            refreshCards();
        }, m_content);
        // Remembers which summary the card was made from; the condition above compares this date
        // to tell a new check-up from the same one.
        m_result->setProperty("summaryDate", m_summary->date);
        place(m_resultSlot, m_result);
    } else if (!shown.result) {
        drop(m_result);
    }

    if (shown.invite && !m_invite) {
        m_invite = new CheckupInvite(m_content);
        m_invite->setOnDismiss([this] {
            StartCards::setInviteDismissed();
            refreshCards();
        });
        // Turned on only when the check-up could be registered: the
        // frequency is stored then, and the invitation goes.
        connect(m_invite, &CheckupInvite::enabled, this, &StartView::refreshCards);
        place(m_inviteSlot, m_invite);
    } else if (!shown.invite) {
        drop(m_invite);
    }
}

void StartView::scrollToCloud()
{
    // The row's bottom edge (its guide link) goes to the bottom of the
    // visible area, where the guide popover opens under it.
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // bottom() is the last pixel inside the row, hence the + 1. A row ending at pixel 1199 with a
    // viewport 700 high gives 1200 − 700 = 500. A row near the top would give a negative value,
    // which the clamp raises to the minimum.
    const int target = std::clamp(m_cloud->geometry().bottom() + 1 - m_scroll->viewport()->height(), bar->minimum(),
                                  bar->maximum());
    if (target == bar->value())
        return;
    auto* anim = new QPropertyAnimation(bar, "value", this);
    anim->setDuration(Motion::navigateMs);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    anim->setStartValue(bar->value());
    anim->setEndValue(target);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void StartView::rebuildCards()
{
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const VolumeInfo& v : m_app.volumes())
        m_cards.append(new DiskCard(m_app, v, m_cardBlock));
    // cardsPerRow gives at least 1, so 0 never equals its result and layoutCards must arrange the
    // new cards even when the count per row is the same as before.
    m_perRow = 0;
    m_cardBlock->setVisible(!m_cards.isEmpty());
    layoutCards();
}

void StartView::layoutCards()
{
    // Falls back on the view's own width while the viewport has none.
    const int available = m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : width();
    const int k = StartModel::cardsPerRow(int(m_cards.size()), available);
    // Most resize steps end here: going from 900 to 1000 with six cards keeps 3 per row, and the
    // rows can stay as they are.
    if (k == m_perRow && m_rows->count() > 0)
        return;
    m_perRow = k;
    CardRows::arrange(m_rows, QList<QWidget*>(m_cards.begin(), m_cards.end()), k);
}

void StartView::showEjectError()
{
    const std::optional<QString> error = m_app.ejectError();
    // The error was cleared elsewhere while the alert may be open. done() emits finished, so the
    // handler below also tidies up in this case.
    if (!error) {
        // Shown only while there is a failure to tell.
        if (m_ejectAlert)
            m_ejectAlert->done(0);
        return;
    }
    if (m_ejectAlert) {
        // A second failure while the first is still open: tell the newer one.
        m_ejectAlert->setInformativeText(*error);
        return;
    }
    m_ejectAlert = Dialogs::makeInform(this, QStringLiteral("Couldn't eject the disk"), *error);
    // "OK", Esc or closing the window: the failure has been seen.
    connect(m_ejectAlert, &QDialog::finished, this, [this] {
        // The pointer is cleared before the error: clearing the error can lead back into
        // showEjectError, which must then find no alert to close.
        m_ejectAlert->deleteLater();
        m_ejectAlert = nullptr;
        m_app.ejectError.set(std::nullopt);
    });
    // Returns at once instead of waiting for an answer, so a newer error can still reach the open
    // alert.
    m_ejectAlert->open();
}

void StartView::paintEvent(QPaintEvent*)
{
    if (!m_dropTargeted)
        return;
    QPainter p(this);
    p.fillRect(rect(), Theme::tint(Token::accent, TintLevel::Weak));
}

void StartView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the button 16 px from the right and bottom edges, and raise() keeps it above the
    // scroll area that fills the view.
    m_gear->move(width() - 16 - m_gear->width(), height() - 16 - m_gear->height());
    m_gear->raise();
    layoutCards();
}

void StartView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The viewport may have another width now than when the cards were last arranged.
    layoutCards();
}

void StartView::setDropTargeted(bool on)
{
    if (m_dropTargeted == on)
        return;
    m_dropTargeted = on;
    update();
}

void StartView::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepting here is what makes Qt deliver the drop later. Whether the item is a folder is
    // checked only then.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        setDropTargeted(true);
    }
}

void StartView::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropTargeted(false);
}

void StartView::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the tint has to be removed here.
    setDropTargeted(false);
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Only the first item counts; it must be an existing folder.
    const QUrl first = urls.first();
    // The scan starts from the event loop, after the drop has been answered, and the view may be
    // gone by then.
    QPointer<StartView> self(this);
    QTimer::singleShot(0, this, [self, first] {
        if (!self || !first.isLocalFile())
            return;
        const QFileInfo info(first.toLocalFile());
        // QFileInfo follows symbolic links, so a link to a folder passes and a broken one fails
        // exists().
        if (info.exists() && info.isDir())
            self->m_app.scanFolder(info.absoluteFilePath());
    });
}

}  // namespace korvane
