// What "--no-ai" and "--test-window" change in a scan of the real state:
// with "--no-ai" no AI request leaves (neither the advisor nor the glance
// overview) and the results show at once; with "--test-window" a scan does
// not ask for permission to post notifications.
#include "model/advisor/AdvisorState.h"
#include "model/insights/InsightsState.h"
#include "model/state/StateTestSupport.h"
#include "support/TestEnv.h"

#include <QFuture>
#include <QFutureInterface>
#include <atomic>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Can be made and counts the questions; never answers.
class CountingSilentBackend : public AIBackend {
public:
    explicit CountingSilentBackend(std::shared_ptr<std::atomic<int>> asked) : m_asked(std::move(asked)) {}
    QString label() const override { return QStringLiteral("counting"); }
    QFuture<QByteArray> complete(const QString&, const QString&, const QJsonObject&, const QString&) const override
    {
        ++*m_asked;
        return QFutureInterface<QByteArray>(QFutureInterfaceBase::Started).future();
    }

private:
    std::shared_ptr<std::atomic<int>> m_asked;
};

}  // namespace

TEST(AutomationFlags, NoAIAndTestWindowReachTheScan)
{
    const QString dir = test::makeTempDir(QStringLiteral("flags"));
    test::writeFileOfSize(dir + "/Documents/report.pdf", 300000);
    test::writeFileOfSize(dir + "/Library/Caches/app/blob.bin", 700000);

    const struct {
        const char* name;
        bool noAI, automationOn;
        bool asksAI;
        int permissionRequests;
    } cases[] = {
        {"plain run", false, false, true, 1},
        {"--no-ai", true, false, false, 1},
        {"--test-window", false, true, true, 0},
        {"--test-window --no-ai", true, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StateFakes fakes;
        StateServices services = test::fakeServices(fakes);
        auto asked = std::make_shared<std::atomic<int>>(0);
        services.makeBackend = [asked] { return std::make_unique<CountingSilentBackend>(asked); };
        services.noAI = c.noAI;
        services.automationOn = c.automationOn;
        AppState state(services);
        state.startScan(ScanConfig{dir, QStringLiteral("Fixture"), std::nullopt, std::nullopt});
        ASSERT_TRUE(test::waitUntil([&] { return state.phase() == Phase::Results || state.scanWrapUp(); }));
        EXPECT_EQ(fakes.notifications->permissionRequests, c.permissionRequests);
        if (c.asksAI) {
            // The control: the same scan with an AI at hand does ask.
            EXPECT_TRUE(test::waitUntil([&] { return asked->load() > 0; }));
            continue;
        }
        // The results show at once, with no overview being written and no advisor run.
        EXPECT_EQ(state.phase(), Phase::Results);
        EXPECT_FALSE(state.scanWrapUp());
        EXPECT_FALSE(state.insights().insightsLoading());
        EXPECT_FALSE(state.advisor().aiRunning());
        EXPECT_EQ(asked->load(), 0);
    }
}
