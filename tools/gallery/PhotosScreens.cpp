// The "Google Photos" window over a made-up library: the sign-in page (a
// local fixture page in the real web view), then after a scan the copies,
// look-alikes, blurry shots, big items with the storage card, the storage
// tab and the pictures also on this computer. The previews are painted at
// start into the gallery's own preview cache (and, for this computer's
// pictures, into its own Pictures folder), so tiles show pictures; nothing
// reaches the service.
#include "Gallery.h"

#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoChannel.h"
#include "model/photos/PreviewCache.h"
#include "views/photos/GooglePhotosView.h"
#include "views/shell/SingleWindow.h"

#include <QBuffer>
#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <unistd.h>

using namespace korvane;

namespace {

// Every call answers at once with nothing: the screens show a finished scan.
class QuietPhotoChannel : public PhotoChannel {
public:
    QFuture<QJsonValue> call(const QString&, const QJsonValue&) override
    {
        return QtFuture::makeReadyFuture(QJsonValue());
    }
};

// A small landscape: sky, sun, hills and water in colours picked from
// `seed`; `shift` moves the scene a little (a look-alike of the same
// moment), `light` darkens or brightens it, `blur` softens it.
QImage photosScreenPicture(quint32 seed, int shift = 0, double light = 1.0, bool blur = false, QSize size = {512, 384})
{
    QRandomGenerator rng(seed);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int hue = int(rng.bounded(360));
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 90 + int(rng.bounded(80)), 235));
    sky.setColorAt(0.6, QColor::fromHsv((hue + 30) % 360, 60, 250));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((hue + 40) % 360, 120, 255));
    const int sun = 40 + int(rng.bounded(40));
    p.drawEllipse(QPoint(int(rng.bounded(size.width())) + shift, size.height() / 3), sun, sun);
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        const int base = size.height() / 2 + layer * size.height() / 8;
        hills.moveTo(0, size.height());
        for (int x = 0; x <= size.width(); x += 32)
            hills.lineTo(x + shift, base - int(rng.bounded(60)));
        hills.lineTo(size.width(), size.height());
        hills.closeSubpath();
        p.setBrush(QColor::fromHsv((hue + 120 + layer * 20) % 360, 110 + layer * 30, 170 - layer * 45));
        p.drawPath(hills);
    }
    p.end();
    if (blur)
        image = image.scaled(size / 12).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (light != 1.0) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(std::min(255, int(qRed(line[x]) * light)), std::min(255, int(qGreen(line[x]) * light)),
                               std::min(255, int(qBlue(line[x]) * light)));
        }
    }
    return image;
}

// A phone screenshot: a bar, a few rows of a chat or a list.
QImage photosScreenScreenshot(quint32 seed)
{
    QRandomGenerator rng(seed);
    QImage image(288, 512, QImage::Format_RGB32);
    image.fill(QColor(248, 248, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 288, 56), QColor::fromHsv(int(rng.bounded(360)), 120, 200));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 8; ++row) {
        const bool mine = rng.bounded(2) == 0;
        const int w = 90 + int(rng.bounded(130));
        p.setBrush(mine ? QColor(120, 170, 250) : QColor(225, 228, 232));
        p.drawRoundedRect(QRect(mine ? 288 - 16 - w : 16, 72 + row * 54, w, 38), 12, 12);
    }
    return image;
}

QByteArray photosScreenJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

struct PhotosScreenLibrary {
    GooglePhotos* photos = nullptr;
    QList<PhotoGroup> copies;
    PhotoReport report;
};

double photosScreenDay(int daysAgo, int minute = 0)
{
    return double(QDateTime(QDate(2024, 9, 14).addDays(-daysAgo), QTime(10, 12)).toSecsSinceEpoch()) + minute * 60;
}

