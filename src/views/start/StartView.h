#pragma once
// The start screen: the product's promise, one card per mounted volume,
// "or look at just one folder…", and the places where the freed badge,
// the setup and check-up cards and the cloud drives row go. A folder
// dropped anywhere on it is scanned. While it is shown the volume list
// follows activation and mounts, and a failed eject is reported.
// Main thread only.
#include <QWidget>

class QGridLayout;
class QScrollArea;
class QVBoxLayout;
class QToolButton;

namespace korvane {

class AppState;
class DiskCard;

class StartView : public QWidget {
    Q_OBJECT
public:
    explicit StartView(AppState& app, QWidget* parent = nullptr);

    QList<DiskCard*> cards() const { return m_cards; }
    int cardsPerRow() const { return m_perRow; }

Q_SIGNALS:
    // The gear button: the main window opens the settings window.
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildCards();
    void layoutCards();
    void showEjectError();
    void setDropTargeted(bool on);

    AppState& m_app;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_cardBlock = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<DiskCard*> m_cards;
    int m_perRow = 0;
    QToolButton* m_gear = nullptr;
    bool m_dropTargeted = false;
    bool m_alertOpen = false;
};

}  // namespace korvane
