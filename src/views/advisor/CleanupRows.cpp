#include "views/advisor/CleanupRows.h"

#include "model/advisor/AdvisorState.h"
#include "model/cleanup/Cleaner.h"
#include "model/guards/GuardsState.h"
#include "model/cleanup/PendingClean.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/AISettingsLink.h"
#include "views/advisor/CleanupPanelModel.h"
#include "views/FeatureViews.h"
#include "views/advisor/ExplainView.h"
#include "views/shell/SmallViews.h"
#include "views/style/Card.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Popover.h"
#include "views/style/Style.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
QPushButton* rowLink(const QString& text, QWidget* parent, Token hue = Token::accent)
{
    auto* b = new QPushButton(text, parent);
    Style::setRole(b, Style::Role::Link, hue);
    Style::setSize(b, Style::Size::Small);
    b->setFont(Theme::font(TextStyle::caption));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The growth row's and the AI note's frame: a card tinted in `hue` filling
// `self`, the hue's symbol at its left and, beside it, the column returned.
QVBoxLayout* tintedRowCard(QFrame* self, Token hue, const QString& symbolName, int vertical, QWidget** cardOut)
{
    auto* card = new Card(self);
    card->setTinted(hue);
    card->setContentsMargins(10, vertical, 10, vertical);
    auto* outer = new QVBoxLayout(self);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* symbol = new QLabel(card);
    Icons::bind(symbol, symbolName, 16, hue);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    row->addLayout(col, 1);
    *cardOut = card;
    return col;
}

Label* wrapped(const QString& text, TextStyle style, Token token, QWidget* parent, int maxLines)
{
    auto* l = new Label(text, style, token, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    if (maxLines > 0) {
        const QFontMetrics fm(l->font());
        l->setMaximumHeight(fm.lineSpacing() * maxLines + 2);
    }
    return l;
}
}  // namespace

void openExplanation(AppState& app, FileNode* node, QWidget* anchor)
{
    if (!node || !anchor)
        return;
    auto* popover = new Popover(anchor->window());
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setPopoverWidth(ExplainView::kWidth);
    popover->setMaximumContentHeight(QWIDGETSIZE_MAX);  // as tall as the screen allows, then it scrolls
    auto* view = new ExplainView(app, node, nullptr);
    QObject::connect(view, &ExplainView::dismissRequested, popover, &QWidget::close);
    popover->setContent(view);
    popover->showFor(anchor, Qt::LeftEdge);
}

// ---- SuggestionRow ----

SuggestionRow::SuggestionRow(AppState& app, const Suggestion& s, QWidget* parent) : QFrame(parent), m_app(app), m_s(s)
{
    m_tint = new HoverTint(app, s.node, 0.1, 8, this);
    m_tint->lower();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);

    const CleanAction effective = app.effectiveAction(s);
    const bool cleanable = app.advisor().canClean(s);
    if (cleanable) {
        m_tick = new QCheckBox(this);
        m_tick->setAccessibleName(s.title);
        m_tick->setContentsMargins(0, 1, 0, 0);
        connect(m_tick, &QCheckBox::toggled, this, [this](bool on) {
            QSet<QUuid> chosen = m_app.advisor().selected();
            if (on)
                chosen.insert(m_s.id);
            else
                chosen.remove(m_s.id);
            m_app.advisor().selected.set(chosen);
        });
        row->addWidget(m_tick, 0, Qt::AlignTop);
        refreshTick();
    } else {
        auto* symbol = new QLabel(this);
        symbol->setFixedWidth(14);
        symbol->setContentsMargins(0, 2, 0, 0);
        Icons::bind(symbol, s.verdict == Verdict::Keep ? QStringLiteral("hand.raised.fill") : QStringLiteral("lock.fill"),
                    14, Token::text2);
        row->addWidget(symbol, 0, Qt::AlignTop);
    }
    auto* icon = new FileIcon(s.node, this);
    icon->setFixedSize(20, 20);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* title = new Label(s.title, TextStyle::callout, Token::text, this);
    title->setTextStyle(TextStyle::callout, QFont::Medium);
    title->setTextFormat(Qt::PlainText);
    title->setMinimumWidth(40);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(title, 1);
    auto* size = new Label(Fmt::bytes(s.node ? s.node->size : 0), TextStyle::callout, Token::text2, this);
    size->setFont(Theme::digits(TextStyle::callout));
    titleRow->addWidget(size, 0, Qt::AlignRight);
    col->addLayout(titleRow);
    col->addWidget(wrapped(s.reason, TextStyle::caption, Token::text2, this, 4));

    const bool synthetic = s.node && s.node->isSynthetic();
    const QString path = s.node ? s.node->path() : QString();
    std::optional<QString> blocked;
    if (!synthetic && s.verdict != Verdict::Keep && effective == CleanAction::None)
        blocked = Cleaner::blockedReason(path, true);
    if (const auto note = CleanupPanelModel::lockNote(s.verdict, effective, synthetic, blocked)) {
        m_lockNote = *note;
        col->addWidget(wrapped(*note, TextStyle::caption, Token::orange, this, 3));
        if (!synthetic && !Cleaner::adminBlockedReason(path)) {
            m_admin = rowLink(QStringLiteral("Move to Trash with admin password\u2026"), this);
            connect(m_admin, &QPushButton::clicked, this, [this] {
                m_app.trash().requestClean({TrashState::CleanRequest{m_s.node, CleanAction::AdminTrash, m_s.title}},
                                   PendingClean::Origin::Single);
            });
            col->addWidget(m_admin, 0, Qt::AlignLeft);
        }
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    auto* what = rowLink(QStringLiteral("What is this?"), this);
    connect(what, &QPushButton::clicked, this, [this, what] { openExplanation(m_app, m_s.node, what); });
    actions->addWidget(what);
    auto* show = rowLink(QStringLiteral("Show"), this);
    connect(show, &QPushButton::clicked, this, [this] { m_app.reveal(m_s.node); });
    actions->addWidget(show);
    if (s.verdict != Verdict::Keep) {
        m_keep = rowLink(QStringLiteral("Always keep"), this);
        m_keep->setToolTip(QStringLiteral("Korvane will never suggest or check it again. Undo anytime under "
                                          "\u201CYou chose to keep\u201D or in Settings \u203A Rules."));
        connect(m_keep, &QPushButton::clicked, this, [this] {
            const Suggestion s = m_s;  // the row goes away with the recompute
            m_app.advisor().keep(s);
        });
        actions->addWidget(m_keep);
    }
    actions->addStretch(1);
    col->addLayout(actions);
    row->addLayout(col, 1);
}

void SuggestionRow::refreshTick()
{
    if (!m_tick)
        return;
    const bool on = m_app.advisor().selected().contains(m_s.id);
    if (m_tick->isChecked() != on) {
        const QSignalBlocker block(m_tick);
        m_tick->setChecked(on);
    }
}

void SuggestionRow::enterEvent(QEnterEvent* event)
{
    m_app.hovered.set(m_s.node);
    QFrame::enterEvent(event);
}

void SuggestionRow::leaveEvent(QEvent* event)
{
    if (m_app.hovered() == m_s.node)
        m_app.hovered.set(nullptr);
    QFrame::leaveEvent(event);
}

void SuggestionRow::resizeEvent(QResizeEvent* event)
{
    m_tint->setGeometry(rect());
    QFrame::resizeEvent(event);
}

// ---- KeptRow ----

KeptRow::KeptRow(AppState& app, const Suggestion& s, QWidget* parent) : QFrame(parent), m_app(app), m_s(s)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    auto* icon = new FileIcon(s.node, this);
    icon->setFixedSize(16, 16);
    row->addWidget(icon);
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    auto* title = new Label(s.title, TextStyle::caption, Token::text, this);
    title->setTextStyle(TextStyle::caption, QFont::Medium);
    title->setTextFormat(Qt::PlainText);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(title);
    const auto rule = s.node ? CleanupPanelModel::keepingRule(app.advisor().userRules(), s.node->path(), s.node->mtime)
                             : std::nullopt;
    if (const auto line = CleanupPanelModel::ruleLine(rule)) {
        m_ruleLine = *line;
        auto* ruleLabel = new Label(*line, TextStyle::caption2, Token::text2, this);
        ruleLabel->setTextFormat(Qt::PlainText);
        ruleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        col->addWidget(ruleLabel);
    }
    row->addLayout(col, 1);
    auto* size = new Label(Fmt::bytes(s.node ? s.node->size : 0), TextStyle::caption, Token::text2, this);
    size->setFont(Theme::digits(TextStyle::caption));
    row->addWidget(size);
    m_showAgain = rowLink(QStringLiteral("Show again"), this);
    connect(m_showAgain, &QPushButton::clicked, this, [this] {
        if (!m_s.node)
            return;
        // Looked up again at the click: the rules may have changed.
        const auto rule = CleanupPanelModel::keepingRule(m_app.advisor().userRules(), m_s.node->path(), m_s.node->mtime);
        if (rule)
            m_app.advisor().removeRule(*rule);
    });
    row->addWidget(m_showAgain);
}

