#pragma once
// Where both halves of a comparison draw the picture: one scale and one zoom
// centre for both, so they always show the same part. Pure functions.
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace korvane::CompareGeometry {

// The picture rectangle in a half of size `box` (points) for a picture of
// `pixels`, at `scale` screen pixels per point; `center` is the picture's
// point (0…1 from the top-left) kept in the middle when zoomed.
QRectF pictureRect(QSizeF pixels, QSizeF box, double scale, bool zoomed, QPointF center);
// Whether a picture `imageWidth` pixels wide drawn on `rect` is shown
// without interpolation (its pixels as sharp squares).
bool sharpPixels(const QRectF& rect, double scale, double pixelWidth, int imageWidth);
// The centre a click at `at` zooms in on (clamped to the picture).
QPointF clickCenter(const QRectF& rect, QPointF at);
// The centre after dragging by `moved` points from a drag that began at `from`.
QPointF dragCenter(const QRectF& rect, QPointF from, QPointF moved);
// The clockwise quarter turn still to apply to the image of a video frame
// (`frame` pixels) before it is drawn: none when the player tagged the frame
// (`frameAngle`: its image comes turned), else the file's display turn,
// unless the image already lies the way it is shown (`shown`, turned size).
int frameTurn(int fileRotation, int frameAngle, QSize frame, QSize shown);
// A pointer movement shorter than this is a click.
inline constexpr double kDragStart = 3;

}  // namespace korvane::CompareGeometry
