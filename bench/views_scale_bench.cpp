// Times the long lists' views over the real state, offscreen, at N and 4N
// items: what a person does to many items at once must cost in proportion
// to them, with the window's list on screen.
//   Clean Up: N ticked items cleaned through the real run (real files moved
//   to the freedesktop Trash), timed beside the bare moves of as many files
//   (Cleaner::perform one after the other: the run's own floor) and beside
//   the same run without the panel, each the median of five rounds; a tick
//   in the list of 4N rows.
//   Worth a Look: N ticked items moved to the Trash with its button, and
//   N moved into the archive on another drive.
//   Both lists at 1,250 and 5,000 rows: a drag of the scroll bar from the
//   top to the bottom and back in 40 steps a frame apart (each step's
//   scroll and paint, goal within a frame), the event loop's longest stall
//   meanwhile (goal under 50 ms), whether the scroll range was whole from
//   the first paint, and the resident memory the drag added (goal: flat in
//   the rows made visible). Every run's figure has the event loop's longest
//   stall beside it (goal at 4N: under 100 ms).
//   Duplicates: "merge all" of N groups (the merge itself stubbed out: no
//   clone is made, so the figure is the bookkeeping and the views), and
//   choosing the kept copy 40 times in a row; the longest stall of the
//   event loop during "merge all". The duplicates list and the folders to
//   compress (--only compress) at 1,250 and 5,000 rows: their first paint,
//   and a drag of the thumb from the top to the bottom and back in 40 steps
//   (each step to its paint within one frame, no stall over 50 ms, memory flat).
//   Trash review and History window (--only trash, --only history): 5N rows
//   and 20N (1,250 and 5,000 by default) opened, then the scroll bar dragged
//   from the top to the bottom and back in 40 steps each, every step shown
//   before the next; 200 wheel steps; in the Trash review a tick.
//   Shrink: "Shrink" on P ticked photos (500 and 2,000 by default) with the
//   Shrink panel shown, timed beside the same conversions one after the
//   other (the real engine: re-encoded, swapped in, originals to the Trash),
//   with the event loop's longest stall during the run.
//   Put back: the N items of a clean put back at once (the result sheet's
//   "Put Back"), beside the bare renames of the same files out of the
//   Trash, and beside those renames with the removal of their Trash
//   records, with the Trash bar shown.
//   Delete for good: N items deleted for good from the Trash review's
//   ticks, with the Trash bar shown.
// Goals: the clean of 4N items at most 1.5× the bare moves, a tick within
// one frame (16 ms), every action at most 4.5× slower at 4N than at N; a
// step of a long list's drag within one frame, no stall of the event loop
// over 50 ms while a list scrolls, and memory flat in the rows made visible;
// shrinking all at most 2× its conversions, no stall over 100 ms; put back
// at most 1.5× its bare renames, with no stall over 50 ms; delete for good
// with none over 100 ms at 4N. A put back from the freedesktop Trash also
// removes each item's Trash record, which the renames alone leave, so put
// back is also held to 1.5× the renames with their records, the least any
// put back here does; both figures are printed.
// The files, the Trash, the settings and the history live in a scratch
// home in the private runtime folder, never the person's own.
// Usage: views_scale_bench [--n N] [--photos P] [--shots DIR]
//            [--only cleanup|worth|duplicates|lists|compress|trash|history|shrink|putback|delete]
// (default N = 250; DIR gets each panel's picture at its size, as it is
// before its action; --only times one view, for a profile of it; lists: the
// two lists' drags alone)
#include "Goal.h"
#include "StallMeter.h"
#include "ScratchFolder.h"
#include "app/RealServices.h"
#include "model/advisor/AdvisorState.h"
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/PendingClean.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/insights/InsightsState.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/FileNode.h"
#include "model/scan/ScanTree.h"
#include "model/shrink/ShrinkInPlace.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "platform/NoReplaceMove.h"
#include "platform/Trash.h"
#include "views/advisor/CleanupPanel.h"
#include "views/advisor/CleanupRows.h"
#include "views/duplicates/CompressFoldersView.h"
#include "platform/MemoryRelease.h"
#include "views/advisor/CleanupListModel.h"
#include "views/advisor/CleanupPanel.h"
#include "views/duplicates/DuplicatesPanel.h"
#include "model/shrink/ShrinkState.h"
#include "views/insights/BigOldPanel.h"
#include "views/jobs/ActivityModel.h"
#include "platform/MemoryRelease.h"
#include "views/results/EmptyTrashReview.h"
#include "views/results/HistoryWindow.h"
#include "views/results/ResultsActions.h"
#include "views/shrink/ShrinkPanel.h"
#include "views/results/TrashBar.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace korvane;

namespace {

QString g_home;
QString g_scratch;

// Each measured state starts with its own empty Trash and history, so one
// section's records don't weigh on the next.
void viewsBenchFreshData(const QString& name)
{
    const QString data = g_scratch + QStringLiteral("/data-") + name;
    QDir().mkpath(data);
    qputenv("XDG_DATA_HOME", data.toUtf8());
}
QString g_shots;  // --shots DIR: each panel's picture at its size, before its action
QString g_only;   // --only VIEW: that view's figures alone

bool viewsBenchTimes(const char* view)
{
    return g_only.isEmpty() || g_only == QLatin1String(view);
}

void viewsBenchShot(QWidget& panel, const char* name, int n)
{
    if (!g_shots.isEmpty())
        panel.grab().save(g_shots + QStringLiteral("/%1-%2.png").arg(QLatin1String(name)).arg(n));
}

// `n` files of 4 KB in folders of 50 under `base`; their paths.
QStringList viewsBenchFiles(const QString& base, int n, const char* stem = "item")
{
    QStringList out;
    const QByteArray bytes(4096, 'k');
    for (int i = 0; i < n; ++i) {
        const QString dir = base + QStringLiteral("/part%1").arg(i / 50);
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/%1%2.bin").arg(QLatin1String(stem)).arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "can't write %s\n", qPrintable(path));
            std::exit(1);
        }
        out.append(path);
    }
    return out;
}

// Runs the event loop until `done` (or a minute passes); false on time-out.
bool viewsBenchWait(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 600'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Lets queued refreshes, layouts and paints happen.
void viewsBenchSettle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Rows made as the list was scrolled down to them, then back to the top.
void viewsBenchScrolledShot(QWidget& panel, int n)
{
    if (g_shots.isEmpty())
        return;
    if (auto* scroll = panel.findChild<QListView*>()) {
        for (int i = 1; i <= 5; ++i) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            viewsBenchSettle();
        }
        viewsBenchShot(panel, "cleanup-scrolled", n);
        scroll->verticalScrollBar()->setValue(0);
        viewsBenchSettle();
    }
}

// The real services, without the eviction loop, for a measured state.
StateServices viewsBenchServices()
{
    StateServices services = realServices();
    services.arguments = QStringList{QStringLiteral("views_scale_bench")};
    services.runEvictionLoop = false;
    return services;
}

// One state over a fresh folder of `n` files (`n` files of a second set
// in `<name>-b` when `pairs`): the scan's nodes of the files, in order.
struct ViewsBenchState {
    std::unique_ptr<AppState> state;
    QList<FileNode*> files;
    QList<FileNode*> twins;

    ViewsBenchState(const QString& name, int n, bool pairs)
    {
        viewsBenchFreshData(name);
        const QString base = g_home + QLatin1Char('/') + name;
        const QStringList paths = viewsBenchFiles(base + QStringLiteral("/a"), n);
        const QStringList twinPaths = pairs ? viewsBenchFiles(base + QStringLiteral("/b"), n) : QStringList();
        state = std::make_unique<AppState>(viewsBenchServices());
        auto scanner = DiskScanner::forPath(base, false);
        FileNode* root = scanner->scan(base);
        state->setTree(scanner->tree(), root);
        for (const QString& p : paths)
            files.append(state->nodeForPath(p));
        for (const QString& p : twinPaths)
            twins.append(state->nodeForPath(p));
        if (files.contains(nullptr) || twins.contains(nullptr)) {
            std::fprintf(stderr, "the scan missed files of %s\n", qPrintable(base));
            std::exit(1);
        }
    }
};

