// The comparison sheet and the previews, offscreen: the sheet's widths,
// its tick labels and captions, the small preview read from a temporary
// preview cache (missing, a picture, not a picture, a link), and the large
// preview fetched from a local server standing in for the image host
// (arrival, failure, nothing cached, an answer after the sheet closed).
#include "model/photos/GooglePhotos.h"
#include "model/photos/PreviewCache.h"
#include "model/photos/PreviewSession.h"
#include "model/scan/Fmt.h"
#include "views/photos/PhotoCompare.h"
#include "views/style/Paint.h"
#include "views/style/Theme.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedPhotoChannel.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QPainter>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace korvane {
namespace photocomparetest {

// The signed-in page's fetch, held until the test answers.
class HeldPageFetch : public PagePreviewFetch {
public:
    QList<std::shared_ptr<QPromise<QByteArray>>> pending;
    QFuture<QByteArray> fetchInPage(const QUrl&) override
    {
        auto p = std::make_shared<QPromise<QByteArray>>();
        p->start();
        pending << p;
        return p->future();
    }
    void answerAll(const QByteArray& bytes)
    {
        for (const auto& p : pending) {
            p->addResult(bytes);
            p->finish();
        }
    }
};

struct ComparePhotosModel {
    HeldPageFetch page;
    test::LocalHttpServer server;
    std::unique_ptr<GooglePhotos> photos;
    ComparePhotosModel()
    {
        GooglePhotos::Services s;
        s.channel = std::make_shared<test::ScriptedPhotoChannel>();
        s.cookies = [] { return QList<QNetworkCookie>(); };
        s.pageFetch = &page;
        photos = std::make_unique<GooglePhotos>(s);
    }
    // Lists online items whose previews come from the local server.
    void list(const QStringList& ids)
    {
        QList<GPhotoItem> items;
        for (const QString& id : ids) {
            GPhotoItem g;
            g.id = id;
            g.thumb = server.url("/big/" + id).toString();
            g.width = 1600;
            g.height = 1600;
            items << g;
        }
        photos->items.set(items);
    }
};

QByteArray solidJpeg(const QColor& colour, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

PhotoItem comparePicture(const QString& id, double date = 1.7e9)
{
    PhotoItem p;
    p.id = id;
    p.name = id + ".jpg";
    p.date = date;
    p.size = 3'000'000;
    p.width = 4032;
    p.height = 3024;
    return p;
}

ComparedPhotos comparing(int n, std::optional<int> keeper)
{
    ComparedPhotos c;
    for (int i = 0; i < n; ++i)
        c.items << comparePicture(QStringLiteral("c%1").arg(i));
    if (keeper)
        c.keeper = c.items[*keeper].id;
    return c;
}

bool sameColour(QRgb got, const QColor& want, int tolerance = 12)
{
    const QColor g = QColor::fromRgb(got);
    return std::abs(g.red() - want.red()) <= tolerance && std::abs(g.green() - want.green()) <= tolerance
           && std::abs(g.blue() - want.blue()) <= tolerance;
}

// The small preview of `id` painted over the sheet's surface: a pixel near its corner.
QRgb smallPreviewCorner(const QString& id)
{
    QImage image(150, 150, QImage::Format_ARGB32_Premultiplied);
    image.fill(Theme::color(Token::raised));
    QPainter p(&image);
    PhotoPreview::paint(p, QRectF(0, 0, 150, 150), id, PhotoPreview::Fit::Stretch);
    p.end();
    return image.pixel(8, 8);
}

const QColor kSmallColour(30, 140, 200);
const QColor kLargeColour(220, 120, 20);

}  // namespace photocomparetest

using namespace photocomparetest;

// Up to three pictures show whole side by side (three in narrower columns),
// more scroll sideways.
TEST(PhotoCompare, SheetWidthGrowsWithThePicturesUpTo1300)
{
    struct Case {
        int pictures;
        int minWidth;
        bool scrolls;
        int side;
    } cases[] = {{1, 470, false, 420}, {2, 904, false, 420}, {3, 1300, false, 412}, {5, 1300, true, 300}};
    ComparePhotosModel m;
    QWidget window;
    window.resize(1000, 760);
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictures);
        EXPECT_EQ(ComparePhotosSheet::minimumWidthFor(c.pictures), c.minWidth);
        ComparePhotosSheet sheet(*m.photos, comparing(c.pictures, std::nullopt), &window);
        sheet.show();
        QCoreApplication::processEvents();
        EXPECT_GE(sheet.width(), c.minWidth);
        EXPECT_GE(sheet.height(), ComparePhotosSheet::kMinHeight);
        EXPECT_EQ(sheet.previews().size(), c.pictures);
        auto* scroll = sheet.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum() > 0, c.scrolls);
        for (BigPreview* preview : sheet.previews())
            EXPECT_EQ(preview->size(), QSize(c.side, c.side));
        EXPECT_EQ(ComparePhotosSheet::columnWidthFor(c.pictures), c.side);
        sheet.close();
    }
}

