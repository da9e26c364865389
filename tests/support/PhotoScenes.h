#pragma once
// Generated photographs for the photo analysis: a "scene" is a gradient sky,
// a horizon and a few coloured shapes with fine texture, all from a seed, so
// different seeds give different scenes. Variants stand for shots of the
// same moment (a slightly moved frame, a re-encoded copy, other light, a
// mild blur). Header-only: the analysis benchmark uses it too.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>

namespace korvane::test {

inline QImage photoScene(quint32 seed, int width = 480, int height = 360)
{
    QRandomGenerator rng(seed);
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    auto colour = [&] { return QColor::fromHsv(rng.bounded(360), 60 + rng.bounded(180), 60 + rng.bounded(190)); };
    QLinearGradient sky(0, 0, rng.bounded(width), height);
    sky.setColorAt(0, colour());
    sky.setColorAt(1, colour());
    p.fillRect(img.rect(), sky);
    const int horizon = height / 3 + rng.bounded(height / 3);
    QPainterPath ground;
    ground.moveTo(0, horizon);
    for (int x = 0; x <= width; x += width / 8)
        ground.lineTo(x, horizon + rng.bounded(-height / 10, height / 10));
    ground.lineTo(width, height);
    ground.lineTo(0, height);
    p.fillPath(ground, colour());
    for (int i = 0, n = 4 + rng.bounded(5); i < n; ++i) {
        p.setBrush(colour());
        p.setPen(QPen(colour(), 1 + rng.bounded(4)));
        const QRect r(rng.bounded(width), rng.bounded(height), width / 12 + rng.bounded(width / 3),
                      height / 12 + rng.bounded(height / 3));
        if (rng.bounded(2))
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
    p.end();
    // Fine grain, as a camera gives.
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int g = int(rng.bounded(9)) - 4;
            line[x] = qRgb(std::clamp(qRed(line[x]) + g, 0, 255), std::clamp(qGreen(line[x]) + g, 0, 255),
                           std::clamp(qBlue(line[x]) + g, 0, 255));
        }
    }
    return img;
}

// The frame moved by `fraction` of its size (right and down), edges filled from the scene.
inline QImage shifted(const QImage& img, double fraction)
{
    const int dx = int(std::lround(img.width() * fraction)), dy = int(std::lround(img.height() * fraction));
    QImage out(img.size(), img.format());
    QPainter p(&out);
    p.drawImage(0, 0, img, dx, dy);
    p.drawImage(img.width() - dx, 0, img.copy(img.width() - dx, 0, dx, img.height()).mirrored(true, false));
    p.drawImage(0, img.height() - dy, img.copy(0, img.height() - dy, img.width(), dy).mirrored(false, true));
    return out;
}

inline QImage reencoded(const QImage& img, int quality)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", quality);
    return QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32);
}

inline QImage relit(const QImage& img, double factor)
{
    QImage out = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qRgb(std::clamp(int(qRed(line[x]) * factor), 0, 255),
                           std::clamp(int(qGreen(line[x]) * factor), 0, 255),
                           std::clamp(int(qBlue(line[x]) * factor), 0, 255));
    }
    return out;
}

// A 3 × 3 box blur applied `passes` times.
inline QImage blurred(const QImage& img, int passes = 1)
{
    QImage cur = img.convertToFormat(QImage::Format_RGB32);
    for (int pass = 0; pass < passes; ++pass) {
        QImage out = cur;
        for (int y = 1; y < cur.height() - 1; ++y) {
            QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 1; x < cur.width() - 1; ++x) {
                int r = 0, g = 0, b = 0;
                for (int j = -1; j <= 1; ++j) {
                    const QRgb* l = reinterpret_cast<const QRgb*>(cur.constScanLine(y + j));
                    for (int i = -1; i <= 1; ++i) {
                        r += qRed(l[x + i]);
                        g += qGreen(l[x + i]);
                        b += qBlue(l[x + i]);
                    }
                }
                o[x] = qRgb(r / 9, g / 9, b / 9);
            }
        }
        cur = out;
    }
    return cur;
}

}  // namespace korvane::test
