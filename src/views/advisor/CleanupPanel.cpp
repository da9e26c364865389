/*
 * Shows the clean-up suggestions between a header and a footer, and turns clicks and keys on the
 * list into changes of the shared state. Changes travel in a circle: activate() writes to
 * AdvisorState, TrashState or AppState, their notifier says which value changed, and the matching
 * parts are scheduled for a refresh. Header and footer are rebuilt from nothing, while the list is
 * compared entry by entry in CleanupListModel so that it keeps its place. Rows are painted by a
 * delegate and are not widgets, so pointer and key events are caught in eventFilter() and matched
 * to row parts there.
 */
#include "views/advisor/CleanupPanel.h"

#include "model/advisor/AdvisorState.h"
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/PendingClean.h"
#include "model/scan/FileNode.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "model/trash/TrashState.h"
#include "views/AISettingsLink.h"
#include "views/advisor/AddRuleSheet.h"
#include "views/advisor/CleanupListModel.h"
#include "views/advisor/CleanupPanelModel.h"
#include "views/advisor/CleanupRows.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/Divider.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace korvane {

namespace {
void clearLayout(QLayout* layout)
{
    // takeAt() hands the item over to the caller. Deleting it frees a nested layout, as that is
    // the item itself, but not a widget, which is why widgets are dealt with first.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);  // gone from the view at once, freed once the event returns
            w->deleteLater();
        }
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

// Room between the list's blocks, under a group's head, between rows.
constexpr int kCleanupBlockGap = 18;
// The gaps go into each entry's gapAbove, and the delegate's own margin is used above the first
// entry.
constexpr int kCleanupHeadGap = 8;
constexpr int kCleanupRowGap = 2;

// A suggestion's row as it shows now: whether it ticks, and the warning and
// administrator link of an item the cleaner won't remove by itself.
CleanupEntry cleanupSuggestionEntry(AppState& app, const Suggestion& s, int group)
{
    CleanupEntry e;
    e.kind = CleanupEntry::Kind::Suggestion;
    e.group = group;
    e.s = s;
    e.size = s.node ? s.node->size : 0;
    // Decides the tick alone. The note below is worked out separately from the verdict and the
    // effective action.
    e.cleanable = app.advisor().canClean(s);
    const CleanAction effective = app.effectiveAction(s);
    const bool synthetic = s.node && s.node->isSynthetic();
    std::optional<QString> blocked;
    // The cleaner is asked for its reason only when there is a real file, the verdict is not Keep
    // and the effective action is None; otherwise blocked stays empty.
    if (!synthetic && s.verdict != Verdict::Keep && effective == CleanAction::None && s.node)
        blocked = Cleaner::blockedReason(s.node->path(), true);
    if (const auto note = CleanupPanelModel::lockNote(s.verdict, effective, synthetic, blocked)) {
        e.lockNote = *note;
        // The administrator link belongs to the note, so a row without a note never has one. It
        // also needs a real node that the cleaner does not block for administrator removal.
        e.admin = s.node && !synthetic && !Cleaner::adminBlockedReason(s.node->path());
    }
    return e;
}

CleanupEntry cleanupKeptEntry(AppState& app, const Suggestion& s)
{
    CleanupEntry e;
    e.kind = CleanupEntry::Kind::Kept;
    e.group = CleanupEntry::KeptGroup;
    e.s = s;
    e.size = s.node ? s.node->size : 0;
    // The rule is looked up by path and modification time. Without a node or a matching rule the
    // line stays empty and the row shows only its title.
    const auto rule = s.node ? CleanupPanelModel::keepingRule(app.advisor().userRules(), s.node->path(), s.node->mtime)
                             : std::nullopt;
    e.ruleLine = CleanupPanelModel::ruleLine(rule).value_or(QString());
    return e;
}
}  // namespace

