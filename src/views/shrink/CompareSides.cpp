/*
 * Draws two pictures with one rectangle computed from the model's pixel size, the zoom flag and a
 * shared centre, moved to each half's corner. Model changes lead to refresh(), which picks up new
 * players, updates the error and busy overlays and asks for a repaint. Video frames arrive by
 * callback, are turned upright and kept per half until painted. Mouse input changes the centre
 * here, but the zoom flag belongs to the owner and is reached through two callbacks, which must
 * both be set.
 */
#include "views/shrink/CompareSides.h"

#include "model/shrink/ComparePreview.h"
#include "views/shrink/CompareGeometry.h"
#include "views/shrink/PlayerModule.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Segmented.h"
#include "views/style/Spinner.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QTransform>

namespace korvane {

namespace {
// The busy capsule: a spinner and a short text on the raised surface.
class CompareBusyCapsule : public QWidget {
public:
    // The label is handed back through the reference, so the caller's pointer is valid once the
    // constructor returns.
    CompareBusyCapsule(Label*& text, QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Space::s10, Space::s6, Space::s10, Space::s6);
        row->setSpacing(Space::s6);
        row->addWidget(new Spinner(12, this));
        text = new Label(QString(), TextStyle::caption, Token::text, this);
        row->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps a one-pixel outline inside the widget and on whole pixels.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        Paint::roundedRect(&p, r, r.height() / 2, Theme::color(Token::raised), Theme::color(Token::line));
    }
};
}  // namespace

CompareSides::CompareSides(ComparePreview& model, bool video, const QString& busyText, std::function<bool()> zoomed,
                           std::function<void(bool)> setZoomed, QWidget* parent)
    : QWidget(parent), m_model(model), m_video(video), m_zoomed(std::move(zoomed)), m_setZoomed(std::move(setZoomed))
{
    setMinimumSize(120, 80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_busy = new CompareBusyCapsule(m_busyText, this);
    m_busyText->setText(busyText);
    m_busy->hide();
    m_error = new Label(QString(), TextStyle::callout, Token::text2, this);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->hide();
    connect(&m_model, &StateNotifier::changed, this, [this] { refresh(); });
    refresh();
}

void CompareSides::refresh()
{
    // Comes first so that frames of replaced players are dropped before the repaint requested
    // below.
    watchPlayers();
    m_error->setText(m_model.error().value_or(QString()));
    m_error->setVisible(m_model.error().has_value());
    // An error wins over the busy capsule, so the two never show together.
    m_busy->setVisible(!m_model.error() && m_model.working());
    placeOverlays();
    update();
}

void CompareSides::watchPlayers()
{
    ComparePlayer* players[2] = {m_model.originalPlayer(), m_model.shrunkPlayer()};
    for (int i = 0; i < 2; ++i) {
        // The watched pointers turn null when a player is destroyed, so a later player is seen as
        // new even if it reuses the address.
        if (m_watched[i] == players[i])
            continue;
        // Without this, a late frame from the old player could overwrite the new player's picture
        // in this half.
        if (m_watched[i] && m_watched[i]->videoOutput())
            m_watched[i]->videoOutput()->disconnect(this);
        m_watched[i] = players[i];
        m_frames[i] = QImage();
        if (!players[i])
            continue;
        // Only a real player has a video output, so its module is loaded.
        if (QObject* output = players[i]->videoOutput()) {
            playerModule().watchFrames(output, this, [this, i](const QImage& frame, int frameTurn) {
                QImage image = frame;
                // A phone's portrait clip is stored on its side: shown turned,
                // whether or not the player read the turn from the file.
                const int turn =
                    CompareGeometry::frameTurn(m_model.rotation(), frameTurn, image.size(), m_model.pixels());
                // For a file rotation of 90 and an untagged 1920 by 1080 frame shown as 1080 by
                // 1920, the turn is 90. A frame that already arrives as 1080 by 1920 gives 0 and
                // is kept as it is.
                if (turn != 0 && !image.isNull())
                    image = image.transformed(QTransform().rotate(turn));
                m_frames[i] = std::move(image);
                update(halfRect(i == 0));
            });
        }
    }
}

QRect CompareSides::halfRect(bool original) const
{
    // Leaves a divider between equal halves: at width 801 each is 400 wide and the right one
    // starts at 401. An even width leaves two pixels, as 800 gives 399 and 401.
    const int w = std::max(0, (width() - 1) / 2);
    return original ? QRect(0, 0, w, height()) : QRect(width() - w, 0, w, height());
}

QRectF CompareSides::pictureRect() const
{
    // Both halves have the same size, so the left one serves for both. The result is relative to a
    // half's top-left corner, and callers must shift it for the right half.
    const QRect half = halfRect(true);
    return CompareGeometry::pictureRect(QSizeF(m_model.pixels()), QSizeF(half.size()), devicePixelRatioF(),
                                        m_zoomed(), m_center);
}

void CompareSides::placeOverlays()
{
    const QRect right = halfRect(false);
    m_error->setGeometry(right.adjusted(Space::s16, Space::s16, -Space::s16, -Space::s16));
    const QSize hint = m_busy->sizeHint();
    // Once the right half has something to show, the capsule moves from the middle to the top
    // right corner to keep the picture visible.
    const bool showing = m_model.shrunkImage() || m_model.shrunkPlayer();
    // QRect::right() is the last pixel inside, hence the added 1 for an exact margin.
    const QPoint at = showing ? QPoint(right.right() - Space::s8 - hint.width() + 1, right.top() + Space::s8)
                              : right.center() - QPoint(hint.width() / 2, hint.height() / 2);
    m_busy->setGeometry(QRect(at, hint));
}

void CompareSides::resizeEvent(QResizeEvent*)
{
    placeOverlays();
}

void CompareSides::drawHalf(QPainter& p, bool original)
{
    const QRect half = halfRect(original);
    p.save();
    // A zoomed picture can be larger than its half and would otherwise spill over the other one.
    p.setClipRect(half);
    p.fillRect(half, Theme::color(Token::panel));
    const QRectF rect = pictureRect().translated(half.topLeft());
    const int side = original ? 0 : 1;
    const auto picture = original ? m_model.originalImage() : m_model.shrunkImage();
    const ComparePlayer* player = original ? m_model.originalPlayer() : m_model.shrunkPlayer();
    const QImage* image = nullptr;
    // Until the first frame arrives the still picture stands in. The player test also keeps a
    // frame left from a destroyed player off the screen.
    if (m_video && player && !m_frames[side].isNull())
        image = &m_frames[side];
    else if (picture)
        image = picture.get();
    if (image && !rect.isEmpty()) {
        // A 400 pixel wide picture drawn 400 points wide at ratio 2 covers 800 screen pixels,
        // above the limit of 404, so its pixels stay sharp. An image of another width than the
        // model's is smoothed.
        const bool sharp = CompareGeometry::sharpPixels(rect, devicePixelRatioF(), m_model.pixels().width(),
                                                        image->width());
        p.setRenderHint(QPainter::SmoothPixmapTransform, !sharp);
        p.drawImage(rect, *image);
    }
    p.restore();
}

void CompareSides::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The halves paint over this fill, and what remains between them is the divider.
    p.fillRect(rect(), Theme::color(Token::line));
    drawHalf(p, true);
    drawHalf(p, false);
}

