#pragma once
// The start screen's invitation to the monthly background check-up: "Turn on"
// sets the frequency to monthly (in the background; the frequency is stored
// only when the schedule is on) and the card shows the returned sentence
// when that failed; "No thanks" calls the dismiss action
// (the start screen stores "checkupInviteDismissed").
#include <QFrame>
#include <functional>

class QPushButton;

namespace korvane {

class Label;

class CheckupInvite : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 620;

    explicit CheckupInvite(QWidget* parent = nullptr);
    void setOnDismiss(std::function<void()> onDismiss) { m_onDismiss = std::move(onDismiss); }
    QPushButton* enableButton() const { return m_enable; }
    QPushButton* dismissButton() const { return m_dismiss; }
    QString problemText() const;

Q_SIGNALS:
    // Turned on: the frequency is now stored and the card can go.
    void enabled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onDismiss;
    QPushButton* m_enable = nullptr;
    QPushButton* m_dismiss = nullptr;
    Label* m_problem = nullptr;
};

}  // namespace korvane
