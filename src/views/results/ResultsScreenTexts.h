#pragma once
// What the results screen says and how it sizes its parts, decided without a
// window: the title and subtitle, "Scan Again"'s state, the hover line, the
// chart hint, the right-hand column and the chart area.
#include "model/scan/FileNode.h"
#include "model/scan/VolumeInfo.h"
#include "model/state/ChartStyle.h"

#include <QString>
#include <optional>

namespace korvane::ResultsTexts {

// A root's shown title (its display title, else its name); "Korvane" without a root.
QString windowTitle(const FileNode* root);
// Empty without a root; the scanned size for a folder or cloud scan; else
// "<used> used · <free> free" of the scanned volume (used never below 0).
QString subtitle(const FileNode* root, const std::optional<VolumeInfo>& volume);

struct ScanAgain {
    bool enabled = true;
    QString toolTip;
};
ScanAgain scanAgain(bool cleaning, bool jobsRunning, bool touring);

// The hover line's text for an item: a sentence for synthetic entries,
// otherwise its home-relative path.
QString hoverText(const FileNode* node);
// The hint shown while nothing is hovered.
QString chartHint(ChartStyle style);

// The right-hand column: half the screen, never narrower than 400.
int columnWidth(int screenWidth);
// The chart area: at most 0.8 × the column and half the screen's height.
int chartHeight(int columnWidth, int screenHeight);

// The path bar's crumbs, root first, down to the focus.
std::vector<FileNode*> crumbs(FileNode* focus);
// A node's shown title: the display title on a root, else the name.
QString shownTitle(const FileNode* node);

// Whether showing the screen starts the onboarding tour: not while one
// shows, never in the automation mode, only until a tour was seen.
bool startsTour(bool touring, bool automation, bool tourSeen);
// "Compare" over the chart: only while a shrink candidate can be compared
// and the comparison pane exists in this build.
bool showsCompareButton(bool hasEntry, bool paneAvailable);
// The comparison pane in place of the whole chart pane.
bool showsComparePane(bool shrinkCompare, bool hasEntry, bool paneAvailable);

}  // namespace korvane::ResultsTexts
