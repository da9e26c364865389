#include "views/start/HopGame.h"

#include "platform/AppPaths.h"

#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

using namespace korvane;
using State = HopGame::State;
using Kind = HopGame::Kind;

namespace {

// A scripted random source: hands out the queued numbers, then `fallback`.
struct Dice {
    std::deque<double> queued;
    double fallback = 0.5;
    double roll()
    {
        if (queued.empty())
            return fallback;
        const double v = queued.front();
        queued.pop_front();
        return v;
    }
};

constexpr double width = 560;
constexpr double frame = 1.0 / 60;

class HopGameTest : public ::testing::Test {
protected:
    HopGame makeGame() { return HopGame(AppPaths::userDefaultsFile(), [d = dice] { return d->roll(); }); }

    // Runs frames of 1/60 s until `seconds` of real time have passed.
    void run(HopGame& g, double seconds)
    {
        const double end = now + seconds;
        while (now < end - 1e-9) {
            now += frame;
            g.step(now, width);
        }
    }
    // A running game whose clock is set (its first frame is behind it).
    HopGame runningGame()
    {
        HopGame g = makeGame();
        g.press();
        g.step(now, width);
        return g;
    }
    // Puts a box right on the player and steps one short frame: a crash.
    void crash(HopGame& g)
    {
        g.obstacles.push_back({Kind::box, 60, 20, 22, 0});
        now += 0.001;
        g.step(now, width);
        ASSERT_EQ(g.state, State::over);
    }
    int storedRecord() const
    {
        return QSettings(AppPaths::userDefaultsFile(), QSettings::IniFormat).value("hopRecord", -1).toInt();
    }

    std::shared_ptr<Dice> dice = std::make_shared<Dice>();
    double now = 1000;
};

}  // namespace

TEST_F(HopGameTest, FirstFrameOnlyStartsTheClock)
{
    HopGame g = makeGame();
    g.press();
    EXPECT_EQ(g.state, State::running);
    EXPECT_EQ(g.vy, 640);

    g.step(now, width);
    EXPECT_EQ(g.time, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.distance, 0);
    EXPECT_TRUE(g.obstacles.empty());

    g.step(now + 0.02, width);
    EXPECT_NEAR(g.time, 0.02, 1e-9);
    EXPECT_NEAR(g.distance, 280 * 0.02, 1e-6);
    EXPECT_GT(g.y, 0);
}

TEST_F(HopGameTest, LateFrameMovesAtMostFiftyMilliseconds)
{
    HopGame g = runningGame();
    g.step(now + 3, width);
    EXPECT_DOUBLE_EQ(g.time, 0.05);
    EXPECT_DOUBLE_EQ(g.distance, 280 * 0.05);
}

TEST_F(HopGameTest, SpeedRisesWithDistanceUpToTheCap)
{
    const struct {
        double distance;
        double speed;
    } cases[] = {{0, 280}, {3000, 380}, {12599, 280 + 12599.0 / 30}, {12600, 700}, {90000, 700}};
    for (const auto& c : cases) {
        HopGame g = runningGame();
        g.vy = 0;
        g.distance = c.distance;
        now += 0.001;
        g.step(now, width);
        EXPECT_DOUBLE_EQ(g.speed, c.speed) << c.distance;
        EXPECT_NEAR(g.distance, c.distance + c.speed * 0.001, 1e-6);
    }
}

