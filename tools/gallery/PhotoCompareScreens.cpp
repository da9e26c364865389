// The online photo library's comparison sheet over a list of look-alike
// groups: three shots of one moment side by side, the kept (smallest) one
// marked, the others ticked. Small previews are painted into the gallery's throw-away preview
// cache at start; nothing is downloaded (the items are not listed, so the
// large previews are not asked for).
#include "Gallery.h"

#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoGroup.h"
#include "model/photos/PreviewCache.h"
#include "views/photos/PhotoCompare.h"
#include "views/photos/PhotoParts.h"
#include "views/style/Theme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QNetworkCookie>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace korvane;

namespace {

// A made-up shot: sky, hills, a sun and a figure; `shift` moves the figure
// a little, as between shots of one burst.
QByteArray compareScreenShot(int scene, int shift)
{
    QImage img(512, 384, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int hue = (scene * 67) % 360;
    QLinearGradient sky(0, 0, 0, 384);
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 60, 250));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((hue + 180) % 360, 60, 255));
    p.drawEllipse(QPointF(380 - scene * 30, 90), 38, 38);
    QPainterPath hills;
    hills.moveTo(0, 260);
    hills.cubicTo(120, 200 + scene * 8, 260, 300, 512, 230);
    hills.lineTo(512, 384);
    hills.lineTo(0, 384);
    p.setBrush(QColor::fromHsv((hue + 90) % 360, 140, 140));
    p.drawPath(hills);
    p.setBrush(QColor::fromHsv((hue + 200) % 360, 160, 90));
    p.drawRoundedRect(QRectF(220 + shift, 170, 44, 120), 18, 18);
    p.drawEllipse(QPointF(242 + shift, 150), 22, 22);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 88);
    return bytes;
}

PhotoItem compareScreenItem(const QString& id, const QString& name, int64_t size, double date)
{
    PhotoItem p;
    p.id = id;
    p.name = name;
    p.size = size;
    p.date = date;
    p.width = 4032;
    p.height = 3024;
    p.sharp = 0.01;
    return p;
}

QWidget* makePhotosCompare(gallery::Shot& shot)
{
    gallery::throwawayHome();
    GooglePhotos::Services services;
    services.cookies = [] { return QList<QNetworkCookie>(); };
    auto* photos = new GooglePhotos(services, qApp);

    QList<PhotoGroup> groups;
    const double june = 1718900000;  // a day in June 2024
    for (int g = 0; g < 4; ++g) {
        QList<PhotoItem> items;
        const int n = g == 0 ? 3 : 2 + g % 3;
        for (int i = 0; i < n; ++i) {
            const QString id = QStringLiteral("AF1QipCompare%1x%2").arg(g).arg(i);
            PreviewCache::store(id, compareScreenShot(g, i * 14));
            items << compareScreenItem(id, QStringLiteral("PXL_20240620_1814%1%2.jpg").arg(g).arg(i),
                                       3'400'000 - i * 210'000 + g * 90'000, june + g * 86400 + i);
        }
        groups << PhotoGroup(items);
    }
    // The look-over's own last step keeps the smallest and ticks the rest, as in the app.
    PhotoReport found;
    found.similar = groups;
    photos->settleLookOver(found, {});
    groups = photos->report()->similar;

    QVBoxLayout* column = nullptr;
    QWidget* root = gallery::page(column, QMargins());
    column->addWidget(makePhotoGroups(*photos, groups, QStringLiteral("No similar shots"),
                                      QStringLiteral("Pictures taken moments apart that look nearly the same. The "
                                                     "smallest file stays; favorites are never ticked."),
                                      GooglePhotosHooks{}, root));

    ComparedPhotos compared;
    compared.items = groups[0].items;
    compared.keeper = groups[0].items[groups[0].keeper].id;
    QDialog* sheet = makeComparePhotosSheet(*photos, compared, root);
    gallery::overlaySheet(shot, sheet);
    return root;
}

}  // namespace

KORVANE_GALLERY_SCREEN("photos-compare", makePhotosCompare);
