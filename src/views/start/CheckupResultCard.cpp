/*
 * Builds a green-tinted card with an icon, a headline, a one-line text and two buttons. The full
 * one-line text is kept in m_like, while its label shows only what fits: the card filters the
 * label's events and cuts the text again on each resize. Both buttons hand their work on, to the
 * check-up functions or to the application state.
 */
#include "views/start/CheckupResultCard.h"

#include "model/guards/CheckupSummary.h"
#include "model/guards/SizeSnapshot.h"
#include "model/state/AppState.h"
#include "views/start/StartCards.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

CheckupResultCard::CheckupResultCard(AppState& app, const Checkup::Summary& summary, std::function<void()> onDismiss,
                                     QWidget* parent)
    : Card(parent), m_app(app), m_onDismiss(std::move(onDismiss)), m_like(StartCards::likeLine(summary.top))
{
    setTinted(Token::green);
    setMaximumWidth(StartCards::kMaxWidth);
    setContentsMargins(Space::s14, Space::s14, Space::s14, Space::s14);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s12);

    auto* symbol = new QLabel(this);
    Icons::bind(symbol, QStringLiteral("sparkles"), Theme::font(TextStyle::title2).pixelSize() + 4, Token::green);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(Space::s2);
    m_headline = new Label(StartCards::headline(summary), TextStyle::headline, Token::text, this);
    m_headline->setWordWrap(true);
    texts->addWidget(m_headline);
    m_likeLabel = new Label(m_like, TextStyle::callout, Token::text2, this);
    m_likeLabel->setToolTip(m_like);
    // One line: the width decides how much of it shows.
    m_likeLabel->setMinimumWidth(1);
    // Ignored keeps the text's own width out of the layout, so a long line cannot widen the card
    // and shortening it does not change the width it was measured against.
    m_likeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_likeLabel->setVisible(!m_like.isEmpty());
    m_likeLabel->installEventFilter(this);
    texts->addWidget(m_likeLabel);
    // The stretch of 1 gives the texts all the width that the icon and buttons leave over.
    row->addLayout(texts, 1);

    m_dismiss = new QPushButton(QStringLiteral("Not now"), this);
    Style::setRole(m_dismiss, Style::Role::Secondary);
    m_dismiss->setAutoDefault(false);
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    m_review = new QPushButton(QStringLiteral("Review"), this);
    Style::setRole(m_review, Style::Role::Primary, Token::green);
    m_review->setAutoDefault(false);
    row->addWidget(m_review, 0, Qt::AlignVCenter);

    // The summary is dismissed before the callback runs. An empty callback is allowed, and then
    // nothing else happens here.
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        Checkup::dismissSummary();
        if (m_onDismiss)
            m_onDismiss();
    });
    // The state deletes the file and starts the scan; the start screen gives
    // way to the scanning screen, so the card is not dismissed here.
    connect(m_review, &QPushButton::clicked, this, [this] { m_app.reviewCheckup(); });
}

QString CheckupResultCard::headlineText() const
{
    return m_headline->text();
}

QString CheckupResultCard::likeText() const
{
    return m_like;
}

bool CheckupResultCard::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and still goes on to the base class, so the label handles its
    // resize as usual.
    if (watched == m_likeLabel && event->type() == QEvent::Resize)
        elideLike();
    return Card::eventFilter(watched, event);
}

void CheckupResultCard::elideLike()
{
    if (m_like.isEmpty())
        return;
    // Cuts from m_like and not from the label's current text, so words come back when the card
    // grows wider.
    m_likeLabel->setText(
        QFontMetrics(m_likeLabel->font()).elidedText(m_like, Qt::ElideRight, std::max(0, m_likeLabel->width())));
}

}  // namespace korvane