struct CleanFigures {
    double bare = 0, alone = 0, shown = 0, tick = 0, refresh = 0, stall = 0;
};

// Every file a safe, ticked suggestion.
void viewsBenchSuggest(ViewsBenchState& s)
{
    QList<Suggestion> list;
    QSet<QUuid> ids;
    for (FileNode* node : std::as_const(s.files)) {
        Suggestion g;
        g.id = QUuid::createUuid();
        g.node = node;
        g.tree = s.state->tree();
        g.verdict = Verdict::Safe;
        g.title = node->name();
        g.reason = QStringLiteral("A leftover of the bench.");
        g.action = CleanAction::Trash;
        list.append(g);
        ids.insert(g.id);
    }
    s.state->advisor().setSuggestions(list);
    s.state->advisor().selected.set(ids);
}

// Lets the work a measured action leaves behind (the Trash measured again
// after a clean, on the pool) end before the next one is timed, so no
// figure carries another's tail.
void viewsBenchQuiet()
{
    QThreadPool::globalInstance()->waitForDone();
    viewsBenchSettle();
}

// Cleans what is ticked; the milliseconds until the run is over.
double viewsBenchClean(ViewsBenchState& s)
{
    QElapsedTimer t;
    t.start();
    s.state->trash().requestCleanSelected();
    if (!viewsBenchWait([&] { return !s.state->trash().cleaning(); }))
        std::fprintf(stderr, "the clean did not end\n");
    viewsBenchSettle();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!s.state->advisor().suggestions().isEmpty())
        std::fprintf(stderr, "%lld items were left\n", static_cast<long long>(s.state->advisor().suggestions().size()));
    return ms;
}

double viewsBenchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The floor: the same moves, one after the other, nothing else.
double viewsBenchBareMoves(int n, int round)
{
    const QString name = QStringLiteral("bare-%1-%2").arg(n).arg(round);
    viewsBenchFreshData(name);
    const QStringList paths = viewsBenchFiles(g_home + QLatin1Char('/') + name, n);
    QElapsedTimer t;
    t.start();
    for (const QString& p : paths)
        Cleaner::perform(CleanAction::Trash, p);
    return double(t.nsecsElapsed()) / 1e6;
}

// A tick (the box, the refresh it asks for and the paint) and a whole
// refresh of the list, medians; every item ticked again afterwards.
void viewsBenchTicks(ViewsBenchState& s, CleanupPanel& panel, CleanFigures& f)
{
    std::vector<double> ticks;
    QList<int> rows;  // the suggestion rows, in list order
    for (int r = 0; r < panel.listModel()->rowCount(); ++r) {
        if (panel.listModel()->entry(r).kind == CleanupEntry::Kind::Suggestion)
            rows.append(r);
    }
    for (int i = 0; i < 20 && !rows.isEmpty(); ++i) {
        const int row = rows.at(i % std::min<qsizetype>(rows.size(), 12));  // rows near the top, in view
        QElapsedTimer t;
        t.start();
        panel.clickPart(row, CleanupRowDelegate::Hit::Tick);
        viewsBenchSettle();
        ticks.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    f.tick = viewsBenchMedian(ticks);
    // What one step of a run costs the panel: the whole list read again.
    std::vector<double> refreshes;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        panel.rebuildNow();
        viewsBenchSettle();
        refreshes.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    f.refresh = viewsBenchMedian(refreshes);
    QSet<QUuid> all;
    for (const Suggestion& g : s.state->advisor().suggestions())
        all.insert(g.id);
    s.state->advisor().selected.set(all);
    viewsBenchSettle();
}

// Each figure is the median of five rounds: on a shared machine one
// round's moves alone can jump by half.
CleanFigures viewsBenchCleanUp(int n)
{
    CleanFigures f;
    std::vector<double> bare, alone, shown, stalls;
    for (int round = 0; round < 5; ++round) {
        bare.push_back(viewsBenchBareMoves(n, round));
        {
            ViewsBenchState s(QStringLiteral("alone-%1-%2").arg(n).arg(round), n, false);
            viewsBenchSuggest(s);
            alone.push_back(viewsBenchClean(s));
            viewsBenchQuiet();
        }
        ViewsBenchState s(QStringLiteral("cleanup-%1-%2").arg(n).arg(round), n, false);
        viewsBenchSuggest(s);
        CleanupPanel panel(*s.state);
        panel.resize(420, 820);
        panel.show();
        viewsBenchSettle();
        if (round == 0) {
            viewsBenchTicks(s, panel, f);
            viewsBenchShot(panel, "cleanup", n);
            viewsBenchScrolledShot(panel, n);
        }
        bench::StallMeter stall(2, Qt::PreciseTimer);
        stall.start();
        shown.push_back(viewsBenchClean(s));
        stalls.push_back(stall.stop());
        viewsBenchQuiet();
    }
    f.stall = viewsBenchMedian(stalls);
    f.bare = viewsBenchMedian(bare);
    f.alone = viewsBenchMedian(alone);
    f.shown = viewsBenchMedian(shown);
    return f;
}

// Worth a Look: every file listed and ticked, then "Move to Trash" (or,
// with `toDrive`, moved into the archive on another drive: a scratch folder
// beside the home).
double viewsBenchWorth(int n, bool toDrive = false, double* stallMs = nullptr)
{
    ViewsBenchState s(QStringLiteral("worth-%1%2").arg(n).arg(toDrive ? "-drive" : ""), n, false);
    QList<BigItem> items;
    QSet<QUuid> ids;
    for (FileNode* node : std::as_const(s.files)) {
        BigItem b;
        b.node = node;
        b.tree = s.state->tree();
        b.kind = BigItem::Kind::Other;
        b.lastUsed = QDateTime::currentDateTime().addDays(-500);
        items.append(b);
        ids.insert(b.id);
    }
    InsightsState& part = s.state->insights();
    Destination drive;
    drive.id = drive.url = g_scratch + QStringLiteral("/drive-%1").arg(n);
    drive.name = QStringLiteral("Backup");
    QDir().mkpath(drive.url);
    part.listDestinations = [drive] { return QList<Destination>{drive}; };
    part.moveOptions.freeSpace = [](const QString&) { return std::optional<int64_t>(int64_t(1) << 50); };
    part.bigItems.set(items);
    part.bigDidRun.set(true);
    part.bigSelected.set(ids);
    BigOldPanel panel(*s.state);
    panel.resize(420, 820);
    panel.show();
    viewsBenchSettle();
    viewsBenchShot(panel, toDrive ? "worth-drive" : "worth", n);
    if (!panel.trashButton()) {
        std::fprintf(stderr, "no Move to Trash button\n");
        return 0;
    }
    bench::StallMeter stall(2, Qt::PreciseTimer);
    stall.start();
    QElapsedTimer t;
    t.start();
    if (toDrive)
        part.move(part.bigSelectedItems(), drive, false);  // what the move sheet's button does
    else
        panel.trashButton()->click();
    if (!viewsBenchWait([&] {
            return !s.state->trash().cleaning() && s.state->trash().trashQueue.isEmpty()
                   && !activity::runningJob(s.state->jobs(), Job::Area::worth());
        }))
        std::fprintf(stderr, "the move did not end\n");
    viewsBenchSettle();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double worst = stall.stop();
    if (stallMs)
        *stallMs = worst;
    if (!part.bigItems().isEmpty())
        std::fprintf(stderr, "%lld items were left\n", static_cast<long long>(part.bigItems().size()));
    return ms;
}

// ---- The long lists dragged: every row reachable from the first paint ----

// How a measured drag's steps follow each other: a frame apart, as a
// drag's pointer moves arrive (each step painted at once); or one right
// after the other, each painted at once and the events it left handled
// (Repaint), or painted through the event loop (Events).
enum class DragPace { FrameApart, Repaint, Events };

struct DragRun {
    std::vector<double> steps;  // each step's scroll and paint, ms
    double stall = 0;           // the event loop's longest stall over the drag, ms
    double rssGrowthMb = 0;     // resident memory after the drag less before
    int rangeBefore = 0, rangeAfter = 0;
};

struct DragPlan {
    int stepsEachWay = 40;
    bool fromTheTop = true;  // the top itself a step first
    DragPace pace = DragPace::FrameApart;
    bool settleBeforeMemory = false;  // what the drag left handled before memory is read
};

// Drags the list's thumb from the top to the bottom and back as `plan`
// says, each step timed, `meter` watching the event loop meanwhile;
// `atBottom` is called once the thumb is at the bottom.
DragRun benchDrag(QAbstractScrollArea& list, const DragPlan& plan, bench::StallMeter& meter,
                  const std::function<void()>& atBottom = {})
{
    const int stepsEachWay = plan.stepsEachWay;
    const DragPace pace = plan.pace;
    DragRun run;
    QScrollBar* bar = list.verticalScrollBar();
    run.rangeBefore = bar->maximum();
    const int64_t rssBefore = platform::residentBytes();
    std::vector<int> at;  // the thumb's steps, in stepsEachWay-ths of the range
    for (int i = plan.fromTheTop ? 0 : 1; i <= stepsEachWay; ++i)
        at.push_back(i);
    for (int i = stepsEachWay - 1; i >= 0; --i)
        at.push_back(i);
    auto step = [&](size_t k) {
        QElapsedTimer t;
        t.start();
        bar->setValue(int(int64_t(run.rangeBefore) * at[k] / stepsEachWay));
        if (pace == DragPace::Events) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        } else {
            list.viewport()->repaint();
            if (pace == DragPace::Repaint)
                QCoreApplication::processEvents();
        }
        run.steps.push_back(double(t.nsecsElapsed()) / 1e6);
        if (at[k] == stepsEachWay && atBottom)
            atBottom();
    };
    meter.start();
    if (pace == DragPace::FrameApart) {
        size_t k = 0;
        std::function<void()> next = [&] {
            if (k == at.size())
                return;
            step(k++);
            QTimer::singleShot(16, &list, next);
        };
        QTimer::singleShot(0, &list, next);
        viewsBenchWait([&] { return k == at.size(); });
    } else {
        for (size_t k = 0; k < at.size(); ++k)
            step(k);
    }
    run.stall = meter.stop();
    run.rangeAfter = bar->maximum();
    if (plan.settleBeforeMemory)
        viewsBenchSettle();
    run.rssGrowthMb = double(platform::residentBytes() - rssBefore) / (1024.0 * 1024.0);
    return run;
}

