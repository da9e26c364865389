/*
 * Turns plain facts into what the tab shows, with no state of its own. body() takes the first
 * check that matches, so an overview hides an error. tipFreed() needs a ref that lies in both the
 * folder list and the size list.
 */
#include "views/insights/GlanceModel.h"

#include "model/scan/FileNode.h"

#include <algorithm>

namespace korvane::GlanceModel {

Body body(const BodyFacts& f)
{
    if (!f.hasInsights)
        return Body::AddingUp;
    if (f.hasOverview)
        return Body::Overview;
    if (f.hasError)
        return Body::Error;
    if (f.loading || f.aiRunning || f.backendWorks)
        return Body::Waiting;
    return Body::Nothing;
}

bool askAgainShown(const BodyFacts& f)
{
    return !f.loading && ((f.hasInsights && f.hasOverview) || f.hasError);
}

QString waitingText(bool loading)
{
    return loading ? QStringLiteral("AI is looking at your computer…")
                   : QStringLiteral("Tips come once the AI has checked your disk. The lists are ready in the other tabs.");
}

FileNode* tipFolder(int ref, const QList<FileNode*>& top)
{
    return ref >= 0 && ref < top.size() ? top[ref] : nullptr;
}

std::optional<int64_t> tipFreed(int ref, const QList<FileNode*>& top, const QList<int64_t>& sizes,
                                const std::function<bool(const FileNode*)>& inTree)
{
    if (ref < 0 || ref >= top.size() || ref >= sizes.size())
        return std::nullopt;
    const FileNode* folder = top[ref];
    const int64_t before = sizes[ref];
    // A folder that is out of the tree counts as wholly freed, and its size is not read.
    if (!inTree(folder))
        return before;
    if (before <= 0)
        return std::nullopt;
    // From 1000 bytes, 199 left gives 995 < 1000, so 801 were freed; 200 left gives 1000 and no
    // result.
    if (folder->size * 5 < before)
        return before - folder->size;
    return std::nullopt;
}

QString cleanUpLabel(int itemsInside)
{
    if (itemsInside < 2)
        return QStringLiteral("Show in Clean Up");
    return QStringLiteral("Show its ") + QString::number(itemsInside) + QStringLiteral(" items in Clean Up");
}

QList<double> segmentWidths(const QList<int64_t>& sizes, double width)
{
    int64_t total = 0;
    for (int64_t s : sizes)
        total += s;
    if (total < 1)
        total = 1;
    QList<double> out;
    // With sizes 1 and 999 at width 100 the first grows from 0.1 to 2, so the sum can pass the
    // width.
    for (int64_t s : sizes)
        out.append(std::max(2.0, double(s) / double(total) * width));
    return out;
}

}  // namespace korvane::GlanceModel