void CompareSides::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position().toPoint();
}

void CompareSides::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF moved = event->position() - QPointF(m_pressAt);
    // A move of (2, 2) is about 2.8 long and still a click; (3, 0) starts a drag. Once started,
    // coming back near the press point does not end it.
    if (!m_dragging && std::hypot(moved.x(), moved.y()) < CompareGeometry::kDragStart)
        return;
    // Set before the zoom test, so a drag over an unzoomed picture is not taken for a click on
    // release.
    m_dragging = true;
    const QRectF r = pictureRect();
    if (!m_zoomed() || r.width() <= 0)
        return;
    // Movement is measured from the press, so it must be applied to the centre the drag began
    // with; using the current one would add it up repeatedly. With a picture 800 wide, moving 80
    // to the right takes 0.5 to 0.4.
    if (!m_dragFrom)
        m_dragFrom = m_center;
    m_center = CompareGeometry::dragCenter(r, *m_dragFrom, moved);
    update();
}

void CompareSides::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    m_dragFrom.reset();
    if (m_dragging) {
        m_dragging = false;
        return;
    }
    if (m_zoomed()) {
        m_setZoomed(false);
        return;
    }
    const QRectF r = pictureRect();
    if (r.width() <= 0)
        return;
    // A point outside the right half, the divider included, counts as the left. At width 801 a
    // click at x 501 is 100 into the right half, which is 0.25 of a picture filling its 400.
    const QRect half = halfRect(!halfRect(false).contains(event->position().toPoint()));
    // The centre is set before the flag, so a repaint caused by the callback already uses it.
    m_center = CompareGeometry::clickCenter(r, event->position() - QPointF(half.topLeft()));
    m_setZoomed(true);
}

bool CompareSides::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The text is chosen when the tip appears, so it follows the current zoom flag.
        QToolTip::showText(help->globalPos(),
                           m_zoomed() ? QStringLiteral("Drag to move around. Click to see the whole picture.")
                                      : QStringLiteral("Click to zoom in here"),
                           this);
        return true;
    }
    return QWidget::event(event);
}

CompareControls::CompareControls(ComparePreview& model, bool video, std::function<bool()> zoomed,
                                 std::function<void(bool)> setZoomed, QWidget* parent)
    : QWidget(parent), m_model(model), m_zoomed(std::move(zoomed))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s8);
    if (video) {
        m_play = new QToolButton(this);
        m_play->setAutoRaise(true);
        connect(m_play, &QToolButton::clicked, this, [this] { m_model.togglePlaying(); });
        row->addWidget(m_play);
    }
    m_zoom = new Segmented(this);
    // The order matters: index 0 is read as fit and index 1 as zoom, here and in refresh().
    m_zoom->addSegment(QStringLiteral("Fit"));
    m_zoom->addSegment(QStringLiteral("Zoom"));
    m_zoom->setToolTip(
        QStringLiteral("Zoom in to see every pixel. Drag to move around; both sides move together."));
    connect(m_zoom, &Segmented::currentChanged, this,
            [set = std::move(setZoomed)](int index) { set(index == 1); });
    row->addWidget(m_zoom);
    connect(&m_model, &StateNotifier::changed, this, [this] { refresh(); });
    refresh();
}

void CompareControls::refresh()
{
    // The play button exists for videos only.
    if (m_play) {
        const bool playing = m_model.playing();
        Icons::bind(m_play, playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 14, Token::text);
        m_play->setToolTip(playing ? QStringLiteral("Pause on the same frame on both sides") : QStringLiteral("Play"));
        m_play->setEnabled(m_model.shrunkPlayer() != nullptr);
    }
    const int index = m_zoomed() ? 1 : 0;
    if (m_zoom->currentIndex() != index) {
        // Without the blocker, following the owner's flag would emit currentChanged and call the
        // setter again.
        const QSignalBlocker block(m_zoom);
        m_zoom->setCurrentIndex(index);
    }
}

}  // namespace korvane
