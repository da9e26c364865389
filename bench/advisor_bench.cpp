// Times the AI advisor's local work on the synthetic tree of 500,000 files
// rooted at the home folder (HOME is set to the tree's root, as the finder
// only enters the person's own places): every file is at least 20 MB and
// Caches, Logs, node_modules and DerivedData folders are spread through it,
// so the candidate finder enters everything. One run is the whole advisor
// run as the state drives it, minus the AI: the candidate search, 50 keep
// rules leaving out what they cover, the look-up of every candidate in a
// store of 5,000 remembered answers, and the merged list shown
// (showAIResults → setSuggestions → recompute). The few candidates the
// store lacks go to an AI that answers at once with nothing.
// Printed: a full name search of the same tree (the reference: both visit
// every node), CandidateFinder::find alone, and the whole run, with ratios.
// Goal on 8 cores: the run well under 200 ms, at most 2× the name search.
// Settings and remembered answers go to a scratch folder in the private
// runtime folder, never to the person's own.
// Usage: advisor_bench [--runs N]
#include "Goal.h"
#include "ScratchFolder.h"
#include "SyntheticTree.h"
#include "app/RealServices.h"
#include "model/advisor/AdvisorRun.h"
#include "model/advisor/AdvisorState.h"
#include "model/cleanup/CandidateFinder.h"
#include "model/cleanup/RunningApps.h"
#include "model/state/AppState.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace korvane;

namespace {

// Middle folders: the four kinds the finder looks into, then projects.
std::string advisorFolderName(int depth, int i)
{
    static const char* const special[] = {"Caches", "Logs", "node_modules", "DerivedData"};
    if (depth == 1 && i < 4)
        return special[i];
    static const char* const folders[] = {"Area %d", "project%d", "Part %d"};
    return bench::format(folders[depth], i);
}

FileNode* advisorTree(ScanTree& tree, int64_t& files)
{
    std::mt19937_64 rng(17);
    FileNode* root = bench::syntheticFolders(tree, files, advisorFolderName, [&](int f) {
        const int64_t size = 20'000'000 + int64_t(rng() % 180'000'000);
        return bench::SyntheticFile{bench::format("asset%d.bin", f), size};
    });
    DiskScanner::finalizeNode(root, false);
    return root;
}

// An AI that answers every batch at once, with nothing.
class InstantBackend : public AIBackend {
public:
    QString label() const override { return QStringLiteral("bench"); }
    QFuture<QByteArray> complete(const QString&, const QString&, const QJsonObject&, const QString&) const override
    {
        return QtFuture::makeReadyFuture(QByteArray(R"({"summary":"","items":[]})"));
    }
};

double advisorMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything reads the home folder.
    setenv("HOME", "/synthetic", 1);
    QCoreApplication app(argc, argv);
    const int runs = bench::parseBenchArgs(argc, argv, 9).runs;
    QTemporaryDir scratch(bench::privateScratchBase() + QStringLiteral("/advisor-bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (scratch.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());

    TreeHandle tree = ScanTree::create();
    int64_t files = 0;
    FileNode* root = advisorTree(*tree, files);
    std::printf("tree: %lld files\n", static_cast<long long>(files));

    // The reference and the finder alone.
    const RunningApps running = RunningApps::now();
    std::vector<double> searchMs, findMs;
    size_t candidates = 0, ready = 0;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        (void)AppState::search(QStringLiteral("asset1"), root);
        searchMs.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        const CandidateFinder::Result r = CandidateFinder::find(root, running, tree);
        findMs.push_back(msSince(t0));
        candidates = r.candidates.size();
        ready = r.rules.size();
    }

    // 50 keep rules, each covering one middle folder; 5,000 remembered answers,
    // the candidates' first.
    const CandidateFinder::Result found = CandidateFinder::find(root, running, tree);
    std::vector<UserRule> rules;
    for (int i = 0; i < 50; ++i) {
        rules.push_back(UserRule{QUuid::createUuid(), UserRule::Kind::Keep,
                                 QStringLiteral("~/Area %1/project%2").arg(i % 40).arg(4 + i % 21), 0,
                                 QStringLiteral("Keep %1").arg(i)});
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    AIAnswerCache::Store store;
    for (const Candidate& c : found.candidates) {
        if (store.answers.size() >= 5000)
            break;
        store.answers.insert(c.path, {Verdict::Safe, QStringLiteral("Build output"), QStringLiteral("Rebuilt."),
                                      CleanAction::Trash, QString(), c.node->size, now});
    }
    for (int i = 0; store.answers.size() < 5000; ++i) {
        store.answers.insert(QStringLiteral("/synthetic/gone/item%1").arg(i),
                             {Verdict::Caution, QStringLiteral("Gone"), QString(), CleanAction::Trash, QString(), 1,
                              now});
    }

    StateServices services = realServices();
    services.arguments = QStringList{QStringLiteral("advisor_bench")};
    services.runEvictionLoop = false;
    services.loadUserRules = [rules] { return rules; };
    services.saveUserRules = [](const std::vector<UserRule>&) {};
    services.makeBackend = [] { return std::make_unique<InstantBackend>(); };
    AppState state(services);
    state.setTree(tree, root);
    std::atomic<double> findInRun{0};
    state.advisor().prepareRun = [&](AdvisorRunInputs& in) {
        in.find = [&findInRun](FileNode* r, const RunningApps& apps, const TreeHandle& t) {
            const auto t0 = std::chrono::steady_clock::now();
            CandidateFinder::Result result = CandidateFinder::find(r, apps, t);
            findInRun = msSince(t0);
            return result;
        };
        in.loadAnswers = [&store] { return store; };
        in.saveAnswers = [](const AIAnswerCache::Store&) {};
    };

    std::vector<double> runMs, findRunMs;
    int sent = 0;
    for (int i = 0; i < runs; ++i) {
        QEventLoop loop;
        const auto conn = QObject::connect(&state, &StateNotifier::changed, &loop, [&](const StateValueBase* which) {
            if (which == &state.advisor().aiRunning && !state.advisor().aiRunning())
                loop.quit();
        });
        const auto t0 = std::chrono::steady_clock::now();
        state.advisor().runAdvisor();
        if (AdvisorRun* run = state.advisor().run())
            QObject::connect(run, &AdvisorRun::finished, &loop, [&sent, run] { sent = run->requestsSent(); });
        if (state.advisor().aiRunning())
            loop.exec();
        runMs.push_back(msSince(t0));
        findRunMs.push_back(findInRun);
        QObject::disconnect(conn);
    }

    const double search = advisorMedian(searchMs);
    const double find = advisorMedian(findMs);
    const double run = advisorMedian(runMs);
    std::printf("candidates: %zu for the AI, %zu ready-made; shown after the run: %lld, kept: %lld, "
                "asked the AI in %d batches\n",
                candidates, ready, static_cast<long long>(state.advisor().suggestions().size()),
                static_cast<long long>(state.advisor().kept().size()), sent);
    std::printf("name search (reference)        %8.2f ms\n", search);
    std::printf("CandidateFinder::find          %8.2f ms  against the name search %s\n", find,
                bench::goalText(find / search, bench::Goal::AtMost, 2).c_str());
    std::printf("advisor run, local steps       %8.2f ms  x%.2f  (find inside it %.2f ms) %s\n", run, run / search,
                advisorMedian(findRunMs), bench::goalText(run, bench::Goal::Under, 200, " ms").c_str());
    return 0;
}
