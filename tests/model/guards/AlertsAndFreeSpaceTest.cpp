// The two throttles of the background notices: growth alerts for one item
// (again only 5 GB past the last alert) and the free-space watch (a 10 GB
// fall within 24 hours, reported at most once a day).
#include "model/guards/Alerts.h"
#include "model/guards/FreeSpaceWatch.h"
#include "model/guards/GuardsClock.h"
#include "model/state/StateSettings.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
constexpr int64_t kAlertGB = 1'000'000'000;

class FreeSpace : public ::testing::Test {
protected:
    // An empty function removes the fixed clock, which would otherwise stay in place for later
    // tests.
    void TearDown() override { GuardsClock::setForTesting({}); }
    // Stops the clock at the given moment and takes one sample then. The result is the size of a
    // fall to be reported, or nothing.
    std::optional<int64_t> at(const QDateTime& when, int64_t available)
    {
        GuardsClock::setForTesting([when] { return when; });
        return FreeSpaceWatch::sample(available);
    }
    const QDateTime day = QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);
};
}  // namespace

TEST(Alerts, OnceUntilFiveMoreGigabytes)
{
    struct Step {
        const char* path;
        int64_t size;
        bool allowed;
    };
    // The steps share stored state, so their order matters. After the alert at 15 GB the next is
    // due at 20 GB; the refused 12 GB in between does not lower that mark, and /data/b has its
    // own.
    const Step steps[] = {
        {"/data/a", 10 * kAlertGB, true},          {"/data/a", 15 * kAlertGB - 1, false}, {"/data/a", 15 * kAlertGB, true},
        {"/data/a", 12 * kAlertGB, false},         {"/data/b", 1, true},           {"/data/a", 20 * kAlertGB - 1, false},
        {"/data/a", 20 * kAlertGB, true},
    };
    for (const Step& s : steps)
        EXPECT_EQ(Alerts::shouldAlert(s.path, s.size), s.allowed) << s.path << " " << s.size;
}

TEST(Alerts, AStoredValueOfAnotherFormReadsAsNeverAlerted)
{
    StateSettings::saveJson("growthAlerted", QJsonArray{1, 2});
    EXPECT_TRUE(Alerts::shouldAlert("/x", 1));
    // The first call replaced the unreadable value, so one byte more is now held back.
    EXPECT_FALSE(Alerts::shouldAlert("/x", 2));
    StateSettings::saveJson("growthAlerted", QJsonObject{{"/x", "text"}});
    EXPECT_TRUE(Alerts::shouldAlert("/x", 2));
}

TEST_F(FreeSpace, ReportsATenGigabyteFallWithinADayOncePerDay)
{
    EXPECT_FALSE(at(day, 200 * kAlertGB));                                  // the first sample ever
    EXPECT_EQ(at(day.addSecs(12 * 3600), 189 * kAlertGB), 11 * kAlertGB);          // 08:00 → 20:00
    EXPECT_FALSE(at(day.addSecs(13 * 3600), 180 * kAlertGB));               // reported an hour ago
    // More than 24 h after the report: reported again, against the oldest
    // sample of the last 24 hours (21:00 the day before).
    EXPECT_EQ(at(day.addSecs(36 * 3600 + 1), 150 * kAlertGB), 30 * kAlertGB);
}

TEST_F(FreeSpace, ThresholdBaselineAndAges)
{
    struct Case {
        const char* what;
        // A negative number of seconds places the sample in the future.
        QList<std::pair<int, int64_t>> earlier;  // seconds before now, free bytes
        int64_t now;
        std::optional<int64_t> drop;
    };
    const Case cases[] = {
        {"9,999,999,999 is not enough", {{12 * 3600, 200 * kAlertGB}}, 190 * kAlertGB + 1, std::nullopt},
        {"exactly 10 G is", {{12 * 3600, 200 * kAlertGB}}, 190 * kAlertGB, 10 * kAlertGB},
        {"a sample 25 h old is no baseline", {{25 * 3600, 300 * kAlertGB}, {3600, 200 * kAlertGB}}, 195 * kAlertGB, std::nullopt},
        {"a sample exactly 24 h old is one", {{24 * 3600, 300 * kAlertGB}}, 200 * kAlertGB, 100 * kAlertGB},
        {"a rise is no drop", {{3600, 100 * kAlertGB}}, 150 * kAlertGB, std::nullopt},
        {"a sample from the future can be the baseline", {{-3600, 300 * kAlertGB}}, 200 * kAlertGB, 100 * kAlertGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonArray samples;
        for (const auto& [ago, bytes] : c.earlier)
            samples.append(QJsonArray{double(day.toSecsSinceEpoch() - ago), double(bytes)});
        StateSettings::saveJson("freeSpaceSamples", samples);
        // All cases run at the same moment, so an alert left over from one would silence those
        // after it.
        StateSettings::saveDouble("freeSpaceLastAlert", 0);
        EXPECT_EQ(at(day, c.now), c.drop);
    }
    // A sample 48 h old is dropped from the list; 47 h stays.
    StateSettings::saveJson("freeSpaceSamples", QJsonArray{QJsonArray{double(day.toSecsSinceEpoch() - 48 * 3600), 1.0},
                                                           QJsonArray{double(day.toSecsSinceEpoch() - 47 * 3600), 2.0},
                                                           QJsonArray{"not", "numbers"}});
    // Only the stored list matters here, not the result. The malformed entry goes along with the
    // 48-hour one, leaving the 47-hour sample, kept although too old to be a baseline, and the new
    // one.
    at(day, 5);
    const QJsonArray kept = StateSettings::loadJson("freeSpaceSamples")->toArray();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.at(0).toArray().at(1).toDouble(), 2.0);
    EXPECT_EQ(kept.at(1).toArray().at(1).toDouble(), 5.0);
}
