#pragma once
// Places on the results screen whose views belong to areas that come later:
// the sheet that keeps a file from growing back (guards), the before/after
// comparison of a shrink candidate (media shrinking) and the banner of a
// scanned cloud drive (cloud drives). Each area installs its maker once at
// start-up. While a maker is missing the results screen leaves its place
// empty and offers nothing that would lead to it (no "Keep this file
// small…", no "Compare"), instead of showing a view that does nothing.
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace korvane {

class AppState;
class FileNode;
struct CloudDrive;
struct ShrinkEntry;

namespace ResultsHooks {

// The sheet that keeps `node` from growing back. The results screen opens
// it window-modal and clears AppState::preventNode when it closes.
using PreventSheetMaker = std::function<QDialog*(AppState&, FileNode* node, QWidget* parent)>;
// The before/after comparison of one shrink candidate, shown in place of the chart.
using ComparePaneMaker = std::function<QWidget*(AppState&, const ShrinkEntry& entry, QWidget* parent)>;
// The banner above the side panel's content while a cloud drive's scan is shown.
using CloudBannerMaker = std::function<QWidget*(AppState&, const CloudDrive& drive, QWidget* parent)>;

// An empty function removes the maker again.
void setPreventSheet(PreventSheetMaker maker);
void setComparePane(ComparePaneMaker maker);
void setCloudBanner(CloudBannerMaker maker);

const PreventSheetMaker& preventSheet();
const ComparePaneMaker& comparePane();
const CloudBannerMaker& cloudBanner();

}  // namespace ResultsHooks
}  // namespace korvane
