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
class QPushButton;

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
    // Handles dropped text the way a drop does (one path per drop).
    void dropText(const QString& text);
    void setTargeted(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuild();

    AppState& m_state;
    std::shared_ptr<ResultsActions> m_actions;
    QWidget* m_content = nullptr;
    QPushButton* m_review = nullptr;
    bool m_targeted = false;
};

}  // namespace korvane
