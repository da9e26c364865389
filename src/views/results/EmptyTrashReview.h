#pragma once
// The Empty-Trash review: everything in the Trash with the risk check's
// findings; the person ticks what to delete for good (risky items start
// unticked, the riskiest tick only after typing their name), puts single
// items back or deletes one item for good. The main window shows it while
// `TrashState::showEmptyTrash` is true and sets the flag back when it closes:
//     auto* sheet = new EmptyTrashReview(state, ResultsActions::defaults(state), window);
#include "views/results/EmptyTrashReviewList.h"
#include "views/results/EmptyTrashReviewRules.h"
#include "views/style/Sheet.h"

#include "model/trash/HistoryEntry.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;
class Label;
class SelectAllToggle;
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
    ~EmptyTrashReview() override;

    const TrashReview& review() const { return m_review; }
    QPushButton* deleteButton() const { return m_delete; }
    // The list: an item view over every listed item, painting the rows in view.
    TrashReviewList* list() const { return m_list; }
    // The row's tick as the person clicks it (may ask for the name).
    void tick(const TrashItem& item, bool on);
    void deleteOne(const TrashItem& item);
    // Opens the name prompt (for tests and the gallery: not executed modally).
    TypeToConfirm* prompt() const { return m_prompt; }
    // Shows a shrunk original beside its smaller file; rows of comparable
    // shrunk originals offer "Compare" while it is set.
    void setOpenCompare(std::function<void(const HistoryEntry&)> open);

    // Tall enough for the list's rows (up to 420) where the window leaves room.
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildFrame();
    // The Trash or the history changed: the items and their shrunk originals.
    void readItems();
    // Everything shown, from the inputs; the list keeps the rows whose item stayed.
    void showAll();
    void showHeader();
    void showList();
    // The rows' boxes after a change of the person's ticks.
    void showTicks();
    void showCounts();
    TrashRowLook look(const TrashItem& item) const;
    void askName(const TrashItem& item, bool forSingle);
    void confirmBulk();
    // True (after saying why) when a single deletion can't run now.
    bool refuseSingleDelete();

    AppState& m_state;
    std::shared_ptr<ResultsActions> m_actions;
    TrashReview m_review;
    QHash<QString, HistoryEntry> m_shrunk;  // by Trash path
    QList<TrashItem> m_listed;              // in list order
    QPushButton* m_delete = nullptr;
    TypeToConfirm* m_prompt = nullptr;
    std::function<void(const HistoryEntry&)> m_openCompare;

    QLabel* m_icon = nullptr;
    Label* m_title = nullptr;
    Label* m_subtitle = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_notice = nullptr;
    Label* m_noticeText = nullptr;
    QWidget* m_shrunkLine = nullptr;
    Label* m_shrunkText = nullptr;
    QWidget* m_allLine = nullptr;
    SelectAllToggle* m_toggle = nullptr;
    QWidget* m_redNote = nullptr;
    TrashReviewModel* m_model = nullptr;
    TrashReviewList* m_list = nullptr;
};

}  // namespace korvane
