/*
 * Lays out the invitation card and, on "Turn on", runs Checkup::setFrequency() on a pool thread. A
 * returned sentence means failure and goes to the orange label; no value means success and leads
 * to enabled(). The card never hides itself: it reports through m_onDismiss and enabled() and
 * leaves its removal to the owner.
 */
#include "views/shell/CheckupInvite.h"

#include "model/guards/CheckupSchedule.h"
#include "model/state/FutureWatch.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

CheckupInvite::CheckupInvite(QWidget* parent) : QFrame(parent)
{
    setMaximumWidth(kMaxWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s14, Space::s14, Space::s14, Space::s14);
    row->setSpacing(Space::s12);
    auto* symbol = new QLabel(this);
    Icons::bind(symbol, QStringLiteral("calendar.badge.clock"), Theme::font(TextStyle::title2).pixelSize() + 4,
                Token::text2);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Space::s2);
    texts->addWidget(new Label(QStringLiteral("Monthly check-up"), TextStyle::headline, Token::text, this));
    auto* body = new Label(QStringLiteral("Once a month Korvane takes a quick look in the background and lets you know "
                                          "if there's clutter. Free, and nothing leaves your computer."),
                           TextStyle::callout, Token::text2, this);
    body->setWordWrap(true);
    texts->addWidget(body);
    m_problem = new Label(QString(), TextStyle::callout, Token::orange, this);
    m_problem->setWordWrap(true);
    m_problem->hide();
    texts->addWidget(m_problem);
    // The stretch gives spare width to the texts, so the symbol and the buttons keep their natural
    // size.
    row->addLayout(texts, 1);
    m_dismiss = new QPushButton(QStringLiteral("No thanks"), this);
    Style::setRole(m_dismiss, Style::Role::Secondary);
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    m_enable = new QPushButton(QStringLiteral("Turn on"), this);
    Style::setRole(m_enable, Style::Role::Primary);
    row->addWidget(m_enable, 0, Qt::AlignVCenter);

    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    connect(m_enable, &QPushButton::clicked, this, [this] {
        // The schedule is set up by systemctl, which may take a moment: off
        // the main thread, the button held until it answers.
        m_enable->setEnabled(false);
        // The worker lambda captures nothing, so it can't touch a widget from the pool thread; all
        // changes to the card are in the second lambda.
        whenFinished(this, QtConcurrent::run([] { return Checkup::setFrequency(CheckupFrequency::Monthly); }),
                     [this](const std::optional<QString>& problem) {
                         // Given back on both outcomes, so a failed try can be repeated.
                         m_enable->setEnabled(true);
                         if (problem) {
                             m_problem->setText(*problem);
                             m_problem->show();
                             return;
                         }
                         // Takes away the sentence an earlier failed try may have left.
                         m_problem->hide();
                         Q_EMIT enabled();
                     });
    });
}

QString CheckupInvite::problemText() const
{
    // The label keeps its old text when hidden, hence the check. isHidden() asks about the label's
    // own state, whereas isVisible() would also be false while the card itself isn't on screen.
    return m_problem->isHidden() ? QString() : m_problem->text();
}

void CheckupInvite::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Looked up at each paint, so a repaint after a colour scheme change uses the new panel
    // colour.
    p.setBrush(Theme::color(Token::panel));
    p.drawRoundedRect(QRectF(rect()), Radius::card, Radius::card);
}

}  // namespace korvane