struct ListsDragFigures {
    double open = 0;         // show to settled, ms
    double worstStep = 0;    // the slowest step of the drag (scroll and paint), ms
    double medianStep = 0;
    double stall = 0;        // the event loop's longest stall during the drag, ms
    double rssGrowth = 0;    // resident memory the drag added, MB
    int rangeFirst = 0;      // the scroll range at the first paint, and after the drag
    int rangeAfter = 0;
    int rows = 0;            // the model's rows
};

// Drags the scroll bar from the top to the bottom and back in 40 steps a
// frame apart (as a drag's pointer moves arrive), each step's scroll and
// paint timed, the event loop watched meanwhile.
ListsDragFigures listsDrag(QListView* list)
{
    ListsDragFigures f;
    f.rows = list->model()->rowCount();
    bench::StallMeter stall(2, Qt::PreciseTimer);
    const DragRun run = benchDrag(*list, DragPlan{}, stall);
    f.rangeFirst = run.rangeBefore;
    f.rangeAfter = run.rangeAfter;
    f.stall = run.stall;
    f.rssGrowth = run.rssGrowthMb;
    f.worstStep = run.steps.empty() ? 0 : *std::max_element(run.steps.begin(), run.steps.end());
    f.medianStep = viewsBenchMedian(run.steps);
    return f;
}

// `Panel` over the state, shown at the side panel's size (to its first
// paint, timed) and its list dragged; pictured as `shot` at 5,000 rows.
template <typename Panel>
ListsDragFigures listsDragPanel(ViewsBenchState& s, int rows, const char* shot)
{
    QElapsedTimer t;
    t.start();
    Panel panel(*s.state);
    panel.resize(420, 820);
    panel.show();
    viewsBenchSettle();
    const double open = double(t.nsecsElapsed()) / 1e6;
    ListsDragFigures f = listsDrag(panel.list());
    f.open = open;
    if (rows == 5000)
        viewsBenchShot(panel, shot, rows);
    return f;
}

// The Clean Up list of `rows` suggestions (a third of them "Your call",
// whose group is open), shown at its size and dragged.
ListsDragFigures listsDragCleanUp(int rows)
{
    ViewsBenchState s(QStringLiteral("drag-cleanup-%1").arg(rows), rows, false);
    viewsBenchSuggest(s);
    QList<Suggestion> list = s.state->advisor().suggestions();
    for (qsizetype i = 0; i < list.size(); i += 3) {
        list[i].verdict = Verdict::Caution;
        list[i].reason = QStringLiteral("Probably a leftover of the bench, but it may still be wanted: a longer reason "
                                        "that wraps over two lines or three in the side panel's width.");
    }
    s.state->advisor().setSuggestions(list);
    return listsDragPanel<CleanupPanel>(s, rows, "cleanup-dragged");
}

// Worth a Look's list of `rows` items (every fourth with the AI's leftover
// reason), shown at its size and dragged.
ListsDragFigures listsDragWorth(int rows)
{
    ViewsBenchState s(QStringLiteral("drag-worth-%1").arg(rows), rows, false);
    QList<BigItem> items;
    for (qsizetype i = 0; i < s.files.size(); ++i) {
        BigItem b;
        b.node = s.files.at(i);
        b.tree = s.state->tree();
        b.kind = BigItem::Kind::Other;
        b.lastUsed = QDateTime::currentDateTime().addDays(-500);
        if (i % 4 == 0)
            b.leftoverReason = QStringLiteral("A copy of a test folder nobody opened since it was made.");
        items.append(b);
    }
    InsightsState& part = s.state->insights();
    part.listDestinations = [] { return QList<Destination>{}; };
    part.bigItems.set(items);
    part.bigDidRun.set(true);
    return listsDragPanel<BigOldPanel>(s, rows, "worth-dragged");
}

void listsDragLines(const char* what, const ListsDragFigures& a, const ListsDragFigures& b)
{
    std::printf("%s, dragged top to bottom and back (%d rows, %d rows):\n", what, a.rows, b.rows);
    std::printf("  %-32s %10.1f ms %10.1f ms\n", "shown and settled", a.open, b.open);
    std::printf("  %-32s %10.2f ms %10.2f ms  5,000 rows %s\n", "slowest step (scroll + paint)", a.worstStep,
                b.worstStep, bench::goalText(b.worstStep, bench::Goal::AtMost, 16, " ms").c_str());
    std::printf("  %-32s %10.2f ms %10.2f ms\n", "median step", a.medianStep, b.medianStep);
    std::printf("  %-32s %10.1f ms %10.1f ms  5,000 rows %s\n", "longest event-loop stall", a.stall, b.stall,
                bench::goalText(b.stall, bench::Goal::Under, 50, " ms").c_str());
    std::printf("  %-32s %10d px %10d px  %s\n", "scroll range, first paint", a.rangeFirst, b.rangeFirst,
                a.rangeFirst == a.rangeAfter && b.rangeFirst == b.rangeAfter ? "whole from the first paint"
                                                                             : "grew while dragged");
    std::printf("  %-32s %10.2f MB %10.2f MB  growth 5,000 minus 1,250 %s\n", "resident memory the drag added",
                a.rssGrowth, b.rssGrowth, bench::goalText(b.rssGrowth - a.rssGrowth, bench::Goal::AtMost, 1, " MB").c_str());
}

