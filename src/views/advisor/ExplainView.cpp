#include "views/advisor/ExplainView.h"

#include "model/advisor/AdvisorState.h"
#include "model/advisor/AppFinder.h"
#include "model/advisor/Explanation.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "views/shell/SmallViews.h"
#include "views/style/Capsule.h"
#include "views/style/Label.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {
Label* explainText(const QString& text, TextStyle style, Token token, QWidget* parent)
{
    auto* l = new Label(text, style, token, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

Label* explainCaption(const QString& text, Token token, QWidget* parent)
{
    auto* l = new Label(text, TextStyle::caption, token, parent);
    l->setTextStyle(TextStyle::caption, QFont::DemiBold);
    return l;
}

QWidget* explainSection(const QString& heading, Token headingToken, const QString& text, int spacing, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    col->addWidget(explainCaption(heading, headingToken, w));
    col->addWidget(explainText(text, TextStyle::body, Token::text, w));
    return w;
}
}  // namespace

ExplainView::ExplainView(AppState& app, FileNode* node, QWidget* parent) : QWidget(parent), m_app(app), m_node(node)
{
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new FileIcon(node, this);
    icon->setFixedSize(32, 32);
    header->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* title = new Label(QString(), TextStyle::headline, Token::text, this);
    title->setObjectName(QStringLiteral("explainTitle"));
    title->setWordWrap(true);
    title->setTextFormat(Qt::PlainText);
    names->addWidget(title);
    auto* sub = new Label(node ? node->name() + QStringLiteral(" \u00B7 ") + Fmt::bytes(node->size) : QString(),
                          TextStyle::caption, Token::text2, this);
    sub->setTextFormat(Qt::PlainText);
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(sub);
    header->addLayout(names, 1);
    outer->addLayout(header);
    auto* host = new QWidget(this);
    m_content = new QVBoxLayout(host);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(12);
    outer->addWidget(host);

    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.advisor().explanations)
            rebuild();
    });
    rebuild();
}

void ExplainView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_asked && m_node) {
        m_asked = true;
        m_app.advisor().explain(m_node, false);
    }
}

