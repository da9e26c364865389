#pragma once
// The one way a feature area plugs into the application's windows: the
// add-on approval sheet, the before/after comparison of shrunk files, the
// content of the "Add-ons" and "Google Photos" windows, on the results screen
// the sheet that keeps a file from growing back, the comparison of one shrink
// candidate, a scanned cloud drive's banner, the side panel's tabs, the
// Shrink panel's folders and duplicates tabs and the "What is this?" explanation of an
// item, and the settings window's tabs. Each slot is empty until its area installs a
// maker in installFeatureViews() (app/InstallFeatureViews.cpp), which runs
// before the main window is made. With a slot empty no stand-in is shown: a request
// that asked for a sheet is cleared, nothing is offered that would lead to a
// missing view (no "Keep this file small…", no "Compare"), and the two
// windows, those two tabs and the explanation say plainly that their
// feature is not available yet. Main thread only.
#include <QList>
#include <QString>
#include <functional>
#include <map>

class QDialog;
class QWidget;

namespace korvane {

class AppState;
class FileNode;
struct AddonApproval;
struct CloudDrive;
struct HistoryEntry;
struct ShrinkEntry;
enum class PanelTab;

struct FeatureViews {
    // A panel or tab page over the state, parented to `parent`.
    using PanelMaker = std::function<QWidget*(AppState&, QWidget* parent)>;

    // A sheet asking to allow or refuse one add-on request; it calls the
    // request's `decide` once and closes itself.
    std::function<QDialog*(AppState&, const AddonApproval&, QWidget* parent)> addonApprovalSheet;
    // The before/after comparison over these shrunk files' history entries,
    // starting at the first one.
    std::function<QDialog*(AppState&, const QList<HistoryEntry>&, QWidget* parent)> shrunkCompareSheet;
    // The content of the "Add-ons" window.
    std::function<QWidget*(AppState&, QWidget* parent)> addonsView;
    // The content of the "Google Photos" window (works on the photo
    // library's own model, not on the application state).
    std::function<QWidget*(QWidget* parent)> googlePhotosView;
    // The sheet that keeps `node` from growing back. The results screen opens
    // it window-modal and clears AppState::preventNode when it closes.
    std::function<QDialog*(AppState&, FileNode* node, QWidget* parent)> preventSheet;
    // The before/after comparison of one shrink candidate, shown in place of the chart.
    std::function<QWidget*(AppState&, const ShrinkEntry& entry, QWidget* parent)> comparePane;
    // The banner above the side panel's content while a cloud drive's scan is shown.
    std::function<QWidget*(AppState&, const CloudDrive& drive, QWidget* parent)> cloudBanner;
    // The side panel's page for a tab, made once with the results screen;
    // a tab without a maker (or whose maker gives null) keeps its empty state.
    std::map<PanelTab, PanelMaker> sidePanels;
    // The Shrink panel's "Folders" and "Duplicates" tabs.
    PanelMaker compressFoldersPanel;
    PanelMaker duplicatesPanel;
    // "What is this?" for one item, shown in a popover by the results
    // screen, its file list and the big and old files list.
    std::function<QWidget*(AppState&, FileNode* node, QWidget* parent)> explainView;
    // The settings window's page for a tab, by the tab's tag ("checkups",
    // "addons", …).
    std::map<QString, PanelMaker> settingsTabs;

    // The one set the application uses.
    static FeatureViews& installed();
};

}  // namespace korvane
