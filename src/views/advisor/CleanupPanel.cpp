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
#include "views/style/Divider.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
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

    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        AdvisorState& a = m_app.advisor();
        if (which == &a.selected) {
            for (SuggestionRow* row : rows())
                row->refreshTick();
            rebuildFooter();
            // The group tick-all counts follow the selection.
            scheduleRebuild();
        } else if (which == &m_app.listFocus) {
            focusRequested();
        } else if (which == &a.suggestions || which == &a.kept || which == &a.aiRunning || which == &a.aiError ||
                   which == &a.aiSummary || which == &a.aiCandidateCount || which == &a.aiRemembered ||
                   which == &a.aiDidRun || which == &m_app.advisor().userRules || which == &m_app.trash().cleaning ||
                   which == &m_app.trash().cleanStatus || which == &m_app.treeVersion) {
            scheduleRebuild();
        }
    });
    m_ruleChangesSeen = m_app.advisor().animatedRuleChanges();
    rebuildNow();
    if (m_app.listFocus())
        focusRequested();
}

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
    return m_list ? m_list->findChildren<SuggestionRow*>() : QList<SuggestionRow*>();
}

QStringList CleanupPanel::shownTexts() const
{
    QStringList out;
    for (QWidget* part : {m_header, m_list, m_footer}) {
        if (!part)
            continue;
        for (QWidget* w : part->findChildren<QWidget*>()) {
            if (w->isHidden())
                continue;
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty())
                out << l->text();
            else if (auto* b = qobject_cast<QPushButton*>(w); b && !b->text().isEmpty())
                out << b->text();
        }
    }
    return out;
}

void CleanupPanel::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            rebuildNow();
    });
}

void CleanupPanel::rebuildNow()
{
    m_rebuildQueued = false;
    rebuildHeader();
    rebuildList();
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

// Every row goes through here: noted by group, and sliding in when it is new there.
struct CleanupPanel::RowPlacer {
    QSet<QString>& keys;         // the panel's, refilled by this build
    const QSet<QString> before;  // the keys of the list shown until now
    const bool slide;
    QList<QWidget*> arriving;

    void place(QVBoxLayout* bv, QWidget* row, const char* group, const QUuid& id)
    {
        const QString key = QLatin1String(group) + id.toString();
        keys.insert(key);
        if (slide && !before.contains(key))
            arriving.append(row);
        bv->addWidget(row);
    }
};

void CleanupPanel::rebuildList()
{
    const int scrollY = m_scroll->verticalScrollBar()->value();
    const bool slide = m_app.advisor().animatedRuleChanges() != m_ruleChangesSeen;
    m_ruleChangesSeen = m_app.advisor().animatedRuleChanges();
    QSet<QString> before = std::exchange(m_rowKeys, {});
    RowPlacer placer{m_rowKeys, std::move(before), slide, {}};
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(18);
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
    if (a.aiError())
        col->addWidget(new AINote(*a.aiError(), list));
    if (CleanupPanelModel::showEmptyMessage(a.aiRunning(), safe.size(), caution.size())) {
        auto* l = new Label(QStringLiteral("Nothing obvious to remove here. Click \u24D8 next to anything in the list to "
                                           "ask what it is."),
                            TextStyle::callout, Token::text2, list);
        l->setWordWrap(true);
        col->addWidget(l);
    }

    if (!safe.isEmpty())
        addSafeGroup(col, list, safe, placer);
    if (!caution.isEmpty())
        addCautionGroup(col, list, caution, placer);
    if (!keepers.isEmpty()) {
        addFolded(col, list, CleanupPanelModel::keepersLabel(keepers.size()), QStringLiteral("hand.raised"),
                  &m_showKeepers, [&](QVBoxLayout* bv, QWidget* box) {
                      for (const Suggestion& s : std::as_const(keepers))
                          placer.place(bv, new SuggestionRow(m_app, s, box), "keepers", s.id);
                  });
    }
    if (!a.kept().isEmpty()) {
        addFolded(col, list, CleanupPanelModel::keptLabel(a.kept().size()), QStringLiteral("hand.raised.fill"),
                  &m_showKept, [&](QVBoxLayout* bv, QWidget* box) {
                      for (const Suggestion& s : a.kept())
                          placer.place(bv, new KeptRow(m_app, s, box), "kept", s.id);
                  });
    }
    col->addStretch(1);
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(list);
    m_list = list;
    if (old)
        old->deleteLater();
    m_scroll->verticalScrollBar()->setValue(scrollY);
    const int width = m_scroll->viewport()->width() - 32;
    for (QWidget* row : std::as_const(placer.arriving))
        slideRowIn(row, width);
}

// A group: its header and its rows, the rows tight under the header.
std::pair<QWidget*, QVBoxLayout*> CleanupPanel::addGroupHead(QWidget* list, const QString& title,
                                                             const QString& subtitle, Token hue,
                                                             const QList<Suggestion>& items)
{
    AdvisorState& a = m_app.advisor();
    auto* box = new QWidget(list);
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new GroupDot(hue, box));
    auto* t = new Label(title, TextStyle::headline, Token::text, box);
    head->addWidget(t);
    head->addStretch(1);
    QList<QUuid> ids;
    for (const Suggestion& s : items) {
        if (a.canClean(s))
            ids.append(s.id);
    }
    int ticked = 0;
    for (const QUuid& id : std::as_const(ids))
        ticked += a.selected().contains(id) ? 1 : 0;
    auto* all = new SelectAllToggle(int(ids.size()), ticked, [this, ids](bool on) {
        QSet<QUuid> chosen = m_app.advisor().selected();
        for (const QUuid& id : ids) {
            if (on)
                chosen.insert(id);
            else
                chosen.remove(id);
        }
        m_app.advisor().selected.set(chosen);
    }, box);
    head->addWidget(all);
    bv->addLayout(head);
    bv->addWidget(new Label(subtitle, TextStyle::caption, Token::text2, box));
    return std::make_pair(box, bv);
}

