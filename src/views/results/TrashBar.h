#pragma once
// The Trash bar along the bottom of the results screen: the drop target for
// rows and chart segments (a drop moves the item to the Trash at once), the
// Trash's first items as chips that can be put back, its count and size,
// the clean's or the check's progress, and the way into the Empty-Trash
// review. Place it below a divider under the chart and the file list:
//     new TrashBar(state, ResultsActions::defaults(state), parent)
#include "model/trash/TrashItem.h"

#include <QWidget>
#include <memory>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace korvane {

class AppState;
struct ResultsActions;

// One Trash item as a capsule: icon, struck name, size, risk mark, put back.
class TrashChip : public QWidget {
    Q_OBJECT
public:
    TrashChip(AppState& state, std::shared_ptr<ResultsActions> actions, TrashItem item, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPushButton* putBackButton() const { return m_putBack; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AppState& m_state;
    TrashItem m_item;
    QPushButton* m_putBack = nullptr;
};

class TrashBar : public QWidget {
    Q_OBJECT
public:
    TrashBar(AppState& state, std::shared_ptr<ResultsActions> actions, QWidget* parent = nullptr);
    explicit TrashBar(AppState& state, QWidget* parent = nullptr);

    QPushButton* reviewButton() const { return m_review; }
    // The line that says where the last put back went (empty when hidden).
    QString noticeShown() const;
    // Handles dropped text the way a drop does (one path per drop).
    void dropText(const QString& text);
    void setTargeted(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Remakes the chips and the summary: only when the Trash's items, their
    // verdicts or its readability change.
    void rebuild();
    // A change of the run's status only restyles what shows it.
    void restyle();
    void showNotice();

    AppState& m_state;
    std::shared_ptr<ResultsActions> m_actions;
    QWidget* m_content = nullptr;
    QPushButton* m_review = nullptr;
    QWidget* m_spinner = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_notice = nullptr;  // beside the content, kept across rebuilds
    QTimer* m_noticeTimer = nullptr;
    bool m_targeted = false;
};

}  // namespace korvane
