/*
 * Runs the example add-ons in a real host and checks what comes out of them: chart colours,
 * advisor suggestions, a tab with a clean-up button, and the reviews stored for them. The first
 * three tests install an enabled copy of one example and give the state a built tree or a scan of
 * real files. They then poll with waitUntil, because the add-on's results arrive through the event
 * loop. Dates are set back from the current time, so the age limits hold on whatever day the tests
 * run. The last test runs no add-on and works on the stored settings alone.
 */
#include "AddonTestSupport.h"
#include "model/addons/AddonExamples.h"
#include "model/advisor/AdvisorState.h"
#include "model/charts/SunburstLayout.h"
#include "model/state/StateSettings.h"
#include "model/trash/TrashState.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <utime.h>

namespace korvane::test {
namespace {

constexpr double kExampleDay = 86400.0;

// Switches on a copy and leaves the example passed in as it was.
Addon exampleOn(const Addon& example)
{
    Addon a = example;
    a.enabled = true;
    return a;
}

TEST(AddonExamples, ColorByAgePaintsOldThings)
{
    AddonFixture f;
    const double now = double(QDateTime::currentSecsSinceEpoch());
    TreeBuilder b(QStringLiteral("/r"));
    // The three ages fall on different sides of the add-on's limits: 400 days gives amber, 800
    // days gives red, and one day gives no override at all.
    FileNode* mid = b.file("mid", 3000, now - 400 * kExampleDay);
    FileNode* old = b.file("old", 2000, now - 800 * kExampleDay);
    FileNode* fresh = b.file("fresh", 1000, now - 1 * kExampleDay);
    b.finish();
    f.state->setTree(b.tree, b.root);
    f.host().install(exampleOn(AddonExamples::colorByAge()));
    // As the chart does: lay out again (and ask) whenever the colours changed.
    const SunburstLayout layout = SunburstLayout::build(b.tree, b.root, 3);
    // Colours come some time after they were asked for, so each round asks again until exactly two
    // overrides are there.
    ASSERT_TRUE(waitUntil([&] {
        f.host().requestColors(layout, b.root, 7);
        return f.host().colorOverrides().size() == 2;
    }));
    EXPECT_EQ(f.host().colorOverrides().value(mid), QColor::fromRgb(0xf5, 0xa5, 0x24));
    EXPECT_EQ(f.host().colorOverrides().value(old), QColor::fromRgb(0xe5, 0x48, 0x4d));
    EXPECT_FALSE(f.host().colorOverrides().contains(fresh));
}

TEST(AddonExamples, UnityCachesSuggestsOnlyBigOldLibraries)
{
    AddonFixture f;
    const double old = double(QDateTime::currentSecsSinceEpoch()) - 120 * kExampleDay;
    TreeBuilder b(QStringLiteral("/r"));
    b.file("Game/ProjectSettings/p.asset", 10, old);
    // One byte more than the Edge project's cache, which has exactly 300000000 and must not be
    // suggested: the limit itself is not enough. The Fresh project is larger than both but dated
    // now, so it drops out by age.
    b.file("Game/Library/cache.bin", 300000001, old);
    b.file("Edge/ProjectSettings/p.asset", 10, old);
    b.file("Edge/Library/cache.bin", 300000000, old);
    b.file("Fresh/ProjectSettings/p.asset", 10, old);
    b.file("Fresh/Library/cache.bin", 400000000, double(QDateTime::currentSecsSinceEpoch()));
    b.finish();
    // Folder dates are their own: make the Library folders carry their files' dates.
    for (const char* lib : {"Game/Library", "Edge/Library"})
        b.find(QString::fromLatin1(lib))->mtime = old;
    b.find(QStringLiteral("Fresh/Library"))->mtime = double(QDateTime::currentSecsSinceEpoch());
    f.host().install(exampleOn(AddonExamples::unity()));
    f.show(b);
    ASSERT_TRUE(waitUntil([&] { return !f.state->advisor().baseSuggestions.isEmpty(); }));
    // Further suggestions could still be on their way when the first one shows up. This wait lets
    // them arrive, so that the count of one means something.
    spinEvents(200);
    const QList<Suggestion>& s = f.state->advisor().baseSuggestions;
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].node, b.find(QStringLiteral("Game/Library")));
    EXPECT_EQ(s[0].title, QStringLiteral("Unity cache of Game"));
    EXPECT_EQ(s[0].verdict, Verdict::Safe);
    EXPECT_EQ(s[0].reason, QStringLiteral("From “Unity Caches”: Unity rebuilds this the next time you open the "
                                          "project (takes a few minutes)."));
}

