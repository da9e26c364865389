/*
 * Lays out the add-on chat and redraws it from the model. Typing and button clicks go into the
 * model; its changed signal makes the sheet drop the conversation rows and build them anew, while
 * draftChanged only refreshes the input and the buttons. Message rows are built from the model's
 * list, and an answer that carries a version gets a card with its own code view and, on the newest
 * one, a way to install. The sheet itself remembers only what it needs to decide when to scroll to
 * the end.
 */
#include "views/addons/MakeAddonSheet.h"

#include "model/addons/AddonHost.h"
#include "views/addons/AddonTexts.h"
#include "views/addons/EditInClaudeCodeSheet.h"
#include "views/addons/MakeAddonModel.h"
#include "views/addons/RiskBadge.h"
#include "views/shell/MultilineInput.h"
#include "views/shell/SmallViews.h"
#include "views/style/Card.h"
#include "views/style/Divider.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kConversationHeight = 330;  // the sheet stays 640 high

Label* chatText(const QString& text, TextStyle style, Token token, QWidget* parent)
{
    auto* l = new Label(text, style, token, parent);
    // Wishes and AI answers may contain angle brackets or tags; plain format shows them as
    // characters instead of rendering them.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}

// An icon and a wrapping text in the same colour. The icon is aligned to the top, so it stays
// beside the first line when the text takes several.
QWidget* chatIconLine(const QString& symbol, const QString& text, Token token, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Space::s4);
    auto* icon = new QLabel(w);
    Icons::bind(icon, symbol, 12, token);
    h->addWidget(icon, 0, Qt::AlignTop);
    h->addWidget(chatText(text, TextStyle::caption, token, w), 1);
    return w;
}

}  // namespace

