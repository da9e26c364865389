#include "model/photos/PhotoAnalyzer.h"

#include "model/photos/PhotoHash.h"
#include "model/photos/PhotoPool.h"
#include "model/photos/PhotoRun.h"
#include "model/photos/PhotoSource.h"

#include <QtConcurrent/QtConcurrentMap>
#include <cmath>
#include <numeric>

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
    PhotoReport report;
    report.count = int(items.size());
    QList<PhotoItem> stills;
    for (const PhotoItem& item : items) {
        report.totalBytes += item.size;
        if (item.isVideo)
            report.videos.append(item);
        else
            stills.append(item);
    }
    std::stable_sort(report.videos.begin(), report.videos.end(),
                     [](const PhotoItem& a, const PhotoItem& b) { return a.size > b.size; });
    if (report.videos.size() > kMaxVideos)
        report.videos.resize(kMaxVideos);
    std::stable_sort(stills.begin(), stills.end(),
                     [](const PhotoItem& a, const PhotoItem& b) { return a.date < b.date; });
    const int n = int(stills.size());
    report.stills = n;
    run.begin(QStringLiteral("Looking at your pictures"), n);

    const Distance distance = options.distance
        ? options.distance
        : Distance([](const PhotoItem&, const PhotoPrint& pa, const PhotoItem&, const PhotoPrint& pb) {
              return std::optional<double>(PhotoPrint::distance(pa, pb));
          });

    std::vector<std::optional<PhotoPrint>> prints(n);
    std::vector<bool> measured(n, false);
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);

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
            const QImage thumb = source.thumbnail(stills[start + slot].id, kThumbSide);
            if (!thumb.isNull())
                looks[slot] = AnalyzerLook{PhotoPrint::of(thumb), measure(thumb)};
            run.addDone();
        });
        if (run.cancelled())
            break;
        for (int i = start; i < end; ++i) {
            const auto& look = looks[i - start];
            if (!look)
                continue;
            measured[i] = true;
            prints[i] = look->print;
            stills[i].sharp = look->m.sharp;
            stills[i].light = look->m.light;
            stills[i].score = 0;
        }
        for (int j = std::max(start - kNeighbours, 0); j < end; ++j) {
            if (!prints[j] || stills[j].isScreenshot)
                continue;
            for (int k = std::max(j + 1, start); k < end && k <= j + kNeighbours; ++k) {
                if (stills[k].date - stills[j].date > kWindowSeconds)
                    break;
                if (!prints[k] || stills[k].isScreenshot)
                    continue;
                const std::optional<double> d = distance(stills[j], *prints[j], stills[k], *prints[k]);
                if (d && *d < kCut)
                    join(parent, j, k);
            }
        }
        for (int i = 0; i < end - kNeighbours; ++i)
            prints[i].reset();
        report.analyzed = end;
    }

    // Look-alike sets, oldest first inside each, in the order of their oldest picture.
    QHash<int, QList<PhotoItem>> sets;
    QList<int> order;
    for (int i = 0; i < n; ++i) {
        if (!measured[i])
            continue;
        const int r = rootOf(parent, i);
        auto it = sets.find(r);
        if (it == sets.end()) {
            order.append(r);
            it = sets.insert(r, {});
        }
        it->append(stills[i]);
    }
    for (int r : order)
        if (sets[r].size() >= 2)
            report.similar.append(PhotoGroup(sets[r]));
    std::stable_sort(report.similar.begin(), report.similar.end(), [](const PhotoGroup& a, const PhotoGroup& b) {
        const int64_t ra = a.reclaimable(), rb = b.reclaimable();
        if (ra != rb)
            return ra > rb;
        return a.items.size() > b.items.size();
    });
    if (report.similar.size() > kMaxGroups)
        report.similar.resize(kMaxGroups);

    for (int i = 0; i < n; ++i) {
        const PhotoItem& s = stills[i];
        if (s.isScreenshot)
            report.screenshots.append(s);
        else if (measured[i] && !s.isFavorite
                 && (s.light < 0.06 || s.light > 0.97 || s.sharp < 0.00012 || (s.score < -0.55f && s.sharp < 0.0008)))
            report.failed.append(s);
    }
    std::stable_sort(report.failed.begin(), report.failed.end(),
                     [](const PhotoItem& a, const PhotoItem& b) { return a.sharp < b.sharp; });
    if (report.failed.size() > kMaxFailed)
        report.failed.resize(kMaxFailed);
    return report;
}

}  // namespace korvane::PhotoAnalyzer
