// Measures what the application state adds to a scan: the same folder is
// walked by a bare DiskScanner::scan and by AppState::startScan up to the
// results phase (progress poll, hidden usage, finishing steps), alternating
// runs on a warm cache. Prints the medians and the state's overhead and
// exits 1 when that overhead is above 10%.
//
//   state-scan [--runs N] [folder]
// e.g. on the tree bench/scan-compare.sh makes: build/bench-tree/tree-500000.
// Without a folder a synthetic tree of 60,000 files is made (and removed)
// in the private runtime folder. Settings and snapshots written by the state
// go to a scratch folder there too, never to the person's own.
#include "Goal.h"
#include "ScratchFolder.h"
#include "BenchArgs.h"
#include "app/RealServices.h"
#include "model/scan/DiskScanner.h"
#include "model/state/AppState.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvane;

namespace {

void makeSyntheticTree(const QString& root, int folders, int filesPerFolder)
{
    const QByteArray block(1500, 'k');
    for (int d = 0; d < folders; ++d) {
        const QString dir = root + QStringLiteral("/p%1/q%2").arg(d % 40).arg(d);
        QDir().mkpath(dir);
        for (int f = 0; f < filesPerFolder; ++f) {
            QFile file(dir + QStringLiteral("/f%1.bin").arg(f));
            if (file.open(QIODevice::WriteOnly))
                file.write(block.left(100 + (f * 37) % 1400));
        }
    }
}

double bareScan(const QString& path)
{
    QElapsedTimer t;
    t.start();
    auto scanner = DiskScanner::forPath(path, false);
    FileNode* root = scanner->scan(path);
    (void)root;
    return double(t.nsecsElapsed()) / 1e6;
}

double stateScan(AppState& state, const QString& path)
{
    QElapsedTimer t;
    t.start();
    // Sleep in the event loop until the results show (no busy polling that
    // would take a core from the scanner's workers).
    QEventLoop loop;
    QObject::connect(&state, &StateNotifier::changed, &loop, [&](const StateValueBase* which) {
        if (which == &state.phase && state.phase() == Phase::Results)
            loop.quit();
    });
    state.startScan(ScanConfig{path, QStringLiteral("Bench"), std::nullopt, std::nullopt});
    if (state.phase() != Phase::Results)
        loop.exec();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::BenchArgs args = bench::parseBenchArgs(argc, argv, 15);
    const int runs = args.runs;

    QTemporaryDir scratch(bench::privateScratchBase() + QStringLiteral("/bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "Cannot make a scratch folder in the private runtime folder.\n");
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (scratch.path() + QStringLiteral("/data")).toUtf8());

    QString folder;
    if (args.path) {
        folder = QDir(QString::fromLocal8Bit(args.path)).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            std::fprintf(stderr, "Not a folder: %s\n", qPrintable(folder));
            return 2;
        }
    } else {
        folder = scratch.path() + QStringLiteral("/tree");
        std::printf("Making a synthetic tree of 60,000 files…\n");
        makeSyntheticTree(folder, 600, 100);
    }

    StateServices services = realServices();
    services.notifications.reset();
    services.runEvictionLoop = false;
    services.arguments = {QStringLiteral("state-scan")};
    services.appIsActive = [] { return true; };
    auto clock = std::make_shared<QElapsedTimer>();
    auto stepTimes = std::make_shared<std::vector<std::pair<const char*, double>>>();
    services.onFinishStep = [clock, stepTimes](const char* step) {
        if (!clock->isValid())
            clock->start();
        stepTimes->emplace_back(step, double(clock->nsecsElapsed()) / 1e6);
    };
    AppState state(services);

    bareScan(folder);  // warm the cache
    std::vector<double> bare, viaState;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            bare.push_back(bareScan(folder));
            viaState.push_back(stateScan(state, folder));
        } else {
            viaState.push_back(stateScan(state, folder));
            bare.push_back(bareScan(folder));
        }
    }
    if (qEnvironmentVariableIsSet("KORVANE_BENCH_STEPS")) {
        clock->invalidate();
        stepTimes->clear();
        stateScan(state, folder);
        const double end = double(clock->nsecsElapsed()) / 1e6;
        for (size_t i = 0; i < stepTimes->size(); ++i) {
            const double next = i + 1 < stepTimes->size() ? (*stepTimes)[i + 1].second : end;
            std::printf("  step %-16s %.2f ms\n", (*stepTimes)[i].first, next - (*stepTimes)[i].second);
        }
    }
    const double b = median(bare), s = median(viaState);
    const double overhead = (s - b) / b * 100.0;
    std::printf("folder: %s (%lld files)\n", qPrintable(folder), static_cast<long long>(state.root()->fileCount));
    std::printf("bare DiskScanner::scan  median %.1f ms over %d runs\n", b, runs);
    std::printf("AppState::startScan     median %.1f ms over %d runs\n", s, runs);
    std::printf("state overhead          %s\n", bench::goalText(overhead, bench::Goal::AtMost, 10, " %").c_str());
    return overhead <= 10.0 ? 0 : 1;
}