CleanupPanel::CleanupPanel(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_header = new QWidget(this);
    m_headerLayout = new QVBoxLayout(m_header);
    m_headerLayout->setContentsMargins(16, 16, 16, 16);
    m_headerLayout->setSpacing(6);
    v->addWidget(m_header);
    v->addWidget(hairline(this));

    // The list: a model and a delegate, so only the rows in view are painted.
    m_list = new QListView(this);
    m_model = new CleanupListModel(m_list);
    m_delegate = new CleanupRowDelegate(m_app, m_model, m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(false);
    m_list->setLayoutMode(QListView::SinglePass);  // the whole length from the first paint
    m_list->setResizeMode(QListView::Adjust);      // wrapped texts follow the width
    m_list->setWordWrap(true);  // rows wrap their texts: a new width lays them out again
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAccessibleName(QStringLiteral("Clean Up list"));
    // Both are watched because keys reach the list itself while mouse events reach its viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    v->addWidget(m_list, 1);
    v->addWidget(hairline(this));
    m_footer = new QWidget(this);
    m_footerLayout = new QVBoxLayout(m_footer);
    m_footerLayout->setContentsMargins(14, 14, 14, 14);
    m_footerLayout->setSpacing(6);
    v->addWidget(m_footer);

    // Changes are gathered and shown together: once per event-loop turn, and
    // while a clean runs (a change per item) at most every kRunRefreshMs.
    m_refresh = new CoalescedRefresh(this, [this](int parts) { refresh(parts); },
                                     [this] { return m_app.trash().cleaning(); }, kRunRefreshMs);
    // The notifier passes the address of the value that changed, so each value is told apart by
    // comparing pointers. A value not named here changes nothing in this panel.
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        AdvisorState& a = m_app.advisor();
        TrashState& t = m_app.trash();
        if (which == &a.selected) {
            // A tick repaints the ticks and touches the group counts and the footer.
            m_list->viewport()->update();
            // The ticks are repainted at once, while the counts and the footer wait for the
            // gathered refresh. No list entry holds its tick, so the list itself need not be
            // compared.
            scheduleRefresh(CountsPart | FooterPart);
        } else if (which == &m_app.hovered) {
            m_list->viewport()->update();
        } else if (which == &m_app.listFocus) {
            focusRequested();
        } else if (which == &t.cleaning || which == &t.cleanStatus) {
            scheduleRefresh(FooterPart);
        } else if (which == &a.suggestions || which == &a.kept || which == &a.aiRunning || which == &a.aiError ||
                   which == &a.aiSummary || which == &a.aiCandidateCount || which == &a.aiRemembered ||
                   which == &a.aiDidRun || which == &a.userRules || which == &m_app.treeVersion) {
            scheduleRefresh(AllParts);
        }
    });
    // Taken before the first fill, so that rule changes from before the panel existed do not make
    // the opening list slide in.
    m_ruleChangesSeen = m_app.advisor().animatedRuleChanges();
    rebuildNow();
    // A focus asked for before the panel was made sent its signal too early to be heard here, so
    // the value is read once by hand.
    if (m_app.listFocus())
        focusRequested();
}

CleanupPanel::~CleanupPanel() = default;

void CleanupPanel::setFolds(bool maybe, bool keepers, bool kept)
{
    m_showMaybe = maybe;
    m_showKeepers = keepers;
    m_showKept = kept;
    // Shown at once and not gathered, so the new folds are in place when this returns.
    rebuildNow();
}

int CleanupPanel::slidingRows() const
{
    int n = 0;
    // Finds the animations by the name slideIn() gives them; the two strings must stay the same.
    for (auto* anim : findChildren<QVariantAnimation*>(QStringLiteral("slideIn")))
        n += anim->state() == QAbstractAnimation::Running ? 1 : 0;
    return n;
}

QStringList CleanupPanel::shownTexts() const
{
    QStringList out;
    auto widgetTexts = [&out](QWidget* part) {
        for (QWidget* w : part->findChildren<QWidget*>()) {
            // Asks whether the widget would show if its part did, so this works on a panel that is
            // not on screen.
            if (!w->isVisibleTo(part))
                continue;
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty())
                out << l->text();
            else if (auto* b = qobject_cast<QPushButton*>(w); b && !b->text().isEmpty())
                out << b->text();
        }
    };
    widgetTexts(m_header);
    out << m_model->texts();
    widgetTexts(m_footer);
    return out;
}

void CleanupPanel::scheduleRefresh(int parts)
{
    m_refresh->request(parts);
}

void CleanupPanel::rebuildNow()
{
    // A full refresh covers whatever was waiting, so the pending request is dropped and not run a
    // second time.
    m_refresh->cancel();
    refresh(AllParts);
}