// ---- GrowthRow ----

GrowthRow::GrowthRow(AppState& app, const Growth& growth, QWidget* parent)
    : QFrame(parent), m_app(app), m_growth(growth)
{
    QWidget* card = nullptr;
    QVBoxLayout* col = tintedRowCard(this, Token::red, QStringLiteral("chart.line.uptrend.xyaxis"), 8, &card);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    auto* name = new Label(CleanupPanelModel::growthName(growth), TextStyle::callout, Token::text, card);
    name->setTextStyle(TextStyle::callout, QFont::Medium);
    name->setTextFormat(Qt::PlainText);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setToolTip(Fmt::tilde(growth.path));
    first->addWidget(name, 1);
    auto* amount = new Label(CleanupPanelModel::growthAmount(growth), TextStyle::callout, Token::red, card);
    amount->setFont(Theme::digits(TextStyle::callout));
    first->addWidget(amount, 0, Qt::AlignRight);
    col->addLayout(first);
    // One line: a long place is cut in its middle, never broken at a "/".
    auto* detail = new FittedLabel(TextStyle::caption, Token::text2, card);
    detail->setObjectName(QStringLiteral("growthDetail"));
    detail->setTextFormat(Qt::PlainText);
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detail->setToolTip(CleanupPanelModel::growthDetail(growth));
    detail->setFit([growth](const QFontMetrics& metrics, int width) {
        return CleanupPanelModel::growthDetailFitted(growth, metrics, width);
    });
    col->addWidget(detail);

    if (folder()) {
        auto* links = new QWidget(card);
        auto* h = new QHBoxLayout(links);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        m_explain = rowLink(QStringLiteral("What is this?"), links);
        connect(m_explain, &QPushButton::clicked, this, [this, links] {
            if (FileNode* node = folder())
                openExplanation(m_app, node, links);
        });
        h->addWidget(m_explain);
        m_show = rowLink(QStringLiteral("Show"), links);
        connect(m_show, &QPushButton::clicked, this, [this] {
            if (FileNode* node = folder())
                m_app.reveal(node);
        });
        h->addWidget(m_show);
        if (FeatureViews::installed().preventSheet) {
            m_stop = rowLink(QStringLiteral("Stop it growing\u2026"), links);
            connect(m_stop, &QPushButton::clicked, this, [this] {
                FileNode* node = folder();
                if (!node)
                    return;
                m_app.guards().preventNode.set(node);
                // The sheet opens on the main window: a tray around this row steps aside.
                if (QWidget* w = window(); w != this && (w->windowFlags() & Qt::Popup) == Qt::Popup)
                    w->close();
            });
            h->addWidget(m_stop);
        }
        h->addStretch(1);
        col->addWidget(links);
    }
}

FileNode* GrowthRow::folder() const
{
    // Looked up each time: the scan may have changed since the row was made.
    return m_app.node(m_growth.path);
}

// ---- AINote ----

AINote::AINote(const QString& text, QWidget* parent) : QFrame(parent)
{
    QWidget* card = nullptr;
    QVBoxLayout* col = tintedRowCard(this, Token::orange, QStringLiteral("sparkles"), 10, &card);
    auto* head = wrapped(QStringLiteral("The AI check didn't run, so this list uses Korvane's built-in knowledge only."),
                         TextStyle::caption, Token::text, card, 0);
    head->setTextStyle(TextStyle::caption, QFont::Medium);
    col->addWidget(head);
    col->addWidget(wrapped(text, TextStyle::caption2, Token::text2, card, 3));
    auto* setUp = rowLink(QStringLiteral("Set up AI\u2026"), card);
    connect(setUp, &QPushButton::clicked, card, [] {
        openAISettings();
    });
    col->addWidget(setUp, 0, Qt::AlignLeft);
}

}  // namespace korvane