struct DupFigures {
    double merge = 0, keeperFirst = 0, keeperLast = 0, mergeStall = 0;
};

struct DragFigures {
    double open = 0;          // from the list set to its first paint
    double worstStep = 0;     // the slowest of the ~40 steps, each to its paint
    double stall = 0;         // the event loop's longest stall over the drag
    long rssGrowthKb = 0;     // memory after the drag less before
    qsizetype widgets = 0;    // widgets made by the drag
    bool wholeRange = false;  // the scroll range was the whole list from the first paint
};

// Drags the list's thumb from the top to the bottom and back in 40 steps,
// each painted before the next, as a person's drag is.
DragFigures dupDrag(QWidget& panel, QAbstractScrollArea& list)
{
    DragFigures f;
    const qsizetype widgets = panel.findChildren<QWidget*>().size();
    bench::StallMeter watch(1, Qt::PreciseTimer);
    const DragRun run = benchDrag(list, DragPlan{20, true, DragPace::Repaint, false}, watch);
    f.worstStep = *std::max_element(run.steps.begin(), run.steps.end());
    f.stall = run.stall;
    f.rssGrowthKb = long(run.rssGrowthMb * 1024.0);
    f.widgets = panel.findChildren<QWidget*>().size() - widgets;
    f.wholeRange = run.rangeAfter == run.rangeBefore;
    return f;
}

// The duplicates list of `rows` groups (every 50th open), dragged.
DragFigures viewsBenchDupDrag(int rows)
{
    ViewsBenchState s(QStringLiteral("dupdrag-%1").arg(rows), rows, true);
    QList<DuplicateGroup> groups;
    for (int i = 0; i < rows; ++i) {
        DuplicateGroup g;
        g.files = {s.files.at(i), s.twins.at(i)};
        g.size = s.files.at(i)->size;
        g.verified = true;
        g.canMerge = i % 7 != 0;
        g.oneDrive = true;
        g.reclaimable = g.size;
        g.tree = s.state->tree();
        groups.append(g);
    }
    DuplicatesState& d = s.state->duplicates();
    d.dupGroups.set(groups);
    d.dupDidRun.set(true);
    DuplicatesPanel panel(*s.state);
    panel.resize(420, 820);
    panel.show();
    viewsBenchSettle();
    for (int i = 0; i < rows; i += 50)
        panel.setOpen(groups.at(i).id, true);
    viewsBenchSettle();
    // The whole list again, as a new search's answer: to its first paint.
    QElapsedTimer t;
    t.start();
    d.dupGroups.set({});
    d.dupGroups.set(groups);
    panel.list()->viewport()->repaint();
    const double open = double(t.nsecsElapsed()) / 1e6;
    viewsBenchSettle();
    DragFigures f = dupDrag(panel, *panel.list());
    f.open = open;
    viewsBenchShot(panel, "duplicates-dragged", rows);
    return f;
}

// The folders to compress, `rows` of them, dragged.
DragFigures viewsBenchCompressDrag(int rows)
{
    ViewsBenchState s(QStringLiteral("compressdrag-%1").arg(rows), rows, false);
    QList<CompressFolder> folders;
    for (int i = 0; i < rows; ++i) {
        CompressFolder c;
        c.node = s.files.at(i);
        c.tree = s.state->tree();
        c.compressible = 1'000'000 + i;
        c.lastChanged = double(QDateTime::currentSecsSinceEpoch() - 86'400 * (60 + i % 300));
        folders.append(c);
    }
    CompressFoldersView view(*s.state);
    view.resize(420, 820);
    view.show();
    viewsBenchSettle();
    QElapsedTimer t;
    t.start();
    s.state->shrink().compressItems.set(folders);
    view.list()->viewport()->repaint();
    const double open = double(t.nsecsElapsed()) / 1e6;
    viewsBenchSettle();
    DragFigures f = dupDrag(view, *view.list());
    f.open = open;
    viewsBenchShot(view, "compress-dragged", rows);
    return f;
}

void dupDragLines(const char* what, const DragFigures& a, const DragFigures& b)
{
    std::printf("%-34s %10.1f ms %10.1f ms\n", (std::string(what) + ": first paint").c_str(), a.open, b.open);
    std::printf("%-34s %10.1f ms %10.1f ms  5,000 rows %s\n", (std::string(what) + ": drag, slowest step").c_str(),
                a.worstStep, b.worstStep, bench::goalText(b.worstStep, bench::Goal::AtMost, 16, " ms").c_str());
    std::printf("%-34s %10.1f ms %10.1f ms  5,000 rows %s\n", (std::string(what) + ": drag, longest stall").c_str(),
                a.stall, b.stall, bench::goalText(b.stall, bench::Goal::AtMost, 50, " ms").c_str());
    std::printf("%-34s %10ld KB %10ld KB  widgets made %lld / %lld; whole range at first paint: %s\n",
                (std::string(what) + ": drag, memory growth").c_str(), a.rssGrowthKb, b.rssGrowthKb,
                static_cast<long long>(a.widgets), static_cast<long long>(b.widgets),
                a.wholeRange && b.wholeRange ? "yes" : "no");
}

// Duplicates: N groups of two copies; the kept copy chosen 40 times, then
// "merge all" with the clone stubbed out.
DupFigures viewsBenchDuplicates(int n)
{
    DupFigures f;
    ViewsBenchState s(QStringLiteral("dups-%1").arg(n), n, true);
    QList<DuplicateGroup> groups;
    for (int i = 0; i < n; ++i) {
        DuplicateGroup g;
        g.files = {s.files.at(i), s.twins.at(i)};
        g.size = s.files.at(i)->size;
        g.verified = true;
        g.canMerge = true;
        g.oneDrive = true;
        g.reclaimable = g.size;
        g.tree = s.state->tree();
        groups.append(g);
    }
    DuplicatesState& d = s.state->duplicates();
    d.mergeCopy = [](const QByteArray&, const QByteArray&, double) {};
    d.privateSizeOf = [](const QByteArray&, int64_t size) { return size; };
    d.dupGroups.set(groups);
    d.dupDidRun.set(true);
    DuplicatesPanel panel(*s.state);
    panel.resize(420, 820);
    panel.show();
    viewsBenchSettle();
    panel.setOpen(d.dupGroups().at(1).id, true);
    viewsBenchSettle();
    viewsBenchShot(panel, "duplicates", n);
    std::vector<double> clicks;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer t;
        t.start();
        const DuplicateGroup g = d.dupGroups().at(i % 10);
        d.setKeeper(g, 1 - g.keeperIndex);
        viewsBenchSettle();
        clicks.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // Medians of the first ten clicks and of the last ten: on a shared
    // machine single clicks jump about.
    auto median = [&](size_t from) {
        std::vector<double> part(clicks.begin() + long(from), clicks.begin() + long(from) + 10);
        std::sort(part.begin(), part.end());
        return (part[4] + part[5]) / 2;
    };
    f.keeperFirst = median(0);
    f.keeperLast = median(30);
    QElapsedTimer t;
    t.start();
    bench::StallMeter watch(1, Qt::PreciseTimer);
    watch.start();
    d.mergeDuplicates(d.dupMergeable());
    viewsBenchWait([&] {
        for (const Job& j : s.state->jobs()) {
            if (j.running())
                return false;
        }
        return true;
    });
    viewsBenchSettle();
    f.merge = double(t.nsecsElapsed()) / 1e6;
    f.mergeStall = watch.longestMs();
    if (!d.dupGroups().isEmpty())
        std::fprintf(stderr, "%lld groups were left\n", static_cast<long long>(d.dupGroups().size()));
    return f;
}

// ---- The long lists: the Trash review and the History window ----------

// The real results actions, except that the Trash is never measured: the
// listed items are the bench's own.
struct ListsBenchActions : ResultsActions {
    using ResultsActions::ResultsActions;
    void measureTrash() override {}
    void refreshVolumes() override {}
};

struct ListFigures {
    double open = 0, openStall = 0;
    double stepLongest = 0, stepMedian = 0, dragStall = 0;
    double wheelStall = 0;
    double tick = 0, tickLongest = 0;
    double residentGrowthMb = 0;
    int lastRowShown = -1, rows = 0;
};

// Drags the list's thumb to the bottom and back in 40 steps each, letting
// every step paint before the next; the steps' times, the longest stall,
// the resident growth, and the last row shown at the bottom.
void listsBenchDrag(QAbstractItemView& list, ListFigures& f)
{
    viewsBenchSettle();
    bench::StallMeter meter(0);  // beats on every turn of the loop
    const DragRun run = benchDrag(list, DragPlan{40, false, DragPace::Events, true}, meter, [&] {
        const QModelIndex last = list.indexAt(QPoint(4, list.viewport()->height() - 2));
        f.lastRowShown = last.isValid() ? last.row() : -1;
    });
    f.dragStall = run.stall;
    f.stepLongest = *std::max_element(run.steps.begin(), run.steps.end());
    f.stepMedian = viewsBenchMedian(run.steps);
    f.residentGrowthMb = run.rssGrowthMb;
    if (run.rangeAfter != run.rangeBefore)
        std::fprintf(stderr, "the scroll range changed under the thumb: %d, then %d\n", run.rangeBefore, run.rangeAfter);
}

// 200 wheel steps down, each handed to the list as the window would.
void listsBenchWheel(QAbstractItemView& list, ListFigures& f)
{
    list.verticalScrollBar()->setValue(0);
    viewsBenchSettle();
    bench::StallMeter meter(0);  // beats on every turn of the loop
    meter.start();
    const QPoint at(list.viewport()->width() / 2, list.viewport()->height() / 2);
    for (int i = 0; i < 200; ++i) {
        QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list.viewport(), &wheel);
        QCoreApplication::processEvents();
    }
    viewsBenchSettle();
    f.wheelStall = meter.longestMs();
    meter.stop();
}

