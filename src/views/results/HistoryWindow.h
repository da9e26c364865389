#pragma once
// The cleanup history: the total freed, what waits in the Trash, the
// breakdown by kind, and every recorded change grouped by day with
// "Put back" while an item is still in the Trash. The main window shows it
// while `AppState::showHistory` is true and clears the flag when it closes:
//     auto* sheet = new HistoryWindow(state, ResultsActions::defaults(state), window);
#include "views/style/Sheet.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <memory>

class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;
struct HistoryEntry;
struct ResultsActions;

class HistoryWindow : public Sheet {
    Q_OBJECT
public:
    HistoryWindow(AppState& state, std::shared_ptr<ResultsActions> actions, QWidget* parent);

    // Opens the before/after comparison of one shrunk entry (shrink area).
    std::function<void(const HistoryEntry&)> openCompare;
    QPushButton* openTrashButton() const { return m_openTrash; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void rebuild();
    // rebuild()'s parts, top to bottom.
    void addHeader(QVBoxLayout* col, const QList<HistoryEntry>& history);
    void addTrashCard(QVBoxLayout* col, const QList<HistoryEntry>& history);
    void addDays(QVBoxLayout* col, const QList<HistoryEntry>& history);
    QWidget* makeRow(const HistoryEntry& entry, const std::optional<QDateTime>& emptiedAt, QWidget* parent);

    AppState& m_state;
    std::shared_ptr<ResultsActions> m_actions;
    QWidget* m_content = nullptr;
    QPushButton* m_openTrash = nullptr;
};

}  // namespace korvane