void CleanupPanel::refresh(int parts)
{
    if (parts & HeaderPart)
        rebuildHeader();
    // refreshList() ends by updating the counts itself, so CountsPart matters only when the list
    // is not refreshed.
    if (parts & ListPart)
        refreshList();
    else if (parts & CountsPart)
        refreshCounts();
    if (parts & FooterPart)
        rebuildFooter();
}

void CleanupPanel::rebuildHeader()
{
    // The old widgets go first, which leaves m_addRule and m_askAI pointing at dropped buttons
    // until both are set again below.
    clearLayout(m_headerLayout);
    AdvisorState& a = m_app.advisor();
    QWidget* h = m_header;

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* title = new Label(QStringLiteral("Clean Up"), TextStyle::title2, Token::text, h);
    title->setTextStyle(TextStyle::title2, QFont::Bold);
    top->addWidget(title, 0, Qt::AlignBaseline);
    top->addStretch(1);
    const QString rules = CleanupPanelModel::ruleCountText(qsizetype(m_app.advisor().userRules().size()));
    if (!rules.isEmpty()) {
        auto* link = new QPushButton(rules, h);
        Style::setRole(link, Style::Role::Link);
        link->setFont(Theme::font(TextStyle::callout));
        link->setToolTip(QStringLiteral("See and edit your rules"));
        connect(link, &QPushButton::clicked, this, [] {
            InAppNotifications::instance().post(InAppEvent::OpenSettings,
                                                {{QStringLiteral("tab"), QStringLiteral("rules")}});
        });
        top->addWidget(link, 0, Qt::AlignBaseline);
    }
    m_addRule = new QPushButton(QStringLiteral("Add Rule"), h);
    Style::setRole(m_addRule, Style::Role::Secondary);
    Style::setSize(m_addRule, Style::Size::Small);
    Icons::bind(m_addRule, QStringLiteral("plus"), 12, Token::text);
    m_addRule->setToolTip(QStringLiteral("Tell Korvane what to always keep or always clean, e.g. \u201Cnever touch my "
                                         "Unity projects\u201D"));
    connect(m_addRule, &QPushButton::clicked, this, &CleanupPanel::openAddRule);
    top->addWidget(m_addRule, 0, Qt::AlignBaseline);
    m_headerLayout->addLayout(top);

    // The progress line takes the place of the potential; the two are never shown together.
    if (a.aiRunning()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new Spinner(12, h));
        auto* progress = new Label(CleanupPanelModel::progressText(a.aiCandidateCount(), a.aiRemembered()),
                                   TextStyle::callout, Token::text2, h);
        // The font is swapped for the digits version of the same style, as this text is built from
        // counts that change while the check runs.
        progress->setFont(Theme::digits(TextStyle::callout));
        row->addWidget(progress, 1);
        m_headerLayout->addLayout(row);
    } else if (const auto potential = CleanupPanelModel::potentialText(a.cleanUpPotential())) {
        auto* l = new Label(*potential, TextStyle::callout, Token::text2, h);
        l->setTextStyle(TextStyle::callout, QFont::Medium);
        m_headerLayout->addWidget(l);
    }
    CleanupPanelModel::HeaderState hs{a.aiRunning(), a.aiDidRun(), false};
    if (CleanupPanelModel::showSummary(hs, a.aiSummary())) {
        auto* l = new Label(*a.aiSummary(), TextStyle::caption, Token::text2, h);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        // Room for about three lines: with a line spacing of 14 pixels the label stops at 44, and
        // a longer summary is cut off there.
        l->setMaximumHeight(QFontMetrics(l->font()).lineSpacing() * 3 + 2);
        m_headerLayout->addWidget(l);
    }
    // Cleared first because the button is made only in some states; callers must expect null.
    m_askAI = nullptr;
    // The backend test is left out while a check runs or after one has run, as the button is not
    // offered then.
    if (!hs.running && !hs.didRun) {
        // Made only to learn whether it can be; dropped at once.
        hs.backendCanBeMade = !m_app.aiUnavailable();
        if (CleanupPanelModel::showAskAI(hs)) {
            m_askAI = new QPushButton(QStringLiteral("Ask AI to check everything"), h);
            Style::setRole(m_askAI, Style::Role::Link);
            m_askAI->setFont(Theme::font(TextStyle::callout));
            connect(m_askAI, &QPushButton::clicked, this, [this] { m_app.advisor().runAdvisor(); });
            m_headerLayout->addWidget(m_askAI, 0, Qt::AlignLeft);
        }
    }
}