// Opens `make`'s sheet over a window of 1240 × 800 and times its first paint.
template <typename Make>
std::unique_ptr<Sheet> listsBenchOpen(QWidget& window, ListFigures& f, Make make)
{
    bench::StallMeter meter(0);  // beats on every turn of the loop
    meter.start();
    QElapsedTimer t;
    t.start();
    std::unique_ptr<Sheet> sheet = make();
    sheet->show();
    viewsBenchSettle();
    f.open = double(t.nsecsElapsed()) / 1e6;
    f.openStall = meter.longestMs();
    meter.stop();
    return sheet;
}

// A window of 1240 × 800 (`window`, shown here) with `make`'s sheet opened
// over it (its first paint timed), pictured, then its list dragged and
// wheeled; the sheet, a `View`.
template <typename View, typename Make>
std::unique_ptr<Sheet> listsBenchShowAndScroll(QWidget& window, ListFigures& f, const char* shot, int n, Make make)
{
    window.resize(1240, 800);
    window.show();
    viewsBenchSettle();
    std::unique_ptr<Sheet> sheet = listsBenchOpen(window, f, make);
    auto* view = static_cast<View*>(sheet.get());
    viewsBenchShot(*sheet, shot, n);
    listsBenchDrag(*view->list(), f);
    listsBenchWheel(*view->list(), f);
    return sheet;
}

// The Trash review of `n` items: one in 40 flagged, one in 7 of unknown
// origin (their origin line says so), the rest from folders of a home.
ListFigures listsBenchTrash(int n)
{
    ListFigures f;
    f.rows = n;
    viewsBenchFreshData(QStringLiteral("trash-list-%1").arg(n));
    AppState state(viewsBenchServices());
    TreeHandle tree = ScanTree::create();
    QList<TrashItem> items;
    QHash<QString, std::pair<Risk, QString>> checks;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < n; ++i) {
        TrashItem t;
        const QString name = QStringLiteral("holiday-export-%1.mov").arg(i);
        t.url = QUrl::fromLocalFile(g_home + QStringLiteral("/.local/share/Trash/files/") + name);
        t.node = tree->makeNode(name, 4096 + int64_t(i) * 1000, false, 0);
        t.added = now.addSecs(-60 * i);
        if (i % 7 != 0)
            t.originalPath = g_home + QStringLiteral("/Videos/part%1/").arg(i / 50) + name;
        t.tree = tree;
        items.append(t);
        if (i % 40 == 0)
            checks.insert(t.path(), {i % 80 == 0 ? Risk::Danger : Risk::Warn,
                                     QStringLiteral("Looks like your own work, changed a month ago.")});
    }
    state.trash().trashItems.set(items);
    state.trash().trashChecks.set(checks);
    auto actions = std::make_shared<ListsBenchActions>(state);
    QWidget window;
    std::unique_ptr<Sheet> sheet = listsBenchShowAndScroll<EmptyTrashReview>(
        window, f, "trash-review", n, [&] { return std::make_unique<EmptyTrashReview>(state, actions, &window); });
    auto* review = static_cast<EmptyTrashReview*>(sheet.get());
    // A tick of a row in view (the box, the counts and the delete button).
    std::vector<double> ticks;
    review->list()->verticalScrollBar()->setValue(review->list()->verticalScrollBar()->maximum() / 2);
    viewsBenchSettle();
    const int row = review->list()->indexAt(QPoint(4, 4)).row();
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        review->list()->press(row + 1 + i % 5, TrashReviewDelegate::Hit::Tick);
        viewsBenchSettle();
        ticks.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    f.tick = viewsBenchMedian(ticks);
    f.tickLongest = *std::max_element(ticks.begin(), ticks.end());
    return f;
}

// The History window of `n` entries, ten an hour over the past days; one in
// ten still in the Trash (a file there), so it offers "Put back".
ListFigures listsBenchHistory(int n)
{
    ListFigures f;
    f.rows = n;
    viewsBenchFreshData(QStringLiteral("history-list-%1").arg(n));
    AppState state(viewsBenchServices());
    const QString trash = g_scratch + QStringLiteral("/history-trash-%1").arg(n);
    QDir().mkpath(trash);
    QList<HistoryEntry> history;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-360 * n);
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("old-download-%1.zip").arg(i);
        std::optional<QString> trashPath;
        const auto kind = i % 3 == 0 ? HistoryEntry::Kind::Cleaned : HistoryEntry::Kind::Trashed;
        if (kind == HistoryEntry::Kind::Trashed) {
            trashPath = trash + QLatin1Char('/') + name;
            if (i % 10 == 1) {
                QFile file(*trashPath);
                if (!file.open(QIODevice::WriteOnly))
                    std::fprintf(stderr, "can't write %s\n", qPrintable(*trashPath));
            }
        }
        HistoryEntry e = HistoryEntry::make(name, g_home + QStringLiteral("/Downloads/part%1/").arg(i / 50) + name,
                                            100'000 + int64_t(i) * 1000, kind, trashPath);
        e.date = start.addSecs(360 * i);
        history.append(e);
    }
    state.trash().history.set(history);
    state.totalFreed.set(21'000'000'000);
    auto actions = std::make_shared<ListsBenchActions>(state);
    QWidget window;
    listsBenchShowAndScroll<HistoryWindow>(window, f, "history", n,
                                           [&] { return std::make_unique<HistoryWindow>(state, actions, &window); });
    return f;
}

