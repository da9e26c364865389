#pragma once
// The decisions of the "Overview" tab as plain functions: what the area
// under the category bar shows, whether "Ask Again" is offered, and each
// tip row's state (done once its folder left the tree or shrank under a
// fifth, kept while a keep rule covers it, open otherwise) with the label
// of its Clean Up button. The widgets only show these.
#include "model/insights/Insights.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace korvane::GlanceModel {

enum class Body { AddingUp, Overview, Error, Waiting, Nothing };

struct BodyFacts {
    bool hasInsights = false;
    bool hasOverview = false;
    bool hasError = false;
    bool loading = false;
    bool aiRunning = false;
    bool backendWorks = false;
};
Body body(const BodyFacts& f);
bool askAgainShown(const BodyFacts& f);
// The waiting row's sentence.
QString waitingText(bool loading);

// The bytes freed in the tip's folder since the insights were made, or nothing.
std::optional<int64_t> tipFreed(int ref, const QList<FileNode*>& top, const QList<int64_t>& sizes,
                                const std::function<bool(const FileNode*)>& inTree);
// The tip's folder, or null for a ref outside the list.
FileNode* tipFolder(int ref, const QList<FileNode*>& top);

// "Show in Clean Up" or "Show its 3 items in Clean Up".
QString cleanUpLabel(int itemsInside);

// Each category's share of a bar `width` wide: never under 2 px, 1 px
// between segments (total below 1 counts as 1).
QList<double> segmentWidths(const QList<int64_t>& sizes, double width);

}  // namespace korvane::GlanceModel
