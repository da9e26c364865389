/*
 * Sorts a list of library records, looks at the stills and builds a report from what was seen.
 * Once the videos are split off, a still is known by its position in date order, and one shared
 * struct carries its measures and look-alike set from step to step. Workers on the photo pool
 * fetch and measure previews, then the calling thread joins close neighbours batch by batch.
 * Grouping and picking draw on that state, so they must come last. After a stop request the report
 * covers the finished batches.
 */
#include "model/photos/PhotoAnalyzer.h"

#include "model/photos/PhotoHash.h"
#include "model/photos/PhotoPool.h"
#include "model/photos/PhotoRun.h"
#include "model/photos/PhotoSource.h"

#include <QtConcurrent/QtConcurrentMap>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace korvane::PhotoAnalyzer {

namespace {

// What a worker learns from one preview. The print may be absent while the measure is there: such
// a still can be judged for light and sharpness but joins no set.
struct AnalyzerLook {
    std::optional<PhotoPrint> print;
    Measure m;
};

// Disjoint sets over the stills' positions.
int rootOf(std::vector<int>& parent, int i)
{
    // Pointing i at its grandparent before moving there shortens the chain for later walks. With
    // parents {0, 0, 1, 2}, a walk from 3 sets parent[3] to 1 and returns 0.
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// The lower root wins, so a set's root is its oldest picture. Joining 4 with 7, then 2 with 7,
// leaves 2 as the root of all three.
void join(std::vector<int>& parent, int a, int b)
{
    a = rootOf(parent, a);
    b = rootOf(parent, b);
    if (a != b)
        parent[std::max(a, b)] = std::min(a, b);
}

}  // namespace

Measure measure(const QImage& image)
{
    // The default values pass every failure limit, so a picture that can't be measured isn't
    // reported as failed.
    if (image.isNull())
        return {};
    const double f = 256.0 / std::max({image.width(), image.height(), 1});
    // The minimum of 8 keeps an interior for the loops below, so n is at least 36 and never a zero
    // divisor. A 1024 × 512 picture becomes 256 × 128; a 4096 × 20 one would get height 1 and gets
    // 8.
    const int w = std::max(8, int(image.width() * f));
    const int h = std::max(8, int(image.height() * f));
    const QImage grey = PhotoHash::opaqueOnBlack(image)
                            .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull() || grey.width() != w || grey.height() != h)
        return {};
    double st = 0, st2 = 0, sl = 0;
    for (int y = 1; y < h - 1; ++y) {
        const uchar* above = grey.constScanLine(y - 1);
        const uchar* row = grey.constScanLine(y);
        const uchar* below = grey.constScanLine(y + 1);
        for (int x = 1; x < w - 1; ++x) {
            // Zero on flat areas and even slopes, large at edges. Border pixels lack a neighbour,
            // so they are left out of both the sharpness and the brightness.
            const double t = (int(row[x - 1]) + row[x + 1] + above[x] + below[x] - 4 * int(row[x])) / 255.0;
            st += t;
            st2 += t * t;
            sl += row[x] / 255.0;
        }
    }
    const double n = double(w - 2) * double(h - 2);
    return {st2 / n - (st / n) * (st / n), sl / n};
}

namespace {

// The stills in date order and what the batches learn about them, by
// position in that order.
struct AnalyzerStills {
    const QList<PhotoItem>& items;
    std::vector<int> order;  // positions into `items`, oldest first (stable)
    std::vector<Measure> measures;
    // False when the preview was missing or the batch was stopped; the entry in `measures` then
    // holds defaults, not a result.
    std::vector<bool> measured;
    std::vector<int> parent;  // look-alike sets

    int size() const { return int(order.size()); }
    const PhotoItem& at(int pos) const { return items[order[pos]]; }

