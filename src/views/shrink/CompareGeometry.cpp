#include "views/shrink/CompareGeometry.h"

#include <algorithm>

namespace korvane::CompareGeometry {

namespace {
double placeEdge(double box, double drawn, double centre)
{
    if (box >= drawn)
        return (box - drawn) / 2;
    return std::clamp(box / 2 - centre * drawn, box - drawn, 0.0);
}
}  // namespace

QRectF pictureRect(QSizeF pixels, QSizeF box, double scale, bool zoomed, QPointF center)
{
    const double pw = pixels.width(), ph = pixels.height(), bw = box.width(), bh = box.height();
    if (!(pw > 0 && ph > 0 && bw > 0 && bh > 0))
        return {};
    const double fit = std::min(bw / pw, bh / ph);
    const double k = zoomed ? std::max(2 * std::min(fit, 1.0), 1 / std::max(scale, 1.0)) : std::min(fit, 1.0);
    const double dw = pw * k, dh = ph * k;
    return {placeEdge(bw, dw, center.x()), placeEdge(bh, dh, center.y()), dw, dh};
}

bool sharpPixels(const QRectF& rect, double scale, double pixelWidth, int imageWidth)
{
    return rect.width() * scale > 1.01 * pixelWidth && imageWidth == int(pixelWidth);
}

QPointF clickCenter(const QRectF& rect, QPointF at)
{
    return {std::clamp((at.x() - rect.left()) / rect.width(), 0.0, 1.0),
            std::clamp((at.y() - rect.top()) / rect.height(), 0.0, 1.0)};
}

QPointF dragCenter(const QRectF& rect, QPointF from, QPointF moved)
{
    return {std::clamp(from.x() - moved.x() / rect.width(), 0.0, 1.0),
            std::clamp(from.y() - moved.y() / rect.height(), 0.0, 1.0)};
}

int frameTurn(int fileRotation, int frameAngle, QSize frame, QSize shown)
{
    // Qt turns a frame's picture by the angle the player tagged it with when
    // it makes the image (Qt 6.4's GStreamer player tags it from the file).
    if (frameAngle != 0)
        return 0;
    const int turn = (fileRotation % 360 + 360) % 360;
    if (turn % 180 == 90 && frame.width() != frame.height() && shown.width() != shown.height()
        && (frame.width() > frame.height()) == (shown.width() > shown.height()))
        return 0;  // a player that turned the pixels themselves
    return turn;
}

}  // namespace korvane::CompareGeometry