TEST_F(HopGameTest, HarderJunkJoinsAtItsScore)
{
    // A roll just under 1 picks the last kind of the pool: the newest to join.
    const struct {
        int score;
        Kind kind;
        double w, h;
    } cases[] = {{0, Kind::box, 20, 22},     {100, Kind::box, 20, 22},   {101, Kind::balls, 36, 18},
                 {180, Kind::balls, 36, 18}, {181, Kind::flyer, 18, 14}, {250, Kind::flyer, 18, 14},
                 {251, Kind::tower, 18, 40}, {5000, Kind::tower, 18, 40}};
    for (const auto& c : cases) {
        dice->fallback = 0.999;
        HopGame g = runningGame();
        g.vy = 0;
        g.distance = c.score * 12.0;
        now += 0.0001;
        g.step(now, width);
        ASSERT_EQ(g.score(), c.score);
        ASSERT_EQ(g.obstacles.size(), 1u) << c.score;
        const auto& o = g.obstacles.back();
        EXPECT_EQ(o.kind, c.kind) << c.score;
        EXPECT_EQ(o.w, c.w);
        EXPECT_EQ(o.h, c.h);
        if (o.kind == Kind::flyer)
            EXPECT_NEAR(o.lift, 30 + 6 * 0.999, 1e-9);
        else
            EXPECT_EQ(o.lift, 0);
    }
    // A roll of 0 is always a ball, whatever the score.
    dice->fallback = 0;
    HopGame g = runningGame();
    g.distance = 3000 * 12.0;
    g.step(now + 0.0001, width);
    ASSERT_EQ(g.obstacles.size(), 1u);
    EXPECT_EQ(g.obstacles.back().kind, Kind::ball);
}

TEST_F(HopGameTest, SpawnsOffTheRightEdgeAndWaitsForTheGap)
{
    // Rolls: kind, gap factor, leaf chance, leaf height.
    dice->queued = {0.0, 0.5, 0.39, 0.6};
    HopGame g = runningGame();
    g.step(now, width);  // no time passes; the spawn rule still runs
    ASSERT_EQ(g.obstacles.size(), 1u);
    EXPECT_EQ(g.obstacles[0].x, 570);  // entirely off a 560-point canvas
    EXPECT_DOUBLE_EQ(g.gap, 280 * 1.3);
    ASSERT_EQ(g.leaves.size(), 1u);
    EXPECT_DOUBLE_EQ(g.leaves[0].x, 570 + 18 + g.gap / 2);
    EXPECT_EQ(g.leaves[0].lift, 56);

    // The next one comes only once the clear space behind the newest is
    // greater than the gap.
    dice->queued = {0.0, 0.0, 0.4};  // a leaf chance of exactly 0.4 adds no leaf
    g.gap = 100;
    g.obstacles[0].x = 442;  // exactly 100 points clear of the right edge
    g.step(now, width);
    EXPECT_EQ(g.obstacles.size(), 1u);
    g.obstacles[0].x = 441.5;
    g.step(now, width);
    ASSERT_EQ(g.obstacles.size(), 2u);
    EXPECT_DOUBLE_EQ(g.gap, 280 * 0.8);
    EXPECT_EQ(g.leaves.size(), 1u);
}

TEST_F(HopGameTest, JumpOnlyFromTheGroundAndLandWithDust)
{
    HopGame g = runningGame();
    run(g, 0.1);
    ASSERT_GT(g.y, 0);
    const double vy = g.vy;
    g.press();  // in the air: nothing
    EXPECT_EQ(g.vy, vy);

    // Holding the key (a press every frame) jumps again right after landing.
    int landings = 0;
    for (int i = 0; i < 60; ++i) {
        const double before = g.y;
        now += frame;
        g.step(now, width);
        const auto fresh = std::count_if(g.puffs.begin(), g.puffs.end(), [](const HopGame::Puff& p) {
            return p.age == 0 && p.x == 67 && p.y == 0 && !p.green && p.vy >= 0;  // dust flies upwards
        });
        if (before > 0 && g.y == 0) {
            ++landings;
            EXPECT_EQ(g.vy, 0);
            EXPECT_EQ(fresh, 4);
        } else {
            EXPECT_EQ(fresh, 0);
        }
        g.press();
        if (g.y == 0)
            EXPECT_EQ(g.vy, 640);
    }
    EXPECT_GE(landings, 1);
    EXPECT_EQ(g.state, State::running);
}

