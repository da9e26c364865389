// Times what a person with a long-unemptied Trash and a long history waits
// for, at N and at 4N items (N Trash items and N history entries that put
// them there), on the real state and views (offscreen):
//   - the Trash check after a scan: the processor time the window's thread
//     spends on the whole round, and the longest it is kept from its events;
//   - "Review & Empty Trash…" opened while that check runs (made, shown and
//     painted), and the longest wait for events while the check goes on
//     with the sheet open;
//   - ticking one box; the sheet following the Trash after one item is
//     deleted for good (the listing without it);
//   - the History window opened (made, shown and painted), and following
//     one put back (its entry marked put back).
// Each line gives the time at N and at 4N and their ratio beside the goal
// (at most 4.5× slower at 4N); the review of 5,000 items opens within 1 s
// and a tick stays within one frame (16 ms).
// Usage: trash_scale_bench [--runs N] [N]   (N defaults to 1250; the tick
// is the median of at least 21)
// KORVANE_BENCH_SHOTS=folder also saves pictures of both sheets there.
#include "BenchArgs.h"
#include "Goal.h"
#include "ScratchFolder.h"
#include "app/RealServices.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/results/EmptyTrashReview.h"
#include "views/results/HistoryWindow.h"
#include "views/results/ResultsActions.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace korvane;

