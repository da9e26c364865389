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

struct AnalyzerLook {
    std::optional<PhotoPrint> print;
    Measure m;
};

// Disjoint sets over the stills' positions.
int rootOf(std::vector<int>& parent, int i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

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
    if (image.isNull())
        return {};
    const double f = 256.0 / std::max({image.width(), image.height(), 1});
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
            const double t = (int(row[x - 1]) + row[x + 1] + above[x] + below[x] - 4 * int(row[x])) / 255.0;
            st += t;
            st2 += t * t;
            sl += row[x] / 255.0;
        }
    }
    const double n = double(w - 2) * double(h - 2);
    return {st2 / n - (st / n) * (st / n), sl / n};
}

PhotoReport analyze(const QList<PhotoItem>& items, const PhotoSource& source, PhotoRun& run,
                    const Options& options)
{
    // Memory stays bounded by the batch, not the library: the stills are
    // kept as positions into `items` with their measures beside them, and
    // fingerprints live only while a later picture can still reach them.
    PhotoReport report;
    report.count = int(items.size());
    std::vector<int> order;  // the stills, oldest first (stable)
    QList<int> videos;
    for (int i = 0; i < items.size(); ++i) {
        report.totalBytes += items[i].size;
        if (items[i].isVideo)
            videos.append(i);
        else
            order.push_back(i);
    }
    std::stable_sort(videos.begin(), videos.end(), [&](int a, int b) { return items[a].size > items[b].size; });
    for (int i = 0; i < std::min<qsizetype>(videos.size(), kMaxVideos); ++i)
        report.videos.append(items[videos[i]]);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return items[a].date < items[b].date; });
    const int n = int(order.size());
    report.stills = n;
    run.begin(QStringLiteral("Looking at your pictures"), n);
    auto still = [&](int pos) -> const PhotoItem& { return items[order[pos]]; };

    const Distance distance = options.distance
        ? options.distance
        : Distance([](const PhotoItem&, const PhotoPrint& pa, const PhotoItem&, const PhotoPrint& pb) {
              return std::optional<double>(PhotoPrint::distance(pa, pb));
          });

    std::vector<Measure> measures(n);
    std::vector<bool> measured(n, false);
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    std::unordered_map<int, PhotoPrint> prints;  // by position, only those still reachable
    auto printAt = [&](int pos) -> const PhotoPrint* {
        const auto it = prints.find(pos);
        return it == prints.end() ? nullptr : &it->second;
    };

    for (int start = 0; start < n; start += kBatch) {
        if (run.cancelled())
            break;
        const int end = std::min(start + kBatch, n);
        std::vector<std::optional<AnalyzerLook>> looks(end - start);
        std::vector<int> slots(end - start);
        std::iota(slots.begin(), slots.end(), 0);
        QtConcurrent::blockingMap(photoPool(), slots, [&](int slot) {
            if (run.cancelled())
                return;
            const QImage thumb = source.thumbnail(still(start + slot).id, kThumbSide);
            if (!thumb.isNull())
                looks[slot] = AnalyzerLook{PhotoPrint::of(thumb), measure(thumb)};
            run.addDone();
        });
        if (run.cancelled())
            break;
        for (int i = start; i < end; ++i) {
            auto& look = looks[i - start];
            if (!look)
                continue;
            measured[i] = true;
            measures[i] = look->m;
            if (look->print)
                prints.emplace(i, *look->print);
        }
        looks.clear();
        for (int j = std::max(start - kNeighbours, 0); j < end; ++j) {
            const PhotoPrint* pj = printAt(j);
            if (!pj || still(j).isScreenshot)
                continue;
            for (int k = std::max(j + 1, start); k < end && k <= j + kNeighbours; ++k) {
                if (still(k).date - still(j).date > kWindowSeconds)
                    break;
                const PhotoPrint* pk = printAt(k);
                if (!pk || still(k).isScreenshot)
                    continue;
                const std::optional<double> d = distance(still(j), *pj, still(k), *pk);
                if (d && *d < kCut)
                    join(parent, j, k);
            }
        }
        for (int i = std::max(start - kNeighbours, 0); i < end - kNeighbours; ++i)
            prints.erase(i);
        report.analyzed = end;
    }

    // A still as the report gives it: the library's record with its measures.
    auto looked = [&](int pos) {
        PhotoItem p = still(pos);
        if (measured[pos]) {
            p.sharp = measures[pos].sharp;
            p.light = measures[pos].light;
            p.score = 0;
        }
        return p;
    };

    // Look-alike sets, oldest first inside each, in the order of their
    // oldest picture. Sizes are counted first so that the many pictures
    // alone in their set cost nothing more.
    std::vector<int> setSize(n, 0);
    for (int i = 0; i < n; ++i)
        if (measured[i])
            ++setSize[rootOf(parent, i)];
    std::unordered_map<int, QList<PhotoItem>> sets;
    std::vector<int> roots;
    for (int i = 0; i < n; ++i) {
        if (!measured[i])
            continue;
        const int r = rootOf(parent, i);
        if (setSize[r] < 2)
            continue;
        auto [it, fresh] = sets.try_emplace(r);
        if (fresh)
            roots.push_back(r);
        it->second.append(looked(i));
    }
    setSize = {};
    for (int r : roots)
        report.similar.append(PhotoGroup(sets[r]));
    std::stable_sort(report.similar.begin(), report.similar.end(), [](const PhotoGroup& a, const PhotoGroup& b) {
        const int64_t ra = a.reclaimable(), rb = b.reclaimable();
        if (ra != rb)
            return ra > rb;
        return a.items.size() > b.items.size();
    });
    if (report.similar.size() > kMaxGroups)
        report.similar.resize(kMaxGroups);

    std::vector<int> failed;
    for (int i = 0; i < n; ++i) {
        const PhotoItem& s = still(i);
        if (s.isScreenshot) {
            report.screenshots.append(looked(i));
            continue;
        }
        if (!measured[i] || s.isFavorite)
            continue;
        const Measure& m = measures[i];
        const float score = 0;  // no quality scorer here
        if (m.light < 0.06 || m.light > 0.97 || m.sharp < 0.00012 || (score < -0.55f && m.sharp < 0.0008))
            failed.push_back(i);
    }
    std::stable_sort(failed.begin(), failed.end(), [&](int a, int b) { return measures[a].sharp < measures[b].sharp; });
    for (size_t i = 0; i < std::min<size_t>(failed.size(), kMaxFailed); ++i)
        report.failed.append(looked(failed[i]));
    return report;
}

}  // namespace korvane::PhotoAnalyzer
