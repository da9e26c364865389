#pragma once
// The cleanup history: the total freed, what waits in the Trash, the
// breakdown by kind, and every recorded change grouped by day with
// "Put back" while an item is still in the Trash. The main window shows it
// while `AppState::showHistory` is true and clears the flag when it closes:
//     auto* sheet = new HistoryWindow(state, ResultsActions::defaults(state), window);
#include "views/results/HistoryWindowList.h"
#include "views/style/Sheet.h"

#include "model/trash/HistoryEntry.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <functional>
#include <optional>
#include <memory>

class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;
struct ResultsActions;

class HistoryWindow : public Sheet {
    Q_OBJECT
public:
    HistoryWindow(AppState& state, std::shared_ptr<ResultsActions> actions, QWidget* parent);
    ~HistoryWindow() override;

    // Opens the before/after comparison of one shrunk entry (shrink area).
    std::function<void(const HistoryEntry&)> openCompare;
    QPushButton* openTrashButton() const { return m_openTrash; }
    // The list of changes: an item view over every line, painting the rows in view.
    HistoryList* list() const { return m_list; }

    // 640 high where the window leaves room (80 less than the window where
    // not): the list takes what the parts above it leave.
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    using Line = HistoryListModel::Line;
    // The history changed: what the list and the sums read of it, the disk
    // asked once per entry that may lie in the Trash.
    void readHistory();
    bool inTrash(const HistoryEntry& e) const;
    // Each part is redone only on the changes it shows.
    void showHeader();
    void showTrashCard();
    void showBreakdown();
    void showList();
    // Puts `fresh` where `slot` was in the column (the old part goes once
    // the event that replaced it returns).
    void replacePart(QWidget*& slot, QWidget* fresh);

    AppState& m_state;
    std::shared_ptr<ResultsActions> m_actions;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_card = nullptr;
    QWidget* m_breakdown = nullptr;
    QWidget* m_empty = nullptr;
    HistoryListModel* m_model = nullptr;
    HistoryList* m_list = nullptr;
    QPushButton* m_openTrash = nullptr;
    QList<Line> m_lines;
    QSet<QString> m_present;  // Trash paths where something lay when last asked
};

}  // namespace korvane