namespace {

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Lets posted events, deferred deletions and paints run.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The longest gap between two ticks of a 5 ms timer while `done` is false:
// how long the window's thread was kept from its events; `cpuMs` gets the
// processor time the window's thread spent meanwhile.
double longestStall(const std::function<bool()>& done, double& cpuMs)
{
    const double cpu0 = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer ping;
    ping.setInterval(5);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    ping.start();
    while (!done() && clock.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    worst = std::max(worst, clock.elapsed() - last);
    cpuMs = threadCpuMs() - cpu0;
    return double(worst);
}

// N items in the home Trash with their records, and N history entries that
// put them there.
QList<HistoryEntry> fillTrash(const QString& home, const QString& trash, int n)
{
    QDir().mkpath(trash + QStringLiteral("/files"));
    QDir().mkpath(trash + QStringLiteral("/info"));
    // The Trash is listed by its real path.
    const QString files = QFileInfo(trash).canonicalFilePath() + QStringLiteral("/files/");
    QList<HistoryEntry> history;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-300);
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("report %1.txt").arg(i);
        QFile file(trash + QStringLiteral("/files/") + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(100 + i % 900, 'x'));
        QFile info(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        const QString from = home + QStringLiteral("/Documents/") + name;
        if (info.open(QIODevice::WriteOnly))
            info.write(QStringLiteral("[Trash Info]\nPath=%1\nDeletionDate=%2\n")
                           .arg(QString::fromUtf8(QUrl::toPercentEncoding(from, "/")),
                                start.addSecs(3600 * i).toLocalTime().toString(Qt::ISODate))
                           .toUtf8());
        HistoryEntry e = HistoryEntry::make(name, from, 100 + i % 900, HistoryEntry::Kind::Trashed, files + name);
        e.date = start.addSecs(3600 * i);
        history.append(e);
    }
    return history;
}

// With KORVANE_BENCH_SHOTS set to a folder, the sheet as it shows is saved
// there as a picture.
void shoot(QWidget* sheet, const QString& name)
{
    const QString folder = qEnvironmentVariable("KORVANE_BENCH_SHOTS");
    if (folder.isEmpty())
        return;
    settle();
    sheet->grab().save(folder + QLatin1Char('/') + name);
}

struct Figures {
    double checkRound = 0, checkStall = 0, reviewOpen = 0, reviewStall = 0, tick = 0, afterDelete = 0,
           historyOpen = 0, putBack = 0;
};

Figures measure(int n, const QString& base, int runs)
{
    Figures out;
    const QString home = base + QStringLiteral("/home%1").arg(n);
    QDir().mkpath(home + QStringLiteral("/Documents"));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    const QString trash = home + QStringLiteral("/.local/share/Trash");
    const QList<HistoryEntry> history = fillTrash(home, trash, n);

    StateServices services = realServices();
    services.arguments = QStringList{QStringLiteral("trash_scale_bench")};
    services.runEvictionLoop = false;
    services.noAI = true;
    services.listVolumes = [] { return QList<VolumeInfo>(); };
    AppState state(services);
    state.trash().history.set(history);
    auto actions = ResultsActions::defaults(state);
    QWidget window;
    window.resize(1100, 860);
    window.show();
    settle();

    // After a scan: the Trash measured and checked, the review opened at once.
    state.trash().measureTrash();
    waitFor([&] { return state.trash().trashItems().size() == n; });
    auto t0 = std::chrono::steady_clock::now();
    auto* review = new EmptyTrashReview(state, actions, &window);
    review->show();
    settle();
    out.reviewOpen = msSince(t0);
    out.reviewStall = longestStall(
        [&] { return !state.trash().trashChecking() && state.trash().trashChecked.size() >= n; }, out.checkRound);

    shoot(review, QStringLiteral("review-%1.png").arg(n));
    const QList<TrashItem> listed = review->review().listed();
    std::vector<double> ticks;
    for (int i = 0; i < std::max(runs, 21); ++i) {
        t0 = std::chrono::steady_clock::now();
        review->tick(listed.at(i % listed.size()), i % 2 == 1);
        settle();
        ticks.push_back(msSince(t0));
    }
    std::sort(ticks.begin(), ticks.end());
    out.tick = ticks[ticks.size() / 2];
    t0 = std::chrono::steady_clock::now();
    state.trash().trashItems.set(listed.mid(1));
    settle();
    out.afterDelete = msSince(t0);
    review->reject();
    delete review;

    // The check alone, on a state that never checked: a fresh round.
    {
        AppState fresh(services);
        fresh.trash().history.set(history);
        fresh.trash().trashItems.set(listed);
        fresh.trash().checkTrashItems();
        out.checkStall = longestStall(
            [&] { return !fresh.trash().trashChecking() && fresh.trash().trashChecked.size() >= n; }, out.checkRound);
    }

    t0 = std::chrono::steady_clock::now();
    auto* historyWindow = new HistoryWindow(state, actions, &window);
    historyWindow->show();
    settle();
    out.historyOpen = msSince(t0);
    shoot(historyWindow, QStringLiteral("history-%1.png").arg(n));
    t0 = std::chrono::steady_clock::now();
    state.trash().history.update([](QList<HistoryEntry>& h) { h.last().restored = true; });
    settle();
    out.putBack = msSince(t0);
    historyWindow->reject();
    delete historyWindow;
    return out;
}

void line(const char* what, double atN, double at4N, int n)
{
    const double ratio = atN > 0 ? at4N / std::max(atN, 0.5) : 0;
    std::printf("%-46s %9.1f ms %9.1f ms   4N/N %s\n", what, atN, at4N,
                bench::goalText(ratio, bench::Goal::AtMost, 4.5).c_str());
    (void)n;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray realHome = qgetenv("HOME");
    QApplication app(argc, argv);
    const bench::BenchArgs args = bench::parseBenchArgs(argc, argv, 21);
    const int n = args.path ? std::max(10, std::atoi(args.path)) : 1250;
    QTemporaryDir scratch(bench::privateScratchBase() + QStringLiteral("/trash-scale-bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (scratch.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    // Fonts, icons and the style load on the first sheet: not timed.
    (void)measure(50, scratch.path(), 1);
    const Figures small = measure(n, scratch.path(), args.runs);
    const Figures big = measure(4 * n, scratch.path(), args.runs);
    qputenv("HOME", realHome);

    std::printf("%d and %d Trash items, as many history entries            at N         at 4N\n", n, 4 * n);
    line("Trash check, the window's thread's time", small.checkRound, big.checkRound, n);
    line("Trash check, longest wait for the window", small.checkStall, big.checkStall, n);
    line("Review opened during the check", small.reviewOpen, big.reviewOpen, n);
    line("Review open, longest wait during the check", small.reviewStall, big.reviewStall, n);
    line("Review, one tick", small.tick, big.tick, n);
    line("Review, one item deleted for good", small.afterDelete, big.afterDelete, n);
    line("History window opened", small.historyOpen, big.historyOpen, n);
    line("History window, one put back", small.putBack, big.putBack, n);
    std::printf("Review of %d items opens in %s\n", 4 * n,
                bench::goalText(big.reviewOpen, bench::Goal::AtMost, 1000, " ms").c_str());
    std::printf("One tick with %d items takes %s\n", 4 * n,
                bench::goalText(big.tick, bench::Goal::AtMost, 16, " ms").c_str());
    return 0;
}