// The list's entries now, told to the model as what left, arrived or
// changed: the view keeps its place and lays out from kept heights.
void CleanupPanel::refreshList()
{
    AdvisorState& a = m_app.advisor();
    // Each list keeps the order of suggestions(). Any verdict other than Safe and Caution lands
    // among the keepers.
    QList<Suggestion> safe, caution, keepers;
    for (const Suggestion& s : a.suggestions()) {
        if (s.verdict == Verdict::Safe)
            safe.append(s);
        else if (s.verdict == Verdict::Caution)
            caution.append(s);
        else
            keepers.append(s);
    }
    const QList<Suggestion> kept = a.kept();
    QList<CleanupEntry> entries;
    // The extra ten covers the entries that are not items: one note, one empty message, two heads,
    // three folds and the end make eight at most.
    entries.reserve(safe.size() + caution.size() + keepers.size() + kept.size() + 10);
    auto add = [&entries](CleanupEntry e, int gap) {
        e.gapAbove = entries.isEmpty() ? CleanupRowDelegate::kMargin : gap;
        // The key is built from kind, group and suggestion id, so it can only be made once those
        // are filled in. Entries must be added through here, or the model would match them by an
        // empty key.
        e.makeKey();
        entries.append(std::move(e));
    };
    auto block = [](CleanupEntry::Kind kind, int group, const QString& text = QString(), bool open = false) {
        CleanupEntry e;
        e.kind = kind;
        e.group = group;
        e.text = text;
        e.open = open;
        return e;
    };
    // An error that is set but empty gives no note.
    if (const auto error = a.aiError(); error && !error->isEmpty())
        add(block(CleanupEntry::Kind::Note, CleanupEntry::NoGroup, *error), kCleanupBlockGap);
    if (CleanupPanelModel::showEmptyMessage(a.aiRunning(), safe.size(), caution.size()))
        add(block(CleanupEntry::Kind::Empty, CleanupEntry::NoGroup), kCleanupBlockGap);
    auto rows = [&](const QList<Suggestion>& items, int group, int firstGap) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (group == CleanupEntry::KeptGroup)
                add(cleanupKeptEntry(m_app, items.at(i)), i == 0 ? firstGap : kCleanupRowGap);
            else
                add(cleanupSuggestionEntry(m_app, items.at(i), group), i == 0 ? firstGap : kCleanupRowGap);
        }
    };
    if (!safe.isEmpty()) {
        add(block(CleanupEntry::Kind::GroupHead, CleanupEntry::Safe), kCleanupBlockGap);
        rows(safe, CleanupEntry::Safe, kCleanupHeadGap);
    }
    if (!caution.isEmpty()) {
        add(block(CleanupEntry::Kind::GroupHead, CleanupEntry::Caution), kCleanupBlockGap);
        add(block(CleanupEntry::Kind::Fold, CleanupEntry::Caution, CleanupPanelModel::cautionLabel(caution), m_showMaybe),
            kCleanupHeadGap);
        // A closed fold leaves its rows out of the list altogether. Opening it makes them arrive
        // in the model and closing it removes them as one run.
        if (m_showMaybe)
            rows(caution, CleanupEntry::Caution, kCleanupRowGap);
    }
    if (!keepers.isEmpty()) {
        add(block(CleanupEntry::Kind::Fold, CleanupEntry::Keepers, CleanupPanelModel::keepersLabel(keepers.size()),
                  m_showKeepers),
            kCleanupBlockGap);
        if (m_showKeepers)
            rows(keepers, CleanupEntry::Keepers, kCleanupRowGap);
    }
    if (!kept.isEmpty()) {
        add(block(CleanupEntry::Kind::Fold, CleanupEntry::KeptGroup, CleanupPanelModel::keptLabel(kept.size()), m_showKept),
            kCleanupBlockGap);
        if (m_showKept)
            rows(kept, CleanupEntry::KeptGroup, kCleanupRowGap);
    }
    add(block(CleanupEntry::Kind::End, CleanupEntry::NoGroup), CleanupRowDelegate::kMargin);

    // Rows slide in only if an animated rule change has happened since the last list refresh. If
    // the counter went from 4 to 6 between two refreshes, that still makes one slide.
    const bool slide = a.animatedRuleChanges() != m_ruleChangesSeen;
    m_ruleChangesSeen = a.animatedRuleChanges();
    // The old keys are taken out and the set is filled again for next time, on every refresh.
    // Skipping this when nothing slides would make long-listed rows look new at the next rule
    // change.
    const QSet<QString> before = std::exchange(m_rowKeys, {});
    QStringList arriving;
    for (const CleanupEntry& e : std::as_const(entries)) {
        if (e.kind != CleanupEntry::Kind::Suggestion && e.kind != CleanupEntry::Kind::Kept)
            continue;
        m_rowKeys.insert(e.key());
        // The group is part of the key, so an item that moved from Safe to kept counts as
        // arriving. Rows shown by opening a fold are new too, but slide is false for those unless
        // a rule changed as well.
        if (slide && !before.contains(e.key()))
            arriving.append(e.key());
    }
    m_delegate->refreshFonts();
    const bool moved = m_model->setEntries(std::move(entries));
    // Runs after setEntries() so that each tick-all look is announced on the row where its head
    // now stands.
    refreshCounts();
    // Rows came, went or changed: lay the list out again (from kept heights).
    if (moved && m_model->rowCount() > 0)
        Q_EMIT m_delegate->sizeHintChanged(m_model->index(0));
    // Started only once the rows are in the model, since slideIn() finds its row there by key.
    for (const QString& key : std::as_const(arriving))
        slideIn(key);
}