void CleanupPanel::addSafeGroup(QVBoxLayout* col, QWidget* list, const QList<Suggestion>& safe, RowPlacer& placer)
{
    auto [box, bv] = addGroupHead(list, QStringLiteral("Safe to remove"),
                                  QStringLiteral("Your computer rebuilds these by itself."), Token::green, safe);
    bv->addSpacing(6);
    for (const Suggestion& s : std::as_const(safe))
        placer.place(bv, new SuggestionRow(m_app, s, box), "safe", s.id);
    col->addWidget(box);
}

void CleanupPanel::addCautionGroup(QVBoxLayout* col, QWidget* list, const QList<Suggestion>& caution,
                                   RowPlacer& placer)
{
    auto [box, bv] = addGroupHead(list, QStringLiteral("Your call"),
                                  QStringLiteral("Probably fine, but read the note first."), Token::orange, caution);
    auto* fold = disclosure(CleanupPanelModel::cautionLabel(caution), QString(), m_showMaybe, box);
    connect(fold, &QPushButton::toggled, this, [this](bool on) {
        m_showMaybe = on;
        scheduleRebuild();
    });
    bv->addSpacing(6);
    bv->addWidget(fold, 0, Qt::AlignLeft);
    if (m_showMaybe) {
        for (const Suggestion& s : std::as_const(caution))
            placer.place(bv, new SuggestionRow(m_app, s, box), "caution", s.id);
    }
    col->addWidget(box);
}

// A folded group: its disclosure, and its rows while open.
void CleanupPanel::addFolded(QVBoxLayout* col, QWidget* list, const QString& label, const QString& symbol, bool* flag,
                             const std::function<void(QVBoxLayout*, QWidget*)>& fill)
{
    auto* box = new QWidget(list);
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(2);
    auto* fold = disclosure(label, symbol, *flag, box);
    connect(fold, &QPushButton::toggled, this, [this, flag](bool on) {
        *flag = on;
        scheduleRebuild();
    });
    bv->addWidget(fold, 0, Qt::AlignLeft);
    if (*flag)
        fill(bv, box);
    col->addWidget(box);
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
