#include "views/shell/IconCache.h"
#include "views/shell/SmallViews.h"

#include "support/TreeBuilder.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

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