// The order matters: the model comes first because the title, placeholder and edit button ask it,
// and the first rebuild comes last because it touches the rows, the input and both buttons.
MakeAddonSheet::MakeAddonSheet(AddonHost& host, std::optional<Addon> current, std::function<void(const QString&)> done,
                               QWidget* parent)
    : Sheet(parent, 680)
{
    // Both arguments are moved away here, so anything below has to ask the model. As a child of
    // the sheet, the model is deleted with it.
    m_model = new MakeAddonModel(host, std::move(current), std::move(done), this);
    setWindowTitle(m_model->title());
    QVBoxLayout* column = body();
    column->setSpacing(Space::s10);

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(Space::s2);
    m_title = new Label(m_model->title(), TextStyle::title, Token::text, this);
    m_title->setTextStyle(TextStyle::title, QFont::Bold);
    m_title->setTextFormat(Qt::PlainText);
    titles->addWidget(m_title);
    auto* subtitle = new Label(MakeAddonModel::subtitle(), TextStyle::body, Token::text2, this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_edit = new QPushButton(QStringLiteral("Edit in Claude Code\u2026"), this);
    Style::setRole(m_edit, Style::Role::Secondary);
    // Qt makes push buttons in a dialog auto-default, so Enter could press this one; the idea and
    // card buttons switch it off too.
    m_edit->setAutoDefault(false);
    m_edit->setToolTip(QStringLiteral("Keep working on it in your own Claude Code or editor; Korvane reloads it on "
                                      "every save."));
    connect(m_edit, &QPushButton::clicked, this, &MakeAddonSheet::editInFolder);
    header->addWidget(m_edit, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(hairline(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(kConversationHeight);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_conversation = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(m_conversation);
    m_rows->setContentsMargins(0, Space::s4, Space::s8, Space::s4);
    m_rows->setSpacing(Space::s12);
    m_scroll->setWidget(m_conversation);
    // Wrapped rows get their height only when laid out, so the range can grow after a rebuild has
    // returned. Following it is limited to m_followEnd: otherwise opening a card's code, which
    // also grows the range, would pull the reader to the bottom.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (m_followEnd)
            m_scroll->verticalScrollBar()->setValue(max);
    });
    column->addWidget(m_scroll, 1);
    column->addWidget(hairline(this));

    m_input = new MultilineInput(m_model->placeholder(), 70, this);
    m_input->setOnSubmit([this] { m_model->send(); });
    connect(m_input, &MultilineInput::textChanged, this, [this](const QString& text) { m_model->setDraft(text); });
    column->addWidget(m_input);
    auto* hint = new Label(QStringLiteral("Ctrl+\u21a9 to send"), TextStyle::caption, Token::text3, this);
    column->addWidget(hint, 0, Qt::AlignRight);

    addCancel(QStringLiteral("Close"));
    m_send = setPrimary(QStringLiteral("Send"));
    // Cuts the button's existing connections to this sheet, so a click only sends. It has to
    // precede the connect below: that one also has the sheet as its receiver and would be cut with
    // the others.
    disconnect(m_send, nullptr, this, nullptr);
    connect(m_send, &QPushButton::clicked, this, [this] { m_model->send(); });

    connect(m_model, &MakeAddonModel::changed, this, &MakeAddonSheet::rebuild);
    // The input is written only when it differs from the draft. While someone types the two are
    // equal, and setting the text again could move the cursor and fire textChanged once more.
    connect(m_model, &MakeAddonModel::draftChanged, this, [this] {
        if (m_input->text() != m_model->draft())
            m_input->setText(m_model->draft());
        syncControls();
    });
    // No signal has come yet, so the opening content is built by hand.
    rebuild();
}

// Kept apart from rebuild() so that a keystroke updates the buttons and placeholder without
// recreating the conversation.
void MakeAddonSheet::syncControls()
{
    m_send->setEnabled(m_model->canSend());
    m_edit->setVisible(m_model->canEditInFolder());
    m_input->editor()->setPlaceholderText(m_model->placeholder());
}

// Rows are never updated in place, so whatever a row holds itself, such as an opened code view or
// a text selection, starts over with each rebuild.
void MakeAddonSheet::rebuild()
{
    syncControls();
    // takeAt() hands over the layout item but not its widget, so both need removing; the closing
    // stretch has no widget. An Install click can lead here while its button is still emitting,
    // hence deleteLater() rather than delete. Hiding at once keeps the old row from showing until
    // then.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<MakeAddonModel::Message>& messages = m_model->messages();
    if (messages.isEmpty()) {
        m_rows->addWidget(new Label(QStringLiteral("Ideas to start with:"), TextStyle::body, Token::text2, m_conversation));
        for (const QString& idea : MakeAddonModel::ideas()) {
            // The quotation marks belong to the button only; the click handler captures the bare
            // idea.
            auto* b = new QPushButton(QStringLiteral("“") + idea + QStringLiteral("”"), m_conversation);
            Style::setRole(b, Style::Role::Link);
            b->setAutoDefault(false);
            b->setCursor(Qt::PointingHandCursor);
            // Replaces the draft; the person sends it.
            connect(b, &QPushButton::clicked, this, [this, idea] { m_model->setDraft(idea); });
            m_rows->addWidget(b, 0, Qt::AlignLeft);
        }
    }
    for (int i = 0; i < messages.size(); ++i)
        m_rows->addWidget(messageView(i, m_conversation));
    if (m_model->working()) {
        auto* row = new QWidget(m_conversation);
        row->setObjectName(QStringLiteral("working"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Space::s8);
        h->addWidget(new Spinner(12, row));
        h->addWidget(new Label(QStringLiteral("Working on it…"), TextStyle::body, Token::text2, row));
        h->addStretch(1);
        m_rows->addWidget(row);
    }
    // Takes up the spare height, so a short conversation sits at the top instead of spreading out.
    m_rows->addStretch(1);

    // New messages and a request starting bring the bottom into view.
    const bool newMessages = messages.size() != m_shownCount;
    const bool startedWorking = m_model->working() && !m_wasWorking;
    // Updated only after both comparisons. The count starts at -1, so the first rebuild counts as
    // new even with 0 messages; a later one with 3 shown and 3 now scrolls only if a request has
    // just begun.
    m_shownCount = int(messages.size());
    m_wasWorking = m_model->working();
    if (newMessages || startedWorking) {
        // The range grows as the new rows are laid out; follow it a moment.
        m_followEnd = true;
        // Runs once control is back in the event loop, and covers the case where the range stays
        // the same and rangeChanged is not emitted. With the sheet as context, neither timer fires
        // after it is gone.
        QTimer::singleShot(0, this, [this] { m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum()); });
        QTimer::singleShot(250, this, [this] { m_followEnd = false; });
    }
}

// A wish becomes a tinted bubble on the right, an answer plain text on the left with its version
// card below.
QWidget* MakeAddonSheet::messageView(int index, QWidget* parent)
{
    // This refers into the model's list, which may change later, so no handler made from it may
    // keep the reference.
    const MakeAddonModel::Message& m = m_model->messages().at(index);
    auto* holder = new QWidget(parent);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    if (m.fromYou) {
        // 80 pixels are the least left margin; the stretch adds the rest, which pushes a short
        // wish to the right edge.
        h->addSpacing(80);
        h->addStretch(1);
        auto* bubble = new Card(holder);
        bubble->setTinted(Token::accent);
        bubble->setContentsMargins(Space::s12, Space::s8, Space::s12, Space::s8);
        auto* v = new QVBoxLayout(bubble);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(chatText(m.text, TextStyle::body, Token::text, bubble));
        h->addWidget(bubble);
        return holder;
    }
    auto* v = new QVBoxLayout();
    v->setSpacing(Space::s8);
    v->addWidget(chatText(m.text, TextStyle::body, Token::text, holder));
    if (m.version)
        v->addWidget(versionCard(*m.version, m_model->isLatest(m), holder));
    h->addLayout(v, 1);
    h->addSpacing(60);
    return holder;
}

// `latest` decides only the last part. Older cards keep their review and code to read but offer no
// install.
QWidget* MakeAddonSheet::versionCard(const Addon& version, bool latest, QWidget* parent)
{
    auto* card = new Card(parent);
    card->setSubtle();
    card->setContentsMargins(Space::s12, Space::s10, Space::s12, Space::s10);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s6);

    auto* top = new QHBoxLayout();
    auto* name = new Label(version.name + QStringLiteral(" \u00b7 version ") + QString::number(version.version),
                           TextStyle::headline, Token::text, card);
    name->setTextFormat(Qt::PlainText);
    top->addWidget(name, 1);
    top->addWidget(new RiskBadge(version.risk(), true, card));
    v->addLayout(top);

    // Without a review, the summary, the reason and the mismatch warning are left out; the badge
    // above and the line on what it can do remain.
    if (version.review) {
        v->addWidget(chatText(version.review->summary, TextStyle::callout, Token::text2, card));
        v->addWidget(chatText(version.review->riskReason, TextStyle::caption, RiskBadge::hue(version.risk()), card));
        if (!version.review->matchesDescription)
            v->addWidget(chatIconLine(QStringLiteral("exclamationmark.triangle.fill"),
                                      QStringLiteral("The code does more than its description says."), Token::red, card));
    }
    v->addWidget(chatText(AddonTexts::canLine(version), TextStyle::caption, Token::text2, card));

    auto* toggle = new QToolButton(card);
    toggle->setText(QStringLiteral("Code"));
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setIcon(Icons::icon(QStringLiteral("chevron.right"), 10, Token::text2));
    v->addWidget(toggle, 0, Qt::AlignLeft);
    auto* code = new QPlainTextEdit(card);
    code->setPlainText(version.code);
    code->setReadOnly(true);
    code->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size, so the caption's is applied. pixelSize() gives
    // -1 for a font sized in points, so the caption style has to be set in pixels.
    mono.setPixelSize(Theme::font(TextStyle::caption).pixelSize());
    code->setFont(mono);
    code->setFixedHeight(150);
    code->hide();
    v->addWidget(code);
    // The code view is the context object, so the connection ends with it; the toggle belongs to
    // the same card and goes at the same time.
    connect(toggle, &QToolButton::toggled, code, [code, toggle](bool open) {
        code->setVisible(open);
        toggle->setIcon(Icons::icon((open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")), 10, Token::text2));
    });

    if (latest) {
        // This asks about the whole chat, not this version: after one install, the newest card
        // shows the status line in place of the buttons.
        if (m_model->installedID()) {
            v->addWidget(chatIconLine(QStringLiteral("checkmark.circle.fill"),
                                      QStringLiteral("Installed. Changes you ask for update it right away."),
                                      Token::green, card));
        } else {
            auto* buttons = new QHBoxLayout();
            auto* install = new QPushButton(QStringLiteral("Install"), card);
            Style::setRole(install, Style::Role::Secondary);
            install->setAutoDefault(false);
            auto* tryIt = new QPushButton(QStringLiteral("Install & Try It"), card);
            Style::setRole(tryIt, Style::Role::Primary);
            tryIt->setAutoDefault(false);
            // Both handlers copy the version, because the reference passed in is not theirs to
            // keep and the click comes much later.
            connect(install, &QPushButton::clicked, this, [this, version] { m_model->install(version, false); });
            connect(tryIt, &QPushButton::clicked, this, [this, version] { m_model->install(version, true); });
            buttons->addWidget(install);
            buttons->addWidget(tryIt);
            buttons->addStretch(1);
            v->addLayout(buttons);
        }
    }
    return card;
}

// Asking for the folder may install the add-on first, so this is more than opening a window.
// Without a folder nothing opens and the chat stays as it is.
void MakeAddonSheet::editInFolder()
{
    const std::optional<QString> folder = m_model->editInFolder();
    if (!folder)
        return;
    auto* sheet = new EditInClaudeCodeSheet(*folder, this);
    // The sheet is on the heap because open() returns at once. Without this attribute each closed
    // one would linger until the chat itself is deleted.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

}  // namespace korvane