TEST(PhotoCompare, TickLabelsAndTheOneSetOfTicks)
{
    ComparePhotosModel m;
    ComparePhotosSheet sheet(*m.photos, comparing(3, 1), nullptr);
    const QList<QCheckBox*>& ticks = sheet.ticks();
    ASSERT_EQ(ticks.size(), 3);
    auto labels = [&] {
        QStringList out;
        for (QCheckBox* t : ticks)
            out << t->text();
        return out;
    };
    EXPECT_EQ(labels(), QStringList({"Stays", "Keeps", "Stays"}));

    m.photos->selected.set({"other tab"});
    ticks[1]->click();  // the kept picture can go too
    EXPECT_EQ(m.photos->selected(), QSet<QString>({"other tab", "c1"}));
    EXPECT_EQ(labels(), QStringList({"Stays", "Goes to the trash", "Stays"}));
    EXPECT_TRUE(ticks[1]->isChecked());

    // A tick made elsewhere shows here at once.
    m.photos->selected.set({"other tab", "c1", "c2"});
    EXPECT_EQ(labels(), QStringList({"Stays", "Goes to the trash", "Goes to the trash"}));
    ticks[1]->click();
    EXPECT_EQ(m.photos->selected(), QSet<QString>({"other tab", "c2"}));
    EXPECT_EQ(labels(), QStringList({"Stays", "Keeps", "Goes to the trash"}));

    // One picture from a grid: no kept one.
    ComparePhotosSheet single(*m.photos, comparing(1, std::nullopt), nullptr);
    ASSERT_EQ(single.ticks().size(), 1);
    EXPECT_EQ(single.ticks()[0]->text(), "Stays");
}

TEST(PhotoCompare, CaptionGivesSizePixelsAndDateOrUnknown)
{
    const PhotoItem dated = comparePicture("a", 1.7e9);
    EXPECT_EQ(ComparePhotosSheet::caption(dated), Fmt::bytes(3'000'000) + " · 4032 × 3024 · " + Fmt::date(1.7e9));
    PhotoItem undated = comparePicture("b", 0);
    undated.width = 12000;  // plain digits, no grouping
    EXPECT_EQ(ComparePhotosSheet::caption(undated), Fmt::bytes(3'000'000) + " · 12000 × 3024 · unknown");
}

