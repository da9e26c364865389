// The before/after comparison model with fake players on generated media:
// a burst of loads makes one sample, new settings keep the original side,
// clear() during the pause leaves nothing, pairs delete nothing; and the
// sample ranges and pictures it is made of.
#include "../state/StateTestSupport.h"
#include "MediaFixture.h"
#include "model/shrink/ComparePreview.h"
#include "model/shrink/ShrinkPreview.h"
#include "platform/Module.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::makeMedia;
using korvane::test::testVideoInput;
using korvane::test::waitUntil;

namespace {

struct FakePlayer : ComparePlayer {
    using ComparePlayer::ComparePlayer;
    QStringList opened;
    double start = 0, length = 0, at = 0, whole = 2;
    bool playingNow = false;
    bool isReady = true;
    std::function<double()> clock;
    std::optional<double> startedAt;  // the clock's reading at play()
    void open(const QString& path, double s, double l) override
    {
        opened.append(path);
        start = s;
        length = l;
        at = 0;
    }
    void play() override
    {
        playingNow = true;
        if (clock)
            startedAt = clock();
    }
    void pause() override { playingNow = false; }
    void seek(double seconds) override { at = seconds; }
    double position() const override { return at; }
    double duration() const override { return length > 0 ? length : whole; }
    bool ready() const override { return isReady; }
};

struct FakePlayers {
    ComparePreview::PlayerMaker old = ComparePreview::playerMaker();
    FakePlayers()
    {
        ComparePreview::playerMaker() = [](QObject* parent) { return new FakePlayer(parent); };
    }
    ~FakePlayers() { ComparePreview::playerMaker() = old; }
};

FakePlayer* fake(ComparePlayer* p)
{
    return static_cast<FakePlayer*>(p);
}

int samplesLeft()
{
    return int(QDir(Shrinker::previewDir()).entryList(QDir::Files).size());
}

struct Media {
    korvane::test::TreeBuilder tree{korvane::test::makeTempDir(QStringLiteral("media"))};
    ShrinkEntry entry(const QString& name, ShrinkInfo::Kind kind)
    {
        ShrinkEntry e;
        e.node = tree.find(name) ? tree.find(name) : tree.file(name, 1);
        e.tree = tree.tree;
        e.info.kind = kind;
        return e;
    }
    QString path(const QString& name) const { return tree.root->path() + QLatin1Char('/') + name; }
};

TEST(ShrinkSamples, RangeTakesAThirdInAndStaysInsideTheVideo)
{
    struct Case {
        double duration, start, length;
    } cases[] = {{60, 20, 4}, {6, 2, 4}, {5, 1, 4}, {3, 0, 3}, {2, 0, 2}};
    for (const Case& c : cases) {
        const Shrinker::SampleRange r = Shrinker::sampleRange(c.duration, 4);
        EXPECT_DOUBLE_EQ(r.start, c.start) << c.duration;
        EXPECT_DOUBLE_EQ(r.duration, c.length) << c.duration;
    }
}

TEST(ShrinkSamples, PhotoSampleKeepsTheTypeOrBecomesHeicAndFailuresLeaveNothing)
{
    const QString dir = korvane::test::makeTempDir();
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(dir + "/Beach.PNG", "PNG"));
    PhotoShrinkSettings s;
    s.asHEIC = false;
    const QByteArray png = Shrinker::previewPhoto(QFile::encodeName(dir + "/Beach.PNG"), s);
    EXPECT_TRUE(png.endsWith(".png"));
    EXPECT_EQ(ComparePreview::picture(png).size(), QSize(64, 48));
    s.asHEIC = true;
    const QByteArray heic = Shrinker::previewPhoto(QFile::encodeName(dir + "/Beach.PNG"), s);
    EXPECT_TRUE(heic.endsWith(".heic"));
    EXPECT_EQ(ComparePreview::picture(heic).size(), QSize(64, 48));
    QFile::remove(QFile::decodeName(png));
    QFile::remove(QFile::decodeName(heic));

    korvane::test::writeFile(dir + "/broken.jpg", "not a picture");
    EXPECT_THROW(Shrinker::previewPhoto(QFile::encodeName(dir + "/broken.jpg"), s), Shrinker::Failure);
    EXPECT_EQ(samplesLeft(), 0);
}

