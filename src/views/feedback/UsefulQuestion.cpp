/*
 * Shows one of two stages: the thumbs, joined by a comment row once a thumb is chosen, or the
 * thanks. choose() stores the rating, submit() sends it with the comment, and refresh() derives
 * what is visible from m_rating and m_sent. Hiding the widget also leads to submit(), so a chosen
 * thumb is handed in even if Send is never pressed. m_sent goes from false to true once and guards
 * both choose() and submit().
 */
#include "views/feedback/UsefulQuestion.h"

#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
// These values go out as the message's rating, and the feedback texts compare against the same
// "up". Changing it here alone would give both thumbs the wording meant for "down".
const QString kUp = QStringLiteral("up");
const QString kDown = QStringLiteral("down");
}  // namespace

UsefulQuestion::UsefulQuestion(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::s10, Space::s10, Space::s10, Space::s10);
    column->setSpacing(Space::s8);

    m_ask = new QWidget(this);
    auto* ask = new QHBoxLayout(m_ask);
    ask->setContentsMargins(0, 0, 0, 0);
    ask->setSpacing(Space::s10);
    ask->addStretch(1);
    ask->addWidget(new Label(QStringLiteral("Was this useful?"), TextStyle::callout, Token::text, m_ask));
    // Both thumbs get the same setup, and the end of the loop stores each button in its member.
    // Their icons come from refresh(), which depends on the rating.
    for (const QString& value : {kUp, kDown}) {
        auto* b = new QPushButton(m_ask);
        Style::setRole(b, Style::Role::Borderless);
        b->setFixedSize(28, 28);
        b->setToolTip(feedback::thumbTooltip(value));
        b->setAccessibleName(feedback::thumbTooltip(value));
        // The value is captured by copy, because the list the loop runs over is gone by the time
        // of a click.
        connect(b, &QPushButton::clicked, this, [this, value] { choose(value); });
        ask->addWidget(b);
        (value == kUp ? m_up : m_down) = b;
    }
    ask->addStretch(1);
    column->addWidget(m_ask);

    m_commentRow = new QWidget(this);
    auto* commentRow = new QHBoxLayout(m_commentRow);
    commentRow->setContentsMargins(0, 0, 0, 0);
    commentRow->setSpacing(Space::s8);
    m_comment = new QLineEdit(m_commentRow);
    m_comment->setMinimumHeight(Style::height(Style::Size::Regular));
    commentRow->addWidget(m_comment, 1);
    m_send = new QPushButton(QStringLiteral("Send"), m_commentRow);
    Style::setRole(m_send, Style::Role::Secondary);
    commentRow->addWidget(m_send);
    column->addWidget(m_commentRow);
    // Return reaches submit() even with an empty comment, which sends the thumb alone. The Send
    // button needs a comment with more than blanks.
    connect(m_comment, &QLineEdit::returnPressed, this, &UsefulQuestion::submit);
    connect(m_comment, &QLineEdit::textChanged, this, &UsefulQuestion::refresh);
    connect(m_send, &QPushButton::clicked, this, &UsefulQuestion::submit);

    m_thanks = new QWidget(this);
    auto* thanks = new QHBoxLayout(m_thanks);
    thanks->setContentsMargins(0, 0, 0, 0);
    thanks->setSpacing(Space::s6);
    thanks->addStretch(1);
    auto* check = new QLabel(m_thanks);
    Icons::bind(check, QStringLiteral("checkmark.circle.fill"), 16, Token::green);
    thanks->addWidget(check);
    thanks->addWidget(new Label(QStringLiteral("Thanks for telling us."), TextStyle::callout, Token::green, m_thanks));
    thanks->addStretch(1);
    column->addWidget(m_thanks);
    // Runs last because it uses the widgets of all three rows.
    refresh();
}

QPushButton* UsefulQuestion::thumb(const QString& value) const
{
    // A value other than "up" gives the down button.
    return value == kUp ? m_up : m_down;
}

void UsefulQuestion::choose(const QString& value)
{
    // Until the answer is sent the person may switch from one thumb to the other. Clicking the
    // chosen thumb again changes nothing and doesn't clear it.
    if (m_sent || m_rating == value)
        return;
    m_rating = value;
    refresh();
}

void UsefulQuestion::submit()
{
    if (!m_rating || m_sent)
        return;
    // Set before anything else happens, so the hide that follows when the sheet closes finds the
    // answer sent and doesn't send it twice.
    m_sent = true;
    refresh();
    Feedback::Message message;
    message.text = m_comment->text();
    message.rating = m_rating;
    message.where = QString::fromLatin1(Feedback::whereFirstCleanup);
    // The outcome is ignored: the person has already been thanked.
    m_sender(message);
}

void UsefulQuestion::refresh()
{
    m_ask->setVisible(!m_sent);
    m_commentRow->setVisible(!m_sent && m_rating.has_value());
    m_thanks->setVisible(m_sent);
    // With a rating of "up" this thumb is bound to "hand.thumbsup.fill" in the accent colour,
    // while the other keeps "hand.thumbsdown" in the secondary text colour.
    Icons::bind(m_up, feedback::thumbSymbol(QStringLiteral("hand.thumbsup"), m_rating, kUp), 18,
                feedback::thumbToken(m_rating, kUp));
    Icons::bind(m_down, feedback::thumbSymbol(QStringLiteral("hand.thumbsdown"), m_rating, kDown), 18,
                feedback::thumbToken(m_rating, kDown));
    // The prompt depends on the thumb. Without a rating the comment row is hidden, so there is no
    // prompt to set.
    if (m_rating)
        m_comment->setPlaceholderText(feedback::commentPlaceholder(*m_rating));
    m_send->setEnabled(feedback::canSubmitComment(m_comment->text()));
}

void UsefulQuestion::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::ink(0.05));
    // The rounded background lies behind the rows, which are child widgets and are painted after
    // it.
    p.drawRoundedRect(QRectF(rect()), Radius::control, Radius::control);
}

void UsefulQuestion::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Stored on showing and not on answering, so a question the person ignores counts as asked
    // too.
    feedback::setAskedIfUseful();
}

void UsefulQuestion::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Closing the sheet with a chosen thumb hands it in with whatever was typed.
    if (m_rating && !m_sent)
        submit();
}

}  // namespace korvane