// Opens a row that arrived in its group from nothing, with the house
// spring; its height is its own again once it settles.
void CleanupPanel::slideIn(const QString& key)
{
    // The panel owns the animation, so it ends with the panel, and slidingRows() can find it among
    // the children.
    auto* anim = new QVariantAnimation(this);
    anim->setObjectName(QStringLiteral("slideIn"));
    anim->setDuration(Motion::springMs);
    anim->setEasingCurve(QEasingCurve::OutBack);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    // The row is closed before the animation starts, so that it isn't drawn at full height first.
    m_delegate->setOpening(key, 0);
    auto relayout = [this, key](const QVariant& value) {
        m_delegate->setOpening(key, value.toReal());
        // The row is looked up by key at each step because other rows may come or go meanwhile. If
        // the row itself has left, nothing is announced.
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->entry(row).key() == key) {
                Q_EMIT m_delegate->sizeHintChanged(m_model->index(row));
                break;
            }
        }
    };
    connect(anim, &QVariantAnimation::valueChanged, this, relayout);
    // The curve runs past 1 and comes back, so the end sets exactly 1 and lays the row out a last
    // time.
    connect(anim, &QAbstractAnimation::finished, this, [relayout] { relayout(1.0); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// The tick-all controls of the two groups that tick.
void CleanupPanel::refreshCounts()
{
    AdvisorState& a = m_app.advisor();
    const QSet<QUuid>& chosen = a.selected();
    for (int group : {int(CleanupEntry::Safe), int(CleanupEntry::Caution)}) {
        const Verdict verdict = group == CleanupEntry::Safe ? Verdict::Safe : Verdict::Caution;
        QList<QUuid> cleanable;
        int ticked = 0;
        // Goes through the suggestions and not the rows shown, so the Caution group is counted
        // even while its fold is closed.
        for (const Suggestion& s : a.suggestions()) {
            if (s.verdict != verdict || !a.canClean(s))
                continue;
            cleanable.append(s.id);
            // Only items that can be ticked count on either side. Of five Safe items with four
            // cleanable and two of those chosen, total is 4 and ticked is 2.
            ticked += chosen.contains(s.id) ? 1 : 0;
        }
        // Read before the list is moved away in the call below.
        const int total = int(cleanable.size());
        m_model->setSelectAll(group, selectAllLook(total, ticked), std::move(cleanable));
    }
}

void CleanupPanel::rebuildFooter()
{
    clearLayout(m_footerLayout);
    // Stays null for as long as a clean runs, because only the spinner and the status are built
    // then.
    m_footerButton = nullptr;
    if (m_app.trash().cleaning()) {
        m_footerLayout->addWidget(new Spinner(12, m_footer), 0, Qt::AlignHCenter);
        auto* status = new Label(m_app.trash().cleanStatus(), TextStyle::caption, Token::text2, m_footer);
        status->setAlignment(Qt::AlignHCenter);
        // The status text has no say in the width, so a long one cannot push the panel wider.
        status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_footerLayout->addWidget(status);
        return;
    }
    const auto f = CleanupPanelModel::footer(m_app.advisor().selectedSuggestions());
    m_footerButton = new QPushButton(f.text, m_footer);
    Style::setRole(m_footerButton, Style::Role::Primary, Token::green);
    Style::setSize(m_footerButton, Style::Size::Large);
    m_footerButton->setFont(Theme::font(TextStyle::headline));
    m_footerButton->setEnabled(f.enabled);
    // The choice is not captured here: the trash state is asked to clean what is selected at the
    // time of the click.
    connect(m_footerButton, &QPushButton::clicked, this, [this] { m_app.trash().requestCleanSelected(); });
    m_footerLayout->addWidget(m_footerButton);
}

void CleanupPanel::focusRequested()
{
    const auto id = m_app.listFocus();
    if (!id)
        return;
    for (const Suggestion& s : m_app.advisor().suggestions()) {
        // A Caution item has no row while its fold is closed, so the fold is opened and the list
        // rebuilt at once. Safe items are listed without a fold.
        if (s.id == *id && s.verdict == Verdict::Caution && !m_showMaybe) {
            m_showMaybe = true;
            rebuildNow();
        }
    }
    // The wait gives a list that was just rebuilt time to lay out before it scrolls. The id is
    // captured, so a second request within the 150 ms still finds its own row.
    QTimer::singleShot(150, this, [this, want = *id] {
        const int row = m_model->rowOf(want);
        // Keepers are suggestion rows too, so rowOf() can return one; the list does not scroll to
        // those.
        if (row >= 0 && m_model->entry(row).s.verdict != Verdict::Keep)
            m_list->scrollTo(m_model->index(row), QAbstractItemView::PositionAtCenter);
        // Cleared whether or not the row was found, so that an old request isn't taken up again by
        // a panel made later.
        m_app.listFocus.set(std::nullopt);
    });
}

void CleanupPanel::openAddRule()
{
    auto* sheet = new AddRuleSheet(m_app, window());
    // Nothing here keeps the sheet, so it frees itself when it closes.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

QRect CleanupPanel::partRect(int row, CleanupRowDelegate::Hit part)
{
    return RowParts::shownPart(*m_list, *m_delegate, row, part);
}

bool CleanupPanel::clickPart(int row, CleanupRowDelegate::Hit part)
{
    // Hands over the same activate() as a real click, so both take one path.
    return RowParts::clickPart(*m_list, *m_delegate, row, part, [this](int r, CleanupRowDelegate::Hit h) { activate(r, h); });
}

QRect CleanupPanel::globalPart(int row, CleanupRowDelegate::Hit part)
{
    return RowParts::globalPart(*m_list, *m_delegate, row, part);
}

void CleanupPanel::clickAt(const QPoint& pos)
{
    RowParts::clickAt(*m_list, *m_delegate, pos, [this](int r, CleanupRowDelegate::Hit h) { activate(r, h); });
}

// What a part of a row does, from a click or a key.
void CleanupPanel::activate(int row, CleanupRowDelegate::Hit part)
{
    using Hit = CleanupRowDelegate::Hit;
    // The row is checked again because the list may have become shorter since the caller found it.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const CleanupEntry e = m_model->entry(row);  // the row may go with what the click does
    AdvisorState& a = m_app.advisor();
    switch (part) {
    case Hit::Tick: {
        if (!e.cleanable)
            break;
        // The set is copied, changed and set back as a whole, since set() is what announces the
        // change to the other views.
        QSet<QUuid> chosen = a.selected();
        if (chosen.contains(e.s.id))
            chosen.remove(e.s.id);
        else
            chosen.insert(e.s.id);
        a.selected.set(chosen);
        break;
    }
    case Hit::Explain:
        openExplanationAt(m_app, e.s.node, globalPart(row, Hit::Explain), window());
        break;
    case Hit::Show: m_app.reveal(e.s.node); break;
    case Hit::Keep: a.keep(e.s); break;
    case Hit::Admin:
        m_app.trash().requestClean({TrashState::CleanRequest{e.s.node, CleanAction::AdminTrash, e.s.title}},
                                   PendingClean::Origin::Single);
        break;
    case Hit::ShowAgain: {
        if (!e.s.node)
            break;
        // Looked up again at the click: the rules may have changed.
        if (const auto rule = CleanupPanelModel::keepingRule(a.userRules(), e.s.node->path(), e.s.node->mtime))
            a.removeRule(*rule);
        break;
    }
    case Hit::SelectAll: {
        // The look decides the direction of the press: ids are added when pressTicks is true and
        // removed otherwise. The other group's ticks stay, so with X chosen there and A and B
        // here, the result is X, A, B or just X.
        const SelectAllLook& look = m_model->selectAll(e.group);
        if (!look.shown)
            break;
        QSet<QUuid> chosen = a.selected();
        for (const QUuid& id : m_model->cleanableIds(e.group)) {
            if (look.pressTicks)
                chosen.insert(id);
            else
                chosen.remove(id);
        }
        a.selected.set(chosen);
        break;
    }
    case Hit::Fold: {
        // Folds are made for three groups only, so whatever is neither Caution nor Keepers is the
        // kept group.
        bool* flag = e.group == CleanupEntry::Caution  ? &m_showMaybe
                     : e.group == CleanupEntry::Keepers ? &m_showKeepers
                                                        : &m_showKept;
        *flag = !*flag;
        // Only the list depends on the folds; header and footer stay as they are.
        scheduleRefresh(ListPart);
        break;
    }
    case Hit::SetUpAI: openAISettings(); break;
    case Hit::Row:
    case Hit::None: break;
    }
}

// The pointer over the list: the shared hovered node follows the rows of
// suggestions, and a link under it underlines itself.
void CleanupPanel::pointerAt(const QPoint& pos)
{
    using Hit = CleanupRowDelegate::Hit;
    const QModelIndex index = m_list->indexAt(pos);
    const int row = index.isValid() ? index.row() : -1;
    // Below the last row there is no valid index, so row is -1 and the part is None.
    const Hit part = row >= 0 ? m_delegate->hit(m_list->visualRect(index), row, pos) : Hit::None;
    FileNode* node = nullptr;
    if (row >= 0 && part != Hit::None && m_model->entry(row).kind == CleanupEntry::Kind::Suggestion)
        node = m_model->entry(row).s.node;
    // The shared value is written only when the node changes, not at each movement of the mouse.
    if (node != m_lastHover) {
        if (node)
            m_app.hovered.set(node);
        else if (m_lastHover && m_app.hovered() == m_lastHover)
            m_app.hovered.set(nullptr);
        m_lastHover = node;
    }
    const bool pointing = part != Hit::None && part != Hit::Row;
    m_list->viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Set on every move, because the part under the pointer can change while the row stays the
    // same.
    m_delegate->setPointer(row, part);
    m_list->viewport()->update();
}

bool CleanupPanel::eventFilter(QObject* watched, QEvent* event)
{
    using Hit = CleanupRowDelegate::Hit;
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        // Space ticks a row or presses a head's tick-all; Space or Return folds.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = m_list->currentIndex();
        // The list has no selection, so keys act on the current row, which the arrow keys move.
        if (current.isValid() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            const CleanupEntry& e = m_model->entry(current.row());
            const bool space = key == Qt::Key_Space;
            if (e.kind == CleanupEntry::Kind::Fold)
                activate(current.row(), Hit::Fold);
            else if (space && e.kind == CleanupEntry::Kind::Suggestion)
                activate(current.row(), Hit::Tick);
            else if (space && e.kind == CleanupEntry::Kind::GroupHead)
                activate(current.row(), Hit::SelectAll);
            else
                return QWidget::eventFilter(watched, event);
            // The key is used up, so the list doesn't also handle it. Return on a suggestion or a
            // head does nothing here and goes on to the list.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: pointerAt(static_cast<QMouseEvent*>(event)->position().toPoint()); break;
    case QEvent::Leave:
        // The same check as in pointerAt(): a node hovered by another view is left alone.
        if (m_lastHover && m_app.hovered() == m_lastHover)
            m_app.hovered.set(nullptr);
        m_lastHover = nullptr;
        m_delegate->setPointer(-1, Hit::None);
        m_list->viewport()->update();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // m_click sees both the press and the release and gives back a position when they amount
        // to a click; only then does a row part act.
        if (const auto at = m_click.take(event))
            clickAt(*at);
        break;
    default: break;
    }
    // Mouse events are watched and not used up, so the view still gets them.
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvane
