#pragma once
// The screen shown while the phase is results: a bar with the way back to
// the disks, the scan's title, the freed badge, the add-ons button and
// "Scan Again"; the locked-folders banner; the side panel on the left; on
// the right the path bar, the chart pane (or a shrink comparison) and the
// file list; the Trash bar below. It also owns the onboarding tour's
// overlay (started by itself the first time, ended when the screen goes),
// the pre-delete review while a clean waits for the person's OK, the
// prevent sheet while an item is to be kept small, and the quiet volume
// refresh every 15 seconds. The file list and the Trash bar come from their own areas and are
// put in with setFileList() / setTrashBar(); until then their places hold
// marked placeholders.
#include "model/scan/FileNode.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane {
class AppState;
class FreedBadge;
class LockedBanner;
class ResultsChartPane;
class SheetBinding;
class SidePanel;
class TourOverlay;

// The path bar: the up button and one crumb per folder from the root to the focus.
class PathBar : public QWidget {
    Q_OBJECT
public:
    PathBar(AppState& app, QWidget* parent = nullptr);

private:
    void rebuild();
    AppState& m_app;
    QPushButton* m_up;
    QScrollArea* m_scroll;
    QWidget* m_crumbs = nullptr;
};

class ResultsScreen : public QWidget {
    Q_OBJECT
public:
    ResultsScreen(AppState& app, QWidget* parent = nullptr);

    // Swaps the marked placeholders for the real views (ownership passes).
    void setFileList(QWidget* fileList);
    void setTrashBar(QWidget* trashBar);
    // The place the activity tray's button goes in the bar (ownership passes).
    void setActivityButton(QWidget* button);
    // What the charts' "Add to delete list" and "Show in Folder" do.
    void setItemHooks(std::function<void(FileNode*)> collect, std::function<void(FileNode*)> reveal);

    SidePanel* sidePanel() const { return m_side; }
    ResultsChartPane* chartPane() const { return m_chart; }
    QWidget* chartArea() const { return m_chartArea; }  // the tour's "map" target
    QString subtitle() const { return m_subtitleText; }
    TourOverlay* tourOverlay() const { return m_tour; }
    QWidget* toolbar() const { return m_bar; }
    QPushButton* scanAgainButton() const { return m_scanAgain; }
    // The open pre-delete review and prevent sheet, if any.
    QDialog* preDeleteSheet() const;
    QDialog* preventSheet() const;
    // The shrink comparison shown in place of the chart, if any.
    QWidget* comparePane() const { return m_comparePane; }
    // Gives the keyboard focus to the file list (the chart while there is
    // none), never to a bar button: a key pressed right after the scan must
    // not throw the results away.
    void focusContent();
    // The quiet volume refresh runs every 15 s while the screen shows.
    const QTimer& volumeRefresh() const { return m_refresh; }

Q_SIGNALS:
    // The "Add-ons" button: open the add-ons window.
    void openAddonsRequested();
    // The window title or subtitle changed (windowTitle() holds the title).
    void titlesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildBar();
    void refreshTitles();
    void refreshScanAgain();
    void refreshBanner();
    void refreshTour();
    void refreshSheets();
    void refreshCompare();
    void sizeColumns();
    void swapSlot(QWidget*& slot, QWidget* replacement);

    AppState& m_app;
    QWidget* m_bar;
    QLabel* m_title;
    QLabel* m_subtitle;
    QString m_subtitleText;
    QPushButton* m_disks;
    QPushButton* m_addons;
    QPushButton* m_scanAgain;
    FreedBadge* m_badge;
    QWidget* m_activitySlot;
    LockedBanner* m_banner;
    QWidget* m_bannerLine;
    bool m_hideBanner = false;
    QWidget* m_body;
    SidePanel* m_side;
    QWidget* m_column;
    QWidget* m_chartArea;
    ResultsChartPane* m_chart;
    QWidget* m_fileListSlot;
    QWidget* m_trashBarSlot;
    QTimer m_refresh;  // the quiet volume refresh while the screen shows
    TourOverlay* m_tour = nullptr;
    SheetBinding* m_preDelete;
    SheetBinding* m_prevent;
    QWidget* m_comparePane = nullptr;
    std::optional<QUuid> m_compareEntry;
};

}  // namespace korvane