TEST_F(HopGameTest, CrashEndsTheGameAndIgnoresHastyPresses)
{
    HopGame g = runningGame();
    g.vy = 0;
    g.distance = 24 * 12;
    g.puffs.clear();
    crash(g);
    EXPECT_EQ(g.overAt, g.time);
    ASSERT_EQ(g.puffs.size(), 8u);
    for (const auto& p : g.puffs) {
        EXPECT_EQ(p.x, 67);
        EXPECT_EQ(p.y, 11);
        EXPECT_FALSE(p.green);
    }
    EXPECT_EQ(g.best, 24);
    EXPECT_EQ(storedRecord(), 24);

    run(g, 0.3);  // game time still runs while over
    g.press();
    EXPECT_EQ(g.state, State::over);

    run(g, 0.15);
    g.press();
    EXPECT_EQ(g.state, State::running);
    EXPECT_EQ(g.distance, 0);
    EXPECT_EQ(g.vy, 640);
    EXPECT_TRUE(g.obstacles.empty());
    EXPECT_EQ(g.recordAtStart, 24);
}

TEST_F(HopGameTest, HitBoxForgivesAGraze)
{
    // Obstacle boxes shrink by 2 at each side and 2/3 at bottom/top; the
    // player's box is 60…74 wide and y…y+18 high.
    const struct {
        const char* what;
        HopGame::Obstacle o;
        double y;
        bool crash;
    } cases[] = {
        {"ball just behind", {Kind::ball, 60 - 18 + 2, 18, 18, 0}, 0, false},
        {"ball touching behind", {Kind::ball, 60 - 18 + 2.01, 18, 18, 0}, 0, true},
        {"ball just ahead", {Kind::ball, 72, 18, 18, 0}, 0, false},
        {"ball touching ahead", {Kind::ball, 71.99, 18, 18, 0}, 0, true},
        {"cleared a ball", {Kind::ball, 60, 18, 18, 0}, 15, false},
        {"clipped a ball", {Kind::ball, 60, 18, 18, 0}, 14.99, true},
        {"under a flyer", {Kind::flyer, 60, 18, 14, 30}, 0, false},
        {"into a flyer", {Kind::flyer, 60, 18, 14, 30}, 20, true},
    };
    for (const auto& c : cases) {
        HopGame g = runningGame();
        g.y = c.y;
        g.vy = 0;
        g.obstacles.push_back(c.o);
        g.step(now, width);  // a frame without time: nothing moves, the test still runs
        EXPECT_EQ(g.state == State::over, c.crash) << c.what;
        if (c.crash && c.o.kind == Kind::flyer)
            EXPECT_EQ(g.puffs.back().y, 11) << "a mid-air crash still bursts at height 11";
    }
}

TEST_F(HopGameTest, LeafGivesFivePointsOncePerFrame)
{
    HopGame g = runningGame();
    g.vy = 0;
    g.leaves = {{67, 4}, {70, 4}};
    now += 0.0001;
    g.step(now, width);
    EXPECT_EQ(g.bonus, 5);
    ASSERT_EQ(g.leaves.size(), 1u);
    ASSERT_EQ(g.popups.size(), 1u);
    EXPECT_NEAR(g.popups[0].x, 67 - g.speed * 0.0001, 1e-9);
    EXPECT_EQ(g.popups[0].y, 4 + 14);
    ASSERT_EQ(g.puffs.size(), 6u);
    EXPECT_TRUE(g.puffs[0].green);
    EXPECT_EQ(g.score(), 5);

    // A high leaf needs a jump.
    g.leaves.push_back({67, 56});
    g.step(now += 0.0001, width);
    EXPECT_EQ(g.bonus, 10);  // the second of the two low leaves
    g.step(now += 0.0001, width);
    EXPECT_EQ(g.bonus, 10);
    g.y = 50;
    g.vy = 2300 * 0.0001;
    g.step(now += 0.0001, width);
    EXPECT_EQ(g.bonus, 15);

    // Popups rise and fade out after 0.8 s; leaves go past the left edge.
    g.leaves = {{-19, 4}};
    run(g, 0.85);
    EXPECT_TRUE(g.popups.empty());
    EXPECT_TRUE(g.leaves.empty());
}

