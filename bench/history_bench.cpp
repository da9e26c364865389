// The history's bookkeeping for each item of a run (a shrunk photo, a merged
// copy, a moved file, a cleaned item), as every route records it
// (HistoryBook::record, then a flush at the run's end), against a full
// history of 2,000 entries in a throw-away data folder: the time per item at
// N and at 4N items, and the ratio of the two totals.
// "--per-item-save" times the way it was done before (the whole file read,
// merged and rewritten after every item), for comparison.
//
//   build/bench/history_bench [--runs N] [--per-item-save] [ITEMS]   (ITEMS: N, default 250)
#include "BenchArgs.h"
#include "Goal.h"
#include "ScratchFolder.h"
#include "model/trash/History.h"
#include "model/trash/HistoryBook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace korvane;

namespace {

HistoryEntry benchEntry(int i)
{
    return HistoryEntry::make(QStringLiteral("IMG_%1.jpg").arg(i),
                              QStringLiteral("/home/person/Pictures/2024/Holiday/IMG_%1.jpg").arg(i), 2'400'000,
                              HistoryEntry::Kind::Shrunk,
                              QStringLiteral("/home/person/.local/share/Trash/files/IMG_%1.jpg").arg(i), false,
                              QStringLiteral("/home/person/Pictures/2024/Holiday/IMG_%1.heic").arg(i));
}

// Milliseconds for `items` entries recorded into a fresh 2,000-entry history.
double benchRun(const QString& base, int items, bool perItemSave)
{
    QTemporaryDir home(base + QStringLiteral("/history-bench-XXXXXX"));
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QList<HistoryEntry> list;
    for (int i = 0; i < History::kFileCap; ++i)
        list.append(benchEntry(-1 - i));
    list = History::save(list);
    HistoryBook book;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < items; ++i) {
        if (perItemSave) {
            list.append(benchEntry(i));
            list = History::save(list);
        } else {
            book.record(list, benchEntry(i));
        }
    }
    if (!perItemSave)
        book.flush(list);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (History::load().size() != History::kFileCap)
        std::fprintf(stderr, "history_bench: the history file lost entries\n");
    return ms;
}

double benchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::BenchArgs args = bench::parseBenchArgs(argc, argv, 3, {"--per-item-save"});
    const int n = args.path ? std::max(1, std::atoi(args.path)) : 250;
    const bool perItem = args.has("--per-item-save");
    const QString base = bench::privateScratchBase();
    std::vector<double> atN, at4N;
    for (int r = 0; r < args.runs; ++r) {
        atN.push_back(benchRun(base, n, perItem));
        at4N.push_back(benchRun(base, 4 * n, perItem));
    }
    const double tN = benchMedian(atN);
    const double t4N = benchMedian(at4N);
    std::printf("history bookkeeping%s, %d-entry history, median of %d\n", perItem ? " (a save per item)" : "",
                int(History::kFileCap), args.runs);
    std::printf("  %5d items: %8.1f ms, per item %s\n", n, tN,
                bench::goalText(tN / n, bench::Goal::AtMost, 5.0, " ms").c_str());
    std::printf("  %5d items: %8.1f ms, per item %s\n", 4 * n, t4N,
                bench::goalText(t4N / (4 * n), bench::Goal::AtMost, 5.0, " ms").c_str());
    std::printf("  4N / N total: %s\n", bench::goalText(t4N / tN, bench::Goal::AtMost, 4.5).c_str());
    return 0;
}