// Recordings whose video starts late on the file's clock (cut from a longer
// stream, or made by a camera that keeps counting): the sample still covers
// its own stretch, measured from the video's first frame, and ends there
// instead of running on through the rest of the file.
TEST(ShrinkSamples, VideoSampleCountsFromTheStreamsOwnStart)
{
    const QString dir = korvane::test::makeTempDir();
    for (const double offset : {5.0, 100.0}) {
        const QString src = dir + QStringLiteral("/late%1.mov").arg(offset);
        ASSERT_TRUE(makeMedia(src, testVideoInput(12)
                                       + QStringList{"-c:v", "libx264", "-output_ts_offset", QString::number(offset)}));
        const Shrinker::VideoSample sample = Shrinker::previewVideo(QFile::encodeName(src), VideoShrinkSettings{}, 4);
        EXPECT_DOUBLE_EQ(sample.range.start, 4) << offset;
        EXPECT_DOUBLE_EQ(sample.range.duration, 4) << offset;
        const QJsonObject p = korvane::test::probeJson(QFile::decodeName(sample.path));
        const QJsonObject video = p.value("streams").toArray().at(0).toObject();
        EXPECT_NEAR(p.value("format").toObject().value("duration").toString().toDouble(), 4.0, 0.1) << offset;
        EXPECT_NEAR(video.value("start_time").toString().toDouble(), 0.0, 0.05) << offset;
        QFile::remove(QFile::decodeName(sample.path));
    }
    EXPECT_EQ(samplesLeft(), 0);
}

TEST(ComparePreviewModel, ABurstMakesOneSampleAndNewSettingsKeepTheOriginalSide)
{
    FakePlayers players;
    Media m;
    ASSERT_TRUE(makeMedia(m.path("clip.mov"), testVideoInput(2) + QStringList{"-c:v", "libx264", "-b:v", "2M"}));
    const ShrinkEntry clip = m.entry(QStringLiteral("clip.mov"), ShrinkInfo::Kind::Video);
    ComparePreview model;
    ShrinkSettings a, b;
    a.video.quality = 0.5;
    b.video.quality = 0.75;

    model.load(clip, a);
    korvane::test::spinEvents(100);
    model.load(clip, b);
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 60000));
    ASSERT_FALSE(model.error()) << model.error()->toStdString();
    FakePlayer* original = fake(model.originalPlayer());
    FakePlayer* shrunk = fake(model.shrunkPlayer());
    ASSERT_TRUE(original && shrunk);
    EXPECT_EQ(shrunk->opened.size(), 1);  // one sample, for the second call
    EXPECT_EQ(original->opened, QStringList{m.path("clip.mov")});
    EXPECT_DOUBLE_EQ(model.sampleSeconds(), 2);
    EXPECT_EQ(model.pixels(), QSize(320, 240));
    ASSERT_TRUE(waitUntil([&] { return original->playingNow && shrunk->playingNow; }));
    const QByteArray first = model.samplePath();
    EXPECT_TRUE(QFile::exists(QFile::decodeName(first)));

    // New settings: the same original player, a new sample in the same shrunk player.
    original->at = 1.0;
    model.load(clip, a);
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 60000));
    EXPECT_EQ(model.originalPlayer(), original);
    EXPECT_EQ(model.shrunkPlayer(), shrunk);
    EXPECT_EQ(shrunk->opened.size(), 2);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(first)));
    EXPECT_DOUBLE_EQ(shrunk->at, 1.0);  // resumed where the original was

    // Pausing puts the shrunk side on the original's exact frame.
    original->at = 0.7;
    model.togglePlaying();
    EXPECT_FALSE(original->playingNow || shrunk->playingNow);
    EXPECT_DOUBLE_EQ(shrunk->at, 0.7);
    // Reaching the end restarts both at 0, still paused when paused.
    Q_EMIT original->ended();
    EXPECT_DOUBLE_EQ(original->at, 0);
    EXPECT_DOUBLE_EQ(shrunk->at, 0);
    EXPECT_FALSE(original->playingNow);

    model.clear();
    EXPECT_EQ(samplesLeft(), 0);
    EXPECT_FALSE(model.playing());  // clear() keeps the paused state
}

TEST(ComparePreviewModel, ClearDuringThePauseAndSoundLoadsTouchNothing)
{
    FakePlayers players;
    Media m;
    ComparePreview model;
    int changes = 0;
    model.load(m.entry(QStringLiteral("song.wav"), ShrinkInfo::Kind::Audio), {});
    EXPECT_TRUE(model.working());
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }));
    EXPECT_FALSE(model.shrunkPlayer());

    model.load(m.entry(QStringLiteral("film.mov"), ShrinkInfo::Kind::Video), {});
    model.clear();
    QObject::connect(&model, &StateNotifier::changed, [&] { ++changes; });
    korvane::test::spinEvents(400);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(model.working());
}

