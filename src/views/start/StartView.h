#pragma once
// The start screen: the product's promise and the freed-space badge, the
// setup and check-up result cards, one card per mounted volume, "or look at
// just one folder…", the cloud drives row and the check-up invitation. A
// folder dropped anywhere on it is scanned. While it is shown the volume
// list follows activation and mounts, and a failed eject is reported.
// Main thread only.
#include "model/guards/CheckupSummary.h"
#include "views/start/StartCards.h"
#include "views/style/Icons.h"

#include <QWidget>
#include <optional>

class QHBoxLayout;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;
class QToolButton;

namespace korvane {

class AppState;
class CheckupInvite;
class CheckupResultCard;
class CloudDrivesRow;
class DiskCard;
class SetupCard;

class StartView : public QWidget {
    Q_OBJECT
public:
    explicit StartView(AppState& app, QWidget* parent = nullptr);
    // The symbols this screen shows when the window first opens, at their
    // sizes (drawn ahead while the window's start does other work).
    static QList<Icons::Sized> symbolsShownFirst();

    QList<DiskCard*> cards() const { return m_cards; }
    int cardsPerRow() const { return m_perRow; }

    // The cards shown now (null when not shown).
    SetupCard* setupCard() const { return m_setup; }
    CheckupResultCard* resultCard() const { return m_result; }
    CheckupInvite* invite() const { return m_invite; }
    CloudDrivesRow* cloudRow() const { return m_cloud; }
    // The summary of the last check-up, as read when the screen appeared.
    const std::optional<Checkup::Summary>& summary() const { return m_summary; }
    // The open "Couldn't eject the disk" alert, if any.
    QMessageBox* ejectAlert() const { return m_ejectAlert; }
    bool dropTargeted() const { return m_dropTargeted; }

    // Rereads the summary file, as when the screen appears.
    void reloadSummary();
    // Re-evaluates which of the three cards show.
    void refreshCards();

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
    void scrollToCloud();
    QHBoxLayout* cardSlot(QVBoxLayout* stack);
    StartCards::Facts facts() const;

    AppState& m_app;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_cardBlock = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<DiskCard*> m_cards;
    int m_perRow = 0;
    QToolButton* m_gear = nullptr;
    bool m_dropTargeted = false;
    QMessageBox* m_ejectAlert = nullptr;

    QHBoxLayout* m_setupSlot = nullptr;
    QHBoxLayout* m_resultSlot = nullptr;
    QHBoxLayout* m_inviteSlot = nullptr;
    SetupCard* m_setup = nullptr;
    CheckupResultCard* m_result = nullptr;
    CheckupInvite* m_invite = nullptr;
    CloudDrivesRow* m_cloud = nullptr;
    std::optional<Checkup::Summary> m_summary;
};

}  // namespace korvane
