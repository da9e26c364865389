#pragma once
// One mounted volume on the start screen: how full it is and "Scan", or for
// a read-only disk image its size with "Eject" and "Scan", or, when the app
// runs from that image, how to install it properly. Ejectable disks get a
// small eject button in the top-right corner. The card keeps no state: it
// reads the application state and calls it. Main thread only.
#include "model/scan/VolumeInfo.h"
#include "views/style/Card.h"

class QPushButton;
class QToolButton;

namespace korvane {

class AppState;
class Spinner;

class DiskCard : public Card {
    Q_OBJECT
public:
    DiskCard(AppState& app, const VolumeInfo& volume, QWidget* parent = nullptr);

    const VolumeInfo& volume() const { return m_volume; }
    // The "Scan" button, when the card has one (the root volume's answers Return).
    QPushButton* scanButton() const { return m_scan; }
    QToolButton* cornerEject() const { return m_corner; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeCorner();

    AppState& m_app;
    VolumeInfo m_volume;
    bool m_runningFromHere = false;
    QPushButton* m_scan = nullptr;
    QPushButton* m_ejectButton = nullptr;
    QToolButton* m_corner = nullptr;
    Spinner* m_cornerSpinner = nullptr;
};

// The drawn disk symbol at the top of a card (64 × 64).
class DiskGlyph : public QWidget {
    Q_OBJECT
public:
    explicit DiskGlyph(bool external, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {64, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_external;
};

}  // namespace korvane
