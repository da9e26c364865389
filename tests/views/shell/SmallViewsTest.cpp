#include "views/shell/IconCache.h"
#include "views/shell/SmallViews.h"
#include "views/style/Theme.h"

#include "support/TreeBuilder.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;

TEST(IconCache, OneLookupPerPathAndSyntheticNeverAsks)
{
    int lookups = 0;
    IconCache::setLookup([&](const QString&) {
        ++lookups;
        QPixmap px(8, 8);
        px.fill(Qt::transparent);
        return QIcon(px);
    });
    test::TreeBuilder first(QStringLiteral("/data"));
    FileNode* a = first.file(QStringLiteral("a.txt"), 10);
    test::TreeBuilder rescan(QStringLiteral("/data"));
    FileNode* again = rescan.file(QStringLiteral("a.txt"), 10);
    FileNode* hidden = rescan.dir(QStringLiteral("Hidden"));
    hidden->setIsSynthetic(true);

    EXPECT_FALSE(IconCache::icon(a).isNull());
    IconCache::icon(again);  // another node of the same path shares the entry
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(FileIcon::symbolFor(hidden), QStringLiteral("eye.slash.circle.fill"));
    EXPECT_TRUE(FileIcon::symbolFor(a).isEmpty());
    FileIcon view(hidden);
    view.resize(20, 20);
    view.grab();
    EXPECT_EQ(IconCache::count(), 1);

    // Bounded: past the capacity the oldest entries leave.
    for (int i = 0; i < IconCache::kCapacity + 50; ++i)
        IconCache::iconForPath(QStringLiteral("/x/%1").arg(i));
    EXPECT_LE(IconCache::count(), IconCache::kCapacity);
    IconCache::setLookup({});
}

// A file picture that fades into the page (a white sheet with a faint
// outline on the light page) gets a grey outline that stands out by 3 : 1;
// on the dark page, and pictures that already stand out, stay as drawn.
TEST(IconCache, FaintPicturesGetAnOutlineOnTheirPage)
{
    const auto sheet = [](const QColor& fill, const QColor& border) {
        QPixmap px(IconCache::kIconPx, IconCache::kIconPx);
        px.fill(Qt::transparent);
        QPainter p(&px);
        p.setPen(border);
        p.setBrush(fill);
        p.drawRect(6, 2, 19, 27);
        return QIcon(px);
    };
    struct Case {
        Theme::Appearance appearance;
        QColor fill, border;
        bool outlined;
    } cases[] = {
        {Theme::Appearance::Light, QColor(0xff, 0xff, 0xff), QColor(0xe0, 0xe0, 0xe0), true},
        {Theme::Appearance::Dark, QColor(0xff, 0xff, 0xff), QColor(0xe0, 0xe0, 0xe0), false},
        {Theme::Appearance::Light, QColor(0x3b, 0x82, 0xf6), QColor(0x1a, 0x56, 0xcc), false},
    };
    for (const Case& c : cases) {
        Theme::setAppearance(c.appearance);
        IconCache::setLookup([&](const QString&) { return sheet(c.fill, c.border); });
        const QImage got = IconCache::iconForPath(QStringLiteral("/data/notes.txt"))
                               .pixmap(IconCache::kIconPx, IconCache::kIconPx)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
        const QRgb outside = got.pixel(5, 16);  // just left of the sheet
        EXPECT_EQ(qAlpha(outside) > 200, c.outlined) << int(c.appearance);
        if (c.outlined) {
            const QColor page = Theme::color(Token::window);
            const auto lum = [](const QColor& col) {
                const auto ch = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
                return 0.2126 * ch(col.redF()) + 0.7152 * ch(col.greenF()) + 0.0722 * ch(col.blueF());
            };
            const double a = lum(page), b = lum(QColor(outside));
            EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0);
        }
        EXPECT_EQ(QColor(got.pixel(16, 16)), c.fill);  // the picture itself unchanged
    }
    Theme::setAppearance(Theme::Appearance::Light);
    IconCache::setLookup({});
}

TEST(SmallViews, HoverTintByIdentity)
{
    test::TreeBuilder one(QStringLiteral("/data"));
    test::TreeBuilder two(QStringLiteral("/data"));
    FileNode* a = one.file(QStringLiteral("a"), 1);
    FileNode* sameAgain = two.file(QStringLiteral("a"), 1);
    EXPECT_FALSE(hoverTintShown(nullptr, a));
    EXPECT_FALSE(hoverTintShown(sameAgain, a));
    EXPECT_TRUE(hoverTintShown(a, a));
}

TEST(SmallViews, CopyButtonConfirmsForItsOwnTime)
{
    CopyButton button{QString()};
    button.click();
    EXPECT_TRUE(button.isShowingCopied());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    button.setCopyText(QStringLiteral("du -sh ~"));
    // A second press halfway through the first one's time, and a look just
    // after that time: the first press's reset does not wait for the second
    // press. Timers fire in the order they are due however late this thread
    // gets to run, so the order holds on a busy machine too.
    bool looked = false;
    bool copiedAfterFirstTime = true;
    QTimer::singleShot(CopyButton::kConfirmMs / 2, Qt::PreciseTimer, &button, [&] { button.click(); });
    QTimer::singleShot(CopyButton::kConfirmMs + 300, Qt::PreciseTimer, &button, [&] {
        copiedAfterFirstTime = button.isShowingCopied();
        looked = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 60000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("du -sh ~"));
    EXPECT_FALSE(copiedAfterFirstTime);

    CommandBox box{QString()};
    EXPECT_NE(box.copyButton(), nullptr);
}