void ExplainView::rebuild()
{
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);  // gone from the view at once, freed once the event returns
            w->deleteLater();
        }
        delete item;
    }
    QWidget* host = m_content->parentWidget();
    const auto state = m_node ? m_app.advisor().explanation(m_node) : std::nullopt;
    auto* title = findChild<Label*>(QStringLiteral("explainTitle"));
    QString shown = m_node ? (m_node->displayTitle().isEmpty() ? m_node->name() : m_node->displayTitle()) : QString();
    if (state && state->kind == ExplainState::Kind::Loaded && state->explanation)
        shown = state->explanation->title;
    if (title)
        title->setText(shown);

    if (!state || state->kind == ExplainState::Kind::Loading) {
        auto* row = new QWidget(host);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 18, 0, 18);
        h->setSpacing(8);
        h->addStretch(1);
        h->addWidget(new Spinner(12, row));
        h->addWidget(new Label(QStringLiteral("Asking AI what this is\u2026"), TextStyle::body, Token::text2, row));
        h->addStretch(1);
        m_content->addWidget(row);
        return;
    }
    if (state->kind == ExplainState::Kind::Failed) {
        auto* box = new QWidget(host);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        auto* head = new Label(QStringLiteral("Couldn't get an answer."), TextStyle::callout, Token::text, box);
        head->setTextStyle(TextStyle::callout, QFont::Medium);
        col->addWidget(head);
        auto* why = explainText(state->failure, TextStyle::caption, Token::text2, box);
        why->setMaximumHeight(QFontMetrics(why->font()).lineSpacing() * 4 + 2);
        col->addWidget(why);
        auto* buttons = new QHBoxLayout;
        auto* again = new QPushButton(QStringLiteral("Try again"), box);
        Style::setRole(again, Style::Role::Secondary);
        Style::setSize(again, Style::Size::Small);
        connect(again, &QPushButton::clicked, this, [this] { m_app.advisor().explain(m_node, true); });
        buttons->addWidget(again);
        auto* settings = new QPushButton(QStringLiteral("AI settings\u2026"), box);
        Style::setRole(settings, Style::Role::Link);
        Style::setSize(settings, Style::Size::Small);
        connect(settings, &QPushButton::clicked, this, [] {
            InAppNotifications::instance().post(InAppEvent::OpenSettings, {{QStringLiteral("tab"), QStringLiteral("ai")}});
        });
        buttons->addWidget(settings);
        buttons->addStretch(1);
        col->addLayout(buttons);
        m_content->addWidget(box);
        return;
    }

    const Explanation& e = *state->explanation;
    struct Badge {
        const char* text;
        const char* symbol;
        Token hue;
    };
    const Badge badge = e.verdict == Verdict::Safe      ? Badge{"Safe to delete", "checkmark.circle.fill", Token::green}
                        : e.verdict == Verdict::Caution ? Badge{"Your call", "exclamationmark.circle.fill", Token::orange}
                                                        : Badge{"Keep this", "hand.raised.circle.fill", Token::red};
    auto* capsule = new Capsule(QString::fromUtf8(badge.text), badge.hue, host);
    capsule->setSymbol(QString::fromUtf8(badge.symbol));
    capsule->setFocusPolicy(Qt::NoFocus);
    m_content->addWidget(capsule, 0, Qt::AlignLeft);
    m_content->addWidget(explainText(e.whatItIs, TextStyle::body, Token::text, host));
    if (e.whyHere && !e.whyHere->isEmpty())
        m_content->addWidget(explainSection(QStringLiteral("Why it's here"), Token::text2, *e.whyHere, 2, host));
    m_content->addWidget(explainSection(QStringLiteral("If you delete it"), Token::text2, e.ifDeleted, 2, host));
    if (e.safeWay && !e.safeWay->isEmpty()) {
        QWidget* safe = explainSection(QStringLiteral("Free it safely"), Token::green, *e.safeWay, 4, host);
        if (e.openApp) {
            if (const auto app = AppFinder::find(*e.openApp)) {
                auto* open = new QPushButton(QStringLiteral("Open ") + *e.openApp, safe);
                Style::setRole(open, Style::Role::Secondary);
                Style::setSize(open, Style::Size::Small);
                connect(open, &QPushButton::clicked, this, [this, found = *app] {
                    AppFinder::open(found);
                    Q_EMIT dismissRequested();
                });
                safe->layout()->addWidget(open);
                safe->layout()->setAlignment(open, Qt::AlignLeft);
            }
        }
        m_content->addWidget(safe);
    }
    if (!e.expertCommand.isEmpty() || !e.createdBy.isEmpty()) {
        auto* toggle = new QPushButton(QStringLiteral("Details for experts"), host);
        Style::setRole(toggle, Style::Role::Borderless);
        Style::setSize(toggle, Style::Size::Small);
        toggle->setCheckable(true);
        toggle->setFont(Theme::font(TextStyle::caption));
        auto* details = new QWidget(host);
        auto* col = new QVBoxLayout(details);
        col->setContentsMargins(0, 4, 0, 0);
        col->setSpacing(6);
        if (!e.createdBy.isEmpty())
            col->addWidget(explainText(QStringLiteral("Made by: ") + e.createdBy, TextStyle::caption, Token::text, details));
        auto* path = explainText(m_node ? Fmt::tilde(m_node->path()) : QString(), TextStyle::caption, Token::text, details);
        path->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        col->addWidget(path);
        if (!e.expertCommand.isEmpty())
            col->addWidget(new CommandBox(e.expertCommand, details));
        details->setVisible(false);
        connect(toggle, &QPushButton::toggled, details, &QWidget::setVisible);
        m_content->addWidget(toggle, 0, Qt::AlignLeft);
        m_content->addWidget(details);
    }
}

}  // namespace korvane