void listsBenchPrint(const char* view, const ListFigures& a, const ListFigures& b)
{
    auto label = [view](const char* what) { return QByteArray(view) + ": " + what; };
    std::printf("%-34s %10.1f ms %10.1f ms  (longest stall %.1f / %.1f ms)\n", label("open").constData(), a.open, b.open,
                a.openStall, b.openStall);
    std::printf("%-34s %10.2f ms %10.2f ms  4N %s\n", label("drag step, median").constData(), a.stepMedian,
                b.stepMedian, bench::goalText(b.stepMedian, bench::Goal::AtMost, 16, " ms").c_str());
    std::printf("%-34s %10.2f ms %10.2f ms  4N %s\n", label("drag step, longest").constData(), a.stepLongest,
                b.stepLongest, bench::goalText(b.stepLongest, bench::Goal::AtMost, 16, " ms").c_str());
    std::printf("%-34s %10.1f ms %10.1f ms  4N %s\n", label("drag, longest stall").constData(), a.dragStall,
                b.dragStall, bench::goalText(b.dragStall, bench::Goal::AtMost, 50, " ms").c_str());
    std::printf("%-34s %10.1f ms %10.1f ms  4N %s\n", label("200 wheel steps, longest stall").constData(),
                a.wheelStall, b.wheelStall, bench::goalText(b.wheelStall, bench::Goal::AtMost, 50, " ms").c_str());
    // Flat in the rows made visible: the drag through four times the rows
    // grows the resident size by no more than a megabyte beyond the first.
    std::printf("%-34s %10.1f MB %10.1f MB  4N minus N %s\n", label("resident growth over the drag").constData(),
                a.residentGrowthMb, b.residentGrowthMb,
                bench::goalText(b.residentGrowthMb - a.residentGrowthMb, bench::Goal::AtMost, 1, " MB").c_str());
    std::printf("%-34s %13d %13d  (of %d / %d rows)\n", label("last row shown at the bottom").constData(),
                a.lastRowShown, b.lastRowShown, a.rows, b.rows);
    if (a.tick > 0 || b.tick > 0)
        std::printf("%-34s %10.2f ms %10.2f ms  4N %s (longest %.2f ms)\n", label("a tick (median of 20)").constData(),
                    a.tick, b.tick, bench::goalText(b.tick, bench::Goal::AtMost, 16, " ms").c_str(), b.tickLongest);
}

// The event loop's longest stall while an action runs: the longest gap
// between two beats of a 1 ms timer, less the beat itself.
class ViewsBenchStalls : public bench::StallMeter {
public:
    ViewsBenchStalls() : StallMeter(1) {}
    double stopMs() { return std::max(0.0, stop() - 1.0); }
};

struct PutBackFigures {
    double bare = 0, records = 0, putBack = 0, stall = 0;
};

// A state whose `n` files a clean has just moved to the Trash, with the
// Trash bar shown as the results screen shows it; the clean's result.
struct ViewsBenchTrashed {
    ViewsBenchState s;
    TrashBar bar;
    CleanResult result;
    ViewsBenchTrashed(const QString& name, int n) : s(name, n, false), bar(*s.state)
    {
        bar.resize(1240, 50);
        bar.show();
        viewsBenchSuggest(s);
        viewsBenchClean(s);
        viewsBenchQuiet();
        viewsBenchWait([&] { return int(s.state->trash().trashItems().size()) >= n; });
        viewsBenchQuiet();
        result = s.state->trash().cleanResult().value_or(CleanResult{});
        s.state->trash().cleanResult.set(std::nullopt);
        if (result.trashed.size() != n) {
            std::fprintf(stderr, "the clean moved %lld of %d items\n", static_cast<long long>(result.trashed.size()), n);
            std::exit(1);
        }
    }
};

// The floor: the same files renamed back out of the Trash, one after the
// other, nothing else; and, timed apart, the removal of their Trash records
// (".trashinfo"), which any put back from the freedesktop Trash does too.
std::pair<double, double> viewsBenchBareRenames(int n, int round)
{
    const QString name = QStringLiteral("bare-back-%1-%2").arg(n).arg(round);
    viewsBenchFreshData(name);
    const QStringList paths = viewsBenchFiles(g_home + QLatin1Char('/') + name, n);
    QList<std::pair<QByteArray, QByteArray>> moves;
    for (const QString& p : paths) {
        const QStringList trashed = Cleaner::perform(CleanAction::Trash, p);
        moves.append({QFile::encodeName(trashed.value(0)), QFile::encodeName(p)});
    }
    QElapsedTimer t;
    t.start();
    for (const auto& [from, to] : moves) {
        if (!platform::moveNoReplace(from, to).ok)
            std::fprintf(stderr, "a bare rename failed\n");
    }
    const double renames = double(t.nsecsElapsed()) / 1e6;
    t.start();
    for (const auto& move : moves)
        platform::forgetTrashRecord(move.first);
    return {renames, double(t.nsecsElapsed()) / 1e6};
}

PutBackFigures viewsBenchPutBack(int n)
{
    PutBackFigures f;
    std::vector<double> bare, records, back, stalls;
    for (int round = 0; round < 3; ++round) {
        const auto [renames, removals] = viewsBenchBareRenames(n, round);
        bare.push_back(renames);
        records.push_back(renames + removals);
        ViewsBenchTrashed t(QStringLiteral("putback-%1-%2").arg(n).arg(round), n);
        ViewsBenchStalls stall;
        QElapsedTimer clock;
        stall.start();
        clock.start();
        t.s.state->trash().putBackAll(t.result.trashed);
        if (!viewsBenchWait([&] { return !t.s.state->trash().puttingBack(); }))
            std::fprintf(stderr, "the put back did not end\n");
        viewsBenchSettle();
        back.push_back(double(clock.nsecsElapsed()) / 1e6);
        stalls.push_back(stall.stopMs());
        if (!t.s.state->trash().removed().isEmpty() || t.s.state->trash().cleanResult())
            std::fprintf(stderr, "%lld items were left in the Trash\n",
                         static_cast<long long>(t.s.state->trash().removed().size()));
        viewsBenchQuiet();
    }
    f.bare = viewsBenchMedian(bare);
    f.records = viewsBenchMedian(records);
    f.putBack = viewsBenchMedian(back);
    f.stall = *std::max_element(stalls.begin(), stalls.end());
    return f;
}

struct DeleteFigures {
    double ms = 0, stall = 0;
};

// Everything in the Trash deleted for good, as the review's "Delete all for
// good" does.
DeleteFigures viewsBenchDelete(int n)
{
    DeleteFigures f;
    ViewsBenchTrashed t(QStringLiteral("delete-%1").arg(n), n);
    TrashState& trash = t.s.state->trash();
    const QList<TrashItem> items = trash.trashItems();
    ViewsBenchStalls stall;
    QElapsedTimer clock;
    stall.start();
    clock.start();
    trash.deleteForGood(items);
    if (!viewsBenchWait([&] { return !trash.cleaning(); }))
        std::fprintf(stderr, "the delete did not end\n");
    viewsBenchSettle();
    f.ms = double(clock.nsecsElapsed()) / 1e6;
    f.stall = stall.stopMs();
    if (!trash.cleanResult() || !trash.cleanResult()->errors.isEmpty())
        std::fprintf(stderr, "the delete did not end cleanly\n");
    viewsBenchQuiet();
    return f;
}

void viewsBenchLine(const char* what, double atN, double at4N, const char* extra = "")
{
    std::printf("%-34s %10.1f ms %10.1f ms  4N/N %s%s\n", what, atN, at4N,
                bench::goalText(at4N / std::max(atN, 0.001), bench::Goal::AtMost, 4.5).c_str(), extra);
}

