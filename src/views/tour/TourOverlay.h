#pragma once
// The onboarding tour over the results screen: everything dimmed except a
// clear hole around the current step's element, an accent ring on the hole
// and a small card explaining it. While shown it swallows every click on the
// screen below. It covers its parent and follows AppState::tourStep; it shows
// nothing for a step whose element is not on screen.
//
// Screens mark their elements with markTourTarget(widget, step); when two
// widgets mark the same step, the one marked later wins.
#include "model/state/StateTypes.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace korvane {

class AppState;
class Label;

void markTourTarget(QWidget* widget, TourStep step);

class TourOverlay : public QWidget {
    Q_OBJECT
public:
    // `parent` is the screen the tour covers (the results screen).
    TourOverlay(AppState& state, QWidget* parent);

    // The marked element of `step` under the parent, in the parent's coordinates.
    std::optional<QRect> targetRect(TourStep step) const;
    QRectF holeRect() const { return m_hole; }
    QWidget* card() const { return m_card; }
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* skipButton() const { return m_skip; }
    QString counterText() const;
    // Places the hole and the card again (the screen calls it once its
    // layout has settled after being shown).
    void place() { refresh(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    AppState& m_state;
    QRectF m_hole;
    QWidget* m_card = nullptr;
    Label* m_title = nullptr;
    Label* m_text = nullptr;
    Label* m_counter = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_primary = nullptr;
};

}  // namespace korvane
