// The real players (Qt Multimedia, offscreen) on clips made now with ffmpeg:
// a player keeps to its window of the file and says when it ends; two of
// them in a comparison both run, pause on one frame, and a phone clip
// stored on its side is drawn standing up on both halves. Skipped only
// where Qt has no multimedia backend.
#include "../../model/state/StateTestSupport.h"
#include "model/shrink/ComparePreview.h"
#include "model/shrink/ShrinkEntry.h"
#include "model/shrink/ShrinkSettings.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/shrink/CompareSides.h"
#include "views/shrink/player/MediaComparePlayer.h"

#include <QMediaPlayer>
#include <QProcess>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::waitUntil;

namespace {

bool multimediaBackend()
{
    QMediaPlayer probe;
    return probe.isAvailable();
}

// A blue clip with a red top-left corner, 320 × 240 as stored; `rotate`
// writes a display turn into the file as a phone does.
QString cornerClip(const QString& dir, const QString& name, double seconds, bool rotate)
{
    const QString plain = dir + "/plain-" + name;
    const auto run = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-nostdin", "-y"} + args);
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        EXPECT_TRUE(ok) << p.readAllStandardError().toStdString();
        return ok;
    };
    const QString src =
        QStringLiteral("color=c=blue:size=320x240:r=30:d=%1,drawbox=x=0:y=0:w=80:h=60:color=red:t=fill").arg(seconds);
    if (!run({"-f", "lavfi", "-i", src, "-c:v", "libx264", "-pix_fmt", "yuv420p", plain}))
        return {};
    if (!rotate)
        return plain;
    // This ffmpeg writes the turn only when it copies the stream.
    const QString out = dir + "/" + name;
    return run({"-i", plain, "-map", "0", "-c", "copy", "-metadata:s:v:0", "rotate=90", out}) ? out : QString();
}

bool reddish(QRgb c)
{
    return qRed(c) > 180 && qBlue(c) < 80;
}

struct RealPlayers {
    ComparePreview::PlayerMaker old = ComparePreview::playerMaker();
    RealPlayers()
    {
        ComparePreview::playerMaker() = [](QObject* parent) -> ComparePlayer* { return new MediaComparePlayer(parent); };
    }
    ~RealPlayers() { ComparePreview::playerMaker() = old; }
};

TEST(MediaComparePlayerReal, KeepsToItsWindowAndSaysWhenItEnds)
{
    if (!multimediaBackend())
        GTEST_SKIP() << "no Qt Multimedia backend here";
    const QString dir = korvane::test::makeTempDir(QStringLiteral("player"));
    const QString clip = cornerClip(dir, QStringLiteral("clip.mov"), 3, false);
    ASSERT_FALSE(clip.isEmpty());
    MediaComparePlayer player;
    int ended = 0;
    QObject::connect(&player, &ComparePlayer::ended, [&] { ++ended; });
    player.open(clip, 1.0, 0.5);
    ASSERT_TRUE(waitUntil([&] { return player.ready(); }, 20000));
    EXPECT_DOUBLE_EQ(player.duration(), 0.5);
    EXPECT_LT(player.position(), 0.25);  // counted from the window's start, not the file's
    player.play();
    ASSERT_TRUE(waitUntil([&] { return ended > 0; }, 20000));
    EXPECT_EQ(ended, 1);
    EXPECT_GE(player.position(), 0.4);
    EXPECT_LT(player.position(), 1.0);  // stopped at the window's end, not the file's
}

