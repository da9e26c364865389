// The online photo library's analysis and model, measured against its goals:
//   memory  peak RSS of analysing 50,000 generated stills within 1.2× of
//           10,000 (each run in a fresh child process, so peaks don't mix);
//   match   30,000 computer pictures against 100,000 online fingerprints
//           through the multi-index gives the plain walk's answers ≥ 10×
//           faster;
//   model   main-thread CPU of the model's own work on 100,000 items (item
//           lookups, compress estimate, big items, forgetting trashed
//           items, ticks) well under 1 s; the library scan adds its
//           listing on top of this;
//   calibrate  look-alike distances of same-moment variants and of other
//           scenes (the cut is 0.3).
// Usage: photo_analysis [memory|match|model|calibrate] (no argument: all)
//        photo_analysis --stills N   (child: analyse N stills, print peak RSS in KiB)
#include "../tests/support/PhotoScenes.h"
#include "model/photos/GooglePhotos.h"
#include "model/photos/MatchIndex.h"
#include "model/photos/PhotoAnalyzer.h"
#include "model/photos/PhotoPrint.h"
#include "model/photos/PhotoRun.h"
#include "model/photos/PhotoSource.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace korvane;

namespace {

// Small generated previews: a few shapes from the id's number, cheap to draw.
class GeneratedSource : public PhotoSource {
public:
    // The picture depends on the id's number alone, so a rerun draws the same stills. mid(1) drops
    // the leading letter: "s1234" gives n = 1234, background hue 1234 * 37 % 360 = 298 and an
    // ellipse at (34, 24). Hues repeat every 360 ids and positions every 1,500, so whole pictures
    // repeat every 9,000; both run sizes of the memory goal cover the full cycle.
    QImage thumbnail(const QString& id, int side) const override
    {
        const uint n = id.mid(1).toUInt();
        // However large a side is asked for, the still stays within 96 x 72, about 27 KiB of
        // pixels at four bytes each.
        QImage img(std::min(side, 96), std::min(side, 72), QImage::Format_RGB32);
        img.fill(QColor::fromHsv(int(n * 37 % 360), 120, 160));
        QPainter p(&img);
        p.setBrush(QColor::fromHsv(int(n * 91 % 360), 200, 220));
        p.drawEllipse(int(n % 50), int(n / 50 % 30), 30, 30);
        return img;
    }
};

// The kernel keeps this as a high-water mark that never falls within a process, so a second run in
// the same process could not show a smaller peak. Linux reports it in KiB.
long peakKiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Counts only the calling thread's processor time: sleeping, waiting and work done on other
// threads are left out.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

int analyseChild(int n)
{
    QList<PhotoItem> items;
    items.reserve(n);
    // Each still gets its own size and a date two seconds after the one before: item 3 has date
    // 6.0 and size 2,000,003.
    for (int i = 0; i < n; ++i)
        items.append(PhotoItem{.id = QStringLiteral("s%1").arg(i), .date = i * 2.0, .size = 2'000'000 + i, .width = 4000,
                               .height = 3000});
    GeneratedSource source;
    PhotoRun run;
    const PhotoReport r = PhotoAnalyzer::analyze(items, source, run);
    // The peak must stay the first field, as memoryGoal reads the text before the first space.
    std::printf("%ld %d\n", peakKiB(), int(r.similar.size()));
    return 0;
}

bool memoryGoal(const QString& self)
{
    auto child = [&](int n) {
        QProcess p;
        p.start(self, {QStringLiteral("--stills"), QString::number(n)});
        // -1 waits without a time limit, so the 10,000 run has ended before the 50,000 run starts
        // and the two never compete.
        p.waitForFinished(-1);
        return QString::fromLatin1(p.readAllStandardOutput()).split(' ').value(0).toLong();
    };
    const long small = child(10000), large = child(50000);
    const double ratio = double(large) / double(std::max(1L, small));
    std::printf("memory: peak RSS 10,000 stills %ld KiB, 50,000 stills %ld KiB, ratio %.2f (goal <= 1.2) %s\n", small,
                large, ratio, ratio <= 1.2 ? "ok" : "MISSED");
    return ratio <= 1.2;
}

bool matchGoal()
{
    // The fixed seed gives the same fingerprints and queries on every run.
    QRandomGenerator rng(5);
    std::vector<PhotoFingerprint> prints;
    prints.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        prints.push_back({QString::number(i), rng.generate64(), i % 3 ? 4.0 / 3.0 : 0.75});
    // Built before the clock starts, so the speedup compares lookups only.
    const MatchIndex index(prints);
    std::vector<std::pair<uint64_t, double>> queries;
    for (int i = 0; i < 30000; ++i) {
        // Every fourth query starts from a stored hash, the others from a random one. Up to three
        // bits are then flipped; a bit drawn twice flips back, so a near copy differs from its
        // source in 0 to 3 bits.
        uint64_t h = i % 4 == 0 ? prints[rng.bounded(100000)].hash : rng.generate64();
        for (int f = rng.bounded(4); f > 0; --f)
            h ^= 1ull << rng.bounded(64);
        queries.push_back({h, 4.0 / 3.0});
    }
    using Clock = std::chrono::steady_clock;
    // The walk is timed on every tenth query (it takes minutes on all) and
    // scaled up; the answers are compared on those.
    std::vector<int> fast(queries.size()), slow;
    auto t0 = Clock::now();
    for (size_t i = 0; i < queries.size(); ++i)
        fast[i] = index.find(queries[i].first, queries[i].second);
    auto t1 = Clock::now();
    std::vector<int> sampled;
    // A step of 10 walks 3,000 queries. Those at multiples of 20 are near copies, so half of the
    // compared answers come from near copies, against a quarter of all queries.
    for (size_t i = 0; i < queries.size(); i += 10) {
        slow.push_back(index.findByWalk(queries[i].first, queries[i].second));
        sampled.push_back(fast[i]);
    }
    auto t2 = Clock::now();
    const double indexed = std::chrono::duration<double>(t1 - t0).count();
    const double walked = std::chrono::duration<double>(t2 - t1).count() * 10;
    // Both lists hold the same queries in the same order, so one differing index fails the goal,
    // even between two equally near fingerprints.
    const bool same = sampled == slow;
    const double speedup = walked / std::max(indexed, 1e-9);
    std::printf("match: 30,000 x 100,000 walk ~%.3f s, multi-index %.3f s, %.0fx, same answers %s (goal >= 10x) %s\n",
                walked, indexed, speedup, same ? "yes" : "NO", speedup >= 10 && same ? "ok" : "MISSED");
    return speedup >= 10 && same;
}

bool modelGoal()
{
    GooglePhotos::Services services;
    GooglePhotos photos(services);
    QList<GPhotoItem> items;
    items.reserve(100000);
    // Every fifth item is 8000 x 6000, and every tenth, always one of those, also has a duration.
    // Originals alternate with the rest.
    for (int i = 0; i < 100000; ++i) {
        GPhotoItem g;
        g.id = QStringLiteral("AF1Qip%1").arg(i);
        g.taken = 1.6e9 + i * 60;
        g.width = i % 5 ? 4000 : 8000;
        g.height = i % 5 ? 3000 : 6000;
        if (i % 10 == 0)
            g.duration = 12;
        g.fileName = QStringLiteral("IMG_%1.jpg").arg(i);
        g.size = 2'000'000 + i;
        g.spaceTaken = 2'000'000 + i;
        g.isOriginalQuality = i % 2 == 0;
        items.append(g);
    }
    // Taken after the items are generated, so their making is not charged to the model, while
    // handing them over is.
    const double start = threadCpuSeconds();
    photos.items.set(items);
    // The sum is printed at the end, which keeps the lookups from being optimised away.
    int64_t footer = 0;
    for (const GPhotoItem& g : items)
        if (const GPhotoItem* found = photos.byID(g.id))
            footer += found->bytes();
    const auto estimate = photos.compressEstimate();
    const auto big = photos.bigItems();
    QList<MacMatch> matches;
    // Matches point at every third item, up to index 89,997.
    for (int i = 0; i < 30000; ++i)
        matches.append({QStringLiteral("/home/p/Pictures/%1.jpg").arg(i), 3'000'000, items[i * 3].id});
    photos.macMatches.set(matches);
    photos.tickMatches();
    QSet<QString> gone;
    // Forgets every seventh item up to index 6,993. The 334 whose index is a multiple of 21 also
    // have a match, so forgetting meets matched and unmatched items.
    for (int i = 0; i < 1000; ++i)
        gone.insert(items[i * 7].id);
    photos.forget(gone);
    const auto estimateAfter = photos.compressEstimate();
    const double cpu = threadCpuSeconds() - start;
    std::printf("model: 100,000 items: lookups, estimate (%d items, frees %lld), %lld big, ticks, forget 1,000, "
                "estimate again (%d): %.3f s main-thread CPU (goal < 1 s) %s  [footer %lld]\n",
                estimate.count, (long long)estimate.frees, (long long)big.size(), estimateAfter.count, cpu,
                cpu < 1 ? "ok" : "MISSED", (long long)footer);
    return cpu < 1;
}

// Only prints its two figures; it has no effect on the exit code. The cut separates the groups
// when the first figure is below 0.3 and the second above it.
void calibrate()
{
    auto printOf = [](const QImage& img) {
        return *PhotoPrint::of(img.scaled(360, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    double worstSame = 0, closestOther = 10;
    for (quint32 seed = 1; seed <= 40; ++seed) {
        const QImage scene = test::photoScene(seed);
        const PhotoPrint base = printOf(scene);
        for (const QImage& v : {test::shifted(scene, 0.03), test::reencoded(scene, 60), test::relit(scene, 1.1),
                                test::relit(scene, 0.9), test::blurred(scene, 2)})
            worstSame = std::max(worstSame, PhotoPrint::distance(base, printOf(v)));
        // Starting at seed + 1 compares each pair of scenes once: 40 * 39 / 2 = 780 distances.
        for (quint32 other = seed + 1; other <= 40; ++other)
            closestOther = std::min(closestOther, PhotoPrint::distance(base, printOf(test::photoScene(other))));
    }
    std::printf("calibrate: largest same-moment distance %.3f, smallest other-scene distance %.3f (cut 0.3)\n",
                worstSame, closestOther);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Handled before any goal is chosen, so a child started by memoryGoal analyses its stills and
    // ends without starting children of its own.
    if (args.value(0) == QLatin1String("--stills"))
        return analyseChild(args.value(1).toInt());
    const QString what = args.value(0);
    bool ok = true;
    // &= still runs the goal on its right after an earlier miss, so one run reports them all.
    if (what.isEmpty() || what == QLatin1String("match"))
        ok &= matchGoal();
    if (what.isEmpty() || what == QLatin1String("model"))
        ok &= modelGoal();
    if (what.isEmpty() || what == QLatin1String("calibrate"))
        calibrate();
    if (what.isEmpty() || what == QLatin1String("memory"))
        ok &= memoryGoal(app.applicationFilePath());
    return ok ? 0 : 1;
}
