#include "model/guards/Watcher.h"

#include "model/guards/Alerts.h"
#include "model/guards/BackgroundRun.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/FreeSpaceWatch.h"
#include "model/guards/SizeGuards.h"
#include "model/guards/SizeSnapshot.h"
#include "model/scan/Fmt.h"
#include "platform/FolderAges.h"

#include <QFile>
#include <QFuture>
#include <QSet>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace korvane::Watcher {

namespace {
constexpr int64_t kTrimmedWorthTelling = 500'000'000;
constexpr int kTidiedWorthTelling = 20;
constexpr int64_t kFastGrowth = 5'000'000'000;

QString nameOf(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

// The snapshots the big files are recorded in: the one the check-up leaves
// for the volume that holds the home folder ("/home" where that is mounted
// apart), and the one a scan of "/" left.
QStringList snapshotRoots(const std::optional<VolumeInfo>& homeVolume)
{
    QStringList roots;
    if (homeVolume)
        roots << homeVolume->path();
    if (!roots.contains(QStringLiteral("/")))
        roots << QStringLiteral("/");
    return roots;
}

// The recorded big file that grew most, by 5 GB or more, unless a size
// guard keeps it; of equal amounts the one noted first.
std::optional<Growth> fastestGrowth(const std::optional<VolumeInfo>& homeVolume)
{
    std::optional<Growth> fastest;
    const QList<SizeGuard> guards = SizeGuards::all();
    QSet<QString> seen;
    for (const QString& root : snapshotRoots(homeVolume)) {
        const auto snapshot = SizeSnapshot::load(root);
        if (!snapshot)
            continue;
        // Every recorded file is looked at: their folders are walked to once each.
        std::vector<QByteArray> paths;
        paths.reserve(size_t(snapshot->sizes.size()));
        for (auto it = snapshot->sizes.cbegin(); it != snapshot->sizes.cend(); ++it) {
            if (!seen.contains(it.key()))
                paths.push_back(QFile::encodeName(it.key()));
        }
        const std::vector<std::optional<int64_t>> allocated = platform::regularFilesAllocated(paths);
        size_t looked = 0;
        for (auto it = snapshot->sizes.cbegin(); it != snapshot->sizes.cend(); ++it) {
            if (seen.contains(it.key()))
                continue;
            seen.insert(it.key());
            const std::optional<int64_t> now = allocated[looked++];
            if (!now || *now - it.value() < kFastGrowth)
                continue;
            if (std::any_of(guards.cbegin(), guards.cend(), [&](const SizeGuard& g) { return g.path == it.key(); }))
                continue;
            const Growth g{it.key(), it.value(), *now, snapshot->date};
            if (!fastest || g.after - g.before > fastest->after - fastest->before)
                fastest = g;
        }
    }
    return fastest;
}
}  // namespace

void run(const BackgroundRun& services)
{
    const QString openResults = QStringLiteral("open-results");
    const QString review = QStringLiteral("review-checkup");

    // 1 and 2. Files kept small and folders kept tidy. Cutting a big file
    // can keep the call waiting on the drive (a file system that discards
    // freed blocks as they are freed: 15-20 ms for each 30 MB cut), so the
    // files are trimmed on a thread of their own while the folders are tidied
    // (25 logs and 25 folders: 0.78 s against 1.05 s). A folder that holds a
    // guarded file waits for the trims first: it finds its items as the
    // trims leave them, as when one step followed the other.
    const QList<SizeGuard> sizeGuards = SizeGuards::all();
    QFuture<QList<std::pair<QString, int64_t>>> trimming =
        QtConcurrent::run([sizeGuards] { return SizeGuards::enforce(sizeGuards); });
    const auto tidied = FolderGuards::enforce([&](const QString& folder) {
        if (SizeGuards::anyInside(sizeGuards, folder))
            trimming.waitForFinished();
    });
    const auto trimmed = trimming.result();

    int64_t freed = 0;
    QStringList names;
    for (const auto& [path, bytes] : trimmed) {
        freed += bytes;
        names << nameOf(path);
    }
    if (freed > kTrimmedWorthTelling)
        services.notify(QStringLiteral("trimmed"),
                        QStringLiteral("Kept ") + names.join(QStringLiteral(", ")) + QStringLiteral(" small"),
                        QStringLiteral("Korvane trimmed it by ") + Fmt::bytes(freed) + QStringLiteral(" as you asked."),
                        openResults);

    // Only the folder that moved most is named.
    if (!tidied.isEmpty()) {
        auto most = tidied.cbegin();
        for (auto it = tidied.cbegin(); it != tidied.cend(); ++it) {
            if (it->second > most->second)
                most = it;
        }
        if (most->second >= kTidiedWorthTelling)
            services.notify(QStringLiteral("tidied"), QStringLiteral("Tidied ") + nameOf(most->first),
                            QString::number(most->second)
                                + QStringLiteral(" old items went to the Trash, as you asked."),
                            openResults);
    }

    // 3. Big files that grow fast.
    const std::optional<VolumeInfo> volume = startupVolume(services.listVolumes(), services.home);
    const std::optional<Growth> fastest = fastestGrowth(volume);
    if (fastest && Alerts::shouldAlert(fastest->path, fastest->after))
        services.notify(QStringLiteral("growth"), nameOf(fastest->path) + QStringLiteral(" is growing fast"),
                        QStringLiteral("It grew by ") + Fmt::bytes(fastest->after - fastest->before)
                            + QStringLiteral(" since ") + Fmt::abbreviatedDate(fastest->since.toLocalTime().date())
                            + QStringLiteral(". Open Korvane to stop it."),
                        review);

    // 4. Free space of the start-up disk.
    if (!volume)
        return;
    if (const auto drop = FreeSpaceWatch::sample(volume->importantAvailable))
        services.notify(QStringLiteral("space-drop"),
                        QStringLiteral("Your free space dropped by ") + Fmt::bytes(*drop) + QStringLiteral(" today"),
                        QStringLiteral("Something is filling your disk. Open Korvane to see what."), review);
}

}  // namespace korvane::Watcher
