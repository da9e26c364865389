#pragma once
// The chart area of the results screen: the sunburst or the treemap of the
// focus folder wired to the application state (hover, zoom, go up, colours
// from the state's cached layout, cleanup marks), the chart switch, the
// "Compare" button and the hover line below. A change of focus replaces the
// chart with a 0.25 s ease-in-out cross-fade (the sunburst also grows in
// from 0.85).
#include "views/charts/ChartHost.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace korvane {
class AppState;
class Segmented;

// The cleanup marks: selected suggestions whose node has a verdict.
ChartMarks chartMarks(const AppState& app);

class ResultsChartPane : public QWidget {
    Q_OBJECT
public:
    ResultsChartPane(AppState& app, QWidget* parent = nullptr);

    // "Add to delete list" and "Show in Folder" from the charts' menus.
    void setItemHooks(std::function<void(FileNode*)> collect, std::function<void(FileNode*)> reveal);
    QWidget* chart() const { return m_chart; }
    bool transitionRunning() const;
    QPushButton* compareButton() const { return m_compare; }
    // The hover line's icon (the hovered node's FileIcon).
    QLabel* hoverIcon() const { return m_hoverIcon; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildChart(bool animate);
    void placeChart();
    void pushLayout();
    void refreshHover();
    void refreshMarks();
    void refreshCompareButton();
    ChartHost host();

    AppState& m_app;
    std::function<void(FileNode*)> m_collect;
    std::function<void(FileNode*)> m_reveal;
    QWidget* m_stage;
    QWidget* m_chart = nullptr;
    QWidget* m_fade = nullptr;  // the transition overlay while it runs
    Segmented* m_switch;
    QPushButton* m_compare;
    QWidget* m_hoverBar;
    QLabel* m_hoverIcon;
    QLabel* m_hoverPath;
    QLabel* m_hoverSize;
    QLabel* m_hint;
};

}  // namespace korvane
