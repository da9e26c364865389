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
//   choosing the kept copy 40 times in a row.
// Goals: the clean of 4N items at most 1.5× the bare moves, a tick within
// one frame (16 ms), every action at most 4.5× slower at 4N than at N.
// The files, the Trash, the settings and the history live in a scratch
// home in the private runtime folder, never the person's own.
// Usage: views_scale_bench [--n N] [--shots DIR] [--only cleanup|worth|duplicates|lists]
// (default N = 250; DIR gets each panel's picture at its size, as it is
// before its action; --only times one view, for a profile of it; lists: the
// two lists' drags alone)
#include "Goal.h"
#include "ScratchFolder.h"
#include "app/RealServices.h"
#include "model/advisor/AdvisorState.h"
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/PendingClean.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/insights/InsightsState.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/FileNode.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "platform/MemoryRelease.h"
#include "views/advisor/CleanupListModel.h"
#include "views/advisor/CleanupPanel.h"
#include "views/duplicates/DuplicatesPanel.h"
#include "views/insights/BigOldPanel.h"
#include "views/jobs/ActivityModel.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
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
        StateServices services = realServices();
        services.arguments = QStringList{QStringLiteral("views_scale_bench")};
        services.runEvictionLoop = false;
        state = std::make_unique<AppState>(services);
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

// The event loop's longest stall while it runs: a heartbeat every 2 ms and
// the longest gap between two beats (the beat's own 2 ms included).
class ListsStallMeter {
public:
    ListsStallMeter()
    {
        m_beat.setInterval(2);
        m_beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { beat(); });
    }
    void start()
    {
        m_worst = 0;
        m_clock.start();
        m_last = 0;
        m_beat.start();
    }
    // The longest gap, in milliseconds.
    double stop()
    {
        beat();
        m_beat.stop();
        return double(m_worst) / 1e6;
    }

private:
    void beat()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
    }
    QTimer m_beat;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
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
        ListsStallMeter stall;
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
    ListsStallMeter stall;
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
    QScrollBar* bar = list->verticalScrollBar();
    f.rangeFirst = bar->maximum();
    const int64_t rssBefore = platform::residentBytes();
    std::vector<double> steps;
    ListsStallMeter stall;
    stall.start();
    int step = 0;
    bool done = false;
    std::function<void()> next = [&] {
        if (step > 80) {
            done = true;
            return;
        }
        const int i = step <= 40 ? step : 80 - step;
        QElapsedTimer t;
        t.start();
        bar->setValue(int(qint64(bar->maximum()) * i / 40));
        list->viewport()->repaint();
        steps.push_back(double(t.nsecsElapsed()) / 1e6);
        ++step;
        QTimer::singleShot(16, list, next);
    };
    QTimer::singleShot(0, list, next);
    viewsBenchWait([&] { return done; });
    f.stall = stall.stop();
    f.rangeAfter = bar->maximum();
    f.rssGrowth = double(platform::residentBytes() - rssBefore) / (1024.0 * 1024.0);
    f.worstStep = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    f.medianStep = viewsBenchMedian(steps);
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
    QElapsedTimer t;
    t.start();
    CleanupPanel panel(*s.state);
    panel.resize(420, 820);
    panel.show();
    viewsBenchSettle();
    const double open = double(t.nsecsElapsed()) / 1e6;
    ListsDragFigures f = listsDrag(panel.list());
    f.open = open;
    if (rows == 5000)
        viewsBenchShot(panel, "cleanup-dragged", rows);
    return f;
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
    QElapsedTimer t;
    t.start();
    BigOldPanel panel(*s.state);
    panel.resize(420, 820);
    panel.show();
    viewsBenchSettle();
    const double open = double(t.nsecsElapsed()) / 1e6;
    ListsDragFigures f = listsDrag(panel.list());
    f.open = open;
    if (rows == 5000)
        viewsBenchShot(panel, "worth-dragged", rows);
    return f;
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
    double merge = 0, keeperFirst = 0, keeperLast = 0;
};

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
    if (DuplicateGroupRow* open = panel.row(d.dupGroups().at(1).id))
        open->setOpen(true);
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
    if (!d.dupGroups().isEmpty())
        std::fprintf(stderr, "%lld groups were left\n", static_cast<long long>(d.dupGroups().size()));
    return f;
}

void viewsBenchLine(const char* what, double atN, double at4N, const char* extra = "")
{
    std::printf("%-34s %10.1f ms %10.1f ms  4N/N %s%s\n", what, atN, at4N,
                bench::goalText(at4N / std::max(atN, 0.001), bench::Goal::AtMost, 4.5).c_str(), extra);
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
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0)
            n = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--shots") == 0)
            g_shots = QString::fromLocal8Bit(argv[i + 1]);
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
        viewsBenchLine("Duplicates: kept copy, clicks 1-10", d1.keeperFirst, d4.keeperFirst);
        std::printf("%-34s %10.2f ms %10.2f ms  last/first at 4N %s\n", "Duplicates: kept copy, clicks 31-40",
                    d1.keeperLast, d4.keeperLast,
                    bench::goalText(d4.keeperLast / std::max(d4.keeperFirst, 0.001), bench::Goal::AtMost, 1.5).c_str());
    }
    return 0;
}
