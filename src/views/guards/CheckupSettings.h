#pragma once
// The settings window's "Check-ups" tab: how often the background check-up
// runs, the files kept small and the folders kept clear (each with a way to
// stop it), and whether notifications can be shown. The tab owns no data:
// it reads the guards' stores each time it redraws. Main thread only; a
// change of schedule runs systemctl in the background.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;
class Label;

class CheckupSettings : public QWidget {
    Q_OBJECT
public:
    // Whether timers can be set on this computer: nothing, or why not
    // (default: Checkup::cannotSchedule, run in the background).
    using ScheduleCheck = std::function<std::optional<QString>()>;
    explicit CheckupSettings(AppState& app, QWidget* parent = nullptr, ScheduleCheck check = {});

    QComboBox* picker() const { return m_picker; }
    // The warning under the picker; empty while none shows.
    QString message() const;
    bool notificationsAllowed() const { return m_notificationsAllowed; }
    // Whether check-ups can be scheduled here; none until the check answered.
    std::optional<bool> canSchedule() const { return m_canSchedule; }
    // Reads the stores again and redraws the lists.
    void refresh();
    // Shows (or, with nothing, hides) the warning under the picker.
    void showMessage(const std::optional<QString>& message);

Q_SIGNALS:
    // A schedule change has finished (its message, if any, is shown).
    void frequencyApplied();
    // The check whether anything can be scheduled here has answered.
    void scheduleChecked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void frequencyPicked(int index);
    void checkNotifications();

    AppState& m_app;
    QComboBox* m_picker = nullptr;
    Label* m_message = nullptr;
    QWidget* m_lists = nullptr;
    QVBoxLayout* m_listsLayout = nullptr;
    QWidget* m_notificationsOn = nullptr;
    Label* m_notificationsOff = nullptr;
    QPushButton* m_allow = nullptr;
    bool m_notificationsAllowed = true;
    std::optional<bool> m_canSchedule;
};

}  // namespace korvane
