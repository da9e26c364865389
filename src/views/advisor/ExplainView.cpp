/*
 * Shows the AI's answer about a file or folder and offers the actions that fit it. The question
 * goes out when the view is first shown, and answers come back as changes of the advisor's state.
 * rebuild() discards the content under the fixed header and draws it again from that state,
 * whether loading, failed or loaded. Background probes and button clicks store their results in
 * members and then cause another rebuild, so what they found survives the widgets being replaced.
 */
#include "views/advisor/ExplainView.h"

#include "model/advisor/AdvisorState.h"
#include "model/advisor/AppFinder.h"
#include "model/advisor/Explanation.h"
#include "model/advisor/Prevention.h"
#include "model/cleanup/Cleaner.h"
#include "model/guards/AppSettingFix.h"
#include "model/guards/ClaudeCodeHandoff.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/GuardsState.h"
#include "model/insights/MailAccounts.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"
#include "views/AISettingsLink.h"
#include "views/FeatureViews.h"
#include "views/results/ItemActions.h"
#include "views/results/ResultsActions.h"
#include "views/shell/SmallViews.h"
#include "views/style/Capsule.h"
#include "views/style/Label.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {
// Plain text, so characters in an answer that look like markup appear as written and are not
// interpreted.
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

// `spacing` is the gap between heading and text, and also above anything a caller later adds to
// the section's layout, as the "Open" button under "Free it safely" is.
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

QPushButton* explainSmallButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    Style::setRole(b, Style::Role::Secondary);
    Style::setSize(b, Style::Size::Small);
    return b;
}

// The default way out of the view for the hand-off, the mailbox and the clipboard. The hand-off
// hook returns an error text on failure and nothing on success, which the click handler relies on
// to decide whether to close.
ExplainView::Hooks realExplainHooks()
{
    ExplainView::Hooks h;
    h.handoff = [](const QString& prompt, const QString& path) { return ClaudeCodeHandoff::open(prompt, path); };
    h.showMailbox = [](const MailAccounts::Mailbox& box) { return MailAccounts::show(box); };
    h.copy = [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    };
    return h;
}
}  // namespace

namespace MailEraseText {

// Must match the wording of the menu entry the user is told to choose. Every kind other than Junk
// is treated as Trash.
QString command(MailAccounts::Kind kind)
{
    return kind == MailAccounts::Kind::Junk ? QStringLiteral("Empty Junk") : QStringLiteral("Empty Trash");
}

// `opened` has three states: no value before the button was used, true when the folder was
// selected, and false when Thunderbird opened but the folder could not be selected.
QString text(MailAccounts::Kind kind, std::optional<bool> opened)
{
    const QString folder = kind == MailAccounts::Kind::Junk ? QStringLiteral("Junk") : QStringLiteral("Trash");
    // Tests for the absence of a value, not for false; a failed selection goes on to the last
    // text. The warning that deletion also reaches the server stands only in this first text,
    // before Thunderbird is opened.
    if (!opened) {
        return QStringLiteral("Korvane opens Thunderbird. There, right-click this account's ") + folder
               + QStringLiteral(" folder and choose ") + command(kind)
               + QStringLiteral(". That deletes these emails for good, also on the mail server and your other "
                                "devices, and Thunderbird frees the space here.");
    }
    if (*opened) {
        return QStringLiteral("Thunderbird is open with this folder selected. Right-click it and choose ")
               + command(kind) + QLatin1Char('.');
    }
    return QStringLiteral("Thunderbird is open, but Korvane couldn't select the folder. Right-click this account's ")
           + folder + QStringLiteral(" folder, then choose ") + command(kind) + QLatin1Char('.');
}

}  // namespace MailEraseText