TEST(AddonExamples, OldScreenshotsListsAHundredAndTrashesAllOnceAllowed)
{
    AddonFixture f;
    const QString desktop = home() + QStringLiteral("/Desktop");
    const qint64 old = QDateTime::currentSecsSinceEpoch() - 40 * 86400;
    // The number is padded to three digits, giving Screenshot 000.png to Screenshot 149.png, and
    // each file is one byte larger than the one before.
    for (int i = 0; i < 150; ++i) {
        const QString path = desktop + QStringLiteral("/Screenshot %1.png").arg(i, 3, 10, QLatin1Char('0'));
        writeFileOfSize(path, 10000 + i);
        // A file just written is dated now and would not count as old, so its times are set back
        // 40 days.
        utimbuf t{old, old};
        utime(QFile::encodeName(path).constData(), &t);
    }
    // A screenshot by name but dated now, so it has to stay, as does the text file, which is old
    // enough for nothing and no screenshot.
    writeFile(desktop + QStringLiteral("/Screenshot new.png"), "new");
    writeFile(desktop + QStringLiteral("/notes.txt"), "keep");
    // Where GNOME (Screenshot from …, Screencast from …) and KDE's Spectacle
    // (Screenshot_…) save them; a photo beside them stays.
    const QStringList savedByDesktops = {QStringLiteral("/Pictures/Screenshots/Screenshot from 2026-01-02 10-11-12.png"),
                                  QStringLiteral("/Pictures/Screenshot_20260103_101112.png"),
                                  QStringLiteral("/Videos/Screencasts/Screencast from 2026-01-04 10-11-12.webm")};
    for (const QString& rel : savedByDesktops) {
        writeFileOfSize(home() + rel, 20000);
        utimbuf t{old, old};
        utime(QFile::encodeName(home() + rel).constData(), &t);
    }
    writeFile(home() + QStringLiteral("/Pictures/beach.jpg"), "keep");
    f.host().install(exampleOn(AddonExamples::screenshots()));
    f.scan();
    const QString key = QStringLiteral("old-screenshots:shots");
    // Looked up anew in each round, and null until the host has the tab and its content.
    auto tab = [&]() -> const AddonTab* {
        for (const AddonTab& t : f.host().tabs())
            if (t.key == key && t.content)
                return &t;
        return nullptr;
    };
    // A column with a single child is not yet taken for the finished list.
    ASSERT_TRUE(waitUntil([&] { return tab() && tab()->content->children.size() > 1; }));
    const AddonNode& column = *tab()->content;
    EXPECT_EQ(tab()->title, QStringLiteral("Screenshots"));
    // Four rows at the head, the last of them the divider, and then 100 items make 104. The title
    // still counts all finds: 150 on the desktop and 3 in the other folders are 153.
    ASSERT_EQ(column.children.size(), 104);
    EXPECT_EQ(column.children[0].text, QStringLiteral("153 old screenshots"));
    EXPECT_EQ(column.children[0].style, QStringLiteral("title"));
    EXPECT_EQ(column.children[2].text, QStringLiteral("Move all to Trash"));
    EXPECT_EQ(column.children[3].type, QStringLiteral("divider"));
    EXPECT_EQ(column.children[4].type, QStringLiteral("item"));

    // The click only brings up the question. The files move after the decide() call below has
    // answered it, by its id.
    f.host().click(*column.children[2].action, key);
    ASSERT_TRUE(waitUntil([&] { return f.host().approval().has_value(); }));
    EXPECT_EQ(f.host().approval()->title, QStringLiteral("Move 153 items to the Trash?"));
    f.host().decide(f.host().approval()->id, true);
    // Two files are left on the desktop, the new screenshot and the notes. Waiting for the
    // cleaning to end as well keeps the count in the Trash from being read too early.
    ASSERT_TRUE(waitUntil([&] {
        return QDir(desktop).entryList(QDir::Files).size() == 2 && !f.state->trash().cleaning();
    }));
    // All 153 are moved, not just the 100 that the tab lists.
    EXPECT_EQ(QDir(platform::homeTrashDir() + QStringLiteral("/files")).entryList(QDir::Files).size(), 153);
    for (const QString& rel : savedByDesktops)
        EXPECT_FALSE(QFile::exists(home() + rel)) << qPrintable(rel);
    EXPECT_TRUE(QFile::exists(home() + QStringLiteral("/Pictures/beach.jpg")));
}

