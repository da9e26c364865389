/*
 * Turns one scan into one report: run() finds the volume holding the home folder, scans it or the
 * named root, and totals the rule suggestions that survive its filters. The guards are enforced
 * after that total and before the growth round, so the freeable figure describes the disk as it
 * was scanned. A dry run then prints its line and ends. Otherwise the summary is written and at
 * most one notification follows: growth goes before low space, and low space before plain
 * leftovers.
 */
#include "model/guards/CheckupRun.h"

#include "model/guards/Alerts.h"
#include "model/guards/BackgroundRun.h"
#include "model/guards/CheckupSummary.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/GrowthCheck.h"
#include "model/guards/GuardsClock.h"
#include "model/guards/SizeGuards.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"

#include <algorithm>

namespace korvane {

// The longest matching mount wins. For home "/home/user", "/" scores 1 and "/home" scores 5, so
// "/home" is taken whatever the list order. The slash added before the prefix test keeps a mount
// "/home" from claiming "/home2/user". Of two equally long matches the first listed stays.
std::optional<VolumeInfo> startupVolume(const QList<VolumeInfo>& volumes, const QString& home)
{
    std::optional<VolumeInfo> best;
    qsizetype bestLength = -1;
    for (const VolumeInfo& v : volumes) {
        const QString mount = v.path();
        const bool holdsHome = mount == QLatin1String("/") || home == mount
            || home.startsWith(mount.endsWith(QLatin1Char('/')) ? mount : mount + QLatin1Char('/'));
        if (holdsHome && mount.size() > bestLength) {
            best = v;
            bestLength = mount.size();
        }
    }
    if (best)
        return best;
    // Reached only when no listed mount path is "/", since "/" matches every home, even an empty
    // one.
    for (const VolumeInfo& v : volumes) {
        if (v.isRoot)
            return v;
    }
    return std::nullopt;
}

namespace Checkup {

namespace {
// Compared with >=, so exactly this many bytes is announced and one byte less is not.
constexpr int64_t kNotableFreeable = 1'000'000'000;

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString dryRunLine(const Summary& s, const QList<Growth>& growth)
{
    QStringList top, grew;
    for (const QString& t : s.top)
        top << quoted(t);
    for (const Growth& g : growth)
        grew << QLatin1Char('(') + quoted(g.path) + QStringLiteral(", ") + quoted(Fmt::bytes(g.after - g.before))
                    + QLatin1Char(')');
    return QStringLiteral("CHECKUP: freeable ") + Fmt::bytes(s.freeable) + QStringLiteral(", free ")
        + Fmt::bytes(s.available) + QStringLiteral(" of ") + Fmt::bytes(s.total) + QStringLiteral(", top [")
        + top.join(QStringLiteral(", ")) + QStringLiteral("], grew [") + grew.join(QStringLiteral(", "))
        + QStringLiteral("]\n");
}

QString lastComponent(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}
}  // namespace

// A "--checkup-root" with nothing after it counts as absent, and run() then takes the whole
// volume. For "~/Downloads", mid(1) keeps the slash, giving home + "/Downloads". A form such as
// "~other/x" is returned unchanged.
QString rootArgument(const QStringList& arguments, const QString& home)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--checkup-root"));
    if (at < 0 || at + 1 >= arguments.size())
        return {};
    const QString arg = arguments.at(at + 1);
    if (arg == QLatin1String("~"))
        return home;
    if (arg.startsWith(QLatin1String("~/")))
        return home + arg.mid(1);
    return arg;
}

void run(const QStringList& arguments, bool dryRun, const BackgroundRun& services)
{
    const std::optional<VolumeInfo> volume = startupVolume(services.listVolumes(), services.home);
    if (!volume)
        return;
    // A folder named through a link is scanned where it really is (the walk
    // itself follows no link).
    QString root = rootArgument(arguments, services.home);
    if (!root.isEmpty())
        root = DiskScanner::realRoot(root);
    if (root.isEmpty()) {
        // Full access is asked about only for a whole volume; a folder named in the arguments is
        // scanned without that question.
        if (!services.fullDiskAccess())
            return;
        root = volume->path();
    }

    TreeHandle tree;
    FileNode* scanned = services.scan(root, tree);
    if (!scanned)
        return;

    // Only Keep rules matter here: they take suggestions out of the total. User rules of other
    // kinds neither add to it nor reduce it.
    std::vector<UserRule> keepRules;
    for (const UserRule& r : services.loadUserRules()) {
        if (r.kind == UserRule::Kind::Keep)
            keepRules.push_back(r);
    }
    QList<Suggestion> kept;
    for (const Suggestion& s : services.ruleSuggestions(scanned, tree)) {
        // The node must exist because its path, time and size are read below, in the sort and in
        // the sum. A suggestion whose effective action is None would free nothing, so it must not
        // raise the total.
        if (s.verdict != Verdict::Safe || services.effectiveAction(s) == CleanAction::None || !s.node)
            continue;
        const QString path = s.node->path();
        const bool covered = std::any_of(keepRules.cbegin(), keepRules.cend(),
                                         [&](const UserRule& r) { return r.covers(path, s.node->mtime); });
        if (!covered)
            kept.append(s);
    }
    // Biggest first, because the first three titles become the summary's top list. Equal sizes
    // keep the order the rules gave them.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Suggestion& a, const Suggestion& b) { return a.node->size > b.node->size; });
    int64_t freeable = 0;
    for (const Suggestion& s : kept)
        freeable += s.node->size;

    SizeGuards::enforce();
    FolderGuards::enforce();

    // Complete means that no folder was locked to the scan. Access can read as
    // granted (always, on Linux) while folders of the system or of other
    // people stay locked, so it says nothing about completeness here.
    const bool complete = AppState::lockedFolders(scanned).isEmpty();
    const QList<Growth> growth =
        GrowthCheck::snapshotRound(scanned, root, complete, volume->total, 0, !dryRun).growth;

    Summary summary;
    summary.date = GuardsClock::now().toUTC();
    summary.freeable = freeable;
    summary.available = volume->importantAvailable;
    summary.total = volume->total;
    for (qsizetype i = 0; i < kept.size() && i < 3; ++i)
        summary.top << kept.at(i).title;

    // Leaving here keeps a dry run from replacing the stored summary and from reaching the alert
    // check and the notifications.
    if (dryRun) {
        services.print(dryRunLine(summary, growth));
        return;
    }
    writeSummary(summary);

    const QString review = QStringLiteral("review-checkup");
    // Only the first growth entry is considered, and the emptiness test must come before first().
    // When the alert is declined, the run goes on to the space checks instead of ending silently.
    if (!growth.isEmpty() && Alerts::shouldAlert(growth.first().path, growth.first().after)) {
        const Growth& g = growth.first();
        services.notify(QStringLiteral("growth"),
                        lastComponent(g.path) + QStringLiteral(" grew by ") + Fmt::bytes(g.after - g.before),
                        QStringLiteral("Since ") + Fmt::abbreviatedDate(g.since.toLocalTime().date())
                            + QStringLiteral(". Open Korvane to clean it up and stop it from growing back."),
                        review);
        return;
    }
    // The divisor is at least 1, so a total of 0 cannot divide by zero. With a total of 500 GB, 49
    // GB left gives 0.098 and warns, while 50 GB gives 0.1 and does not.
    const double ratio = double(summary.available) / double(std::max<int64_t>(summary.total, 1));
    if (ratio < 0.1) {
        services.notify(QStringLiteral("checkup"), QStringLiteral("Your computer is almost full"),
                        QStringLiteral("Only ") + Fmt::bytes(summary.available) + QStringLiteral(" left. Korvane found ")
                            + Fmt::bytes(freeable) + QStringLiteral(" you can safely remove."),
                        review);
    } else if (freeable >= kNotableFreeable) {
        // At most two of the three top titles are named, in lower case since they stand
        // mid-sentence: "App caches" and "Old logs" become ", like app caches and old logs".
        QString body = QStringLiteral("Korvane's check-up found leftovers you can safely remove");
        if (!summary.top.isEmpty())
            body += QStringLiteral(", like ") + summary.top.mid(0, 2).join(QStringLiteral(" and ")).toLower();
        body += QLatin1Char('.');
        services.notify(QStringLiteral("checkup"), Fmt::bytes(freeable) + QStringLiteral(" can be freed"), body,
                        review);
    }
}

}  // namespace Checkup
}  // namespace korvane