// The made-up library, its previews and the look-over's results, made once.
PhotosScreenLibrary& photosScreenLibrary()
{
    static PhotosScreenLibrary lib = [] {
        gallery::throwawayHome();
        PhotosScreenLibrary l;
        GooglePhotos::Services services;
        services.channel = std::make_shared<QuietPhotoChannel>();
        services.macFolders = [] { return QStringList{gallery::throwawayHome() + QStringLiteral("/Pictures")}; };
        l.photos = new GooglePhotos(services);  // lives as long as the gallery process

        QList<GPhotoItem> items;
        auto add = [&](const QString& id, const QString& name, double taken, int64_t bytes, QSize px,
                       const QImage& preview, std::optional<double> duration = std::nullopt, bool favorite = false) {
            GPhotoItem g;
            g.id = id;
            g.fileName = name;
            g.taken = taken;
            g.width = px.width();
            g.height = px.height();
            g.duration = duration;
            g.isFavorite = favorite;
            g.size = bytes;
            g.spaceTaken = bytes;
            g.isOriginalQuality = true;
            items << g;
            PreviewCache::store(id, photosScreenJpeg(preview));
            return GooglePhotos::photoItem(g);
        };
        const QSize camera(4032, 3024);
        // Copies: the same picture saved twice or sent back by a messenger.
        for (int g = 0; g < 5; ++g) {
            QList<PhotoItem> group;
            const quint32 seed = 100 + g;
            const QString stem = QStringLiteral("IMG_2024%1_1015%2").arg(820 + g).arg(10 + g);
            group << add(QStringLiteral("cp%1a").arg(g), stem + QStringLiteral(".jpg"), photosScreenDay(30 + g * 9),
                         3'400'000 + g * 210'000, camera, photosScreenPicture(seed), std::nullopt, g == 2);
            group << add(QStringLiteral("cp%1b").arg(g), stem + QStringLiteral("(1).jpg"), photosScreenDay(30 + g * 9),
                         1'100'000 + g * 90'000, QSize(1600, 1200), photosScreenPicture(seed));
            if (g % 2 == 0)
                group << add(QStringLiteral("cp%1c").arg(g), QStringLiteral("WhatsApp Image 2024-08-%1.jpeg").arg(10 + g),
                             photosScreenDay(29 + g * 9), 240'000 + g * 20'000, QSize(1280, 960),
                             photosScreenPicture(seed));
            l.copies << PhotoGroup(group);
        }
        // Look-alikes: bursts of the same moment.
        for (int g = 0; g < 4; ++g) {
            QList<PhotoItem> group;
            const int n = 2 + g % 3;
            for (int i = 0; i < n; ++i)
                group << add(QStringLiteral("sm%1x%2").arg(g).arg(i),
                             QStringLiteral("PXL_202407%1_1432%2.jpg").arg(10 + g).arg(10 + i),
                             photosScreenDay(60 + g * 5, i), 2'800'000 + i * 150'000 + g * 90'000, camera,
                             photosScreenPicture(300 + g, i * 6, 1.0 + 0.04 * i));
            l.report.similar << PhotoGroup(group);
        }
        // Taken by accident: dark pocket shots and blurred ones.
        for (int i = 0; i < 7; ++i) {
            const bool dark = i % 2 == 0;
            PhotoItem p = add(QStringLiteral("fl%1").arg(i), QStringLiteral("IMG_20240%1_2204%2.jpg").arg(5 + i % 4).arg(10 + i),
                              photosScreenDay(90 + i * 11), 1'900'000 + i * 120'000, camera,
                              photosScreenPicture(500 + i, 0, dark ? 0.08 : 1.0, !dark));
            l.report.failed << p;
        }
        // Screenshots, oldest first.
        for (int i = 0; i < 9; ++i)
            l.report.screenshots << add(QStringLiteral("ss%1").arg(i),
                                        QStringLiteral("Screenshot_2023%1_0915%2.png").arg(1010 + i * 3).arg(10 + i),
                                        photosScreenDay(400 - i * 30), 380'000 + i * 40'000, QSize(1080, 2400),
                                        photosScreenScreenshot(700 + i));
        // Videos: what takes the most storage.
        const QList<std::pair<QString, int64_t>> videos{{"VID_20240706_181522.mp4", 1'240'000'000},
                                                        {"VID_20231224_193010.mp4", 860'000'000},
                                                        {"PXL_20240512_120355.mp4", 512'000'000},
                                                        {"VID_20240101_000102.mp4", 318'000'000},
                                                        {"VID_20230815_091233.mp4", 204'000'000}};
        for (int i = 0; i < videos.size(); ++i)
            l.report.videos << add(QStringLiteral("vd%1").arg(i), videos[i].first, photosScreenDay(50 + i * 70),
                                   videos[i].second, QSize(3840, 2160), photosScreenPicture(900 + i), 30.0 + i * 95);
        // And the rest of the library.
        for (int i = 0; i < 40; ++i)
            add(QStringLiteral("ph%1").arg(i), QStringLiteral("IMG_2024%1_12%2.jpg").arg(101 + i * 7).arg(10 + i),
                photosScreenDay(i * 6), 2'200'000 + (i * 370'000) % 5'000'000, camera, photosScreenPicture(1000 + i));

        GooglePhotos& p = *l.photos;
        p.account.set(QStringLiteral("Ada Lovelace"));
        p.items.set(items);
        p.quota.set(GooglePhotos::Quota{11'600'000'000, 15'000'000'000, 6'900'000'000});
        p.storageSaver.set(false);
        p.bin.set(GooglePhotos::Bin{12, 86'000'000});
        l.report.count = int(items.size());
        l.report.stills = l.report.analyzed = int(items.size() - videos.size());
        return l;
    }();
    return lib;
}

// A finished scan: the look-over's own last step picks the keepers and
// proposes the ticks, as it does in the app.
void photosScreenDone()
{
    PhotosScreenLibrary& l = photosScreenLibrary();
    GooglePhotos& p = *l.photos;
    p.settleLookOver(l.report, l.copies);
    p.state.set(GooglePhotos::State::of(GooglePhotos::Phase::Done));
}

QWidget* photosScreenWindow(GooglePhotosTab tab)
{
    photosScreenDone();
    auto* view = new GooglePhotosView(*photosScreenLibrary().photos, GooglePhotosView::Web{});
    view->setTab(tab);
    return new SingleWindow(SingleWindowKind::googlePhotos(), view);
}

QWidget* makePhotosCopies(gallery::Shot&)
{
    return photosScreenWindow(GooglePhotosTab::Duplicates);
}

QWidget* makePhotosSimilar(gallery::Shot&)
{
    return photosScreenWindow(GooglePhotosTab::Similar);
}

QWidget* makePhotosBlurry(gallery::Shot&)
{
    return photosScreenWindow(GooglePhotosTab::Failed);
}

QWidget* makePhotosBig(gallery::Shot&)
{
    return photosScreenWindow(GooglePhotosTab::Big);
}

QWidget* makePhotosStorage(gallery::Shot&)
{
    return photosScreenWindow(GooglePhotosTab::Storage);
}

// Pictures in the gallery's own Pictures folder that are also online.
QWidget* makePhotosMac(gallery::Shot&)
{
    PhotosScreenLibrary& l = photosScreenLibrary();
    const QString pictures = gallery::throwawayHome() + QStringLiteral("/Pictures/Phone backup 2024");
    QDir().mkpath(pictures);
    QList<MacMatch> matches;
    QSet<QString> ticked;
    QHash<QString, GPhotoItem> byID;
    for (const GPhotoItem& item : l.photos->items())
        byID.insert(item.id, item);
    for (int i = 0; i < 8; ++i) {
        // A photo of the library's rest ("ph<n>", drawn from seed 1000 + n):
        // the copy on this computer is the same picture, larger.
        const int n = i * 5;
        const GPhotoItem online = byID.value(QStringLiteral("ph%1").arg(n));
        const QString path = pictures + QLatin1Char('/') + online.fileName.value_or(QStringLiteral("IMG.jpg"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(photosScreenJpeg(photosScreenPicture(1000 + n, 0, 1.0, false, QSize(2048, 1536))));
        matches << MacMatch{path, file.size(), online.id};
        if (i % 3 != 2)
            ticked.insert(path);
    }
    QWidget* view = photosScreenWindow(GooglePhotosTab::Mac);
    l.photos->macMatches.set(matches);
    l.photos->matchSide.set(MatchSide::Mac);
    l.photos->matchTicked.set(ticked);
    return view;
}

// Before any scan: the service's sign-in page (a local fixture) in the web view.
QWidget* makePhotosSignIn(gallery::Shot& shot)
{
    if (::geteuid() == 0 && !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --no-sandbox");
    gallery::throwawayHome();
    GooglePhotos::Services services;
    services.channel = std::make_shared<QuietPhotoChannel>();
    auto* photos = new GooglePhotos(services);
    photos->state.set(GooglePhotos::State::of(GooglePhotos::Phase::SignIn));
    auto* profile = new QWebEngineProfile();  // off the record; lives as long as the gallery
    auto* page = new QWebEnginePage(profile, profile);
    page->setHtml(QStringLiteral(
        "<!doctype html><html><head><meta charset='utf-8'><style>"
        "body{margin:0;font-family:sans-serif;background:white;color:#202124;display:flex;justify-content:center}"
        ".card{margin-top:64px;width:400px;border:1px solid #dadce0;border-radius:8px;padding:40px 40px 32px}"
        "h1{font-weight:400;font-size:24px;margin:16px 0 8px;text-align:center}"
        "p{text-align:center;margin:0 0 28px}"
        "input{width:100%;box-sizing:border-box;padding:14px;font-size:16px;border:1px solid #dadce0;"
        "border-radius:4px}"
        ".link{color:#1a73e8;font-size:14px;margin:10px 0 36px;display:block}"
        ".row{display:flex;justify-content:space-between;align-items:center}"
        "button{background:#1a73e8;color:white;border:0;border-radius:4px;padding:10px 24px;font-size:14px}"
        ".logo{text-align:center;font-size:22px;color:#5f6368}"
        "</style></head><body><div class='card'><div class='logo'>Photos fixture</div><h1>Sign in</h1>"
        "<p>to continue to Google Photos</p><input placeholder='Email or phone'>"
        "<span class='link'>Forgot email?</span>"
        "<div class='row'><span class='link' style='margin:0'>Create account</span><button>Next</button></div>"
        "</div></body></html>"),
        QUrl(QStringLiteral("https://accounts.fake.test/")));
    auto loaded = std::make_shared<bool>(false);
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [loaded](bool) { *loaded = true; });
    // The engine draws the page a while after the gallery's own settling: grab again once it has.
    shot.overlay = [loaded](QImage& image, QWidget* root) {
        QElapsedTimer t;
        t.start();
        while ((!*loaded && t.elapsed() < 15000) || t.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        image = root->grab().toImage();
    };
    GooglePhotosView::Web web;
    web.page = page;
    return new SingleWindow(SingleWindowKind::googlePhotos(), new GooglePhotosView(*photos, web));
}

}  // namespace

KORVANE_GALLERY_SCREEN("photos-signin", makePhotosSignIn);
KORVANE_GALLERY_SCREEN("photos-copies", makePhotosCopies);
KORVANE_GALLERY_SCREEN("photos-similar", makePhotosSimilar);
KORVANE_GALLERY_SCREEN("photos-blurry", makePhotosBlurry);
KORVANE_GALLERY_SCREEN("photos-big", makePhotosBig);
KORVANE_GALLERY_SCREEN("photos-storage", makePhotosStorage);
KORVANE_GALLERY_SCREEN("photos-mac", makePhotosMac);