TEST_F(HopGameTest, RecordIsKeptAndOnlyABeatenRecordCountsAsNew)
{
    {
        HopGame first = runningGame();
        first.vy = 0;
        first.distance = 50 * 12;
        crash(first);
        // The first scored game sets the record but beats none.
        EXPECT_EQ(first.best, 50);
        EXPECT_FALSE(first.madeRecord);
        const auto lines = first.centreLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].text, "Score 50");
        EXPECT_EQ(lines[1].text, "Record 50");
        EXPECT_EQ(lines[2].text, "Space to play again");
    }

    // Read back at creation.
    HopGame g = makeGame();
    EXPECT_EQ(g.best, 50);
    EXPECT_EQ(g.centreLines().back().text, "Record 50");
    g.press();
    g.step(now, width);
    g.vy = 0;
    g.distance = 50 * 12;
    g.step(now += 0.0001, width);
    EXPECT_FALSE(g.recordFlashAt.has_value()) << "equal is not better";
    g.distance = 51 * 12;
    g.step(now += 0.0001, width);
    ASSERT_TRUE(g.recordFlashAt.has_value());
    const auto flash = g.scoreLines();
    ASSERT_EQ(flash.size(), 2u);
    EXPECT_EQ(flash[1].text, "New record!");
    EXPECT_EQ(flash[1].colour, HopGame::TextLine::Colour::green);

    g.obstacles.clear();
    g.y = 1e6;  // out of reach of any junk for a while
    g.vy = 0;
    run(g, 0.2);
    g.y = 1e6;
    g.time = *g.recordFlashAt + 1.5;
    EXPECT_EQ(g.scoreLines().size(), 1u) << "the flash lasts 1.5 s";

    g.y = 0;
    g.vy = 0;
    g.obstacles.clear();
    crash(g);
    const int score = g.score();
    EXPECT_GT(score, 50);
    EXPECT_TRUE(g.madeRecord);
    EXPECT_EQ(g.best, score);
    EXPECT_EQ(storedRecord(), score);
    EXPECT_EQ(g.centreLines()[1].text, "New record!");

    // A worse game leaves the record alone.
    run(g, 0.5);
    g.press();
    g.step(now, width);
    g.vy = 0;
    crash(g);
    EXPECT_FALSE(g.madeRecord);
    EXPECT_EQ(storedRecord(), score);
}

TEST_F(HopGameTest, UnreadableRecordCountsAsNone)
{
    const struct {
        const char* stored;
        int best;
    } cases[] = {{"42", 42}, {"abc", 0}, {"-5", 0}, {"", 0}, {"99999999999999", 0}};
    for (const auto& c : cases) {
        test::writeFile(AppPaths::userDefaultsFile(), QByteArray("[General]\nhopRecord=") + c.stored + "\n");
        EXPECT_EQ(makeGame().best, c.best) << c.stored;
    }
}

TEST_F(HopGameTest, ScoreLineAndCentreTexts)
{
    HopGame g = makeGame();
    EXPECT_TRUE(g.scoreLines().empty());
    auto idle = g.centreLines();
    ASSERT_EQ(idle.size(), 2u);
    EXPECT_EQ(idle[0].text, "Hop over the junk while you wait");
    EXPECT_EQ(idle[1].text, "Space or click to jump. Grab the green leaves for +5.");

    g.best = 231;
    idle = g.centreLines();
    ASSERT_EQ(idle.size(), 3u);
    EXPECT_EQ(idle[2].text, "Record 231");

    g.press();
    g.distance = 45 * 12;
    EXPECT_EQ(g.scoreLines().at(0).text, "HI 00231   00045");
    EXPECT_TRUE(g.centreLines().empty());
    g.best = 0;
    EXPECT_EQ(g.scoreLines().at(0).text, "00045");
    g.best = 123456;
    g.distance = 200000 * 12;
    EXPECT_EQ(g.scoreLines().at(0).text, "HI 99999   99999");

    g.pause();
    EXPECT_EQ(g.state, State::paused);
    EXPECT_EQ(g.scoreLines().size(), 1u);
    const auto paused = g.centreLines();
    ASSERT_EQ(paused.size(), 2u);
    EXPECT_EQ(paused[0].text, "Paused at 200000");
    EXPECT_EQ(paused[1].text, "Space or click to carry on");

    g.state = State::over;
    EXPECT_TRUE(g.scoreLines().empty());
    EXPECT_EQ(g.centreLines()[0].text, "Score 200000") << "the end text shows the full score";
}

