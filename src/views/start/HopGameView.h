#pragma once
// The hop mini game's canvas: steps and draws the shared HopGame on every
// display frame, and turns a click, Space or the up arrow (held keys repeat)
// and the in-app request InAppEvent::Hop into presses. 140 points tall;
// the width comes from the embedding screen. Main thread only.
#include "model/state/InAppNotifications.h"

#include <QTimer>
#include <QWidget>

namespace korvane {

class HopGame;

class HopGameView : public QWidget {
    Q_OBJECT
public:
    explicit HopGameView(QWidget* parent = nullptr);
    // For tests: drive a game of their own instead of the shared one.
    HopGameView(HopGame& game, QWidget* parent);

    HopGame& game() const { return m_game; }

public Q_SLOTS:
    // Connect to the in-app notification hub's "posted" signal: presses once
    // for InAppEvent::Hop, ignores every other request.
    void onNotification(korvane::InAppEvent event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    HopGame& m_game;
    QTimer m_frames;
};

}  // namespace korvane