TEST(MediaComparePlayerReal, APairRunsPausesOnOneFrameAndStandsPhoneClipsUp)
{
    if (!multimediaBackend())
        GTEST_SKIP() << "no Qt Multimedia backend here";
    RealPlayers players;
    const QString dir = korvane::test::makeTempDir(QStringLiteral("pair"));
    const QString original = cornerClip(dir, QStringLiteral("original.mov"), 4, true);
    const QString shrunk = cornerClip(dir, QStringLiteral("shrunk.mov"), 4, true);
    ASSERT_FALSE(original.isEmpty() || shrunk.isEmpty());

    ComparePreview model;
    bool zoomed = false;
    CompareSides sides(model, true, QStringLiteral("Loading…"), [&] { return zoomed; }, [&](bool z) { zoomed = z; });
    sides.resize(800, 500);
    model.loadPair(original, shrunk, true);
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 20000));
    ASSERT_FALSE(model.error()) << model.error()->toStdString();
    EXPECT_EQ(model.pixels(), QSize(240, 320));  // stored 320 × 240 on its side
    ASSERT_TRUE(model.originalPlayer() && model.shrunkPlayer());

    // Both run: frames reach both halves and both move on.
    ASSERT_TRUE(waitUntil([&] { return !sides.frame(true).isNull() && !sides.frame(false).isNull(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return model.originalPlayer()->position() > 1.5 && model.shrunkPlayer()->position() > 1.5; },
                          20000));
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "original" : "shrunk");
        const QImage f = sides.frame(left);
        ASSERT_EQ(f.size(), QSize(240, 320));
        // Drawn the way ffmpeg's own player turns it: the corner ends up bottom left.
        EXPECT_TRUE(reddish(f.pixel(10, f.height() - 10)));
        EXPECT_FALSE(reddish(f.pixel(10, 10)));
        EXPECT_FALSE(reddish(f.pixel(f.width() - 10, f.height() - 10)));
    }

    model.togglePlaying();
    EXPECT_NEAR(model.shrunkPlayer()->position(), model.originalPlayer()->position(), 0.05);
    model.clear();
}

// The compare pane of a long clip: the sample is made from a third of the
// way in, and the original must be shown from that same moment (not its
// first frame), both moving together. The clip is blue for its first 10 s
// and green after, so a half left at 0 s shows blue.
TEST(MediaComparePlayerReal, ThePaneShowsOneMomentOnBothHalvesAndBothPlay)
{
    if (!multimediaBackend())
        GTEST_SKIP() << "no Qt Multimedia backend here";
    RealPlayers players;
    korvane::test::TreeBuilder tree(korvane::test::makeTempDir(QStringLiteral("pane")));
    const QString dir = tree.root->path();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  "color=c=blue:size=320x240:r=30:d=30,drawbox=x=0:y=0:w=iw:h=ih:color=green:t=fill:enable='gte(t,10)'",
                  "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "30", dir + "/long.mov"});
    ASSERT_TRUE(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    ShrinkEntry entry;
    entry.node = tree.file(QStringLiteral("long.mov"), 1);
    tree.finish();
    entry.tree = tree.tree;
    entry.info.kind = ShrinkInfo::Kind::Video;

    ComparePreview model;
    bool zoomed = false;
    CompareSides sides(model, true, QStringLiteral("Loading…"), [&] { return zoomed; }, [&](bool z) { zoomed = z; });
    sides.resize(800, 500);
    model.load(entry, ShrinkSettings{});
    ASSERT_TRUE(waitUntil([&] { return !model.working(); }, 60000));
    ASSERT_FALSE(model.error()) << model.error()->toStdString();
    ASSERT_TRUE(model.originalPlayer() && model.shrunkPlayer());

    // Both move on, together.
    ASSERT_TRUE(waitUntil([&] { return model.originalPlayer()->position() > 1.0 && model.shrunkPlayer()->position() > 1.0; },
                          20000))
        << model.originalPlayer()->position() << " / " << model.shrunkPlayer()->position();
    EXPECT_NEAR(model.originalPlayer()->position(), model.shrunkPlayer()->position(), 0.5);
    // And show the same moment: green, from 10 s on.
    ASSERT_TRUE(waitUntil([&] { return !sides.frame(true).isNull() && !sides.frame(false).isNull(); }, 20000));
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "original" : "sample");
        const QImage f = sides.frame(left);
        const QRgb c = f.pixel(f.width() / 2, f.height() / 2);
        EXPECT_GT(qGreen(c), 80) << qRed(c) << "," << qGreen(c) << "," << qBlue(c);
        EXPECT_LT(qBlue(c), 80) << qRed(c) << "," << qGreen(c) << "," << qBlue(c);
    }
    model.clear();
}

}  // namespace
