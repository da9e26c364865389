#pragma once
// The activity tray's content: the jobs, newest first, with "Clear
// finished", then the folders that grew fast since the last scan. Shown in a
// popover by ActivityButton; redraws when the jobs or the growth list change.
#include <QList>
#include <QUuid>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;
class JobRow;

class ActivityTray : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 340;
    static constexpr int kMaxHeight = 520;

    explicit ActivityTray(AppState& state, QWidget* parent = nullptr);

    QList<JobRow*> rows() const { return m_rows; }
    QPushButton* clearButton() const { return m_clear; }
    int growthRowCount() const { return m_growthRows; }

private:
    void rebuild();
    void refreshRows();
    QString structureKey() const;

    AppState& m_state;
    QVBoxLayout* m_column = nullptr;
    QList<JobRow*> m_rows;
    QPushButton* m_clear = nullptr;
    int m_growthRows = 0;
    QString m_key;
};

}  // namespace korvane
