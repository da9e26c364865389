#pragma once
// The start screen's row of connected cloud drives: one button per drive
// that scans it (in logical sizes). Empty, and hidden, while no drive is
// connected. The connection guide belongs to the cloud drives area and is
// not here yet. Main thread only.
#include <QWidget>

class QHBoxLayout;
class QPushButton;

namespace korvane {

class AppState;

class CloudDrivesRow : public QWidget {
    Q_OBJECT
public:
    explicit CloudDrivesRow(AppState& app, QWidget* parent = nullptr);

    QList<QPushButton*> buttons() const { return m_buttons; }

private:
    void rebuild();

    AppState& m_app;
    QHBoxLayout* m_row = nullptr;
    QList<QPushButton*> m_buttons;
};

}  // namespace korvane
