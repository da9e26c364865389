#pragma once
// The Empty-Trash review: everything in the Trash with the risk check's
// findings; the person ticks what to delete for good (risky items start
// unticked, the riskiest tick only after typing their name), puts single
// items back or deletes one item for good. The main window shows it while
// `TrashState::showEmptyTrash` is true and sets the flag back when it closes:
//     auto* sheet = new EmptyTrashReview(state, ResultsActions::defaults(state), window);
#include "views/results/EmptyTrashReviewRules.h"
#include "views/style/Sheet.h"

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;
struct HistoryEntry;
struct ResultsActions;

// Asks for an item's name before a risky tick or deletion.
class TypeToConfirm : public Sheet {
    Q_OBJECT
public:
    TypeToConfirm(const TrashItem& item, const QString& note, const QString& action, QWidget* parent);
    QLineEdit* field() const { return m_field; }
    QPushButton* actionButton() const { return m_action; }

private:
    QLineEdit* m_field = nullptr;
    QPushButton* m_action = nullptr;
};

class EmptyTrashReview : public Sheet {
    Q_OBJECT
public:
    EmptyTrashReview(AppState& state, std::shared_ptr<ResultsActions> actions, QWidget* parent);

    const TrashReview& review() const { return m_review; }
    QPushButton* deleteButton() const { return m_delete; }
    // The row's tick as the person clicks it (may ask for the name).
    void tick(const TrashItem& item, bool on);
    void deleteOne(const TrashItem& item);
    // Opens the name prompt (for tests and the gallery: not executed modally).
    TypeToConfirm* prompt() const { return m_prompt; }
    // Shows a shrunk original beside its smaller file; rows of comparable
    // shrunk originals offer "Compare" while it is set.
    void setOpenCompare(std::function<void(const HistoryEntry&)> open);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void refresh();
    void rebuild();
    QWidget* makeRow(const TrashItem& item);
    void askName(const TrashItem& item, bool forSingle);
    void confirmBulk();
    // True (after saying why) when a single deletion can't run now.
    bool refuseSingleDelete();

    AppState& m_state;
    std::shared_ptr<ResultsActions> m_actions;
    TrashReview m_review;
    QPushButton* m_delete = nullptr;
    TypeToConfirm* m_prompt = nullptr;
    std::function<void(const HistoryEntry&)> m_openCompare;
};

}  // namespace korvane