// Builds the header, which stays for the view's whole life, and an empty host whose layout
// rebuild() fills. m_content and the title label must exist before the first rebuild() at the end.
ExplainView::ExplainView(AppState& app, FileNode* node, QWidget* parent)
    : QWidget(parent), m_app(app), m_node(node), m_hooks(realExplainHooks())
{
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    // The popover that shows it gives the 16 px inset.
    outer->setContentsMargins(0, 0, 0, 0);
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
    // Name and size are read once, here; rebuild() changes the title above but not this line.
    auto* sub = new Label(node ? node->name() + QStringLiteral(" \u00B7 ") + Fmt::bytes(node->size) : QString(),
                          TextStyle::caption, Token::text2, this);
    sub->setTextFormat(Qt::PlainText);
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(sub);
    header->addLayout(names, 1);
    outer->addLayout(header);
    auto* host = new QWidget(this);
    // A layout of its own, so emptying it on a rebuild cannot touch the header.
    m_content = new QVBoxLayout(host);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(12);
    outer->addWidget(host);

    // Every state value reports through this one signal, so the sender is told apart by address.
    // Growth figures matter only to a loaded answer, because they help decide whether a fix is
    // offered; the loading and failed contents don't use them.
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.advisor().explanations) {
            // Another item's answer leaves this view as it is.
            const auto now = m_node ? m_app.advisor().explanation(m_node) : std::nullopt;
            // Compares with the state last drawn, since the signal fires for the explanations as a
            // whole and not for this node alone.
            if (now != m_shown)
                rebuild();
        } else if (which == &m_app.guards().growth && m_shown && m_shown->kind == ExplainState::Kind::Loaded) {
            rebuildSoon();
        }
    });
    // Whether the Claude Code hand-off is offered follows the AI connection.
    if (const auto& watch = m_app.services().watchAIConnection)
        watch(this, [this] { rebuildSoon(); });
    // Draws an answer the advisor already holds at once; otherwise the loading line stands until
    // one arrives.
    rebuild();
}

// The click handlers read m_hooks when they run, so a replacement also applies to buttons already
// on screen, without a rebuild.
void ExplainView::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
}

// Returns the first button with exactly this text that is not hidden, or null. The pointer should
// not be kept across a rebuild(), which replaces the buttons.
QPushButton* ExplainView::button(const QString& text) const
{
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->text() == text && !b->isHidden() && b->parent())
            return b;
    }
    return nullptr;
}

// Asks only the first time: m_asked keeps a hide and a second show from repeating the question and
// the probes. The false passed here is what "Try again" changes to true.
void ExplainView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_asked && m_node) {
        m_asked = true;
        m_app.advisor().explain(m_node, false);
        startProbes();
    }
}

// Runs the one check that suits the node, folder or file, on a worker thread, and redraws when it
// lands. Until then preventionSection() works with the members' initial values. Needs a non-null
// m_node, which showEvent() has tested.
void ExplainView::startProbes()
{
    if (m_node->isSynthetic())
        return;
    // Copied out on the main thread so that the workers hold only a string and never touch the
    // node, which belongs to the scan.
    const QString path = m_node->path();
    // Answers land in this view only: a closed popover drops them.
    if (m_node->isDirectory()) {
        whenFinished(this, QtConcurrent::run([path] { return FolderGuards::allowed(path); }), [this](bool ok) {
            m_folderOK = ok;
            rebuild();
            Q_EMIT probed();
        });
    } else {
        whenFinished(this, QtConcurrent::run([path] { return Prevention::looksLikeText(path); }), [this](bool text) {
            m_textLike = text;
            rebuild();
            Q_EMIT probed();
        });
    }
}

// Called from every rebuild of a real node, and its own result causes a rebuild, so it must
// recognise an explanation it has already handled. The first rebuild starts the probe; the rebuild
// after the result arrives with the same pointer and returns here, which ends the cycle.
void ExplainView::askSetting(const std::shared_ptr<const Explanation>& e)
{
    if (!e || e == m_settingFor)
        return;
    // Recorded and cleared before the test below, so an answer that proposes no setting change is
    // remembered too and does not inherit the previous answer's setting.
    m_settingFor = e;
    m_setting.reset();
    if (!e->preventFix || *e->preventFix != QLatin1String("change_setting"))
        return;
    // Reading another application's setting runs the settings tool.
    whenFinished(this, QtConcurrent::run([e] { return Prevention::settingProposal(*e, AppSettingFix::proposal); }),
                 [this, e](const std::optional<SettingChange>& change) {
                     // A newer explanation may have arrived while the worker ran; a result for the
                     // older one is dropped. The shared pointer captured by the worker keeps its
                     // explanation alive until then.
                     if (e != m_settingFor)
                         return;
                     m_setting = change;
                     rebuild();
                     Q_EMIT probed();
                 });
}

