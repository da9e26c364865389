#pragma once
// The settings window's "Add-ons" tab: each installed add-on with its risk
// and a switch, following the add-on host wherever add-ons change, and the
// way to the Add-ons window. It holds no add-on logic. Main thread only.
#include <QWidget>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;

class AddonsSettings : public QWidget {
    Q_OBJECT
public:
    explicit AddonsSettings(AppState& app, QWidget* parent = nullptr);

    // The switch of the add-on with that id; null when it is not listed.
    QCheckBox* switchFor(const QString& addonID) const;
    QPushButton* openButton() const { return m_open; }
    // "No add-ons installed yet." on screen.
    bool showsNone() const;

private:
    void rebuild();

    AppState& m_app;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_none = nullptr;
    QPushButton* m_open = nullptr;
};

}  // namespace korvane
