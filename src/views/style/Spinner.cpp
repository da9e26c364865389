/*
 * Shows a rotating arc driven by an endless animation that runs between the show and hide events,
 * so a hidden spinner causes no repaints.
 */
#include "views/style/Spinner.h"

#include "views/style/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace korvane {

Spinner::Spinner(int px, QWidget* parent) : QWidget(parent), m_px(px)
{
    setFixedSize(px, px);
    // Clicks pass through to whatever lies beneath the spinner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toReal();
        update();
    });
}

bool Spinner::isSpinning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

QSize Spinner::sizeHint() const
{
    return QSize(m_px, m_px);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = m_px >= 16 ? 2.0 : 1.5;
    // The stroke is centred on the outline, so the inset keeps it inside the widget: 16 px with a
    // 2 px pen leaves a 12 px circle.
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor faint = Theme::color(Token::text2);
    faint.setAlphaF(0.18f);
    p.setPen(QPen(faint, pen));
    p.drawEllipse(r);
    // At angle 0 the arc runs from the top to the right; at 90 it starts at the right and ends at
    // the bottom.
    p.setPen(QPen(Theme::color(Token::text2), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are counter-clockwise in 1/16 degree; turn clockwise.
    p.drawArc(r, int((90 - m_angle) * 16), -90 * 16);
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

}  // namespace korvane
