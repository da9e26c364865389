/*
 * Works out the results screen's texts, sizes and yes/no rules from plain arguments, without
 * widgets or stored state. The screen calls these from its refresh methods and applies the
 * results.
 */
#include "views/results/ResultsScreenTexts.h"

#include "model/scan/Fmt.h"

#include <algorithm>
#include <cmath>

namespace korvane::ResultsTexts {

QString shownTitle(const FileNode* node)
{
    if (!node)
        return QString();
    return node->hasDisplayTitle() ? node->displayTitle() : node->name();
}

QString windowTitle(const FileNode* root)
{
    return root ? shownTitle(root) : QStringLiteral("Korvane");
}

QString subtitle(const FileNode* root, const std::optional<VolumeInfo>& volume)
{
    if (!root)
        return QString();
    if (!volume)
        return Fmt::bytes(root->size);
    // Available space can exceed the total less what is in use, so the difference is held at zero:
    // 500 in total with 120 available gives 380 used, with 520 available 0.
    const int64_t used = std::max<int64_t>(0, volume->total - volume->importantAvailable);
    return Fmt::bytes(used) + QStringLiteral(" used · ") + Fmt::bytes(volume->importantAvailable) +
           QStringLiteral(" free");
}

ScanAgain scanAgain(bool cleaning, bool jobsRunning, bool touring)
{
    ScanAgain s;
    s.enabled = !cleaning && !jobsRunning && !touring;
    // A cleanup is named before running jobs when both apply. A tour disables the button too but
    // keeps the normal tooltip.
    if (cleaning)
        s.toolTip = QStringLiteral("Wait until the cleanup or the Trash is done");
    else if (jobsRunning)
        s.toolTip = QStringLiteral("Wait until the running tasks are done");
    else
        s.toolTip = QStringLiteral("Measure everything again and re-check it with AI (Ctrl+R)");
    return s;
}

QString hoverText(const FileNode* node)
{
    if (!node)
        return QString();
    if (node->isSynthetic())
        return QStringLiteral("Space the system uses that isn't in visible files");
    return Fmt::tilde(node->path());
}

QString chartHint(ChartStyle style)
{
    return style == ChartStyle::Treemap
               ? QStringLiteral("Click a block to look inside. Use the path above to go back.")
               : QStringLiteral("Click a slice to look inside. Click the middle to go back.");
}

int columnWidth(int screenWidth)
{
    // Half the screen, at least 400: 1000 gives 500, 700 gives 400.
    return std::max(400, screenWidth / 2);
}

int chartHeight(int columnWidth, int screenHeight)
{
    // The smaller limit wins, rounded down: a column of 400 on a screen 800 high gives min(320,
    // 400) = 320.
    return int(std::floor(std::min(0.8 * columnWidth, 0.5 * screenHeight)));
}

std::vector<FileNode*> crumbs(FileNode* focus)
{
    std::vector<FileNode*> chain;
    for (FileNode* n = focus; n; n = n->parent)
        chain.push_back(n);
    // The walk goes up from the focus, so the chain is turned round to start at the root. A null
    // focus gives an empty chain.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

bool startsTour(bool touring, bool automation, bool tourSeen)
{
    return !touring && !automation && !tourSeen;
}

bool showsCompareButton(bool hasEntry, bool paneAvailable)
{
    return hasEntry && paneAvailable;
}

bool showsComparePane(bool shrinkCompare, bool hasEntry, bool paneAvailable)
{
    return shrinkCompare && hasEntry && paneAvailable;
}

}  // namespace korvane::ResultsTexts
