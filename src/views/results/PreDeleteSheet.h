#pragma once
// The pre-delete review of AppState::pendingClean: the items waiting to be
// cleaned with their size and how each is removed, a quiet "checking" line
// while the second look runs, the AI's note when there is one, Cancel and
// the go-ahead. The results screen opens it while pendingClean is set:
//     auto* sheet = new PreDeleteSheet(state, window);  sheet->open();
// Cancel (or Esc) clears pendingClean; the go-ahead calls
// confirmPendingClean(). The sheet follows the pending clean while it is
// open (the check finishing, a note arriving) and closes once it is cleared.
#include "views/style/Sheet.h"

class QPushButton;

namespace korvane {

class AppState;

class PreDeleteSheet : public Sheet {
    Q_OBJECT
public:
    PreDeleteSheet(AppState& state, QWidget* parent);

    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The texts now on the sheet, top to bottom (tests and the gallery).
    QStringList shownTexts() const;

    void reject() override;

private:
    void rebuild();

    AppState& m_state;
    QWidget* m_content = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_closing = false;
};

}  // namespace korvane
