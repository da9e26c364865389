#include "views/advisor/CleanupPanel.h"

#include "model/advisor/AdvisorState.h"
#include "model/scan/FileNode.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "model/trash/TrashState.h"
#include "views/advisor/AddRuleSheet.h"
#include "views/advisor/CleanupPanelModel.h"
#include "views/advisor/CleanupRows.h"
#include "views/shell/SelectAllToggle.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/Divider.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/LazyRows.h"
#include "views/style/Paint.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {
void clearLayout(QLayout* layout)
{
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

// A 9 × 9 filled circle in a hue.
class GroupDot : public QWidget {
public:
    GroupDot(Token hue, QWidget* parent) : QWidget(parent), m_hue(hue) { setFixedSize(9, 9); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(m_hue));
        p.drawEllipse(rect());
    }

private:
    Token m_hue;
};

// Opens a row that arrived in its group from nothing, with the house
// spring; its height is free again once it settles.
void slideRowIn(QWidget* row, int width)
{
    const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    auto* anim = new QPropertyAnimation(row, "maximumHeight", row);
    anim->setObjectName(QStringLiteral("slideIn"));
    anim->setDuration(Motion::springMs);
    anim->setEasingCurve(QEasingCurve::OutBack);
    anim->setStartValue(0);
    anim->setEndValue(std::max(height, row->sizeHint().height()));
    QObject::connect(anim, &QAbstractAnimation::finished, row, [row] { row->setMaximumHeight(QWIDGETSIZE_MAX); });
    row->setMaximumHeight(0);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// A fold-out label: a chevron, an optional symbol and the text.
QPushButton* disclosure(const QString& text, const QString& symbol, bool open, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    Style::setRole(b, Style::Role::Borderless);
    Style::setSize(b, Style::Size::Small);
    b->setFont(Theme::font(TextStyle::callout));
    b->setCheckable(true);
    b->setChecked(open);
    Icons::bind(b, symbol.isEmpty() ? (open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")) : symbol,
                14, Token::text2);
    b->setAccessibleName(text);
    return b;
}
}  // namespace

struct CleanupPanel::Group {
    GroupKind kind;
    QWidget* box = nullptr;
    QVBoxLayout* column = nullptr;
    SelectAllToggle* all = nullptr;  // the safe and caution groups
    QPushButton* fold = nullptr;     // the folding groups
    QString symbol;                  // the fold's own symbol, else a chevron
    bool* open = nullptr;            // the fold's flag; null: always open
    int boundOpen = -1;              // the open state the fold's symbol shows
    QList<Suggestion> items;
    QList<QUuid> cleanable;  // the tick-all's ids, in list order
    std::unique_ptr<LazyRows> rows;
};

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
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    v->addWidget(m_scroll, 1);
    v->addWidget(hairline(this));
    m_footer = new QWidget(this);
    m_footerLayout = new QVBoxLayout(m_footer);
    m_footerLayout->setContentsMargins(14, 14, 14, 14);
    m_footerLayout->setSpacing(6);
    v->addWidget(m_footer);
    buildList();

    // Changes are gathered and shown together: once per event-loop turn, and
    // while a clean runs (a change per item) at most every kRunRefreshMs.
    m_refresh = new CoalescedRefresh(this, [this](int parts) { refresh(parts); },
                                     [this] { return m_app.trash().cleaning(); }, kRunRefreshMs);
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        AdvisorState& a = m_app.advisor();
        TrashState& t = m_app.trash();
        if (which == &a.selected) {
            // A tick touches the ticks, the group counts and the footer only.
            for (SuggestionRow* row : rows())
                row->refreshTick();
            scheduleRefresh(CountsPart | FooterPart);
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
    LazyRows::follow(m_scroll, this, [this] { growRows(); });
    m_ruleChangesSeen = m_app.advisor().animatedRuleChanges();
    rebuildNow();
    if (m_app.listFocus())
        focusRequested();
}

CleanupPanel::~CleanupPanel() = default;

void CleanupPanel::setFolds(bool maybe, bool keepers, bool kept)
{
    m_showMaybe = maybe;
    m_showKeepers = keepers;
    m_showKept = kept;
    rebuildNow();
}

int CleanupPanel::slidingRows() const
{
    int n = 0;
    if (m_list) {
        for (auto* anim : m_list->findChildren<QPropertyAnimation*>(QStringLiteral("slideIn")))
            n += anim->state() == QAbstractAnimation::Running ? 1 : 0;
    }
    return n;
}

QList<SuggestionRow*> CleanupPanel::rows() const
{
    QList<SuggestionRow*> out;
    for (GroupKind kind : {SafeGroup, CautionGroup, KeepersGroup}) {
        for (QWidget* w : m_groups[kind]->rows->rows())
            out.append(static_cast<SuggestionRow*>(w));
    }
    return out;
}

int CleanupPanel::rowConstructions() const
{
    int n = 0;
    for (const auto& g : m_groups)
        n += g->rows->constructions();
    return n;
}

int CleanupPanel::rowUpdates() const
{
    int n = 0;
    for (const auto& g : m_groups)
        n += g->rows->updates();
    return n;
}

QStringList CleanupPanel::shownTexts() const
{
    QStringList out;
    for (QWidget* part : {m_header, m_list, m_footer}) {
        if (!part)
            continue;
        for (QWidget* w : part->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(part))
                continue;
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty())
                out << l->text();
            else if (auto* b = qobject_cast<QPushButton*>(w); b && !b->text().isEmpty())
                out << b->text();
        }
    }
    return out;
}

