/*
 * Asks for a decision on one add-on request and passes the answer to the add-on host. The
 * constructor stacks who is asking, the title, the detail in a scrolling box and, for a command, a
 * warning above the two buttons. Both buttons lead to answer(), which names the request by its id
 * and then closes the sheet.
 */
#include "views/addons/AddonApprovalSheet.h"

#include "model/addons/AddonHost.h"
#include "model/state/AppState.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kSymbolPx = 16;

// The detail, verbatim and selectable, on a lightly tinted box.
class ApprovalDetailBox : public QWidget {
public:
    explicit ApprovalDetailBox(const QString& detail, QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(Space::s8, Space::s6, Space::s8, Space::s6);
        auto* text = new Label(detail, TextStyle::caption, Token::text, this);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The system's fixed font has a size of its own; this brings it to the caption size.
        mono.setPixelSize(Theme::font(TextStyle::caption).pixelSize());
        text->setFont(mono);
        // The detail has to appear exactly as it will be acted on, so markup in it is shown as
        // typed and not rendered.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(text);
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::inkTrack());
        p.drawRoundedRect(QRectF(rect()), Radius::row, Radius::row);
    }
};

}  // namespace

// Keeps a copy of the id because the buttons answer long after the constructor has returned, when
// the `approval` reference may no longer be valid.
AddonApprovalSheet::AddonApprovalSheet(AppState& app, const AddonApproval& approval, QWidget* parent)
    : Sheet(parent, 520), m_app(app), m_id(approval.id)
{
    QVBoxLayout* column = body();
    column->setSpacing(Space::s12);
    // A command or a file change, marked by its symbol.
    m_symbol = symbolFor(approval);
    auto* asks = new QHBoxLayout;
    asks->setSpacing(Space::s6);
    auto* mark = new QLabel(this);
    mark->setObjectName(QStringLiteral("approvalSymbol"));
    Icons::bind(mark, m_symbol, kSymbolPx, Token::text);
    mark->setFixedSize(kSymbolPx, kSymbolPx);
    asks->addWidget(mark);
    asks->addWidget(new Label(QStringLiteral("\u201c") + approval.addonName + QStringLiteral("\u201d wants to:"),
                              TextStyle::headline, Token::text, this),
                    1);
    column->addLayout(asks);
    auto* title = new Label(approval.title, TextStyle::title3, Token::text, this);
    title->setTextStyle(TextStyle::title3, QFont::DemiBold);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    column->addWidget(title);

    // A long command or file text scrolls within at most 220 pixels, so it can't push the warning
    // and the buttons off the screen. There is no sideways scrolling because the detail wraps.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMaximumHeight(220);
    scroll->setWidget(new ApprovalDetailBox(approval.detail, scroll));
    column->addWidget(scroll);

    if (approval.isCommand) {
        auto* warning = new Label(QStringLiteral("This runs on your computer with your permissions. Only allow it if "
                                                 "you understand it or trust this add-on."),
                                  TextStyle::caption, Token::orange, this);
        warning->setWordWrap(true);
        column->addWidget(warning);
        m_warning = warning;
    }

    m_refuse = addCancel(QStringLiteral("Don't Allow"));
    m_allow = setPrimary(QStringLiteral("Allow"));
    // Allowing always takes a click: Return presses neither button.
    for (QPushButton* b : {m_refuse, m_allow}) {
        // Both flags are needed: an auto-default button becomes the default one again as soon as
        // it gets the focus.
        b->setDefault(false);
        b->setAutoDefault(false);
    }
    // Drops the connections from the two buttons to this sheet made so far, so that a click runs
    // answer() and nothing closes the sheet ahead of the decision.
    disconnect(m_refuse, nullptr, this, nullptr);
    disconnect(m_allow, nullptr, this, nullptr);
    connect(m_refuse, &QPushButton::clicked, this, [this] { answer(false); });
    connect(m_allow, &QPushButton::clicked, this, [this] { answer(true); });
}

// A move to the Trash is not a command, so it gets "doc.text" too.
QString AddonApprovalSheet::symbolFor(const AddonApproval& approval)
{
    return approval.isCommand ? QStringLiteral("terminal") : QStringLiteral("doc.text");
}

// The decision goes to the host before the sheet closes. In the other order the closing sheet
// would count as unanswered, and a click on "Allow" could end as a refusal.
void AddonApprovalSheet::answer(bool allowed)
{
    // The host acts once per request; a closing sheet that was not answered is refused by the main window.
    m_app.addons().decide(m_id, allowed);
    if (allowed)
        accept();
    else
        reject();
}

}  // namespace korvane
