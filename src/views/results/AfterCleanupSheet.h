#pragma once
// The sheet after a cleaning run, merge, shrink or compression: how much
// came back and where it went, what could not be removed, Undo and
// "Delete for good now". The main window shows it while
// `AppState::cleanResult` is set:
//     auto* sheet = new AfterCleanupSheet(state, ResultsActions::defaults(state), *state.cleanResult(), window);
// A result published while it is open replaces the content in place.
#include "model/state/StateTypes.h"
#include "model/trash/HistoryEntry.h"
#include "views/style/Sheet.h"

#include <functional>
#include <memory>

class QPushButton;

namespace korvane {

class AppState;
struct ResultsActions;

class AfterCleanupSheet : public Sheet {
    Q_OBJECT
public:
    AfterCleanupSheet(AppState& state, std::shared_ptr<ResultsActions> actions, CleanResult result, QWidget* parent);

    // The free-space line and the usefulness question belong to other
    // areas; the main window hands them in when they exist.
    std::function<QWidget*(const CleanResult&, QWidget*)> makeFreeSpaceLine;
    std::function<QWidget*(QWidget*)> makeUsefulQuestion;
    // Opens the before/after comparison of shrunk files (shrink area).
    std::function<void(const QList<HistoryEntry>&)> openCompare;

    CleanResult shown() const;
    QPushButton* undoButton() const { return m_undo; }
    QPushButton* deleteButton() const { return m_deleteNow; }
    // After "Delete" in the confirmation: deletes what the shown result moved
    // to the Trash, captured before the sheet closes.
    void deleteForGoodConfirmed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    AppState& m_state;
    std::shared_ptr<ResultsActions> m_actions;
    CleanResult m_result;
    bool m_askIfUseful = false;
    QPushButton* m_undo = nullptr;
    QPushButton* m_deleteNow = nullptr;
};

}  // namespace korvane