TEST(AddonExamples, RemembersReviewsOnlyForTheCurrentCode)
{
    for (const Addon& a : AddonExamples::all()) {
        EXPECT_FALSE(a.review) << qPrintable(a.id);
        EXPECT_EQ(a.author, QStringLiteral("Korvane"));
        EXPECT_EQ(a.createdAt.toSecsSinceEpoch(), 0);
    }
    Addon unity = AddonExamples::unity();
    AddonExamples::cacheReview(unity);  // no review: nothing stored
    EXPECT_FALSE(StateSettings::userDefaults()->contains(QStringLiteral("exampleReviews")));

    // Stamped with the hash of this very code, so it is the one review that all() should hand back
    // below.
    unity.review = AddonReview{QStringLiteral("Suggests caches."), {QStringLiteral("a")}, {}, AddonRisk::Low,
                               QStringLiteral("Only reads."), true, unity.codeHash()};
    AddonExamples::cacheReview(unity);
    Addon shots = AddonExamples::screenshots();
    // The stamp differs from the hash of the screenshots code, so this review may be stored but
    // must not come back with the add-on.
    shots.review = AddonReview{QStringLiteral("Old."), {}, {}, AddonRisk::Medium, QStringLiteral("x"), true,
                               QStringLiteral("another code")};
    AddonExamples::cacheReview(shots);
    {
        auto settings = StateSettings::userDefaults();
        QVariantMap reviews = settings->value(QStringLiteral("exampleReviews")).toMap();
        // Two awkward entries: text that cannot be read as a review, and an id that belongs to
        // none of the examples.
        reviews.insert(QStringLiteral("color-by-age"), QStringLiteral("{ not a review"));
        reviews.insert(QStringLiteral("someone-else"), QStringLiteral("kept"));
        StateSettings::setValue(QStringLiteral("exampleReviews"), reviews);
    }
    const QList<Addon> all = AddonExamples::all();
    ASSERT_EQ(all.size(), 3);
    // The unreadable entry counts as no review and does not keep the other examples from loading.
    EXPECT_FALSE(all[0].review);
    EXPECT_EQ(all[1].review, unity.review);
    EXPECT_FALSE(all[2].review);  // reviewed other code
    // Storing one review must write it into the saved map and not replace the map, or the entry of
    // the unknown id would be lost.
    AddonExamples::cacheReview(unity);
    EXPECT_EQ(StateSettings::userDefaults()->value(QStringLiteral("exampleReviews")).toMap().value(QStringLiteral("someone-else")),
              QVariant(QStringLiteral("kept")));
}

}  // namespace
}  // namespace korvane::test