void CleanupPanel::scheduleRefresh(int parts)
{
    m_refresh->request(parts);
}

void CleanupPanel::rebuildNow()
{
    m_refresh->cancel();
    refresh(AllParts);
}

void CleanupPanel::refresh(int parts)
{
    if (parts & HeaderPart)
        rebuildHeader();
    if (parts & ListPart)
        refreshList();
    else if (parts & CountsPart)
        refreshCounts();
    if (parts & FooterPart)
        rebuildFooter();
}

void CleanupPanel::rebuildHeader()
{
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

    if (a.aiRunning()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new Spinner(12, h));
        auto* progress = new Label(CleanupPanelModel::progressText(a.aiCandidateCount(), a.aiRemembered()),
                                   TextStyle::callout, Token::text2, h);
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
        l->setMaximumHeight(QFontMetrics(l->font()).lineSpacing() * 3 + 2);
        m_headerLayout->addWidget(l);
    }
    m_askAI = nullptr;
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

// The list's frame is made once: the AI note's place, the empty message,
// the four groups (their heads and folds) and, inside them, the rows.
void CleanupPanel::buildList()
{
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(16, 16, 16, 16);
    m_listColumn->setSpacing(18);
    m_empty = new Label(QStringLiteral("Nothing obvious to remove here. Click \u24D8 next to anything in the list to "
                                       "ask what it is."),
                        TextStyle::callout, Token::text2, m_list);
    m_empty->setWordWrap(true);
    m_empty->hide();
    m_listColumn->addWidget(m_empty);

    Group* safe = makeGroupHead(SafeGroup, QStringLiteral("Safe to remove"),
                                QStringLiteral("Your computer rebuilds these by itself."), Token::green);
    safe->column->addSpacing(6);
    makeRows(safe, 3);
    Group* caution = makeGroupHead(CautionGroup, QStringLiteral("Your call"),
                                   QStringLiteral("Probably fine, but read the note first."), Token::orange);
    caution->column->addSpacing(6);
    caution->open = &m_showMaybe;
    caution->fold = disclosure(QString(), QString(), m_showMaybe, caution->box);
    caution->column->addWidget(caution->fold, 0, Qt::AlignLeft);
    makeRows(caution, 4);
    makeRows(makeFolded(KeepersGroup, QStringLiteral("hand.raised"), &m_showKeepers), 1);
    makeRows(makeFolded(KeptGroup, QStringLiteral("hand.raised.fill"), &m_showKept), 1);
    for (const auto& g : m_groups) {
        g->box->hide();
        if (g->fold) {
            connect(g->fold, &QPushButton::toggled, this, [this, flag = g->open](bool on) {
                *flag = on;
                scheduleRefresh(ListPart);
            });
        }
    }
    m_listColumn->addStretch(1);
    m_scroll->setWidget(m_list);
}

// A group: its header and its rows, the rows tight under the header.
CleanupPanel::Group* CleanupPanel::makeGroupHead(GroupKind kind, const QString& title, const QString& subtitle,
                                                 Token hue)
{
    Group* g = addGroup(kind);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new GroupDot(hue, g->box));
    head->addWidget(new Label(title, TextStyle::headline, Token::text, g->box));
    head->addStretch(1);
    g->all = new SelectAllToggle(0, 0, [this, self = g](bool on) {
        QSet<QUuid> chosen = m_app.advisor().selected();
        for (const QUuid& id : std::as_const(self->cleanable)) {
            if (on)
                chosen.insert(id);
            else
                chosen.remove(id);
        }
        m_app.advisor().selected.set(chosen);
    }, g->box);
    head->addWidget(g->all);
    g->column->addLayout(head);
    g->column->addWidget(new Label(subtitle, TextStyle::caption, Token::text2, g->box));
    return g;
}

