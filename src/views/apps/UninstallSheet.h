#pragma once
// The confirmation sheet for removing one installed app: the app itself
// (or, for a package's app, the command that removes it), a tick per file it
// keeps, the wallet and open-app warnings, and the button that hands the app
// with the ticked files to AppsState::uninstall.
#include "model/apps/InstalledApp.h"
#include "views/style/Sheet.h"

#include <QSet>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;

class UninstallSheet : public Sheet {
public:
    UninstallSheet(AppState& state, const InstalledApp& target, QWidget* parent);
    QPushButton* removeButton() const { return m_remove; }
    const QSet<QString>& skip() const { return m_skip; }
    QList<QCheckBox*> ticks() const { return m_ticks; }
    // Re-asks whether the app runs and whether a clean runs; refits the button.
    void refresh();

private:
    AppState& m_state;
    InstalledApp m_target;
    QSet<QString> m_skip;
    QList<QCheckBox*> m_ticks;
    QPushButton* m_remove = nullptr;
    QWidget* m_running = nullptr;
};

}  // namespace korvane