// ---- Shrink: "Shrink" on many photos ----

// The longest time the event loop went without turning while it ran: a
// timer due every 2 ms notes the widest gap between its firings.
class ShrinkBenchStallMeter {
public:
    ShrinkBenchStallMeter()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_at = m_last;
            }
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    // Milliseconds, the timer's own interval taken off.
    // When the longest stall began, in milliseconds from the start.
    double at() const { return double(m_at) / 1e6; }
    double stop()
    {
        m_timer.stop();
        return std::max(0.0, double(m_longest) / 1e6 - 2.0);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_at = 0;
};

// One photo as a camera would write it (full quality), copied `n` times
// into folders of 50 under `base`; their paths.
QStringList shrinkBenchPhotos(const QString& base, int n)
{
    static QByteArray jpeg;
    if (jpeg.isEmpty()) {
        QImage image(480, 360, QImage::Format_RGB32);
        QPainter p(&image);
        for (int y = 0; y < image.height(); y += 6)
            for (int x = 0; x < image.width(); x += 6)
                p.fillRect(x, y, 6, 6, QColor::fromHsv((x * 3 + y) % 360, 120 + (x * y) % 120, 100 + (x + 2 * y) % 150));
        p.end();
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 100);
    }
    QStringList out;
    for (int i = 0; i < n; ++i) {
        const QString dir = base + QStringLiteral("/part%1").arg(i / 50);
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/photo%1.jpg").arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) {
            std::fprintf(stderr, "can't write %s\n", qPrintable(path));
            std::exit(1);
        }
        out.append(path);
    }
    return out;
}