TEST_F(HopGameTest, PauseKeepsTheRecordAndResumesWithoutAJump)
{
    HopGame g = runningGame();
    run(g, 0.6);  // jumped and landed
    g.distance = 30 * 12;
    const auto obstacles = g.obstacles;
    g.pause();
    EXPECT_EQ(g.state, State::paused);
    EXPECT_FALSE(g.last.has_value());
    EXPECT_EQ(storedRecord(), 30);

    // The time away is never simulated, and nothing moves while paused.
    now += 120;
    g.step(now, width);
    run(g, 0.5);
    EXPECT_EQ(g.distance, 30 * 12);

    g.press();
    EXPECT_EQ(g.state, State::running);
    EXPECT_EQ(g.vy, 0) << "resuming is not a jump";
    EXPECT_FALSE(g.last.has_value());
    const double time = g.time;
    g.step(now += 60, width);
    EXPECT_EQ(g.time, time);
    EXPECT_EQ(g.obstacles.size(), obstacles.size());
}

TEST_F(HopGameTest, DrawsTheSceneForEachState)
{
    HopGame g = makeGame();
    g.best = 12;
    const auto render = [&g] {
        QImage image(560, 140, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        g.draw(p, QSizeF(560, 140), HopGame::Ink{Qt::black, QColor(0, 0, 0, 140)});
        return image;
    };
    const auto isGreen = [](QColor c) { return c.green() > 150 && c.red() < 110 && c.blue() < 130; };

    QImage idle = render();
    // The player stands on the ground line (groundY = 114) at x 56…78.
    EXPECT_TRUE(isGreen(idle.pixelColor(62, 108)));
    EXPECT_LT(idle.pixelColor(300, 114).lightness(), 255) << "ground line";
    EXPECT_LT(idle.pixelColor(190, 114 + 7).lightness(), 255) << "ground texture";

    g.press();
    g.step(now, width);
    g.leaves = {{300, 4}};
    g.obstacles = {{Kind::box, 400, 20, 22, 0}};
    QImage running = render();
    EXPECT_TRUE(isGreen(running.pixelColor(300, 114 - 9))) << "leaf";
    EXPECT_LT(running.pixelColor(410, 104).lightness(), 200) << "box in ink";

    g.state = State::over;
    QImage over = render();
    EXPECT_EQ(over.pixelColor(300, 114 - 9), QColor(Qt::white)) << "leaves only while running";
    EXPECT_LT(over.pixelColor(410, 104).lightness(), 200) << "junk stays";
}

// A link planted at Korvane.conf while the window runs (after the game read
// its record at start) is never written through: the record goes into a new
// file at the name, and the link's target keeps its bytes.
TEST_F(HopGameTest, ARecordIsNeverSavedThroughALinkPlantedAfterStart)
{
    const QString conf = AppPaths::userDefaultsFile();
    test::writeFile(conf, "[General]\nhopRecord=10\nappearance=dark\n");
    HopGame g = runningGame();
    ASSERT_EQ(g.best, 10);

    const QString victim = test::makeTempDir(QStringLiteral("victim")) + QStringLiteral("/precious.txt");
    test::writeFile(victim, "not settings");
    ASSERT_TRUE(QFile::remove(conf));
    ASSERT_TRUE(QFile::link(victim, conf));

    g.vy = 0;
    g.distance = 40 * 12;
    crash(g);
    ASSERT_EQ(g.best, 40);

    QFile target(victim);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("not settings"));
    EXPECT_FALSE(QFileInfo(conf).isSymLink());
    EXPECT_EQ(storedRecord(), 40);
}
