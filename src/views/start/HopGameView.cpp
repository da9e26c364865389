#include "views/start/HopGameView.h"

#include "views/start/HopGame.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <chrono>

namespace korvane {

namespace {

constexpr int viewHeight = 140;
constexpr double cornerRadius = 12;

// One clock for every view of the shared game, so a game carried from one
// scanning screen to the next sees consistent frame times.
double frameClock()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

}  // namespace

HopGameView::HopGameView(QWidget* parent)
    : HopGameView(HopGame::shared(), parent)
{
}

HopGameView::HopGameView(HopGame& game, QWidget* parent)
    : QWidget(parent)
    , m_game(game)
{
    setFixedHeight(viewHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Mini game: hop over junk"));
    // Qt widgets have no display link; a precise ~60 Hz timer asks for a
    // repaint and the paint itself steps the game, so each drawn frame is
    // stepped exactly once from the real time.
    m_frames.setTimerType(Qt::PreciseTimer);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void HopGameView::onNotification(InAppEvent event)
{
    if (event == InAppEvent::Hop)
        m_game.press();
}

void HopGameView::paintEvent(QPaintEvent*)
{
    m_game.step(frameClock(), width());

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);  // stroke inside the edge
    QPainterPath shape;
    shape.addRoundedRect(frame, cornerRadius, cornerRadius);
    p.fillPath(shape, withOpacity(primary, 0.04));
    p.save();
    p.setClipPath(shape);
    HopGame::Ink ink;
    ink.primary = primary;
    // Secondary text is the primary colour softened, as desktop secondary labels are.
    ink.secondary = withOpacity(primary, 0.55);
    m_game.draw(p, QSizeF(size()), ink);
    p.restore();
    p.setPen(QPen(withOpacity(primary, 0.12), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

void HopGameView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_game.press();
    event->accept();
}

void HopGameView::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat presses too: holding the key jumps again on landing.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Up) {
        m_game.press();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HopGameView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);  // Space works at once, without a click
    m_frames.start();
}

void HopGameView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
    m_game.pause();
}

}  // namespace korvane
