#pragma once
// The sheet after a cleaning run, merge, shrink or compression: how much
// came back and where it went, what could not be removed, Undo and
// "Delete for good now". The main window shows it while
// `AppState::cleanResult` is set:
//     auto* sheet = new AfterCleanupSheet(state, ResultsActions::defaults(state), *state.trash().cleanResult(), window);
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
    // The free-space line, the usefulness question and the comparison
    // belong to other areas; the main window hands in those that exist, so
    // the sheet is complete from its first showing. An empty maker leaves
    // its part out.
    struct Parts {
        std::function<QWidget*(const CleanResult&, QWidget* parent)> freeSpaceLine;
        std::function<QWidget*(QWidget* parent)> usefulQuestion;
        // Opens the before/after comparison of shrunk files over `over`.
        std::function<void(const QList<HistoryEntry>&, QWidget* over)> openCompare;
    };

    AfterCleanupSheet(AppState& state, std::shared_ptr<ResultsActions> actions, CleanResult result, QWidget* parent,
                      Parts parts = {});

    const Parts& parts() const { return m_parts; }
    // Whether this sheet may ask "Was this useful?" (fixed when it is made).
    bool mayAskIfUseful() const { return m_askIfUseful; }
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
    Parts m_parts;
    bool m_askIfUseful = false;
    QPushButton* m_undo = nullptr;
    QPushButton* m_deleteNow = nullptr;
};

}  // namespace korvane