// A folded group: its disclosure, and its rows while open.
CleanupPanel::Group* CleanupPanel::makeFolded(GroupKind kind, const QString& symbol, bool* flag)
{
    Group* g = addGroup(kind);
    g->symbol = symbol;
    g->open = flag;
    g->fold = disclosure(QString(), symbol, *flag, g->box);
    g->column->addWidget(g->fold, 0, Qt::AlignLeft);
    return g;
}

// A group's box in the list, its column of head and rows, tight.
CleanupPanel::Group* CleanupPanel::addGroup(GroupKind kind)
{
    m_groups[kind] = std::make_unique<Group>();
    Group* g = m_groups[kind].get();
    g->kind = kind;
    g->box = new QWidget(m_list);
    g->column = new QVBoxLayout(g->box);
    g->column->setContentsMargins(0, 0, 0, 0);
    g->column->setSpacing(2);
    m_listColumn->addWidget(g->box);
    return g;
}

// What a row shows depends on its item and on what the state says of it;
// a row is made anew only when one of these changed.
static size_t cleanupRowStamp(AppState& app, const Suggestion& s, bool keptRow)
{
    const FileNode* node = s.node;
    size_t h = qHashMulti(0, s.title, s.reason, int(s.verdict), int(s.action), int(s.source),
                          quintptr(node), node ? node->size : 0);
    if (keptRow) {
        const auto rule = node ? CleanupPanelModel::keepingRule(app.advisor().userRules(), node->path(), node->mtime)
                               : std::nullopt;
        return qHashMulti(h, rule ? rule->id : QUuid(), rule ? rule->summary : QString());
    }
    return qHashMulti(h, int(app.effectiveAction(s)), app.advisor().canClean(s));
}

void CleanupPanel::makeRows(Group* g, int firstItem)
{
    LazyRows::Hooks hooks;
    const bool kept = g->kind == KeptGroup;
    hooks.make = [this, g, kept](int i) -> QWidget* {
        if (kept)
            return new KeptRow(m_app, g->items.at(i), g->box);
        return new SuggestionRow(m_app, g->items.at(i), g->box);
    };
    hooks.stamp = [this, g, kept](int i) { return cleanupRowStamp(m_app, g->items.at(i), kept); };
    g->rows = std::make_unique<LazyRows>(g->column, firstItem, std::move(hooks));
}

void CleanupPanel::refreshList()
{
    AdvisorState& a = m_app.advisor();
    QList<Suggestion> safe, caution, keepers;
    for (const Suggestion& s : a.suggestions()) {
        if (s.verdict == Verdict::Safe)
            safe.append(s);
        else if (s.verdict == Verdict::Caution)
            caution.append(s);
        else
            keepers.append(s);
    }
    const QString noteText = a.aiError().value_or(QString());
    if (noteText != m_noteText || (!m_note && !noteText.isEmpty())) {
        delete m_note;
        m_note = nullptr;
        m_noteText = noteText;
        if (!noteText.isEmpty()) {
            m_note = new AINote(noteText, m_list);
            m_listColumn->insertWidget(0, m_note);
        }
    }
    m_empty->setVisible(CleanupPanelModel::showEmptyMessage(a.aiRunning(), safe.size(), caution.size()));

    const bool slide = a.animatedRuleChanges() != m_ruleChangesSeen;
    m_ruleChangesSeen = a.animatedRuleChanges();
    const QSet<QString> before = std::exchange(m_rowKeys, {});
    m_groups[SafeGroup]->items = std::move(safe);
    m_groups[CautionGroup]->items = std::move(caution);
    m_groups[KeepersGroup]->items = std::move(keepers);
    m_groups[KeptGroup]->items = a.kept();
    m_groups[CautionGroup]->fold->setText(CleanupPanelModel::cautionLabel(m_groups[CautionGroup]->items));
    m_groups[KeepersGroup]->fold->setText(CleanupPanelModel::keepersLabel(m_groups[KeepersGroup]->items.size()));
    m_groups[KeptGroup]->fold->setText(CleanupPanelModel::keptLabel(m_groups[KeptGroup]->items.size()));

    static const char* const names[] = {"safe", "caution", "keepers", "kept"};
    int want = LazyRows::wanted(m_scroll, kMinRowHeight);
    QList<QWidget*> arriving;
    for (const auto& g : m_groups) {
        g->box->setVisible(!g->items.isEmpty());
        if (g->fold) {
            const QSignalBlocker quiet(g->fold);
            g->fold->setChecked(*g->open);
            g->fold->setAccessibleName(g->fold->text());
            if (g->boundOpen != int(*g->open)) {
                g->boundOpen = int(*g->open);
                Icons::bind(g->fold, !g->symbol.isEmpty() ? g->symbol
                                     : *g->open           ? QStringLiteral("chevron.down")
                                                          : QStringLiteral("chevron.right"),
                            14, Token::text2);
            }
        }
        if (g->open && !*g->open) {
            g->rows->clear();
            continue;
        }
        QList<QString> keys;
        keys.reserve(g->items.size());
        for (const Suggestion& s : std::as_const(g->items))
            keys.append(s.id.toString(QUuid::WithoutBraces));
        const QList<QWidget*> made = g->rows->rows();
        g->rows->setKeys(std::move(keys), want);
        want = std::max(0, want - g->rows->count());
        for (int i = 0; i < g->items.size(); ++i) {
            const QString key = QLatin1String(names[g->kind]) + g->items.at(i).id.toString();
            m_rowKeys.insert(key);
            if (slide && !before.contains(key) && g->rows->rowAt(i) && !made.contains(g->rows->rowAt(i)))
                arriving.append(g->rows->rowAt(i));
        }
    }
    refreshCounts();
    const int width = m_scroll->viewport()->width() - 32;
    for (QWidget* row : std::as_const(arriving))
        slideRowIn(row, width);
}