    // A still as the report gives it: the library's record with its measures.
    PhotoItem looked(int pos) const
    {
        PhotoItem p = at(pos);
        if (measured[pos]) {
            p.sharp = measures[pos].sharp;
            p.light = measures[pos].light;
            p.score = 0;
        }
        return p;
    }
};

// Counts everything, keeps the largest videos, and sorts the stills by date.
AnalyzerStills analyzerSortItems(const QList<PhotoItem>& items, PhotoReport& report)
{
    AnalyzerStills stills{items, {}, {}, {}, {}};
    report.count = int(items.size());
    QList<int> videos;
    for (int i = 0; i < items.size(); ++i) {
        report.totalBytes += items[i].size;
        if (items[i].isVideo)
            videos.append(i);
        else
            stills.order.push_back(i);
    }
    // Sorting before the cut means the cap drops the smallest videos; they still count in the
    // totals above.
    std::stable_sort(videos.begin(), videos.end(), [&](int a, int b) { return items[a].size > items[b].size; });
    for (int i = 0; i < std::min<qsizetype>(videos.size(), kMaxVideos); ++i)
        report.videos.append(items[videos[i]]);
    std::stable_sort(stills.order.begin(), stills.order.end(),
                     [&](int a, int b) { return items[a].date < items[b].date; });
    const int n = stills.size();
    stills.measures.resize(n);
    stills.measured.assign(n, false);
    stills.parent.resize(n);
    std::iota(stills.parent.begin(), stills.parent.end(), 0);
    return stills;
}

// Looks at the stills batch by batch, measuring each and joining the near
// neighbours that look alike. Memory stays bounded by the batch, not the
// library: fingerprints live only while a later picture can still reach them.
void analyzerLookInBatches(AnalyzerStills& stills, const PhotoSource& source, PhotoRun& run,
                           const Distance& distance, PhotoReport& report)
{
    const int n = stills.size();
    std::unordered_map<int, PhotoPrint> prints;  // by position, only those still reachable
    auto printAt = [&](int pos) -> const PhotoPrint* {
        const auto it = prints.find(pos);
        return it == prints.end() ? nullptr : &it->second;
    };
    for (int start = 0; start < n; start += kBatch) {
        if (run.cancelled())
            break;
        const int end = std::min(start + kBatch, n);
        // Each worker writes only its own slot, so no lock is needed. `measured` is filled later
        // on the calling thread, because vector<bool> packs neighbours into shared words that
        // parallel writes would corrupt.
        std::vector<std::optional<AnalyzerLook>> looks(end - start);
        std::vector<int> slots(end - start);
        std::iota(slots.begin(), slots.end(), 0);
        QtConcurrent::blockingMap(photoPool(), slots, [&](int slot) {
            if (run.cancelled())
                return;
            const QImage thumb = source.thumbnail(stills.at(start + slot).id, kThumbSide);
            if (!thumb.isNull())
                looks[slot] = AnalyzerLook{PhotoPrint::of(thumb), measure(thumb)};
            run.addDone();
        });
        // A stop during the map leaves slots empty, so the whole batch is dropped and `analyzed`
        // stays at the end of the last complete one.
        if (run.cancelled())
            break;
        for (int i = start; i < end; ++i) {
            auto& look = looks[i - start];
            if (!look)
                continue;
            stills.measured[i] = true;
            stills.measures[i] = look->m;
            if (look->print)
                prints.emplace(i, *look->print);
        }
        looks.clear();
        // Reaches back into the previous batch so that pairs across the border are compared, while
        // k starts at the new batch so that older pairs aren't repeated. With start = 1500, j =
        // 1490 meets k = 1500 to 1520.
        for (int j = std::max(start - kNeighbours, 0); j < end; ++j) {
            const PhotoPrint* pj = printAt(j);
            if (!pj || stills.at(j).isScreenshot)
                continue;
            for (int k = std::max(j + 1, start); k < end && k <= j + kNeighbours; ++k) {
                // Dates don't fall as k grows, so the first one outside the window ends the
                // search. The window limits a pair, not a set: shots at 0, 170 and 340 seconds can
                // be linked through the middle one.
                if (stills.at(k).date - stills.at(j).date > kWindowSeconds)
                    break;
                const PhotoPrint* pk = printAt(k);
                if (!pk || stills.at(k).isScreenshot)
                    continue;
                const std::optional<double> d = distance(stills.at(j), *pj, stills.at(k), *pk);
                if (d && *d < kCut)
                    join(stills.parent, j, k);
            }
        }
        // Keeps the last 30 positions for the next batch. After 1500 to 2999, this erases 1470 to
        // 2969.
        for (int i = std::max(start - kNeighbours, 0); i < end - kNeighbours; ++i)
            prints.erase(i);
        report.analyzed = end;
    }
}

// Look-alike sets, oldest first inside each, in the order of their oldest
// picture. Sizes are counted first so that the many pictures alone in their
// set cost nothing more.
void analyzerAddSimilar(AnalyzerStills& stills, PhotoReport& report)
{
    const int n = stills.size();
    std::vector<int> setSize(n, 0);
    for (int i = 0; i < n; ++i)
        if (stills.measured[i])
            ++setSize[rootOf(stills.parent, i)];
    std::unordered_map<int, QList<PhotoItem>> sets;
    // Remembers the order in which sets are first met, which iterating the unordered map would
    // lose.
    std::vector<int> roots;
    for (int i = 0; i < n; ++i) {
        if (!stills.measured[i])
            continue;
        const int r = rootOf(stills.parent, i);
        if (setSize[r] < 2)
            continue;
        auto [it, fresh] = sets.try_emplace(r);
        if (fresh)
            roots.push_back(r);
        it->second.append(stills.looked(i));
    }
    setSize = {};
    for (int r : roots)
        report.similar.append(PhotoGroup(sets[r]));
    // Equal savings fall back to the larger group, then to date order. Cutting after the sort
    // loses the groups that save least.
    std::stable_sort(report.similar.begin(), report.similar.end(), [](const PhotoGroup& a, const PhotoGroup& b) {
        const int64_t ra = a.reclaimable(), rb = b.reclaimable();
        if (ra != rb)
            return ra > rb;
        return a.items.size() > b.items.size();
    });
    if (report.similar.size() > kMaxGroups)
        report.similar.resize(kMaxGroups);
}

// Screenshots, and the pictures too dark, too bright or too blurred to keep.
void analyzerAddScreenshotsAndFailed(const AnalyzerStills& stills, PhotoReport& report)
{
    std::vector<int> failed;
    for (int i = 0; i < stills.size(); ++i) {
        const PhotoItem& s = stills.at(i);
        if (s.isScreenshot) {
            report.screenshots.append(stills.looked(i));
            continue;
        }
        // Favourites are never proposed here. A still that fails may also sit in a look-alike
        // group; the lists don't exclude each other.
        if (!stills.measured[i] || s.isFavorite)
            continue;
        const Measure& m = stills.measures[i];
        const float score = 0;  // no quality scorer here
        if (m.light < 0.06 || m.light > 0.97 || m.sharp < 0.00012 || (score < -0.55f && m.sharp < 0.0008))
            failed.push_back(i);
    }
    // Softest first, so the cap cuts the sharpest of the failed pictures.
    std::stable_sort(failed.begin(), failed.end(),
                     [&](int a, int b) { return stills.measures[a].sharp < stills.measures[b].sharp; });
    for (size_t i = 0; i < std::min<size_t>(failed.size(), kMaxFailed); ++i)
        report.failed.append(stills.looked(failed[i]));
}

}  // namespace

PhotoReport analyze(const QList<PhotoItem>& items, const PhotoSource& source, PhotoRun& run,
                    const Options& options)
{
    PhotoReport report;
    AnalyzerStills stills = analyzerSortItems(items, report);
    report.stills = stills.size();
    run.begin(QStringLiteral("Looking at your pictures"), stills.size());
    // The default answers for each pair; a caller's function may return nothing, which leaves the
    // pair unjoined. Either one runs on the calling thread.
    const Distance distance = options.distance
        ? options.distance
        : Distance([](const PhotoItem&, const PhotoPrint& pa, const PhotoItem&, const PhotoPrint& pb) {
              return std::optional<double>(PhotoPrint::distance(pa, pb));
          });
    analyzerLookInBatches(stills, source, run, distance, report);
    analyzerAddSimilar(stills, report);
    analyzerAddScreenshotsAndFailed(stills, report);
    return report;
}

}  // namespace korvane::PhotoAnalyzer
