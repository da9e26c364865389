// Times the add-on runtime on a synthetic tree of 500,000 files (or the scan
// of a folder given on the command line), medians over runs:
// - korv.find from the script's call to its returned array, for the default
//   limit of 500 filled early and for a name pattern matching nothing (the
//   whole tree walked); goal: the whole walk no slower than search_bench's
//   full name search, and well under 100 ms (it blocks the main thread);
// - starting an add-on (thread, context, korv, evaluating "Old Screenshots");
//   goal: under 50 ms.
// Usage: addon_bench [PATH] [--runs N]
#include "Goal.h"
#include "SyntheticTree.h"
#include "app/RealServices.h"
#include "model/addons/AddonExamples.h"
#include "model/addons/AddonHost.h"
#include "model/state/AppState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace korvane;

namespace {

double addonBenchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool addonBenchWait(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Keep the person's settings and add-ons out of it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QCoreApplication app(argc, argv);
    int runs = 15;
    TreeHandle tree;
    int64_t files = 0;
    FileNode* root = bench::benchTree(argc, argv, runs, tree, files, bench::mixedNameTree);
    if (!root)
        return 1;

    StateServices services = realServices();
    services.runEvictionLoop = false;
    AppState state(services);
    state.setTree(tree, root);
    AddonHost& host = state.addons();

    // The script times its own calls (milliseconds, the engine's clock).
    Addon timer;
    timer.id = QStringLiteral("bench");
    timer.name = QStringLiteral("Bench");
    timer.permissions = {AddonPermission::Read};
    timer.enabled = true;
    timer.createdAt = QDateTime::currentDateTimeUtc();
    timer.code = QStringLiteral(R"JS(
const time = (label, opts) => {
  const t0 = performance.now ? performance.now() : Date.now();
  const found = korv.find(opts);
  const t1 = performance.now ? performance.now() : Date.now();
  korv.log(label, found.length, t1 - t0);
};
korv.on("bench", () => {});
for (let r = 0; r < %1; ++r) { time("limit500", {}); time("nothing", { name: "zzzz*" }); }
korv.log("end");
)JS").arg(runs);
    timer.code.replace(QStringLiteral("performance.now ? performance.now() : Date.now()"),
                       QStringLiteral("(typeof performance !== 'undefined' ? performance.now() : Date.now())"));
    host.install(timer);
    if (!addonBenchWait([&] { return host.log(timer.id).contains(QStringLiteral("end")); })) {
        std::fprintf(stderr, "the timing add-on did not finish\n");
        return 1;
    }
    std::vector<double> limit, nothing;
    qsizetype kept = 0;
    for (const QString& line : host.log(timer.id)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() != 3)
            continue;
        (parts[0] == QLatin1String("limit500") ? limit : nothing).push_back(parts[2].toDouble());
        if (parts[0] == QLatin1String("limit500"))
            kept = parts[1].toLongLong();
    }
    std::printf("korv.find limit 500 (kept %lld)   median %7.2f ms\n", static_cast<long long>(kept),
                addonBenchMedian(limit));
    std::printf("korv.find matching nothing        median %s\n",
                bench::goalText(addonBenchMedian(nothing), bench::Goal::Under, 100, " ms").c_str());
    host.remove(timer.id);

    std::vector<double> starts;
    for (int r = 0; r < runs; ++r) {
        Addon shots = AddonExamples::screenshots();
        shots.enabled = true;
        QElapsedTimer t;
        t.start();
        host.install(shots);
        if (!addonBenchWait([&] { return !host.tabs().isEmpty(); }))
            return 1;
        starts.push_back(double(t.nsecsElapsed()) / 1e6);
        host.setEnabled(shots.id, false);
    }
    std::printf("start \"Old Screenshots\"           median %s\n",
                bench::goalText(addonBenchMedian(starts), bench::Goal::Under, 50, " ms").c_str());
    host.shutDown(5000);
    return 0;
}
