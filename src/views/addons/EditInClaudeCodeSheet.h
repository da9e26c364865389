#pragma once
// The sheet shown once an add-on has become a live-edited folder: what the
// folder holds, the command that starts Claude Code in it, and buttons that
// show the folder in the file manager or open a terminal there. Only
// "Done" closes it; the folder stays watched. Main thread only.
#include "views/style/Sheet.h"

class QLabel;

namespace korvane {

class CommandBox;

class EditInClaudeCodeSheet : public Sheet {
    Q_OBJECT
public:
    EditInClaudeCodeSheet(const QString& folder, QWidget* parent);

    const QString& folder() const { return m_folder; }
    QLabel* pathLabel() const { return m_path; }
    QString command() const;
    QPushButton* showButton() const { return m_show; }
    QPushButton* terminalButton() const { return m_terminal; }
    QPushButton* doneButton() const { return m_done; }

private:
    QString m_folder;
    QLabel* m_path = nullptr;
    QPushButton* m_show = nullptr;
    QPushButton* m_terminal = nullptr;
    QPushButton* m_done = nullptr;
};

}  // namespace korvane
