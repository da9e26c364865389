#pragma once
// The side panel's "Add-ons" tab, made by the add-ons area.
#include <QString>
#include <QWidget>

class QComboBox;
class QStackedWidget;

namespace korvane {

class AppState;

// The "Add-ons" tab: a picker among the tabs add-ons added (when there are
// two or more) over the chosen tab, or "No add-on tabs".
class AddonTabsPanel : public QWidget {
    Q_OBJECT
public:
    AddonTabsPanel(AppState& app, QWidget* parent = nullptr);

private:
    void rebuild();
    AppState& m_app;
    QString m_selected;  // the chosen tab's key; empty: the first tab
    QComboBox* m_picker;
    QStackedWidget* m_stack;
};

}  // namespace korvane