// Several requests before control returns to the event loop become one rebuild. If a direct
// rebuild() comes first it clears the flag, and the timer then finds nothing to do.
void ExplainView::rebuildSoon()
{
    // From a button's own click: the old content goes once the click returns.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            rebuild();
    });
}

// Replaces everything below the header. Each call starts from the advisor's current state, so it
// can run at any time and as often as needed, but it must not be called straight from a click on a
// button it would remove; those use rebuildSoon().
void ExplainView::rebuild()
{
    m_rebuildQueued = false;
    // takeAt() hands over the layout item, and deleting that does not delete its widget, so the
    // two are freed separately. Only widgets may be added to m_content directly: the children of a
    // nested layout would not be found by this loop and would stay on the host.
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
    // Stored before the early returns below, so the change handler compares with what is really on
    // screen in the loading and failed cases as well.
    m_shown = state;
    auto* title = findChild<Label*>(QStringLiteral("explainTitle"));
    // The title falls back step by step: the answer's title once loaded, else the node's display
    // title, else its plain name.
    QString shown = m_node ? (m_node->displayTitle().isEmpty() ? m_node->name() : m_node->displayTitle()) : QString();
    if (state && state->kind == ExplainState::Kind::Loaded && state->explanation)
        shown = state->explanation->title;
    if (title)
        title->setText(shown);

    // No state counts as loading. That covers the time between construction and the first show,
    // when nothing has been asked yet, and also a null node.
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
        auto* why = new ClampedLabel(state->failure, 4, TextStyle::caption, Token::text2, box);
        why->setObjectName(QStringLiteral("explainFailure"));
        why->setTextInteractionFlags(Qt::TextSelectableByMouse);
        col->addWidget(why);
        auto* buttons = new QHBoxLayout;
        auto* again = new QPushButton(QStringLiteral("Try again"), box);
        Style::setRole(again, Style::Role::Secondary);
        Style::setSize(again, Style::Size::Small);
        // m_node is non-null here: a state was found, and one is looked up only for a node.
        connect(again, &QPushButton::clicked, this, [this] { m_app.advisor().explain(m_node, true); });
        buttons->addWidget(again);
        buttons->addWidget(aiSettingsLink(box));
        buttons->addStretch(1);
        col->addLayout(buttons);
        m_content->addWidget(box);
        return;
    }

    // From here on the answer is treated as loaded and m_node is non-null. `e` refers into the
    // explanation held by the local `state`, so it is valid for this call only; click handlers
    // that need it later capture a copy.
    const Explanation& e = *state->explanation;
    struct Badge {
        const char* text;
        const char* symbol;
        Token hue;
    };
    // Any verdict other than Safe or Caution ends up as "Keep this", the most cautious badge.
    const Badge badge = e.verdict == Verdict::Safe      ? Badge{"Safe to delete", "checkmark.circle.fill", Token::green}
                        : e.verdict == Verdict::Caution ? Badge{"Your call", "exclamationmark.circle.fill", Token::orange}
                                                        : Badge{"Keep this", "hand.raised.circle.fill", Token::red};
    auto* capsule = new Capsule(QString::fromUtf8(badge.text), badge.hue, host);
    capsule->setSymbol(QString::fromUtf8(badge.symbol));
    capsule->setFocusPolicy(Qt::NoFocus);
    m_content->addWidget(capsule, 0, Qt::AlignLeft);
    m_content->addWidget(explainText(e.whatItIs, TextStyle::body, Token::text, host));
    // A missing text and an empty one are treated alike, so no heading stands without words below
    // it.
    if (e.whyHere && !e.whyHere->isEmpty())
        m_content->addWidget(explainSection(QStringLiteral("Why it's here"), Token::text2, *e.whyHere, 2, host));
    m_content->addWidget(explainSection(QStringLiteral("If you delete it"), Token::text2, e.ifDeleted, 2, host));
    if (e.safeWay && !e.safeWay->isEmpty()) {
        QWidget* safe = explainSection(QStringLiteral("Free it safely"), Token::green, *e.safeWay, 4, host);
        if (e.openApp) {
            // The button appears only when the application is found now. The handler keeps a copy
            // of that result, so a click opens what was found without searching again.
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
    // A synthetic node gets the explanation alone: the prevention, mailbox and action parts work
    // with the node's real path.
    const bool synthetic = m_node->isSynthetic();
    if (!synthetic) {
        // Must come before preventionSection(): for a new explanation it clears m_setting, which
        // that section reads, so a setting found for an earlier answer is not offered with this
        // one.
        askSetting(state->explanation);
        if (QWidget* section = preventionSection(e, host))
            m_content->addWidget(section);
        // Both steps can come back empty: the path may be no mailbox, or a mailbox that is not of
        // a kind this view can explain. Either way no box is shown.
        if (const auto box = MailAccounts::mailbox(m_node->path())) {
            if (const auto kind = MailAccounts::kind(*box))
                m_content->addWidget(mailBox(*box, *kind, host));
        }
        // The verdict outranks the suggested action: with Keep, the preferred action is None even
        // if the answer names one. Otherwise the action is passed through the cleaner's validation
        // for this path before it is offered.
        const CleanAction preferred =
            e.verdict == Verdict::Keep ? CleanAction::None : Cleaner::validated(e.action, m_node->path());
        auto* actions = new ItemActions(m_app, ResultsActions::defaults(m_app), m_node, e.title, preferred,
                                        e.verdict == Verdict::Safe ? Token::green : Token::orange,
                                        [this] { Q_EMIT dismissRequested(); }, host);
        actions->setContentsMargins(0, 2, 0, 0);
        m_content->addWidget(actions);
    }
    // Either a command or a creator is enough for this part to appear, and the path is then shown
    // with it.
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
        // The open state lives only in the toggle, so a rebuild folds the details again.
        connect(toggle, &QPushButton::toggled, details, &QWidget::setVisible);
        m_content->addWidget(toggle, 0, Qt::AlignLeft);
        m_content->addWidget(details);
    }
}

