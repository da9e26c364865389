#pragma once
// The results toolbar's activity button: one small label summing up the
// background jobs and the fast-growing folders, opening the activity tray in
// a popover below it. Hidden while there is neither a job nor a growth entry.
// Closing the tray marks every finished job seen and the growth list seen.
#include <QPointer>
#include <QPushButton>

namespace korvane {

class AppState;
class Label;
class Popover;
class Spinner;

class ActivityButton : public QPushButton {
    Q_OBJECT
public:
    explicit ActivityButton(AppState& state, QWidget* parent = nullptr);

    bool isOpen() const { return m_open; }
    QString labelText() const;
    Popover* popover() const { return m_popover; }
    // Opens or closes the tray (what a press does).
    void toggle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void refresh();
    void setOpen(bool open);

    AppState& m_state;
    bool m_open = false;
    Spinner* m_spinner = nullptr;
    QWidget* m_symbol = nullptr;
    Label* m_text = nullptr;
    QPointer<Popover> m_popover;
};

}  // namespace korvane