TEST(ComparePreviewModel, PhotoLoadMeasuresTheSampleAndPairsDeleteNothing)
{
    FakePlayers players;
    Media m;
    QImage img(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            img.setPixel(x, y, qRgb((x * 7) % 256, (y * 3) % 256, (x ^ y) % 256));
    ASSERT_TRUE(img.save(m.path("photo.jpg"), "JPEG", 100));
    ComparePreview model;
    ShrinkSettings s;
    s.photo.asHEIC = false;
    s.photo.quality = 0.5;
    model.load(m.entry(QStringLiteral("photo.jpg"), ShrinkInfo::Kind::Photo), s);
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 60000));
    ASSERT_FALSE(model.error());
    EXPECT_EQ(model.pixels(), QSize(400, 300));
    ASSERT_TRUE(model.shrunkImage());
    EXPECT_GT(model.shrunkBytes().value_or(0), 0);
    EXPECT_EQ(samplesLeft(), 0);  // measured, decoded and gone

    ASSERT_TRUE(img.save(m.path("photo-small.jpg"), "JPEG", 40));
    model.loadPair(m.path("photo.jpg"), m.path("photo-small.jpg"), false);
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 60000));
    EXPECT_TRUE(model.originalImage() && model.shrunkImage());
    EXPECT_FALSE(model.shrunkBytes());

    ASSERT_TRUE(makeMedia(m.path("a.mov"), testVideoInput(3) + QStringList{"-c:v", "libx264"}));
    ASSERT_TRUE(makeMedia(m.path("b.mov"), testVideoInput(3) + QStringList{"-c:v", "libx264", "-b:v", "200k"}));
    model.loadPair(m.path("a.mov"), m.path("b.mov"), true);
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 60000));
    ASSERT_TRUE(model.originalPlayer() && model.shrunkPlayer());
    EXPECT_NEAR(fake(model.originalPlayer())->at, 1.0, 0.05);  // a third of the way in
    model.clear();
    for (const char* name : {"photo.jpg", "photo-small.jpg", "a.mov", "b.mov"})
        EXPECT_TRUE(QFile::exists(m.path(QString::fromLatin1(name)))) << name;

    korvane::test::writeFile(m.path("bad.jpg"), "nope");
    model.loadPair(m.path("bad.jpg"), m.path("photo.jpg"), false);
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }));
    EXPECT_EQ(model.error(), QStringLiteral("Korvane couldn't open it."));
}

// Both players begin at one instant of the shared clock, a moment after
// they are ready; then the shrunk side is put back on the clock when it
// drifts, and the clock follows the original when that one stalls.
TEST(ComparePreviewModel, PlayersStartOnOneClockAndStayInStep)
{
    FakePlayers players;
    Media m;
    ASSERT_TRUE(makeMedia(m.path("a.mov"), testVideoInput(3) + QStringList{"-c:v", "libx264"}));
    ASSERT_TRUE(makeMedia(m.path("b.mov"), testVideoInput(3) + QStringList{"-c:v", "libx264", "-b:v", "200k"}));
    ComparePreview model;
    double now = 100;
    model.clock = [&] { return now; };
    model.stepCheckMs = 60'000;  // the test turns the clock and checks by hand
    model.loadPair(m.path("a.mov"), m.path("b.mov"), true);
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 60000));
    FakePlayer* original = fake(model.originalPlayer());
    FakePlayer* shrunk = fake(model.shrunkPlayer());
    ASSERT_TRUE(original && shrunk);
    for (FakePlayer* p : {original, shrunk}) {
        p->clock = model.clock;
        p->whole = 10;
    }
    EXPECT_FALSE(original->playingNow || shrunk->playingNow);  // both sought, not yet started
    EXPECT_DOUBLE_EQ(original->at, shrunk->at);
    ASSERT_TRUE(waitUntil([&] { return original->playingNow && shrunk->playingNow; }));
    EXPECT_EQ(original->startedAt, shrunk->startedAt);
    const double began = original->at;

    struct Step {
        double clockAdvance, original, shrunk, shrunkAfter;
    } steps[] = {
        {0.5, began + 0.5, began + 0.45, began + 0.45},  // within three frames: left alone
        {0.5, began + 1.0, began + 0.6, began + 1.0},    // behind: put on the clock
        {1.0, began + 1.2, began + 2.0, began + 1.2},    // the original stalled: the clock follows it
        {0.5, began + 1.7, began + 1.7, began + 1.7},
    };
    for (const Step& s : steps) {
        now += s.clockAdvance;
        original->at = s.original;
        shrunk->at = s.shrunk;
        model.keepInStep();
        EXPECT_NEAR(shrunk->at, s.shrunkAfter, 1e-9) << "clock " << now;
        EXPECT_NEAR(original->at, s.original, 1e-9);  // never pushed around
    }
    model.togglePlaying();  // paused: the shrunk side sits on the original's frame and stays
    now += 5;
    original->at = began + 1.8;
    model.keepInStep();
    EXPECT_NEAR(shrunk->at, began + 1.7, 1e-9);
    model.clear();
}