TEST(PhotoCompare, SmallPreviewReadsTheCacheOrShowsThePlaceholder)
{
    const QColor placeholder = Paint::over(Theme::color(Token::raised), Theme::inkTrack());
    ASSERT_TRUE(PreviewCache::store("cached", solidJpeg(kSmallColour, 64)));
    // Something that is not a picture, and a link to a picture, where previews live.
    {
        QFile junk(PreviewCache::path("junk"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("<html>sign in</html>");
    }
    ASSERT_TRUE(QFile::link(PreviewCache::path("cached"), PreviewCache::path("linked")));
    struct Case {
        QString id;
        bool picture;
    } cases[] = {{"cached", true}, {"missing", false}, {"junk", false}, {"linked", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(PhotoPreview::read(c.id, 64).isNull(), !c.picture);
        const QRgb corner = smallPreviewCorner(c.id);
        EXPECT_TRUE(sameColour(corner, c.picture ? kSmallColour : placeholder)) << std::hex << corner;
    }
    // A preview that arrives later shows on the next paint.
    ASSERT_TRUE(PreviewCache::store("missing", solidJpeg(kLargeColour, 64)));
    EXPECT_TRUE(sameColour(smallPreviewCorner("missing"), kLargeColour));
}

TEST(PhotoCompare, LargePreviewReplacesTheSmallOneAndIsNotCached)
{
    ComparePhotosModel m;
    m.list({"big"});
    ASSERT_TRUE(PreviewCache::store("big", solidJpeg(kSmallColour, 64)));
    const QByteArray large = solidJpeg(kLargeColour, 1600);
    m.server.setHandler([&](const test::HttpRequestSeen& r) {
        if (r.path == "/big/big=w1600-h1600-k-no")
            return test::HttpReply{200, large, "image/jpeg", {}};
        return test::HttpReply::json(404, "{}");
    });
    QWidget host;
    auto* preview = new BigPreview(*m.photos, "big", &host);
    QSignalSpy settled(preview, &BigPreview::settled);
    EXPECT_TRUE(sameColour(preview->grab().toImage().pixel(210, 100), kSmallColour));
    host.show();
    ASSERT_TRUE(test::spinUntil([&] { return settled.size() == 1; }));
    EXPECT_EQ(settled.first().first().toBool(), true);
    EXPECT_TRUE(preview->hasLarge());
    EXPECT_TRUE(sameColour(preview->grab().toImage().pixel(210, 100), kLargeColour, 20));
    EXPECT_EQ(PreviewCache::read("big"), solidJpeg(kSmallColour, 64));  // the cache keeps the small one
    ASSERT_EQ(m.server.requests().size(), 1);
}

TEST(PhotoCompare, LargePreviewFailureKeepsTheSmallOne)
{
    ComparePhotosModel m;
    m.list({"gone"});
    m.server.answer(403);
    QWidget host;
    auto* listed = new BigPreview(*m.photos, "gone", &host);
    auto* unlisted = new BigPreview(*m.photos, "not listed", &host);
    QSignalSpy listedSettled(listed, &BigPreview::settled);
    QSignalSpy unlistedSettled(unlisted, &BigPreview::settled);
    host.show();
    ASSERT_EQ(unlistedSettled.size(), 1);  // nothing to ask for
    // Refused by the server, then by the page: the small preview stays.
    ASSERT_TRUE(test::spinUntil([&] { return m.page.pending.size() == 1; }));
    m.page.answerAll(QByteArray());
    ASSERT_TRUE(test::spinUntil([&] { return listedSettled.size() == 1; }));
    EXPECT_FALSE(listedSettled.first().first().toBool());
    EXPECT_FALSE(listed->hasLarge());
    EXPECT_FALSE(unlisted->hasLarge());
    EXPECT_EQ(m.server.requests().size(), 1);
    const QColor placeholder = Paint::over(Theme::color(Token::raised), Theme::inkTrack());
    QImage shot(420, 420, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Theme::color(Token::raised));
    listed->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);  // over the sheet's surface
    EXPECT_TRUE(sameColour(shot.pixel(30, 30), placeholder));
}

TEST(PhotoCompare, TheSheetAsksForEveryLargePreviewAtOnceAndDropsLateAnswers)
{
    ComparePhotosModel m;
    m.list({"c0", "c1", "c2"});
    m.server.answer(404);  // every fetch then waits on the page
    QWidget window;
    window.resize(1000, 760);
    window.show();
    auto* sheet = new ComparePhotosSheet(*m.photos, comparing(3, 0), &window);
    sheet->show();
    // All three fetches run together, none waiting for another.
    ASSERT_TRUE(test::spinUntil([&] { return m.page.pending.size() == 3; }));
    EXPECT_EQ(m.server.requests().size(), 3);
    for (BigPreview* preview : sheet->previews())
        EXPECT_TRUE(preview->fetching());

    // Closed before the answers came: they belong to no one.
    const QList<BigPreview*> previews = sheet->previews();
    sheet->close();
    for (BigPreview* preview : previews)
        EXPECT_FALSE(preview->fetching());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m.page.answerAll(solidJpeg(kLargeColour, 1600));
    for (const auto& p : m.page.pending)
        ASSERT_TRUE(test::waitFor(p->future()));
    QCoreApplication::processEvents();
    for (BigPreview* preview : previews)
        EXPECT_FALSE(preview->hasLarge());

    // And once the sheet is gone altogether.
    auto* second = new ComparePhotosSheet(*m.photos, comparing(3, 0), &window);
    second->show();
    ASSERT_TRUE(test::spinUntil([&] { return m.page.pending.size() == 6; }));
    delete second;
    delete sheet;
    m.page.pending.remove(0, 3);
    m.page.answerAll(solidJpeg(kLargeColour, 1600));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace korvane
