/*
 * Paints a progress bar as a rounded track and a fill, whose width comes from fraction() or, for a
 * 0..0 range, from a sliding segment. A looping animation moves m_phase from 0 to 1 and asks for
 * repaints; paintEvent() turns the phase into the segment's position. updateAnimation() decides
 * whether it runs, and is called on value changes, on showing and from painting.
 */
#include "views/style/ProgressLine.h"

#include "views/style/Paint.h"

#include <QPainter>
#include <QVariantAnimation>

namespace korvane {

namespace {
constexpr int kThickness = 6;
constexpr qreal kSegment = 0.3;
constexpr int kSlideMs = 1200;
}  // namespace

ProgressLine::ProgressLine(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_slide = new QVariantAnimation(this);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setDuration(kSlideMs);
    m_slide->setLoopCount(-1);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_phase = v.toReal();
        update();
    });
    // The range can change at any time; only the painted line cares.
    connect(this, &QProgressBar::valueChanged, this, [this] { updateAnimation(); });
}

void ProgressLine::setHue(Token hue)
{
    m_hue = hue;
    update();
}

void ProgressLine::setDiskFill(bool diskFill)
{
    m_diskFill = diskFill;
    update();
}

// Both limits are exclusive: 0.75 keeps the given hue, 0.8 is orange, 0.95 red.
Token ProgressLine::fillHue(double fraction, bool diskFill, Token hue)
{
    if (diskFill) {
        if (fraction > 0.9)
            return Token::red;
        if (fraction > 0.75)
            return Token::orange;
    }
    return hue;
}

// An empty range gives 0 instead of dividing by zero. The clamp also covers a bar that was reset,
// whose value lies below its minimum.
double ProgressLine::fraction() const
{
    if (maximum() <= minimum())
        return 0;
    return std::clamp(double(value() - minimum()) / double(maximum() - minimum()), 0.0, 1.0);
}

bool ProgressLine::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

QSize ProgressLine::sizeHint() const
{
    return QSize(160, kThickness);
}

QSize ProgressLine::minimumSizeHint() const
{
    return QSize(24, kThickness);
}

void ProgressLine::updateAnimation()
{
    const bool indeterminate = minimum() == 0 && maximum() == 0;
    if (indeterminate && isVisible()) {
        if (m_slide->state() != QAbstractAnimation::Running)
            m_slide->start();
    } else {
        m_slide->stop();
    }
}

void ProgressLine::showEvent(QShowEvent* event)
{
    QProgressBar::showEvent(event);
    updateAnimation();
}

void ProgressLine::hideEvent(QHideEvent* event)
{
    QProgressBar::hideEvent(event);
    m_slide->stop();  // paused while nobody can see it
}

void ProgressLine::paintEvent(QPaintEvent*)
{
    // Setting the range to 0..0 need not change the value, so no signal may have started the
    // slide; the first paint starts it.
    if (minimum() == 0 && maximum() == 0 && isVisible() && !isSliding())
        updateAnimation();
    QPainter p(this);
    const qreal h = std::min<qreal>(kThickness, height());
    const QRectF track(0, (height() - h) / 2.0, width(), h);
    Paint::roundedRect(&p, track, h / 2, Theme::inkProgress());

    const bool indeterminate = minimum() == 0 && maximum() == 0;
    QRectF fill = track;
    Token hue = m_hue;
    if (indeterminate) {
        // The segment enters from the left and leaves at the right.
        const qreal seg = track.width() * kSegment;
        // On a 100 px track the segment is 30 wide and its left edge runs from -30 through 35 at
        // half phase to 100, so it is out of sight at both ends and the loop's jump doesn't show.
        const qreal x = track.left() - seg + (track.width() + seg) * m_phase;
        fill = QRectF(x, track.top(), seg, h).intersected(track);
    } else {
        const double f = fraction();
        hue = fillHue(f, m_diskFill, m_hue);
        fill.setWidth(track.width() * f);
    }
    // Nothing is drawn at fraction 0 or while the segment is fully outside the track.
    if (fill.width() <= 0)
        return;
    // A disabled line is grey whatever its hue, disk colours included.
    const QColor c = isEnabled() ? Theme::color(hue == Token::accent ? Token::accentFill : hue) : Theme::color(Token::grey);
    p.setClipRect(fill);
    // Drawn as the whole round-ended shape clipped to the fill, so a short
    // fill keeps a round start and a straight edge where it stops.
    Paint::roundedRect(&p, fill.width() < h ? fill : QRectF(fill.left(), track.top(), std::max(fill.width(), h), h), h / 2, c);
}

}  // namespace korvane