// A large original can take many seconds to load: the pair starts, on one
// frame and together, once both are there, however long the load took.
TEST(ComparePreviewModel, PlayersThatLoadSlowlyStillStartTogether)
{
    ComparePreview::PlayerMaker old = ComparePreview::playerMaker();
    ComparePreview::playerMaker() = [](QObject* parent) {
        auto* p = new FakePlayer(parent);
        p->isReady = false;  // still loading
        return p;
    };
    Media m;
    ASSERT_TRUE(makeMedia(m.path("a.mov"), testVideoInput(3) + QStringList{"-c:v", "libx264"}));
    ASSERT_TRUE(makeMedia(m.path("b.mov"), testVideoInput(3) + QStringList{"-c:v", "libx264", "-b:v", "200k"}));
    ComparePreview model;
    model.loadPair(m.path("a.mov"), m.path("b.mov"), true);
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 60000));
    FakePlayer* original = fake(model.originalPlayer());
    FakePlayer* shrunk = fake(model.shrunkPlayer());
    ASSERT_TRUE(original && shrunk);
    EXPECT_FALSE(waitUntil([] { return false; }, 4000));  // longer than a quick load
    EXPECT_FALSE(original->playingNow || shrunk->playingNow);
    original->at = 0.7;  // where a too early look left it
    original->isReady = true;
    shrunk->isReady = true;
    ASSERT_TRUE(waitUntil([&] { return original->playingNow && shrunk->playingNow; }, 5000));
    EXPECT_DOUBLE_EQ(original->at, shrunk->at);
    model.clear();
    ComparePreview::playerMaker() = old;
}

// The real players come from a module; when it can't be loaded, a video
// comparison says so where the players would be, leaves no sample behind
// and deletes nothing, and a later load tries again.
TEST(ComparePreviewModel, PlayersThatCantBeMadeBecomeTheComparisonsSentence)
{
    const QString sentence = QStringLiteral("Korvane's player part could not be loaded, so this can't be done now.");
    bool missing = true;
    struct Restore {
        ComparePreview::PlayerMaker old = ComparePreview::playerMaker();
        ~Restore() { ComparePreview::playerMaker() = old; }
    } restore;
    ComparePreview::playerMaker() = [&](QObject* parent) -> ComparePlayer* {
        if (missing)
            throw platform::ModuleMissing(sentence.toStdString());
        return new FakePlayer(parent);
    };
    Media m;
    ASSERT_TRUE(makeMedia(m.path("a.mov"), testVideoInput(2) + QStringList{"-c:v", "libx264"}));
    ASSERT_TRUE(makeMedia(m.path("b.mov"), testVideoInput(2) + QStringList{"-c:v", "libx264", "-b:v", "200k"}));
    const ShrinkEntry clip = m.entry(QStringLiteral("a.mov"), ShrinkInfo::Kind::Video);
    ComparePreview model;
    model.settleMs = 0;

    model.load(clip, ShrinkSettings{});
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 60000));
    EXPECT_EQ(model.error(), sentence);
    EXPECT_FALSE(model.originalPlayer() || model.shrunkPlayer());
    EXPECT_EQ(samplesLeft(), 0);

    model.loadPair(m.path("a.mov"), m.path("b.mov"), true);
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 60000));
    EXPECT_EQ(model.error(), sentence);
    EXPECT_FALSE(model.originalPlayer() || model.shrunkPlayer());
    for (const char* name : {"a.mov", "b.mov"})
        EXPECT_TRUE(QFile::exists(m.path(QString::fromLatin1(name)))) << name;

    missing = false;
    model.load(clip, ShrinkSettings{});
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 60000));
    EXPECT_FALSE(model.error());
    EXPECT_TRUE(model.originalPlayer() && model.shrunkPlayer());
    model.clear();
}

}  // namespace