// Offers up to three ways to stop the item from returning: Korvane's own fix, Claude Code, or a
// prompt to copy. Returns null when none applies. What is offered depends on the growth figures,
// the probes and the AI connection, which is why a change in any of them leads to a rebuild.
QWidget* ExplainView::preventionSection(const Explanation& e, QWidget* host)
{
    const Prevention::Item item = Prevention::itemOf(m_node);
    // Stands in for the settings lookup and ignores its arguments: it hands back what askSetting()
    // fetched in the background, so the settings tool never runs on the main thread from here. It
    // reads m_setting when called, not when created.
    const auto known = [this](const QString&, const QString&, const QString&) { return m_setting; };
    const bool fits = Prevention::fixFits(item, m_app.guards().growth(), e, {m_textLike, m_folderOK}, known);
    const auto& claudeCodePath = m_app.services().claudeCodePath;
    const std::optional<QString> claudePath = claudeCodePath ? claudeCodePath() : std::nullopt;
    const Prevention::Section section = Prevention::section(item, e, fits, claudePath);
    // "Fix it for me…" leads to the prevent sheet: without it, not offered.
    const bool fixButton = section.fixItForMe && bool(FeatureViews::installed().preventSheet);
    // The advice text alone doesn't justify the section: without at least one button, nothing is
    // shown.
    if (!section.shown || (!fixButton && !section.claudeCode && !section.copyPrompt))
        return nullptr;

    auto* box = new QWidget(host);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(explainCaption(QStringLiteral("Keep it from coming back"), Token::text2, box));
    if (e.prevent && !e.prevent->isEmpty())
        col->addWidget(explainText(*e.prevent, TextStyle::body, Token::text, box));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 2, 0, 0);
    buttons->setSpacing(8);
    if (fixButton) {
        auto* fix = explainSmallButton(QStringLiteral("Fix it for me\u2026"), box);
        fix->setToolTip(QStringLiteral("Korvane can do this one itself. You see the exact change first and can undo it."));
        connect(fix, &QPushButton::clicked, this, [this, e, known] {
            // The proposal first: the sheet reads it when the node opens it.
            m_app.guards().preventProposal.set(
                FixProposal{Prevention::proposedDays(e), Prevention::settingProposal(e, known)});
            m_app.guards().preventNode.set(m_node);
            Q_EMIT dismissRequested();
        });
        buttons->addWidget(fix);
    }
    if (section.claudeCode) {
        auto* claude = explainSmallButton(QStringLiteral("Fix with Claude Code"), box);
        claude->setToolTip(QStringLiteral("Opens Terminal with Claude Code started on this fix. Claude Code asks you "
                                          "before each thing it changes."));
        // Dereferencing claudePath relies on section.claudeCode being set only when a path was
        // given. Whoever changes Prevention::section() has to keep that true.
        connect(claude, &QPushButton::clicked, this, [this, item, e, path = *claudePath] {
            // On failure the view stays open and the message is kept in m_handoffError, so the
            // rebuilt section can show it below the buttons. On success the view asks to be
            // closed.
            if (const auto error = m_hooks.handoff(Prevention::aiPrompt(item, e), path)) {
                m_handoffError = *error;
                rebuildSoon();
                return;
            }
            Q_EMIT dismissRequested();
        });
        buttons->addWidget(claude);
    }
    if (section.copyPrompt) {
        // The label comes from m_copied because the rebuild after a click makes a new button; text
        // set on the old one would be lost.
        auto* copy = explainSmallButton(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy prompt for your AI"),
                                        box);
        copy->setToolTip(QStringLiteral("Copies a ready-made request to paste into Claude Code or another AI that can "
                                        "change settings for you"));
        connect(copy, &QPushButton::clicked, this, [this, item, e] {
            m_hooks.copy(Prevention::aiPrompt(item, e));
            m_copied = true;
            rebuildSoon();
        });
        buttons->addWidget(copy);
    }
    buttons->addStretch(1);
    col->addLayout(buttons);
    if (m_handoffError) {
        auto* error = explainText(*m_handoffError, TextStyle::caption, Token::orange, box);
        error->setObjectName(QStringLiteral("handoffError"));
        col->addWidget(error);
    }
    return box;
}

// Shows how to empty a mail folder from within Thunderbird; the view itself deletes no mail. Text
// and button both follow m_mailOpened.
QWidget* ExplainView::mailBox(const MailAccounts::Mailbox& mailbox, MailAccounts::Kind kind, QWidget* host)
{
    auto* box = new QWidget(host);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(explainCaption(QStringLiteral("Free it in Thunderbird"), Token::green, box));
    auto* text = explainText(MailEraseText::text(kind, m_mailOpened), TextStyle::body, Token::text, box);
    text->setObjectName(QStringLiteral("mailText"));
    col->addWidget(text);
    // Asks whether an attempt was made, not whether it succeeded. If showMailbox gives false,
    // m_mailOpened holds a value, so the button goes and the text explains how to find the folder
    // by hand.
    if (!m_mailOpened) {
        auto* open = explainSmallButton(QStringLiteral("Open in Thunderbird"), box);
        connect(open, &QPushButton::clicked, this, [this, mailbox] {
            // Stored before the rebuild is queued, since the new text is chosen from it.
            m_mailOpened = m_hooks.showMailbox(mailbox);
            rebuildSoon();
        });
        col->addWidget(open, 0, Qt::AlignLeft);
    }
    return box;
}

}  // namespace korvane