// The floor: the same conversions (re-encode, swap, original to the
// Trash), one after the other, nothing else.
double shrinkBenchConversions(int n)
{
    const QString name = QStringLiteral("shrink-bare-%1").arg(n);
    viewsBenchFreshData(name);
    const QStringList paths = shrinkBenchPhotos(g_home + QLatin1Char('/') + name, n);
    const ShrinkSettings settings;
    QElapsedTimer t;
    t.start();
    int failed = 0;
    for (const QString& p : paths) {
        try {
            (void)Shrinker::shrink(QFile::encodeName(p), settings);
        } catch (const Shrinker::Failure&) {
            ++failed;
        }
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (failed > 0)
        std::fprintf(stderr, "%d of %d conversions failed\n", failed, n);
    return ms;
}

struct ShrinkFigures {
    double conversions = 0, run = 0, stall = 0;
};

// "Shrink" on `n` ticked photos with the panel shown, until the job ends.
ShrinkFigures shrinkBenchRun(int n)
{
    ShrinkFigures f;
    f.conversions = shrinkBenchConversions(n);
    const QString name = QStringLiteral("shrink-%1").arg(n);
    viewsBenchFreshData(name);
    const QString base = g_home + QLatin1Char('/') + name;
    shrinkBenchPhotos(base, n);
    StateServices services = realServices();
    services.arguments = QStringList{QStringLiteral("views_scale_bench")};
    services.runEvictionLoop = false;
    AppState state(services);
    auto scanner = DiskScanner::forPath(base, false);
    FileNode* root = scanner->scan(base);
    state.setTree(scanner->tree(), root);
    QList<ShrinkEntry> entries;
    QSet<QUuid> ids;
    std::function<void(FileNode*)> walk = [&](FileNode* node) {
        for (FileNode* child : node->children()) {
            if (child->isDirectory()) {
                walk(child);
                continue;
            }
            ShrinkEntry e;
            e.node = child;
            e.tree = state.tree();
            e.info.kind = ShrinkInfo::Kind::Photo;
            e.info.source = QStringLiteral("jpg");
            e.info.size = child->size;
            e.info.width = 480;
            e.info.height = 360;
            entries.append(e);
            ids.insert(e.id);
        }
    };
    walk(root);
    ShrinkState& shrink = state.shrink();
    shrink.shrinkTab.set({ShrinkTab::Part::Files, ShrinkInfo::Kind::Photo});
    shrink.shrinkItems.set(entries);
    shrink.shrinkDidRun.set(true);
    shrink.shrinkSelected.set(ids);
    state.panelTab.set(PanelTab::Shrink);
    ShrinkPanel panel(state);
    panel.confirm = [](const QString&, const QString&) { return true; };
    panel.resize(420, 820);
    panel.show();
    viewsBenchSettle();
    viewsBenchShot(panel, "shrink", n);
    if (panel.ticked(ShrinkInfo::Kind::Photo).size() != n)
        std::fprintf(stderr, "%lld of %d photos listed and ticked\n",
                     static_cast<long long>(panel.ticked(ShrinkInfo::Kind::Photo).size()), n);
    ShrinkBenchStallMeter stalls;
    stalls.start();
    QElapsedTimer t;
    t.start();
    panel.shrinkButton()->click();
    if (!viewsBenchWait([&] { return !activity::runningJob(state.jobs(), Job::Area::shrink(ShrinkInfo::Kind::Photo)); }))
        std::fprintf(stderr, "the shrink did not end\n");
    viewsBenchSettle();
    f.run = double(t.nsecsElapsed()) / 1e6;
    f.stall = stalls.stop();
    if (qEnvironmentVariableIsSet("SHRINK_BENCH_STALL_AT"))
        std::fprintf(stderr, "longest stall %.1f ms began %.1f ms into the %.1f ms run\n", f.stall, stalls.at(), f.run);
    if (!shrink.shrinkItems().isEmpty())
        std::fprintf(stderr, "%lld photos were left\n", static_cast<long long>(shrink.shrinkItems().size()));
    viewsBenchQuiet();
    return f;
}

void shrinkBenchPrint(int photos)
{
    const ShrinkFigures a = shrinkBenchRun(photos);
    const ShrinkFigures b = shrinkBenchRun(4 * photos);
    std::printf("%-34s %13s %13s\n", "", QByteArray::number(photos).append(" photos").constData(),
                QByteArray::number(4 * photos).append(" photos").constData());
    std::printf("%-34s %10.1f ms %10.1f ms\n", "Shrink: the conversions alone", a.conversions, b.conversions);
    std::printf("%-34s %10.1f ms %10.1f ms\n", "Shrink: shrink all, panel shown", a.run, b.run);
    std::printf("%-34s %13s %13s  %d: %s\n", "  against the conversions", "", "", photos,
                bench::goalText(a.run / std::max(a.conversions, 0.001), bench::Goal::AtMost, 2).c_str());
    std::printf("%-34s %13s %13s  %d: %s\n", "", "", "", 4 * photos,
                bench::goalText(b.run / std::max(b.conversions, 0.001), bench::Goal::AtMost, 2).c_str());
    std::printf("%-34s %10.1f ms %10.1f ms  4N %s\n", "Shrink: longest event-loop stall", a.stall, b.stall,
                bench::goalText(b.stall, bench::Goal::AtMost, 100, " ms").c_str());
    viewsBenchLine("Shrink: shrink all, 4N/N", a.run, b.run);
}

// The offscreen platform says, for every window shown, what it can't do.
void viewsBenchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!text.contains(QLatin1String("propagateSizeHints")))
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(viewsBenchMessages);
    int n = 250;
    int photos = 500;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0)
            n = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--shots") == 0)
            g_shots = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--photos") == 0)
            photos = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--only") == 0)
            g_only = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir scratch(bench::privateScratchBase() + QStringLiteral("/views-bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    // Before anything reads the home folder or the settings.
    g_scratch = scratch.path();
    g_home = scratch.path() + QStringLiteral("/home");
    QDir().mkpath(g_home);
    setenv("HOME", g_home.toLocal8Bit().constData(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (scratch.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::install();  // the application's own style, as the window has it

    if (g_only != QLatin1String("shrink"))
        std::printf("%-34s %13s %13s\n", "", QByteArray::number(n).append(" items").constData(),
                    QByteArray::number(4 * n).append(" items").constData());
    if (viewsBenchTimes("cleanup")) {
        const CleanFigures c1 = viewsBenchCleanUp(n);
        const CleanFigures c4 = viewsBenchCleanUp(4 * n);
        std::printf("%-34s %10.1f ms %10.1f ms\n", "Clean Up: bare moves to the Trash", c1.bare, c4.bare);
        std::printf("%-34s %10.1f ms %10.1f ms\n", "Clean Up: the run, no panel", c1.alone, c4.alone);
        viewsBenchLine("Clean Up: the run, panel shown", c1.shown, c4.shown);
        std::printf("%-34s %10.1f ms %10.1f ms  4N %s\n", "Clean Up: the run's longest stall", c1.stall, c4.stall,
                    bench::goalText(c4.stall, bench::Goal::Under, 100, " ms").c_str());
        std::printf("%-34s %10.1f ms %10.1f ms  (the panel's share of the run)\n", "Clean Up: shown minus no panel",
                    c1.shown - c1.alone, c4.shown - c4.alone);
        std::printf("%-34s %13s %13s  4N against the bare moves %s\n", "", "", "",
                    bench::goalText(c4.shown / std::max(c4.bare, 0.001), bench::Goal::AtMost, 1.5).c_str());
        std::printf("%-34s %10.2f ms %10.2f ms  4N %s\n", "Clean Up: a tick (median of 20)", c1.tick, c4.tick,
                    bench::goalText(c4.tick, bench::Goal::AtMost, 16, " ms").c_str());
        viewsBenchLine("Clean Up: a list refresh (median)", c1.refresh, c4.refresh);
        listsDragLines("Clean Up", listsDragCleanUp(1250), listsDragCleanUp(5000));
    }
    if (viewsBenchTimes("worth")) {
        double stall1 = 0, stall4 = 0;
        const double w1 = viewsBenchWorth(n, false, &stall1);
        const double w4 = viewsBenchWorth(4 * n, false, &stall4);
        viewsBenchLine("Worth a Look: Move to Trash", w1, w4);
        std::printf("%-34s %10.1f ms %10.1f ms  4N %s\n", "  its longest stall", stall1, stall4,
                    bench::goalText(stall4, bench::Goal::Under, 100, " ms").c_str());
        const double d1 = viewsBenchWorth(n, true, &stall1);
        const double d4 = viewsBenchWorth(4 * n, true, &stall4);
        viewsBenchLine("Worth a Look: Move to a drive", d1, d4);
        std::printf("%-34s %10.1f ms %10.1f ms  4N %s\n", "  its longest stall", stall1, stall4,
                    bench::goalText(stall4, bench::Goal::Under, 100, " ms").c_str());
        listsDragLines("Worth a Look", listsDragWorth(1250), listsDragWorth(5000));
    }
    if (g_only == QLatin1String("lists")) {
        listsDragLines("Clean Up", listsDragCleanUp(1250), listsDragCleanUp(5000));
        listsDragLines("Worth a Look", listsDragWorth(1250), listsDragWorth(5000));
    }
    if (viewsBenchTimes("duplicates")) {
        const DupFigures d1 = viewsBenchDuplicates(n);
        const DupFigures d4 = viewsBenchDuplicates(4 * n);
        viewsBenchLine("Duplicates: merge all", d1.merge, d4.merge);
        std::printf("%-34s %10.1f ms %10.1f ms  4N %s\n", "Duplicates: merge all, longest stall", d1.mergeStall,
                    d4.mergeStall, bench::goalText(d4.mergeStall, bench::Goal::AtMost, 100, " ms").c_str());
        viewsBenchLine("Duplicates: kept copy, clicks 1-10", d1.keeperFirst, d4.keeperFirst);
        std::printf("%-34s %10.2f ms %10.2f ms  last/first at 4N %s\n", "Duplicates: kept copy, clicks 31-40",
                    d1.keeperLast, d4.keeperLast,
                    bench::goalText(d4.keeperLast / std::max(d4.keeperFirst, 0.001), bench::Goal::AtMost, 1.5).c_str());
        std::printf("%-34s %13s %13s\n", "", "1250 rows", "5000 rows");
        dupDragLines("Duplicates", viewsBenchDupDrag(1250), viewsBenchDupDrag(5000));
    }
    if (viewsBenchTimes("compress")) {
        std::printf("%-34s %13s %13s\n", "", "1250 rows", "5000 rows");
        dupDragLines("Folders to compress", viewsBenchCompressDrag(1250), viewsBenchCompressDrag(5000));
    }
    if (viewsBenchTimes("trash") || viewsBenchTimes("history")) {
        // The first sheet of the process loads fonts, icons and the style:
        // not a cost of any list, so it is paid before the lists are timed.
        listsBenchTrash(20);
        listsBenchHistory(20);
    }
    if (viewsBenchTimes("trash")) {
        const ListFigures t1 = listsBenchTrash(5 * n);
        const ListFigures t4 = listsBenchTrash(20 * n);
        std::printf("%-34s %13s %13s\n", "", QByteArray::number(5 * n).append(" rows").constData(),
                    QByteArray::number(20 * n).append(" rows").constData());
        listsBenchPrint("Trash review", t1, t4);
    }
    if (viewsBenchTimes("history")) {
        const ListFigures h1 = listsBenchHistory(5 * n);
        const ListFigures h4 = listsBenchHistory(20 * n);
        std::printf("%-34s %13s %13s\n", "", QByteArray::number(5 * n).append(" rows").constData(),
                    QByteArray::number(20 * n).append(" rows").constData());
        listsBenchPrint("History", h1, h4);
    }
    if (viewsBenchTimes("shrink"))
        shrinkBenchPrint(photos);
    if (viewsBenchTimes("putback")) {
        const PutBackFigures p1 = viewsBenchPutBack(n);
        const PutBackFigures p4 = viewsBenchPutBack(4 * n);
        std::printf("%-34s %10.1f ms %10.1f ms\n", "Put back: bare renames", p1.bare, p4.bare);
        std::printf("%-34s %10.1f ms %10.1f ms\n", "Put back: renames and Trash records", p1.records, p4.records);
        viewsBenchLine("Put back: all of a clean", p1.putBack, p4.putBack);
        std::printf("%-34s %13s %13s  N against the bare renames %s\n", "", "", "",
                    bench::goalText(p1.putBack / std::max(p1.bare, 0.001), bench::Goal::AtMost, 1.5).c_str());
        std::printf("%-34s %13s %13s  4N against the bare renames %s\n", "", "", "",
                    bench::goalText(p4.putBack / std::max(p4.bare, 0.001), bench::Goal::AtMost, 1.5).c_str());
        std::printf("%-34s %13s %13s  4N against the renames and their records %s\n", "", "", "",
                    bench::goalText(p4.putBack / std::max(p4.records, 0.001), bench::Goal::AtMost, 1.5).c_str());
        std::printf("%-34s %10.1f ms %10.1f ms  N %s, 4N %s\n", "Put back: longest stall", p1.stall, p4.stall,
                    bench::goalText(p1.stall, bench::Goal::AtMost, 50, " ms").c_str(),
                    bench::goalText(p4.stall, bench::Goal::AtMost, 50, " ms").c_str());
    }
    if (viewsBenchTimes("delete")) {
        const DeleteFigures d1 = viewsBenchDelete(n);
        const DeleteFigures d4 = viewsBenchDelete(4 * n);
        viewsBenchLine("Delete for good: all ticked", d1.ms, d4.ms);
        std::printf("%-34s %10.1f ms %10.1f ms  4N %s\n", "Delete for good: longest stall", d1.stall, d4.stall,
                    bench::goalText(d4.stall, bench::Goal::AtMost, 100, " ms").c_str());
    }
    return 0;
}