// The tick-all controls of the two groups that tick.
void CleanupPanel::refreshCounts()
{
    AdvisorState& a = m_app.advisor();
    const QSet<QUuid>& chosen = a.selected();
    for (GroupKind kind : {SafeGroup, CautionGroup}) {
        Group& g = *m_groups[kind];
        g.cleanable.clear();
        int ticked = 0;
        for (const Suggestion& s : std::as_const(g.items)) {
            if (!a.canClean(s))
                continue;
            g.cleanable.append(s.id);
            ticked += chosen.contains(s.id) ? 1 : 0;
        }
        g.all->setCounts(int(g.cleanable.size()), ticked);
    }
}

// Makes the rows that scrolled into view, group after group.
void CleanupPanel::growRows()
{
    int want = LazyRows::wanted(m_scroll, kMinRowHeight);
    for (const auto& g : m_groups) {
        if (g->open && !*g->open)
            continue;
        g->rows->grow(want);
        want = std::max(0, want - g->rows->count());
    }
}

void CleanupPanel::rebuildFooter()
{
    clearLayout(m_footerLayout);
    m_footerButton = nullptr;
    if (m_app.trash().cleaning()) {
        m_footerLayout->addWidget(new Spinner(12, m_footer), 0, Qt::AlignHCenter);
        auto* status = new Label(m_app.trash().cleanStatus(), TextStyle::caption, Token::text2, m_footer);
        status->setAlignment(Qt::AlignHCenter);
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
    connect(m_footerButton, &QPushButton::clicked, this, [this] { m_app.trash().requestCleanSelected(); });
    m_footerLayout->addWidget(m_footerButton);
}

void CleanupPanel::focusRequested()
{
    const auto id = m_app.listFocus();
    if (!id)
        return;
    for (const Suggestion& s : m_app.advisor().suggestions()) {
        if (s.id == *id && s.verdict == Verdict::Caution && !m_showMaybe) {
            m_showMaybe = true;
            rebuildNow();
        }
    }
    // The row is made, with every row above it, before the list scrolls to it.
    const QString key = id->toString(QUuid::WithoutBraces);
    for (GroupKind kind : {SafeGroup, CautionGroup}) {
        LazyRows& rows = *m_groups[kind]->rows;
        const int at = rows.indexOf(key);
        rows.grow(at < 0 ? rows.count() : at + 1);
        if (at >= 0)
            break;
    }
    QTimer::singleShot(150, this, [this, want = *id] {
        for (SuggestionRow* row : rows()) {
            if (row->suggestion().id == want && row->suggestion().verdict != Verdict::Keep) {
                m_scroll->ensureWidgetVisible(row, 0, m_scroll->viewport()->height() / 2);
                break;
            }
        }
        m_app.listFocus.set(std::nullopt);
    });
}

void CleanupPanel::openAddRule()
{
    auto* sheet = new AddRuleSheet(m_app, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

}  // namespace korvane
